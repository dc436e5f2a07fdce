#pragma once

#include <string>

#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
class Touch;
}

namespace qk {

// Control type 10: a stick dragged inside a circle of half the layout width.
class UIJoyStick : public CreateT<UIJoyStick, UIBase> {
public:
    static constexpr int kDoubleTapFrames = 20;

    UIJoyStick() = default;
    UIJoyStick(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    void Active() { _active = true; }
    void InActive() { _active = false; }
    bool isPressed() const { return _pressed; }
    // In the control's space, the centre at (0, 0).
    const eng::Vec2& getStickPosition() const { return _stick; }
    eng::Vec2 getDirection() const;
    // 0 at the centre, 100 on the circle; 0 for a stick of no size.
    int getStrength() const;
    // 0 straight up, 90 right, 180 down, 270 left.
    float getDegree() const;
    void update(float dt) override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);
    // Geometry, touch listener and per-frame update, without the animations.
    bool initStick(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    bool touchBegan(eng::Touch* touch);
    void touchMoved(eng::Touch* touch);
    void touchEnded();

    eng::RefPtr<AniPlayer> _base;
    eng::RefPtr<AniPlayer> _knob;
    float _radius = 0;
    eng::Vec2 _stick;
    bool _active = true;
    bool _pressed = false;
    long _frame = 0;
    long _lastTap = -1000;
    bool _doubleLatch = false;
};

// Control type 14: the stick of type 10 lighting one of four direction pads.
class UIJoyStickWithFourButton : public CreateT<UIJoyStickWithFourButton, UIJoyStick> {
public:
    static constexpr float kPadInterval = 0.05f;

    UIJoyStickWithFourButton() = default;
    UIJoyStickWithFourButton(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    // As last shown: refreshed every kPadInterval seconds.
    bool isPadLit(int pad) const { return pad >= 0 && pad < 4 && _pads[pad].lit; }
    void update(float dt) override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    struct Pad {
        float centre = 0;
        float halfWidth = 0;
        float threshold = 0;
        bool lit = false;
        eng::RefPtr<AniPlayer> player;
    };
    bool padWants(int pad) const;

    Pad _pads[4];
    int _firstAction = 0;
    float _padClock = 0;
};

} // namespace qk
