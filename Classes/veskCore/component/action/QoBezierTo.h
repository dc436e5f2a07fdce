#pragma once

#include "eng/ActionInterval.h"
#include "eng/Math.h"

// Moves the node to a target along a cubic curve that bulges sideways by
// the height: to the left of the way when the side flag is set, else to the right.
class QoBezierTo : public eng::BezierBy {
public:
    static QoBezierTo* create(float duration, const eng::Vec2& target, bool side, float height);
    bool initWithDuration(float duration, const eng::Vec2& target, bool side, float height);

    QoBezierTo* clone() const override;
    QoBezierTo* reverse() const override { return nullptr; }
    // The curve is laid from where the node stands when it starts.
    void startWithTarget(eng::Node* target) override;

protected:
    QoBezierTo() = default;

    eng::Vec2 _targetPosition;
    bool _side = false;
    float _height = 0;
};
