#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/Sprite.h"

namespace eng {
namespace ui {

// A nine-slice sprite. Headless it records one Quad at the content size
// (the preferred size) with its four insets in the details.
class Scale9Sprite : public Sprite {
public:
    static Scale9Sprite* create();
    // Null when the file is missing or undecodable. capInsets is the centre
    // rectangle in the image's points, y from the top; a zero rectangle
    // takes the middle third.
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect::ZERO);
    // Null (logged) when the frame cache has no such frame.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);

    void setCapInsets(const Rect& capInsets);
    // The centre rectangle, from the insets and the original size.
    Rect getCapInsets() const;
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    // The image's size before stretching.
    const Size& getOriginalSize() const { return _originalSize; }

    // Negative or NaN insets count as 0.
    void setInsetLeft(float v);
    void setInsetRight(float v);
    void setInsetTop(float v);
    void setInsetBottom(float v);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetRight() const { return _insetRight; }
    float getInsetTop() const { return _insetTop; }
    float getInsetBottom() const { return _insetBottom; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Scale9Sprite() = default;
    ~Scale9Sprite() override = default;
    // The nine parts as textured quads of a rasterizer's picture.
    void fillNineSlices(DrawCommand& c, const Mat4& transform) const;

    float _insetLeft = 0, _insetRight = 0, _insetTop = 0, _insetBottom = 0;
    Size _originalSize;
};

} // namespace ui
} // namespace eng
