/*
 * Draws a sprite frame as a grid of three by three cells, where the corners keep their size and
 * the rest stretches to the content size. The create calls first record the size the sprite got
 * from its source, because setCapInsets measures the centre rectangle against it to get four
 * border widths. Drawing lists those widths as text in the command, and cuts the cells only for a
 * renderer that rasterizes.
 */
#include "eng/ui/Scale9Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Renderer.h"

namespace eng {
namespace ui {

namespace {

// NaN fails the comparison, so it becomes 0 as well.
float nonNegative(float v) { return v >= 0 ? v : 0; }

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

} // namespace

Scale9Sprite* Scale9Sprite::create() {
    return finishCreate(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) {
        if (!s->init()) return false;
        s->_originalSize = s->getContentSize();
        return true;
    });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    return finishCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        if (!s->initWithFile(file)) return false;
        s->_originalSize = s->getContentSize();
        s->setCapInsets(capInsets);
        return true;
    });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return finishCreate(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        if (!s->initWithSpriteFrameName(name)) return false;
        s->_originalSize = s->getContentSize();
        s->setCapInsets(capInsets);
        return true;
    });
}

// Turns a centre rectangle into border widths: on a 90x30 source, (10, 5, 60, 20) gives left 10,
// top 5, right 20 and bottom 5. If either side of the rectangle is zero or less, all of it is
// replaced, origin included, by the middle third.
void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = _originalSize.width, h = _originalSize.height;
    Rect centre = capInsets;
    if (centre.size.width <= 0 || centre.size.height <= 0) centre = Rect(w / 3, h / 3, w / 3, h / 3);
    _insetLeft = nonNegative(centre.origin.x);
    _insetTop = nonNegative(centre.origin.y);
    _insetRight = nonNegative(w - centre.origin.x - centre.size.width);
    _insetBottom = nonNegative(h - centre.origin.y - centre.size.height);
}

// Rebuilt from the four insets, so a later setInsetLeft changes both the origin and the width
// returned here.
Rect Scale9Sprite::getCapInsets() const {
    return Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                _originalSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setInsetLeft(float v) { _insetLeft = nonNegative(v); }
void Scale9Sprite::setInsetRight(float v) { _insetRight = nonNegative(v); }
void Scale9Sprite::setInsetTop(float v) { _insetTop = nonNegative(v); }
void Scale9Sprite::setInsetBottom(float v) { _insetBottom = nonNegative(v); }

void Scale9Sprite::fillNineSlices(DrawCommand& c, const Mat4& transform) const {
    // Set before the early return, so a sprite with no texture still gives a filled picture,
    // without quads.
    c.picture.filled = true;
    if (!_texture || _rect.size.width <= 0 || _rect.size.height <= 0) return;
    const Size& size = getContentSize();
    const float rw = _rect.size.width, rh = _rect.size.height;
    // The corners keep their size; the edges and the centre stretch. Insets
    // too large for the size are shared out.
    float l = std::min(_insetLeft, rw), r = std::min(_insetRight, rw - l);
    // The first inset of an axis takes what it needs and the second gets the rest: in a frame 40
    // high, bottom 30 and top 20 become 30 and 10.
    float b = std::min(_insetBottom, rh), t = std::min(_insetTop, rh - b);
    // With insets 30 and 10 on a width of 20 the factor is 0.5, so the corners shrink to 15 and 5
    // and the middle column vanishes.
    const float kx = l + r > size.width && l + r > 0 ? size.width / (l + r) : 1;
    const float ky = b + t > size.height && b + t > 0 ? size.height / (b + t) : 1;
    const float xs[4] = {0, l * kx, size.width - r * kx, size.width};
    const float ys[4] = {0, b * ky, size.height - t * ky, size.height};
    // Uses the unscaled insets, so a squeezed corner still shows its whole part of the frame.
    const float us[4] = {0, l / rw, 1 - r / rw, 1};
    const float vs[4] = {0, b / rh, 1 - t / rh, 1};
    const std::array<Vec2, 4> frame = frameTexels();
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips cells that are empty on the target or in the frame.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j] || us[i + 1] <= us[i] || vs[j + 1] <= vs[j]) continue;
            TexturedQuad q;
            q.corners = {transform.transformPoint(Vec2(xs[i], ys[j])), transform.transformPoint(Vec2(xs[i + 1], ys[j])),
                         transform.transformPoint(Vec2(xs[i + 1], ys[j + 1])),
                         transform.transformPoint(Vec2(xs[i], ys[j + 1]))};
            q.texels = {texelAt(frame, us[i], vs[j]), texelAt(frame, us[i + 1], vs[j]),
                        texelAt(frame, us[i + 1], vs[j + 1]), texelAt(frame, us[i], vs[j + 1])};
            c.picture.quads.push_back(q);
        }
    }
}

void Scale9Sprite::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    DrawCommand c = makeQuadCommand(transform);
    c.details["insets"] = number(_insetLeft) + "," + number(_insetTop) + "," + number(_insetRight) + "," +
                          number(_insetBottom);
    c.details["scale9"] = "true";
    if (renderer.isRasterizing()) fillNineSlices(c, transform);
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
