#pragma once

#include <functional>

#include "eng/ActionEase.h"

// The lucky wheel's spin: overshoots to 1 at t = 0.845, then settles back in
// small swings to about 0.99613 at t = 1.
class ActionEaseTurnTable : public eng::ActionEase {
public:
    // Null for a null inner action.
    static ActionEaseTurnTable* create(eng::ActionInterval* action, std::function<void()> endCallback = nullptr);
    bool initWithAction(eng::ActionInterval* action, std::function<void()> endCallback);

    // The time within a segment.
    static double calculateTimeResult(double t, double start, double end);
    // A shape value x scaled into [low, high].
    static double calculateNewTimeResult(double x, double high, double low);
    // The curve; t is clamped to [0, 1].
    static double turnTableValue(double t);

    ActionEaseTurnTable* clone() const override;
    eng::ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(eng::Node* target) override;
    // The end callback runs once, on the update that reaches t = 1.
    void update(float t) override;

protected:
    ActionEaseTurnTable() = default;

    std::function<void()> _endCallback;
    bool _ended = false;
};
