/*
 * Fills the goal form for the current level: clones the target icons of the panel it is given,
 * sets the difficulty mark, adds the role and hooks the form's end. initWithPanel does the whole
 * setup and calls initWithDifficulty along the way. The panel and the game screen are held only as
 * weak references, so either may be gone when the out action fires, and _continued lets that
 * action count once.
 */
#include "game/uiform/UIFormGoal.h"

#include "board/model/LevelManager.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/meta/RoleAniplayer.h"
#include "game/uiform/UIFormGame.h"
#include "game/uiform/widgets/LevelTargetPanel.h"
#include "profile/GameData.h"

namespace vesk {

UIFormGoal::UIFormGoal(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT<UIFormGoal, qk::UICustomBase>(parameters) {}

void UIFormGoal::initWithPanel(eng::Node* panel, GameBoardDelegate* screen) {
    auto* targets = dynamic_cast<LevelTargetPanel*>(panel);
    if (qk::UIBase* row = getChildByName("tb1"); row && targets) {
        row->setCascadeOpacityEnabled(true);
        const float width = row->getContentSize().width;
        const std::size_t count = targets->getIcons().size();
        for (std::size_t i = 0; i < count; ++i) {
            const TargetBase* icon = targets->getIcons()[i].get();
            TargetBase* copy = icon ? icon->clone() : nullptr;
            if (!copy) continue;
            // Two icons sit closer together than even spacing would put them. At width 300, two
            // land at 120 and 180, while three land at 75, 150 and 225. A null icon is skipped but
            // its slot stays empty.
            const float x = count == 2 ? -width / 2 + width * float(i + 2) / 5
                                       : -width / 2 + float(i + 1) * width / float(count + 1);
            copy->setPosition(eng::Vec2(x + width / 2, row->getContentSize().height / 2));
            row->addChild(copy);
            _icons.push_back(copy);
        }
    }
    auto* game = dynamic_cast<UIFormGame*>(screen);
    eng::WeakRef<UIFormGame> weakGame(game);
    eng::WeakRef<LevelTargetPanel> weakTargets(targets);
    outActionDelegate.add([this, weakGame, weakTargets](qk::UIBase*) {
        if (_continued) return;
        _continued = true;
        // With no game form to hand over to, the panel's own icons are shown here directly.
        if (UIFormGame* form = weakGame.get()) {
            form->onGoalClosed();
        } else if (LevelTargetPanel* shown = weakTargets.get()) {
            for (const auto& icon : shown->getIcons())
                if (icon) icon->showIcon();
        }
    });
    initWithDifficulty();
    if (qk::UIBase* holder = getChildByName("or8"))
        if (RoleAniplayer* role = ChangeClothesSystem::getInstance()->getCurrentRole("half_stand", true))
            holder->addChild(role);
}

void UIFormGoal::initWithDifficulty() {
    const Level* level = LevelManager::getInstance()->get(GameData::getInstance()->curLevel);
    // A level that can't be found counts as plain.
    const bool plain = !level || level->difficulty == 0;
    if (qk::UIBase* normal = getChildByName("or6")) normal->setVisible(plain);
    if (qk::UIBase* hard = getChildByName("or7")) hard->setVisible(!plain);
}

} // namespace vesk
