/*
 * Wires one button to the login sequence, sending its first callback to a profile broadcast and
 * its second to a scene change.
 */
#include "game/uiform/UIFormFbLogin.h"

#include "app/CommonTools.h"
#include "app/scenes/GameScenes.h"
#include "game/uiform/FormTap.h"
#include "profile/ProfileRefresh.h"

namespace vesk {

UIFormFbLogin::UIFormFbLogin(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt2", [](qk::UIBase* button) {
        // Switched off before login starts, so a second tap cannot start another.
        button->setTouchEnable(false);
        CommonTools::login([](const std::string&) { ProfileRefresh::send("FbLoginSuccess"); },
                           [](const std::string&) { CommonTools::replaceSceneWithLoading(kStateMainMap, 1.0f, 1.0f); });
    });
}

} // namespace vesk
