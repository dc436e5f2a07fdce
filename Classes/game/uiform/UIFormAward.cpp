/*
 * Wires the close button of an award popup, which stops taking touches before the removal so a
 * second tap does nothing.
 */
#include "game/uiform/UIFormAward.h"

#include "game/uiform/FormTap.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

UIFormAward::UIFormAward(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt1", [](qk::UIBase* button) {
        button->setEnableUserTouch(false);
        qk::UIManager::getInstance()->removePopUpFormByName(kFormName);
    });
}

} // namespace vesk
