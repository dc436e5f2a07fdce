/*
 * Lets the player choose between local and cloud progress, shown side by side. The constructor
 * fills in the local figures, and initCloudData must supply the cloud copy before the button that
 * applies it is used. One button takes the cloud data, one uploads the local data and one just
 * closes; all three end in close, which runs the stored callback once.
 */
#include "game/uiform/UIFormConflict.h"

#include "app/CommonTools.h"
#include "game/uiform/FormTap.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"

namespace vesk {

namespace {
constexpr int kPlainLegacyBelow = 100000;
}

UIFormConflict::UIFormConflict(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    UserManager* user = UserManager::getInstance();
    _texts["tb7"] = std::to_string(user->getTopLevelId());
    _texts["tb8"] = std::to_string(user->getUserRef()->getTotalStarCount());
    _texts["tb9"] = std::to_string(user->getGolds());
    _texts["tb16"] = std::to_string(user->getUserRef()->getTotalGoldLandmarkCount());
    showTexts();

    onTap(this, "bt3", [this](qk::UIBase* button) {
        button->setTouchEnable(false);
        FBLogic::setConflictOpen(false);
        FBLogic::syncCloudToLocal(_cloud);
        UserManager* u = UserManager::getInstance();
        if (u->getUserRef()->isNewPlayer()) u->setNewPlayer(false);
        // Read after the sync, so the current level follows the progress just taken over.
        GameData::getInstance()->curLevel = u->getTopLevelId();
        close();
    });
    onTap(this, "bt2", [this](qk::UIBase* button) {
        button->setTouchEnable(false);
        FBLogic::setConflictOpen(false);
        close();
        FBLogic::pushUserData(VelaSDK::me(), UserManager::getInstance()->buildUserDefaultInfoJson(),
                              FBLogic::PushResult());
    });
    onTap(this, "bt1", [this](qk::UIBase* button) {
        button->setTouchEnable(false);
        close();
    });
}

void UIFormConflict::initCloudData(const CloudDataKit& kit) {
    _cloud = kit;
    int stars = 0;
    for (const auto& [level, count] : kit.stars) stars += count;
    int landmarks = 0;
    for (const auto& [level, flag] : kit.goldLandmarks) landmarks += flag == 1;
    // Without landmark flags the count is derived from the level: top level 12 gives 11.
    if (kit.goldLandmarks.empty()) landmarks = kit.topLevel - 1;
    _texts["tb11"] = std::to_string(kit.topLevel);
    _texts["tb12"] = std::to_string(stars);
    _texts["tb13"] = std::to_string(kit.golds);
    // 99999 is printed as a plain number; from 100000 on the value goes through the converter.
    _texts["tb14"] = kit.legacyValue < kPlainLegacyBelow ? std::to_string(kit.legacyValue)
                                                         : qk::Tools::covertToDouleFromInt(kit.legacyValue);
    _texts["tb17"] = std::to_string(landmarks);
    showTexts();
}

void UIFormConflict::showTexts() {
    for (const auto& [name, text] : _texts) setLabelText(this, name, text);
}

void UIFormConflict::initButton(std::function<void()> onClose) { _onClose = std::move(onClose); }

void UIFormConflict::close() {
    // A second call returns here, so neither the removal nor the callback repeats.
    if (_closed) return;
    _closed = true;
    // Keeps the form alive until this method ends, as the removal may drop the last other
    // reference.
    eng::RefPtr<qk::UIBase> keep(this);
    // Moved out first, so the callback runs after the removal without relying on the member.
    std::function<void()> onClose = std::move(_onClose);
    CommonTools::removePopUp(kFormName);
    if (onClose) onClose();
}

} // namespace vesk
