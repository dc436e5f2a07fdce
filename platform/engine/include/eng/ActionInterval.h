#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "eng/Action.h"
#include "eng/Math.h"

namespace eng {

// Moves the position by a delta. The Vec3 forms move z as well; the Vec2
// forms leave it alone.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);
    bool initWithDuration(float duration, const Vec3& delta, bool is3D);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec3 _delta;
    Vec3 _startPosition;
    Vec3 _endPosition;
    bool _is3D = false;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);
    bool initWithDuration(float duration, const Vec3& position, bool is3D);

    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _targetPosition;
};

// x moves linearly; y adds height * 4f(1 - f) with f = frac(t * jumps).
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _delta;
    Vec2 _startPosition;
    Vec2 _endPosition;
    float _height = 0;
    int _jumps = 0;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _targetPosition;
};

// Cubic through the start, control1, control2 and end, all relative to the
// start position. Subclasses may fill _config in startWithTarget before
// calling this one.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    BezierConfig _config;
    Vec2 _startPosition;
};

// Absolute points, turned into a relative curve when it starts.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    BezierConfig _toConfig;
};

// Cardinal spline through the points, one uniform parameter range per segment.
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, const PointArray& points, float tension);
    bool initWithDuration(float duration, const PointArray& points, float tension);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    const PointArray& getPoints() const { return _points; }
    float getTension() const { return _tension; }

protected:
    CardinalSplineTo() = default;
    // Where the spline point lands; By adds the start.
    virtual void updatePosition(const Vec2& point);

    PointArray _points;
    float _tension = 0;
};

// Points are offsets from the start position.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, const PointArray& points, float tension);

    CardinalSplineBy* clone() const override;
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    CardinalSplineBy() = default;
    void updatePosition(const Vec2& point) override;

    Vec2 _startPosition;
};

class CatmullRomTo : public CardinalSplineTo {
public:
    static constexpr float kTension = 0.5f;
    static CatmullRomTo* create(float duration, const PointArray& points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() = default;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, const PointArray& points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() = default;
};

// The one- and two-scale forms leave the z scale alone.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);
    bool initWithDuration(float duration, float sx, float sy, float sz, bool withZ);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    Vec3 _startScale;
    Vec3 _endScale;
    bool _withZ = false;
};

// Multiplies the start scale.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    static ScaleBy* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;

    Vec3 _factor;
};

// Degrees, positive clockwise. The angle forms drive the z rotation only.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* create(float duration, const Vec3& angles);
    bool initWithDuration(float duration, const Vec3& angles, bool is3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    Vec3 _delta;
    Vec3 _start;
    bool _is3D = false;
};

// Takes the short way: each difference is brought into (-180, 180] at the
// start, and the action ends at start + difference.
class RotateTo : public RotateBy {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, const Vec3& angles);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

    // The difference brought into (-180, 180].
    static float shortestDelta(float from, float to);

protected:
    RotateTo() = default;

    Vec3 _targetAngles;
};

class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);
    bool initWithDuration(float duration, float skewX, float skewY);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo() = default;

    Vec2 _start;
    Vec2 _end;
    Vec2 _param;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaX, float deltaY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    SkewBy() = default;
};

// Opacity from the value at the start to the given one, rounded to nearest
// and clamped to 0..255 (eases may overshoot).
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;

    uint8_t _fromOpacity = 0;
    uint8_t _toOpacity = 0;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeIn() = default;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeOut() = default;
};

// Colour per channel, rounded to nearest and clamped to 0..255.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static TintTo* create(float duration, const Color3B& color);
    bool initWithDuration(float duration, const Color3B& color);

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

    Color3B _from;
    Color3B _to;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaR, int16_t deltaG, int16_t deltaB);
    bool initWithDuration(float duration, int16_t deltaR, int16_t deltaG, int16_t deltaB);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintBy() = default;

    int16_t _deltaR = 0, _deltaG = 0, _deltaB = 0;
    Color3B _from;
};

// Visible while frac(t * times) > 0.5; the visibility found at the start
// comes back at the end and when stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    bool initWithDuration(float duration, int times);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Blink() = default;

    int _times = 0;
    bool _originalVisible = true;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override { (void)t; }

protected:
    DelayTime() = default;
};

// Headless orbit: interpolates the node's 3D rotation about z and x (the
// rest of its 3D rotation is kept); the radius is only recorded.
class OrbitCamera : public ActionInterval {
public:
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    OrbitCamera* clone() const override;
    OrbitCamera* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    float getCurrentRadius() const { return _currentRadius; }

protected:
    OrbitCamera() = default;

    float _radius = 0, _deltaRadius = 0;
    float _angleZ = 0, _deltaAngleZ = 0;
    float _angleX = 0, _deltaAngleX = 0;
    float _currentRadius = 0;
    float _startRotationY = 0;
};

// One timeline: a child that ends inside a step gets update(1), and the next
// one starts at that moment and gets the rest of the step.
class Sequence : public ActionInterval {
public:
    // Trailing nulls end the list (the usual "..., nullptr" call); a null
    // before a real action fails.
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    // Used when something else drives the time (an ease around the sequence).
    void update(float t) override;

    const std::vector<FiniteTimeAction*>& getActions() const { return _actions; }

protected:
    Sequence() = default;
    ~Sequence() override;

    std::vector<FiniteTimeAction*> _actions;
    std::size_t _current = 0;
    double _currentStart = 0;
};

// Children start together and keep their own lengths; it ends with the longest.
class Spawn : public ActionInterval {
public:
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    const std::vector<FiniteTimeAction*>& getActions() const { return _actions; }

protected:
    Spawn() = default;
    ~Spawn() override;

    std::vector<FiniteTimeAction*> _actions;
};

// Restarts the inner action n times, carrying the leftover time of each run
// into the next. n = 0 runs nothing and ends in the first step.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool initWithAction(FiniteTimeAction* action, unsigned times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    FiniteTimeAction* getInnerAction() const { return _inner; }
    unsigned getTimes() const { return _times; }

protected:
    Repeat() = default;
    ~Repeat() override;

    FiniteTimeAction* _inner = nullptr;
    unsigned _times = 0;
    unsigned _total = 0;
};

// Never ends. An inner action that takes no time runs once per step.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override { (void)t; }
    bool isDone() const override { return false; }

    ActionInterval* getInnerAction() const { return _inner; }

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

    ActionInterval* _inner = nullptr;
};

} // namespace eng
