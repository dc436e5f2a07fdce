#pragma once

#include "eng/ActionInterval.h"
#include "eng/Math.h"

namespace eng {

// Moves the node around a centre by an angle (radians) at the radius it
// starts at; z stays.
class CircleBy : public ActionInterval {
public:
    static CircleBy* create(float duration, const Vec2& centre, float angle);
    static CircleBy* create(float duration, const Vec3& centre, float angle);
    bool initWithDuration(float duration, const Vec2& centre, float angle);

    CircleBy* clone() const override;
    CircleBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    CircleBy() = default;
    // The angle turned by the end.
    virtual float sweep() const { return _angle; }

    Vec2 _centre;
    float _angle = 0;
    float _radius = 0;
    float _startAngle = 0;
};

// Moves the node around the centre to an absolute angle.
class CircleTo : public CircleBy {
public:
    static CircleTo* create(float duration, const Vec2& centre, float angle);
    static CircleTo* create(float duration, const Vec3& centre, float angle);

    CircleTo* clone() const override;
    CircleTo* reverse() const override { return nullptr; }

protected:
    CircleTo() = default;
    float sweep() const override { return _angle - _startAngle; }
};

} // namespace eng
