#pragma once

#include <functional>
#include <string>

#include "eng/Sprite.h"
#include "veskCore/component/AnimationID.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
class Touch;
} // namespace eng

namespace qk {

// Control type 0: a data-driven animation over an optional colour box, which can take taps.
class UIAniBox : public CreateT<UIAniBox, UIBase> {
public:
    enum EditorAniID { EditorAniMain = 0, EditorAniSecond = 1, EditorAniThird = 2, EditorAniCount = 3 };
    enum AniTouchMode { AniTouchNone = 0, AniTouchInside = 1, AniTouchAnywhere = 2 };
    static constexpr const char* kWhiteTextureKey = "/vesk_4x4_white_image";

    UIAniBox() = default;
    UIAniBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    AniPlayer* getAniPlayer() const { return _player.get(); }
    eng::Sprite* getColorBox() const { return _colorBox.get(); }

    void setAnimationID(const AnimationID& id);
    void setAnimationID(const std::string& file, int action, int mode, bool loop, int playState);
    void setAnimationIDByEditorAniID(int slot, int playState, std::function<void()> finish = nullptr);
    AnimationID getAnimationIdByEditorAniId(int slot) const;
    void reset();
    void setAnchorType(int type) override;
    void onFormReadyLogic() override;

    // Values 0 to 2 alone: for controls whose further values are not the box's (colour, touch mode...).
    static UISourceControlData commonValues(const UISourceControlData& data);
    // The 4 x 4 white texture colour boxes are drawn from, made once.
    static eng::Sprite* createWhiteSprite();

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);
    // The animation and colour box sit at the centre of the layout rectangle.
    void centreContent();
    void applyPlayState(int state);

private:
    struct AniSlot {
        int classId = -1;
        int action = 0;
        bool valid = false;
    };

    void replacePlayer(AniPlayer* player);
    bool onBoxTouchBegan(eng::Touch* touch);
    void onBoxTouchEnded(eng::Touch* touch);

    AniSlot _slots[EditorAniCount];
    eng::RefPtr<AniPlayer> _player;
    eng::RefPtr<eng::Sprite> _colorBox;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    int _boxTouchMode = AniTouchNone;
    int _outTapActionId = -1;
    bool _localize = false;
};

// Control type 1: an animation box with press feedback, double tap, hold and click.
class UIButton : public CreateT<UIButton, UIAniBox> {
public:
    static constexpr float kPressScale = 0.7f;
    static constexpr float kPressSeconds = 0.05f;
    static constexpr int kDoubleTapFrames = 5;
    static constexpr float kScrollSlop = 20.0f;

    UIButton() = default;
    UIButton(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    void setTouchingCallback(UITouchCallback callback) override;
    void setTouchDoubleCallback(UITouchCallback callback) override;
    void setTouchAndHoldCallback(UITouchCallback callback, float seconds) override;
    void setTouchEnable(bool enable) override;
    bool isTouchEnable() const override;
    void update(float dt) override;

    bool isPressed() const { return _pressed; }
    int getClickActionId() const { return _clickActionId; }

    // The phases of one finger, shared by the one-by-one and the all-at-once listener.
    bool touchBegan(eng::Touch* touch);
    void touchMoved(eng::Touch* touch);
    void touchEnded(eng::Touch* touch);
    void touchCancelled();

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    void pressFeedback();
    void releaseFeedback();
    void startUpdate();

    bool _pressed = false;
    eng::Vec2 _pressOrigin;
    long _frame = 0;
    long _lastPressFrame = -1000;
    bool _doubleLatch = false;
    float _holdTimer = 0.0f;
    bool _holdFired = false;
    int _pressActionId = -1;
    int _releaseActionId = -1;
    int _clickActionId = -1;
    int _pressStyle = 0;
    bool _multiTouch = false;
    intptr_t _trackedTouch = -1;
    bool _multiTouchEnabled = true;
};

} // namespace qk
