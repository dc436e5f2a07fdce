/*
 * Drives an inner interval action along a fixed curve of eight segments and reports the end
 * through a callback. update() passes the running time to turnTableValue(), which finds the
 * segment, turns the time into a 0 to 1 position within it, shapes that and scales it to the
 * segment's heights. The ended flag is shared by startWithTarget(), which clears it, and update(),
 * which sets it.
 */
#include "veskCore/component/action/ActionEaseTurnTable.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/Create.h"

namespace {

// The single-precision value the cosines are taken with.
constexpr float kHalfPi = 1.5707963705062866f;

// Narrowing the argument picks the float overload, so the curve has single-precision cosines even
// though the rest of the sum is done in double.
double cosSingle(double x) { return std::cos(static_cast<float>(x)); }
double sinSingle(double x) { return std::sin(static_cast<float>(x)); }

} // namespace

ActionEaseTurnTable* ActionEaseTurnTable::create(eng::ActionInterval* action, std::function<void()> endCallback) {
    return eng::finishCreate(new (std::nothrow) ActionEaseTurnTable(), [&](ActionEaseTurnTable* a) {
        return a->initWithAction(action, std::move(endCallback));
    });
}

bool ActionEaseTurnTable::initWithAction(eng::ActionInterval* action, std::function<void()> endCallback) {
    if (!eng::ActionEase::initWithAction(action)) return false;
    _endCallback = std::move(endCallback);
    return true;
}

double ActionEaseTurnTable::calculateTimeResult(double t, double start, double end) {
    return (t - start) / (end - start);
}

double ActionEaseTurnTable::calculateNewTimeResult(double x, double high, double low) { return low + (high - low) * x; }

// Neighbouring segments meet at the same height, so moving one boundary or height means changing
// the next segment too, or the wheel jumps.
double ActionEaseTurnTable::turnTableValue(double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.2) {
        const double u = calculateTimeResult(t, 0, 0.2);
        return 0.3 * u * u;
    }
    // A cubic ease-out from 0.3 to 1: at t = 0.5225, u is -0.5, the shape is 0.875 and the result
    // 0.3 + 0.7 * 0.875 = 0.9125.
    if (t <= 0.845) {
        const double u = calculateTimeResult(t, 0.2, 0.845) - 1;
        return calculateNewTimeResult(u * u * u + 1, 1.0, 0.3);
    }
    if (t <= 0.88) {
        const double u = calculateTimeResult(t, 0.845, 0.88);
        return calculateNewTimeResult(cosSingle(u * kHalfPi), 1.0, 0.996);
    }
    if (t <= 0.91) {
        // Falls from 0.996 to exactly where the next swing starts.
        const double u = calculateTimeResult(t, 0.88, 0.91);
        return calculateNewTimeResult(1 - sinSingle(u * kHalfPi), 0.996, 0.9935);
    }
    if (t <= 0.935) {
        const double u = calculateTimeResult(t, 0.91, 0.935);
        return calculateNewTimeResult(1 - cosSingle(u * kHalfPi), 0.996, 0.9935);
    }
    if (t <= 0.965) {
        const double u = calculateTimeResult(t, 0.935, 0.965);
        return calculateNewTimeResult(1 - cosSingle(u * kHalfPi), 0.9975, 0.996);
    }
    if (t <= 0.985) {
        const double u = calculateTimeResult(t, 0.965, 0.985);
        return calculateNewTimeResult(cosSingle(u * kHalfPi), 0.9975, 0.9968);
    }
    const double u = calculateTimeResult(t, 0.985, 1.0);
    return calculateNewTimeResult(1 - cosSingle(u - kHalfPi), 0.9968, 0.996);
}

ActionEaseTurnTable* ActionEaseTurnTable::clone() const {
    return _inner ? create(static_cast<eng::ActionInterval*>(_inner->clone()), _endCallback) : nullptr;
}

// Clearing the flag lets a restarted action report its end again.
void ActionEaseTurnTable::startWithTarget(eng::Node* target) {
    eng::ActionEase::startWithTarget(target);
    _ended = false;
}

void ActionEaseTurnTable::update(float t) {
    // The inner action moves first, so the callback sees the final position. That position comes
    // from about 0.99613, not 1.
    if (_inner) _inner->update(static_cast<float>(turnTableValue(t)));
    if (t >= 1 && !_ended) {
        // Set before the call, so an update made from inside the callback cannot run it twice.
        _ended = true;
        if (_endCallback) _endCallback();
    }
}
