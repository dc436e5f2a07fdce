/*
 * Runs the cover screen from loading to leaving. The constructor starts the resource loading; when
 * it ends, a first-time user is sent to the prologue, and others see the intro action, after which
 * the logo and buttons are set up. The start button plays the leave animation and then a cloud
 * transition into the main map. Several callbacks can fire after the form has gone, so they test a
 * weak reference to it first.
 */
#include "game/cover/UIFormCover.h"

#include "app/AppDelegate.h"
#include "app/CommonTools.h"
#include "app/scenes/GameScenes.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrameCache.h"
#include "game/cover/LoadResourceProcessor.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "profile/FBLogic.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/Picture.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace vesk {

namespace {
qk::AniPlayer* coverPlayer(qk::UIBase* form) {
    auto* box = form->getChildByName<qk::UIAniBox>("or23");
    return box ? box->getAniPlayer() : nullptr;
}

// Moves to an action by its distance from the current one and ignores a negative result: from 3 a
// step of -3 gives 0, from 2 it changes nothing.
void switchAction(qk::AniPlayer* player, int delta) {
    if (!player || !player->getPlayer()) return;
    qk::BaseAniPlayer* inner = player->getPlayer();
    const int next = inner->getActionID() + delta;
    if (next >= 0) inner->setActionID(next, true);
}
} // namespace

UIFormCover::UIFormCover(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    auto* bar = getChildByName<LocalProgressBar>("or3");
    if (!bar) {
        // Nothing to show the loading on: the player must not be left here.
        scheduleOnce([this](float) { onLoadingEnd(); }, 0, "coverload");
        return;
    }
    // The loader becomes a child of this form, so its callbacks hold plain pointers to the form
    // and the bar.
    LoadResourceProcessor::start(
        this, [bar](float percent) { bar->setPercent(percent, false); }, [this] { onLoadingEnd(); });
}

void UIFormCover::onLoadingEnd() {
    AppDelegate::EveryManagerIsInited = true;
    if (qk::UIBase* bar = getChildByName("or3")) bar->setVisible(false);
    qk::SoundManager::getInstance()->playMusic("music/ui_cover.mp3", true);
    UserRef* user = UserManager::getInstance()->getUserRef();
    if (user->isFirstTimeEnterPreDirect()) {
        if (CommonTools::replaceScene(kStatePrologue, 0)) {
            // The mark is cleared only once the scene change succeeded. If it failed, the cover
            // goes on as usual and enterNextScene clears the mark.
            user->setIsFirstTimeEnterPreDirect(false);
            return;
        }
    }
    qk::UIBase* cover = getChildByName("or23");
    if (cover) cover->setVisible(true);
    eng::WeakRef<eng::Node> self(this);
    auto then = [self, this] {
        if (self) initUI();
    };
    bool queued = false;
    qk::VelaActionDataManager::getInstance()->runActionByNodeBy(this, kIntroAction, [&](eng::Action* action) {
        auto* finite = dynamic_cast<eng::FiniteTimeAction*>(action);
        // Only a finite action can be part of a sequence. Another kind runs unchanged and leaves
        // queued false, so initUI does not wait for it.
        if (!finite) return action;
        queued = true;
        return static_cast<eng::Action*>(eng::Sequence::create(finite, eng::CallFunc::create(then)));
    });
    // queued is read straight after the call, so this relies on the callback having run inside it.
    // Without an intro action the interface is set up at once.
    if (!queued) then();
}

void UIFormCover::initUI() {
    showLogo();
    judgeFBButton();
    if (qk::UIBase* settings = getChildByName("bt6"))
        settings->setTouchEndCallback([](qk::UIBase*) { CommonTools::popUp<qk::UIBase>("option_3"); });
}

void UIFormCover::showLogo() {
    scheduleOnce([this](float) { logoStep(); }, 0, "showlogo");
}

void UIFormCover::logoStep() {
    qk::UIBase* holder = getChildByName("or24");
    if (!holder) return;
    qk::AniPlayer* logo = qk::AniPlayer::create("logomelko", 0, 0, true, 0);
    if (!logo || !logo->getPlayer()) return;
    logo->setPosition(eng::Vec2(0, 0));
    holder->addChild(logo);
    logo->getPlayer()->setPlayState(0);
    eng::WeakRef<eng::Node> weak(logo);
    // When the first action ends, the logo goes over to action 1 and the handler is cleared, so
    // the switch happens once. The weak reference covers a logo removed in the meantime.
    logo->setPlayOverFunction([weak](void*) {
        auto* player = static_cast<qk::AniPlayer*>(weak.get());
        if (!player || !player->getPlayer()) return;
        player->getPlayer()->setActionID(1, true);
        player->getPlayer()->setPlayState(0);
        player->setPlayOverFunction(nullptr);
    });
}

void UIFormCover::judgeFBButton() {
    qk::UIBase* start = getChildByName("bt1");
    if (!start) return;
    start->setVisible(true);
    start->setTouchEnable(true);
    start->setTouchEndCallback([this](qk::UIBase* button) {
        // Touch goes off first, so a second tap cannot count the visit or start the leave
        // animation again.
        button->setTouchEnable(false);
        enterNextScene();
    });
}

