#pragma once

#include "board/hooks/GoalFormHooks.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The goal form "goal": the level's targets and difficulty over the
// in-level screen; its out action starts the board once.
class UIFormGoal : public qk::CreateSimpleT<UIFormGoal, qk::UICustomBase>, public GoalFormHooks {
public:
    static constexpr const char* kFormName = "goal";

    explicit UIFormGoal(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithPanel(eng::Node* panel, GameBoardDelegate* screen) override;
    void initWithDifficulty();
    // The copied target icons, in the panel's order.
    const std::vector<eng::Node*>& getIcons() const { return _icons; }

private:
    std::vector<eng::Node*> _icons;
    bool _continued = false;
};

} // namespace vesk
