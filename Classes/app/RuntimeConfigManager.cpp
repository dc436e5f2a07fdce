/*
 * Fills the form manager's table of creators, keyed by form name, and passes tutorial types and
 * scenes on to their own registration functions. Code elsewhere, such as CommonTools::popUp, asks
 * for a form by name only, and the entry made here decides which class gets built. Registration
 * therefore has to come before the first request for a form.
 */
#include "app/RuntimeConfigManager.h"

#include "app/scenes/GameScenes.h"
#include "game/cover/UIFormCover.h"
#include "game/meta/RecallSystem.h"
#include "game/meta/UIFormDressed.h"
#include "game/meta/UIFormGifts.h"
#include "game/meta/UIFormMore5.h"
#include "game/meta/UIFormPause.h"
#include "game/meta/UIFormShops.h"
#include "game/meta/UIFormSwitch.h"
#include "game/story/UIFormDialogue.h"
#include "game/teach/GameTeachTypes.h"
#include "game/uiform/UIFormAward.h"
#include "game/uiform/UIFormAccount.h"
#include "game/uiform/UIFormAlbum.h"
#include "game/uiform/UIFormConflict.h"
#include "game/uiform/UIFormExtraPayment.h"
#include "game/uiform/UIFormFbLogin.h"
#include "game/uiform/UIFormBag.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormGoal.h"
#include "game/uiform/UIFormIconFly.h"
#include "game/uiform/UIFormItemUse.h"
#include "game/uiform/UIFormLevelForms.h"
#include "game/uiform/UIFormNetLoading.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormSignIn.h"
#include "game/uiform/UIFormTurntable.h"
#include "game/uiform/UIFormWelcomeVideo.h"
#include "game/uiform/UIFormWin.h"
#include "game/uiform/UIFormDailyTask.h"
#include "game/uiform/UIFormEvent.h"
#include "game/uiform/UIFormStarCollect.h"
#include "game/uiform/mainmap/UIFormMainMap.h"
#include "game/uiform/mainmap/UIFormMainUI.h"
#include "game/uiform/mainmap/UIFormStandby.h"
#include "veskCore/component/teach/TeachSteps.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

