/*
 * Shared helpers for awards, node shaking, the network wait form and social login. The award
 * overloads funnel into one method that grants the goods, opens the form and guarantees the
 * closing callback a run even when no form appears. Login is a chain of asynchronous steps: the
 * wait form goes up, the account is signed in, its cloud data is pulled and compared with local
 * progress, and a conflict form may follow. The wait form doubles as the cancel signal for that
 * chain, so its presence is checked again once the pull returns.
 */
#include "app/CommonTools.h"

#include <algorithm>
#include <memory>

#include "eng/Node.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/uiform/UIFormConflict.h"
#include "game/uiform/UIFormNetLoading.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/FBLogic.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"

// The argument order tells the overloads apart: tag before skin means no callback, skin before tag
// takes one. These short forms pass nullptr, which becomes an empty function.
vesk::UIFormShowAward* CommonTools::showAward(const vesk::Goods& goods, const std::string& tag, int skin) {
    return showAward(GoodsList{goods}, skin, tag, nullptr);
}

vesk::UIFormShowAward* CommonTools::showAward(const GoodsList& goods, const std::string& tag, int skin) {
    return showAward(goods, skin, tag, nullptr);
}

vesk::UIFormShowAward* CommonTools::showAward(const std::vector<GoodsList>& lists, const std::string& tag, int skin) {
    return showAward(mergeGoods(lists), skin, tag, nullptr);
}

vesk::UIFormShowAward* CommonTools::showAward(const std::vector<GoodsList>& lists, int skin, const std::string& tag,
                                              std::function<void()> onClose) {
    return showAward(mergeGoods(lists), skin, tag, std::move(onClose));
}

// The false marks the goods as not yet granted, so calls that come through here add them to the
// user's items.
vesk::UIFormShowAward* CommonTools::showAward(const GoodsList& goods, int skin, const std::string& tag,
                                              std::function<void()> onClose) {
    return showAward(vesk::ShowAwardData{tag, goods, skin, false}, std::move(onClose));
}

vesk::UIFormShowAward* CommonTools::showAward(const vesk::ShowAwardData& data, std::function<void()> onClose) {
    if (!data.granted && !data.goods.empty()) {
        eng::UserStore::Batch batch;
        UserManager::getInstance()->addItems(data.goods);
        // Committed before the form is requested, so the player keeps the goods even if the form
        // cannot be opened.
        batch.commit();
    }
    auto* form = data.goods.empty() ? nullptr : popUp<vesk::UIFormShowAward>(vesk::UIFormShowAward::kFormName);
    if (!form) {
        if (onClose) onClose();
        return nullptr;
    }
    // Hooked up before the form is filled, so the callback is already in place while
    // initUIWithData runs.
    if (onClose) form->nodeExitDelegate.add([onClose](qk::UIBase*) { onClose(); });
    form->initUIWithData(data);
    return form;
}

// Keeps the order of first appearance and leaves the input untouched. Lists {A x2, B x1} and {A
// x3} give {A x5, B x1}; repeats inside a single list are summed too.
CommonTools::GoodsList CommonTools::mergeGoods(const std::vector<GoodsList>& lists) {
    GoodsList merged;
    for (const GoodsList& list : lists) {
        for (const vesk::Goods& goods : list) {
            auto same = std::find_if(merged.begin(), merged.end(),
                                     [&](const vesk::Goods& g) { return g.itemId == goods.itemId; });
            if (same == merged.end()) merged.push_back(goods);
            else same->count += goods.count;
        }
    }
    return merged;
}

// Each call sets the flag and sends the event, so deciding whether a shortage is the first is left
// to the caller. A top level of 12 is reported as "level_12".
void CommonTools::checkFirstGoldEnough() {
    UserManager* user = UserManager::getInstance();
    user->getUserExtendRef()->setFirstGoldNotEnough(true);
    VelaSDK::trackEvent("firstlackcoin_passlevels", "level_" + std::to_string(user->getTopLevelId()));
}

void CommonTools::shakeNode(eng::Node* node, float duration, float interval, float delay) {
    if (!node) return;
    const eng::Vec2 origin = node->getPosition();
    const float scaleX = node->getScaleX();
    const float scaleY = node->getScaleY();
    // Shared because the callback object is const and may be copied: every copy must add to the
    // same counter. With a duration of 0.25 and ticks of 0.1 s, two ticks jitter the node and the
    // third, at 0.3, ends the shake.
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
            // Offsets are taken from the stored origin, not from the current position, so they do
            // not add up and the node stays within a few units of its place.
            node->setPosition(origin + eng::Vec2(x, y));
        },
        interval, eng::kRepeatForever, delay, kShakeKey);
}

namespace {
// One constant serves the wait form and the pull, so both carry the same tag.
constexpr const char* kPullTag = "pullUserData";
}

void CommonTools::showNetLoading(const std::string& tag) {
    if (auto* form = popUp<vesk::UIFormNetLoading>(vesk::UIFormNetLoading::kFormName)) form->initWithTag(tag);
}

bool CommonTools::hasNetLoading() {
    return qk::UIManager::getInstance()->isPopUpFormExit(vesk::UIFormNetLoading::kFormName);
}

void CommonTools::removeNetLoading() { removePopUp(vesk::UIFormNetLoading::kFormName); }

// Neither callback runs when sign-in or the pull fails. When a conflict form opens, success still
// runs at once, while afterConflict waits for that form's button.
void CommonTools::login(UserCallback success, UserCallback afterConflict) {
    showNetLoading(kPullTag);
    VelaSDK::login([success, afterConflict](bool ok) {
        if (!ok) return removeNetLoading();
        const std::string user = VelaSDK::me();
        FBLogic::downloadFBIcon(user);
        FBLogic::pullUserData(user, kPullTag, [user, success, afterConflict](bool pulled, const std::string& data) {
            // A wait form that has gone by now means the wait was cancelled. The sign-in has
            // already succeeded at this point, so it is undone with a logout.
            if (!pulled || !hasNetLoading()) {
                VelaSDK::logout();
                return removeNetLoading();
            }
            UserManager* manager = UserManager::getInstance();
            CloudDataKit kit;
            vesk::UIFormConflict* form = nullptr;
            // Only cloud data strictly ahead raises a conflict: cloud level 15 against local 12
            // does, 12 against 12 does not. Data that does not parse is treated like no conflict.
            if (FBLogic::parseUserDefaultInfo(data, kit) && kit.topLevel > manager->getTopLevelId()) {
                form = popUp<vesk::UIFormConflict>(vesk::UIFormConflict::kFormName);
            }
            if (form) {
                FBLogic::setConflictOpen(true);
                form->initCloudData(kit);
                // The first-login flag is cleared only once the button is used; without a conflict
                // form it is cleared right below.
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
