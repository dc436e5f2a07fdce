#pragma once

#include "eng/Math.h"
#include "eng/Node.h"

namespace eng {

class Sprite;

// Shows part of a sprite: a radial sweep or a bar. Headless it records one
// Quad of the sprite's texture; a bar's corners cover only the visible part.
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    // Null when the sprite is null.
    static ProgressTimer* create(Sprite* sprite);
    virtual bool initWithSprite(Sprite* sprite);

    // Retained; the content size follows the sprite. Null is refused (logged).
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }

    void setType(Type type) { _type = type; }
    Type getType() const { return _type; }
    // Fractions of the content size; each axis is clamped to 0..1.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Per axis, how much of the bar grows with the percentage (0 keeps it full).
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    void setReverseDirection(bool reverse) { _reverse = reverse; }
    bool isReverseDirection() const { return _reverse; }
    // Clamped to 0..100; NaN counts as 0.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }

    // The visible part of a bar in fractions of the content size: origin and size.
    Rect barFraction() const;

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;

    Sprite* _sprite = nullptr;
    Type _type = Type::Radial;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1.0f, 1.0f};
    bool _reverse = false;
    float _percentage = 0;
};

} // namespace eng
