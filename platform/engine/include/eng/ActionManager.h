#pragma once

#include <cstddef>

#include "eng/Ref.h"

namespace eng {

class Action;
class Node;

// Steps every registered action once per frame, in registration order.
// Actions registered during a step first step in the next one; actions
// stopped during a step never run again and are released after it.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Retains the action and calls startWithTarget at once.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Frame step 5.
    void update(float dt);

private:
    struct Impl;
    Impl* _impl;
};

} // namespace eng
