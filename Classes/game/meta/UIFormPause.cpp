/*
 * Builds the pause form and handles leaving a level from it, and has the fail form request its
 * video. The pause constructor saves the tasks, ties four switches to their settings, and shows
 * one of two looks depending on the level's difficulty. Closing just removes the popup, while
 * quitting either asks through another popup or leaves for the main map, depending on the energy
 * mode.
 */
#include "game/meta/UIFormPause.h"

#include <functional>

#include "app/CommonTools.h"
#include "app/scenes/GameScenes.h"
#include "game/meta/LeaveLevel.h"
#include "game/meta/RecallSystem.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace vesk {

namespace {

// The switch of that name, checked when its setting is off; a change hands
// the new "on" to the setter.
void bindSwitch(qk::UIBase* form, const char* name, bool on, std::function<void(bool)> set) {
    auto* box = dynamic_cast<qk::UICheckable*>(form->getChildByName(name));
    if (!box) return;
    // Set without the change callback, so showing the current state does not write the setting
    // back.
    box->setCheckedWithoutChangeCallFunc(!on);
    // The box is inverted: unchecked means on, so unchecking it passes true to the setter. The
    // state is read from the box itself, not from the delegate's argument.
    box->checkChangeDelegate.add([box, set](qk::UIBase*, bool) { set(!box->isChecked()); });
}

void setTouchable(qk::UIBase* form, const char* name, bool touchable) {
    if (qk::UIBase* child = form->getChildByName(name)) child->setTouchEnable(touchable);
}

void setShown(qk::UIBase* form, const char* name, bool shown) {
    if (qk::UIBase* child = form->getChildByName(name)) child->setVisible(shown);
}

} // namespace

UIFormPause::UIFormPause(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    TaskSystemManager::getInstance()->save();
    UserManager* user = UserManager::getInstance();
    bindSwitch(this, "bt3", qk::SoundManager::getInstance()->isSoundCanPlay(),
               [](bool on) { UserManager::getInstance()->setSoundCanPlay(on); });
    bindSwitch(this, "bt2", qk::SoundManager::getInstance()->isMusicCanPlay(),
               [](bool on) { UserManager::getInstance()->setMusicCanPlay(on); });
    bindSwitch(this, "bt8", user->getUserExtendRef()->isRecallButtonOn(),
               [](bool on) { RecallSystem::getInstance()->setRecallButtonState(on); });
    bindSwitch(this, "bt7", user->getUserExtendRef()->isOpenGameTips(),
               [](bool on) { UserManager::getInstance()->getUserExtendRef()->setOpenGameTips(on); });

    // Both looks have their own close button. Both are wired here, and the difficulty check below
    // leaves just one of them touchable.
    for (const char* name : {"bt1", "bt6"}) {
        onTap(this, name, [](qk::UIBase* button) {
            button->setTouchEnable(false);
            CommonTools::removePopUp(kFormName);
        });
    }
    onTap(this, "bt4", [this](qk::UIBase* button) {
        button->setTouchEnable(false);
        quit();
    });

    const bool hard = widgets::currentLevelDiff() != 0;
    setShown(this, "or9", hard);
    setTouchable(this, "bt6", hard);
    setShown(this, "or8", !hard);
    setTouchable(this, "bt1", !hard);
}

// Unless the energy mode is Infinite, quitting stops at the "lose_life" popup and the level is not
// left here. In Infinite mode it leaves at once, closes a showing banner and loads the main map.
void UIFormPause::quit() {
    runOutAction();
    CommonTools::removePopUp(kFormName);
    if (UserEnergyRecoverManager::getInstance()->getMode() != UserEnergyRecoverManager::Infinite) {
        CommonTools::popUp<qk::UIBase>("lose_life");
        return;
    }
    leaveLevel(VideoManager::ExitInter);
    VideoManager* ads = VideoManager::getInstance();
    if (ads->bannerIsShow()) ads->closeBanner();
    CommonTools::replaceSceneWithLoading(kStateMainMap, 1.0f, 1.0f);
}

UIFormFail::UIFormFail(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    VideoManager::getInstance()->showVideoWithType(VideoManager::FailInter);
}

} // namespace vesk
