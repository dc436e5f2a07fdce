#include "app/CommonTools.h"

#include <memory>

#include "eng/Node.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"
#include "game/uiform/UIFormConflict.h"
#include "game/uiform/UIFormNetLoading.h"
#include "profile/FBLogic.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"

void CommonTools::shakeNode(eng::Node* node, float duration, float interval, float delay) {
    if (!node) return;
    const eng::Vec2 origin = node->getPosition();
    const float scaleX = node->getScaleX();
    const float scaleY = node->getScaleY();
    auto elapsed = std::make_shared<float>(0.f);
    node->schedule(
        [node, origin, scaleX, scaleY, duration, elapsed](float dt) {
            *elapsed += dt;
            if (*elapsed >= duration) {
                node->unschedule(kShakeKey);
                node->setPosition(origin);
                node->setScaleX(scaleX);
                node->setScaleY(scaleY);
                return;
            }
            eng::RandomHub* random = eng::random();
            float x = float(random->randomInt(1, 3));
            float y = float(random->randomInt(1, 4));
            if (random->randomInt(0, 1) == 0) {
                x = -x;
                if (random->randomInt(0, 1) == 0) y = -y;
            }
            node->setPosition(origin + eng::Vec2(x, y));
        },
        interval, eng::kRepeatForever, delay, kShakeKey);
}

namespace {
constexpr const char* kPullTag = "pullUserData";
}

void CommonTools::showNetLoading(const std::string& tag) {
    if (auto* form = popUp<vesk::UIFormNetLoading>(vesk::UIFormNetLoading::kFormName)) form->initWithTag(tag);
}

bool CommonTools::hasNetLoading() {
    return qk::UIManager::getInstance()->isPopUpFormExit(vesk::UIFormNetLoading::kFormName);
}

void CommonTools::removeNetLoading() { removePopUp(vesk::UIFormNetLoading::kFormName); }

void CommonTools::login(UserCallback success, UserCallback afterConflict) {
    showNetLoading(kPullTag);
    VelaSDK::login([success, afterConflict](bool ok) {
        if (!ok) return removeNetLoading();
        const std::string user = VelaSDK::me();
        FBLogic::downloadFBIcon(user);
        FBLogic::pullUserData(user, kPullTag, [user, success, afterConflict](bool pulled, const std::string& data) {
            if (!pulled || !hasNetLoading()) {
                VelaSDK::logout();
                return removeNetLoading();
            }
            UserManager* manager = UserManager::getInstance();
            CloudDataKit kit;
            vesk::UIFormConflict* form = nullptr;
            if (FBLogic::parseUserDefaultInfo(data, kit) && kit.topLevel > manager->getTopLevelId()) {
                form = popUp<vesk::UIFormConflict>(vesk::UIFormConflict::kFormName);
            }
            if (form) {
                FBLogic::setConflictOpen(true);
                form->initCloudData(kit);
                form->initButton([user, afterConflict] {
                    if (afterConflict) afterConflict(user);
                    UserManager::getInstance()->setLoginInFBFirstTime(false);
                });
            } else {
                FBLogic::setConflictOpen(false);
                if (manager->getUserExtendRef()->isLoginInFBFirstTime()) manager->setLoginInFBFirstTime(false);
            }
            if (success) success(user);
            removeNetLoading();
        });
    });
}
