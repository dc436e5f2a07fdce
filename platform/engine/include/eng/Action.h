#pragma once

#include "eng/Ref.h"

namespace eng {

class Node;

// Base of every action. Game code derives from ActionInterval, ActionEase and
// BezierBy, so state stays protected and the hooks virtual.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // An unstarted, independent copy; callbacks are shared.
    virtual Action* clone() const = 0;
    // Null when the action has no reverse.
    virtual Action* reverse() const { return nullptr; }

    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    // t in [0, 1] (eases may leave it between the ends).
    virtual void update(float t) { (void)t; }
    virtual bool isDone() const { return true; }

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = kInvalidTag;
    // Bumped by every start and stop: a composite compares it around each
    // child call to notice that a callback stopped or restarted it.
    unsigned _epoch = 0;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0;
};

// Time accumulates in double; t reaches exactly 1 once elapsed >= duration - kTimeEpsilon.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    double getElapsed() const { return _elapsed; }

protected:
    double _elapsed = 0;
    bool _done = false;
};

// Acts in its first step, never inside runAction.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return _done; }

protected:
    bool _done = false;
};

} // namespace eng
