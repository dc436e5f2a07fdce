#pragma once

#include "eng/Math.h"
#include "eng/Ref.h"

namespace eng {

// One finger. Scene points equal world points; view points are frame pixels
// measured from the top left, y down.
class Touch : public Ref {
public:
    static constexpr int kMaxTouches = 10;

    static Touch* create(int id, const Vec2& viewPoint, const Vec2& scenePoint);

    int getId() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _previousPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getLocationInView() const { return _viewPoint; }
    Vec2 getPreviousLocationInView() const { return _previousViewPoint; }
    Vec2 getStartLocationInView() const { return _startViewPoint; }
    Vec2 getDelta() const { return _point - _previousPoint; }

    // Moves the touch; the old point becomes the previous one.
    void moveTo(const Vec2& viewPoint, const Vec2& scenePoint);

private:
    Touch() = default;
    int _id = 0;
    Vec2 _point, _previousPoint, _startPoint;
    Vec2 _viewPoint, _previousViewPoint, _startViewPoint;
};

} // namespace eng
