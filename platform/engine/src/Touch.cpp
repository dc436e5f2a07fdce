/*
 * Keeps a touch's start, previous and current positions in both view and scene coordinates.
 */
#include "eng/Touch.h"

#include <new>

namespace eng {

Touch* Touch::create(int id, const Vec2& viewPoint, const Vec2& scenePoint) {
    Touch* touch = new (std::nothrow) Touch();
    if (!touch) return nullptr;
    touch->_id = id;
    // All three points start equal, so a new touch shows no movement.
    touch->_point = touch->_previousPoint = touch->_startPoint = scenePoint;
    touch->_viewPoint = touch->_previousViewPoint = touch->_startViewPoint = viewPoint;
    touch->autorelease();
    return touch;
}

void Touch::moveTo(const Vec2& viewPoint, const Vec2& scenePoint) {
    // Save the old points before overwriting them.
    _previousPoint = _point;
    _previousViewPoint = _viewPoint;
    _point = scenePoint;
    _viewPoint = viewPoint;
}

} // namespace eng
