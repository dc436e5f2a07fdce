#pragma once

namespace eng {
class Node;
}

class GameBoardDelegate;

// What the level start asks of the "goal" pop-up it opens: the goal form
// (a screen class) takes the target panel and the in-level screen.
class GoalFormHooks {
public:
    virtual void initWithPanel(eng::Node* panel, GameBoardDelegate* screen) = 0;

protected:
    ~GoalFormHooks() = default;
};
