/*
 * Wires the wait form's button. The handler reads the tag when tapped, so initWithTag can run
 * after construction, and it disables the button first so a second tap cannot log out again.
 */
#include "game/uiform/UIFormNetLoading.h"

#include "app/CommonTools.h"
#include "game/uiform/FormTap.h"
#include "profile/VelaSDK.h"
#include "profile/net/Http.h"

namespace vesk {

UIFormNetLoading::UIFormNetLoading(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    onTap(this, "bt2", [this](qk::UIBase* button) {
        button->setTouchEnable(false);
        Http::removeTag(_tag);
        CommonTools::removeNetLoading();
        VelaSDK::logout();
    });
}

void UIFormNetLoading::initWithTag(const std::string& tag) { _tag = tag; }

} // namespace vesk
