#pragma once

#include <functional>

#include "eng/Math.h"

// What the chapter map asks of the main screen's controller. The controller
// comes with the main screen and sets itself here; until then there is none
// and every caller checks for null.
class MapUIController {
public:
    virtual ~MapUIController() = default;

    // The road particle shows on the next frame, follows the tip, and hides.
    virtual void startIncreaseMapRoad() = 0;
    virtual void increaseMapRoadOver() = 0;
    virtual void updateMapRoadParticalPosition(const eng::Vec2& world, float globalZOrder) = 0;
    virtual void changeBackGroundToIndex(int index, std::function<void()> callback) = 0;

    static MapUIController* get() { return current(); }
    static void set(MapUIController* controller) { current() = controller; }

private:
    static MapUIController*& current() {
        static MapUIController* controller = nullptr;
        return controller;
    }
};