// Each entry pairs a class with that same class's kFormName, so the name used to open a form and
// the name it is registered under come from one constant. To add a form, include its header and
// add a line in this pattern; the template argument and the constant must name the same class, or
// the typed pop-up for that name gets the wrong class and returns null.
void RuntimeConfigManager::registerUI() {
    qk::UIManager* manager = qk::UIManager::getInstance();
    manager->registUIFormCreate<UIFormGame>(UIFormGame::kFormName);
    manager->registUIFormCreate<UIFormGoal>(UIFormGoal::kFormName);
    manager->registUIFormCreate<UIFormCover>(UIFormCover::kFormName);
    manager->registUIFormCreate<UIFormExtraPayment>(UIFormExtraPayment::kFormName);
    manager->registUIFormCreate<UIFormFbLogin>(UIFormFbLogin::kFormName);
    // CommonTools::login opens this one by name and type. If the lookup gave null, login would go
    // on as if the cloud copy were not ahead, and the player would not be asked.
    manager->registUIFormCreate<UIFormConflict>(UIFormConflict::kFormName);
    // Login depends on this entry: it checks by this name that the wait form is still open after
    // the pull, and logs out when it is not.
    manager->registUIFormCreate<UIFormNetLoading>(UIFormNetLoading::kFormName);
    // showAward grants the goods before it asks for this form. Without the entry the typed lookup
    // would give null, so the goods would still be added and the closing callback would run at
    // once, but the player would see nothing.
    manager->registUIFormCreate<UIFormShowAward>(UIFormShowAward::kFormName);
    manager->registUIFormCreate<UIFormAward>(UIFormAward::kFormName);
    manager->registUIFormCreate<UIFormPropShop>(UIFormPropShop::kFormName);
    manager->registUIFormCreate<UIFormSignIn>(UIFormSignIn::kFormName);
    manager->registUIFormCreate<UIFormGoldShop>(UIFormGoldShop::kFormName);
    manager->registUIFormCreate<UIFormEnergyShop>(UIFormEnergyShop::kFormName);
    manager->registUIFormCreate<UIFormNewbieGift>(UIFormNewbieGift::kFormName);
    manager->registUIFormCreate<UIFormPreRegistGift>(UIFormPreRegistGift::kFormName);
    manager->registUIFormCreate<UIFormMore5>(UIFormMore5::kFormName);
    // AppDelegate opens its pause form as a plain qk::UIBase, so a wrong class would not show up
    // there as null, unlike with the typed pop-ups of CommonTools.
    manager->registUIFormCreate<UIFormPause>(UIFormPause::kFormName);
    manager->registUIFormCreate<UIFormFail>(UIFormFail::kFormName);
    manager->registUIFormCreate<UIFormRecallNotice>(UIFormRecallNotice::kFormName);
    manager->registUIFormCreate<UIFormSwitch>(UIFormSwitch::kFormName);
    manager->registUIFormCreate<UIFormAlbum>(UIFormAlbum::kFormName);
    manager->registUIFormCreate<UIFormAlbumIntro>(UIFormAlbumIntro::kFormName);
    manager->registUIFormCreate<UIFormTurntable>(UIFormTurntable::kFormName);
    manager->registUIFormCreate<UIFormAccount>(UIFormAccount::kFormName);
    manager->registUIFormCreate<UIFormOption>(UIFormOption::kFormName);
    manager->registUIFormCreate<UIFormOption3>(UIFormOption3::kFormName);
    manager->registUIFormCreate<UIFormOpenScene>(UIFormOpenScene::kFormName);
    manager->registUIFormCreate<UIFormFbLogout>(UIFormFbLogout::kFormName);
    manager->registUIFormCreate<UIFormWelcomeVideo>(UIFormWelcomeVideo::kFormName);
    manager->registUIFormCreate<UIForm5Star>(UIForm5Star::kFormName);
    manager->registUIFormCreate<UIFormDialogue>(UIFormDialogue::kFormName);
    manager->registUIFormCreate<UIFormWin>(UIFormWin::kFormName);
    manager->registUIFormCreate<UIFormItemUse>(UIFormItemUse::kFormName);
    manager->registUIFormCreate<UIFormMainUI>(UIFormMainUI::kFormName);
    manager->registUIFormCreate<UIFormMainMap>(UIFormMainMap::kFormName);
    manager->registUIFormCreate<UIFormStandby>(UIFormStandby::kFormName);
    manager->registUIFormCreate<UIFormEvent>(UIFormEvent::kFormName);
    // This class lives in the global namespace, unlike its neighbours in vesk; the leading ::
    // states that explicitly.
    manager->registUIFormCreate<::UIFormIconFly>(::UIFormIconFly::kFormName);
    manager->registUIFormCreate<UIFormDressed>(UIFormDressed::kFormName);
    manager->registUIFormCreate<UIFormBag>(UIFormBag::kFormName);
    manager->registUIFormCreate<UIFormDailyTask>(UIFormDailyTask::kFormName);
    manager->registUIFormCreate<UIFormStarCollect>(UIFormStarCollect::kFormName);
    manager->registUIFormCreate<UIFormStarCollectExtend>(UIFormStarCollectExtend::kFormName);
    manager->registUIFormCreate<UIFormGiveUp>(UIFormGiveUp::kFormName);
    manager->registUIFormCreate<UIFormConsumeLife>(UIFormConsumeLife::kFormName);
    manager->registUIFormCreate<UIFormFirstWin>(UIFormFirstWin::kFormName);
    manager->registUIFormCreate<UIFormADBost_1>(UIFormADBost_1::kFormName);
    manager->registUIFormCreate<UIFormNewTeach>(UIFormNewTeach::kFormName);
    // The core's default tutorial types are registered along with the forms, so a caller of
    // registerUI gets both in one step.
    qk::registerUIDefaultTeachType();
}

// Kept apart from registerUI, which handles the core's default tutorial types, so the game's own
// types can be registered as a separate step.
void RuntimeConfigManager::registerCustomizeUI() { registerUICustomizeTeachType(); }

// CommonTools::replaceScene looks scenes up by state number, so this has to run before the first
// switch; a state without a scene makes the switch return null.
void RuntimeConfigManager::registerScenes() { registerGameScenes(); }

} // namespace vesk