void UIFormCover::enterNextScene() {
    VideoManager::getInstance()->showVideoWithType(5);
    GameData::getInstance()->backFromGame = false;
    UserManager* manager = UserManager::getInstance();
    UserRef* user = manager->getUserRef();
    // A first-time user only loses the mark, and the visit count stays as it is. Otherwise a count
    // of 0 stores today's day and is increased, a count of 1 is increased, and higher counts are
    // left alone.
    if (user->isFirstTimeEnterPreDirect()) {
        user->setIsFirstTimeEnterPreDirect(false);
    } else if (manager->getEnterBigMapCount() == 0) {
        manager->setFirstEnterBigMapDay(qk::Tools::getDays());
        manager->increaseEnterBigMap();
    } else if (manager->getEnterBigMapCount() == 1) {
        manager->increaseEnterBigMap();
    }
    qk::AniPlayer* player = coverPlayer(this);
    switchAction(player, -3);
    for (const char* name : {"or24", "or28"})
        if (qk::UIBase* node = getChildByName(name)) node->runAction(eng::FadeOut::create(0.5f));
    if (!player || !player->getPlayer()) {
        // No leave animation to wait for.
        startCloudTransition();
        return;
    }
    eng::WeakRef<eng::Node> self(this);
    const bool skeleton = player->getPlayerType() == qk::BaseAniPlayer::PlayerTypeSpine;
    if (skeleton) {
        // The "cloud" event lets the transition start while the leave animation is still playing;
        // the handler below then asks for it a second time.
        player->setEventNameListener([self, this](const std::string& event) {
            if (self && event == "cloud") startCloudTransition();
        });
    }
    // A skeleton without its "cloud" event still leaves once its animation is over.
    player->setPlayOverFunction([self, this, player](void*) {
        if (!self) return;
        switchAction(player, 1);
        player->setPlayOverFunction(nullptr);
        startCloudTransition();
    });
}

void UIFormCover::startCloudTransition() {
    // Both the event and the end of the animation can lead here, so the flag lets only the first
    // through and the scene is replaced once.
    if (_cloudStarted) return;
    _cloudStarted = true;
    // Uses nothing of the form, so it does not depend on the form still existing when the cloud
    // animation ends.
    auto finish = [] {
        GameData::getInstance()->mapCloud = true;
        CommonTools::replaceScene(kStateMainMap, 0);
    };
    // If the animation cannot be played its callback will not come, so the scene is changed
    // directly.
    if (!CommonTools::playOnScreenCentre(this, kCloudSkeleton, kCloudAnimation,
                                         [finish](qk::SkeletonAnimation*) { finish(); }))
        finish();
}

void UIFormCover::checkFirstLoginFB() {
    UserManager* manager = UserManager::getInstance();
    if (manager->getUserExtendRef()->isLoginInFBFirstTime()) manager->setLoginInFBFirstTime(false);
}

void UIFormCover::showNewVer() {
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    const std::string running = VelaSDK::getConfig(9);
    // An empty stored version is filled with the running one. The comparison below uses the
    // running version and not the stored one, and only a higher remote version leads to the tip.
    if (extend->getVersion().empty()) extend->setVersion(running);
    const std::string remote = VelaSDK::getRemoteConfigString("NewVersion", "1.1.0");
    if (qk::Tools::compareVersions(remote, running) > 0) showNewVerTips();
}

void UIFormCover::showNewVerTips() {
    const UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    // The form appears when at least 86401 has passed since the stored time; at 86400 it does not.
    // That time is only read here, so storing a new one is left to other code.
    if (qk::Tools::currentTime() - extend->getNewVersionTipsTime() >= 86401)
        qk::UIManager::getInstance()->popUpFormByName("updata", false);
}

void UIFormCover::initNickName(const std::string& socialName) {
    std::string name = UserManager::getInstance()->getUserExtendRef()->getNickName();
    // The social name replaces the nickname only if it is not empty and the login is active.
    if (!socialName.empty() && VelaSDK::isLogin()) name = socialName;
    if (auto* label = getChildByName<qk::UILabelTTF>("tb5")) label->setString(qk::Tools::formatName(name, 10));
}

void UIFormCover::initIconAndName(const std::string& socialUser) {
    FBInfo info;
    // User data that cannot be parsed leaves the form untouched.
    if (!FBLogic::parseUserInfo(socialUser, info)) return;
    if (qk::UIBase* frame = getChildByName("or25")) frame->setVisible(true);
    UserManager* manager = UserManager::getInstance();
    eng::Sprite* icon = nullptr;
    const std::string path = Picture::pathFor(info.id);
    if (!path.empty() && Picture::isStored(path)) icon = eng::Sprite::create(path);
    // Covers both a picture that is not stored and one that failed to load. Icon index 3 gives
    // "avatar/tx3.png".
    if (!icon) {
        const std::string frame = "avatar/tx" + std::to_string(manager->getUserExtendRef()->getIconIndex()) + ".png";
        icon = eng::Sprite::createWithSpriteFrameName(frame);
    }
    qk::UIBase* holder = getChildByName("or11");
    if (icon && holder) {
        holder->addChild(icon);
        const float width = icon->getContentSize().width;
        // Fits the icon to the holder's width and keeps its proportions: 200 wide in a holder of
        // 80 gives 0.4. The test avoids a division by zero.
        if (width > 0) icon->setScale(holder->getContentSize().width / width);
    }
    if (auto* level = getChildByName<qk::UILabelTTF>("tb6"))
        level->setString("Lv." + std::to_string(manager->getTopLevelId()));
    initNickName(info.name);
}

} // namespace vesk
