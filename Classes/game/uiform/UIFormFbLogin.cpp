#include "game/uiform/UIFormFbLogin.h"

#include "app/CommonTools.h"
#include "game/uiform/FormTap.h"
#include "profile/ProfileRefresh.h"

namespace vesk {

namespace {
UIFormFbLogin::AfterConflict& afterConflictSlot() {
    static UIFormFbLogin::AfterConflict slot;
    return slot;
}
} // namespace

void UIFormFbLogin::setAfterConflict(AfterConflict afterConflict) { afterConflictSlot() = std::move(afterConflict); }

UIFormFbLogin::UIFormFbLogin(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt2", [](qk::UIBase* button) {
        button->setTouchEnable(false);
        CommonTools::login([](const std::string&) { ProfileRefresh::send("FbLoginSuccess"); },
                           [](const std::string&) {
                               if (afterConflictSlot()) afterConflictSlot()();
                           });
    });
}

} // namespace vesk
