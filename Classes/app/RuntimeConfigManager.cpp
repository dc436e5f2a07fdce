#include "app/RuntimeConfigManager.h"

#include "app/scenes/GameScenes.h"
#include "game/cover/UIFormCover.h"
#include "game/teach/GameTeachTypes.h"
#include "game/uiform/UIFormAward.h"
#include "game/uiform/UIFormConflict.h"
#include "game/uiform/UIFormExtraPayment.h"
#include "game/uiform/UIFormFbLogin.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/UIFormNetLoading.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormSignIn.h"
#include "veskCore/component/teach/TeachSteps.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

void RuntimeConfigManager::registerUI() {
    qk::UIManager* manager = qk::UIManager::getInstance();
    manager->registUIFormCreate<UIFormGame>("battleui");
    manager->registUIFormCreate<UIFormCover>(UIFormCover::kFormName);
    manager->registUIFormCreate<UIFormExtraPayment>(UIFormExtraPayment::kFormName);
    manager->registUIFormCreate<UIFormFbLogin>(UIFormFbLogin::kFormName);
    manager->registUIFormCreate<UIFormConflict>(UIFormConflict::kFormName);
    manager->registUIFormCreate<UIFormNetLoading>(UIFormNetLoading::kFormName);
    manager->registUIFormCreate<UIFormShowAward>(UIFormShowAward::kFormName);
    manager->registUIFormCreate<UIFormAward>(UIFormAward::kFormName);
    manager->registUIFormCreate<UIFormPropShop>(UIFormPropShop::kFormName);
    manager->registUIFormCreate<UIFormSignIn>(UIFormSignIn::kFormName);
    qk::registerUIDefaultTeachType();
}

void RuntimeConfigManager::registerCustomizeUI() { registerUICustomizeTeachType(); }

void RuntimeConfigManager::registerScenes() { registerGameScenes(); }

} // namespace vesk
