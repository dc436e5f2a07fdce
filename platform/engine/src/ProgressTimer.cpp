/*
 * Shows part of a sprite's image according to a percentage. The sprite is retained but not added
 * as a child here: it lends its texture, frame, blend mode and size. In bar mode barFraction turns
 * percentage, midpoint, change rate and direction into a visible rectangle in 0..1, and draw
 * applies that one rectangle to both corners and texels, so the image is cropped rather than
 * squeezed. The setters clamp their input, so barFraction can work in that range.
 */
#include "eng/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"

namespace eng {

namespace {

float clamp01(float v) {
    if (!(v >= 0)) return 0; // NaN too
    return v > 1 ? 1 : v;
}

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string pair(const Vec2& v) { return number(v.x) + "," + number(v.y); }

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return finishCreate(new (std::nothrow) ProgressTimer(), [&](ProgressTimer* p) { return p->initWithSprite(sprite); });
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite) {
        logAt(LogLevel::Warning, kLogTag, "progress timer: no sprite");
        return false;
    }
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

ProgressTimer::~ProgressTimer() {
    if (_sprite) _sprite->release();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (!sprite) {
        logAt(LogLevel::Warning, kLogTag, "progress timer: null sprite ignored");
        return;
    }
    if (sprite == _sprite) return;
    sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
    // The bar's corners are scaled from this size, so it has to follow the new sprite.
    setContentSize(sprite->getContentSize());
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) { _midpoint = Vec2(clamp01(midpoint.x), clamp01(midpoint.y)); }

void ProgressTimer::setBarChangeRate(const Vec2& rate) { _barChangeRate = Vec2(clamp01(rate.x), clamp01(rate.y)); }

void ProgressTimer::setPercentage(float percentage) {
    // Written as a negated test so that NaN becomes 0 as well; the next line turns 150 into 100.
    if (!(percentage >= 0)) percentage = 0;
    _percentage = std::min(percentage, 100.0f);
}

// Works out each axis alone. With midpoint 0.5, rate 1 and 25 percent, half is 0.125 and the span
// is 0.375 to 0.625.
Rect ProgressTimer::barFraction() const {
    const float alpha = _percentage / 100.0f;
    // An axis with rate 0 stays full; with rate 1 it grows from the midpoint.
    auto axis = [&](float mid, float rate, float& lo, float& hi) {
        // A rate between 0 and 1 leaves part visible at zero: rate 0.5 at 0 percent gives half
        // 0.25, a span of 0.5.
        const float half = ((1.0f - rate) + alpha * rate) * 0.5f;
        lo = mid - half;
        hi = mid + half;
        // A span that sticks out is shifted, not cut, so its length still matches the percentage:
        // midpoint 0 at 25 percent gives -0.125 to 0.125, moved to 0 to 0.25.
        if (lo < 0) {
            hi -= lo;
            lo = 0;
        }
        if (hi > 1) {
            lo -= hi - 1;
            hi = 1;
        }
        lo = clamp01(lo);
        hi = clamp01(hi);
        if (_reverse) {
            // The bar grows from the other side of the midpoint.
            const float l = 1 - hi;
            // Mirrors the span within 0..1, so 0 to 0.25 becomes 0.75 to 1. l was computed first
            // because this line overwrites hi.
            hi = 1 - lo;
            lo = l;
        }
    };
    float x0, x1, y0, y1;
    axis(_midpoint.x, _barChangeRate.x, x0, x1);
    axis(_midpoint.y, _barChangeRate.y, y0, y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void ProgressTimer::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (!_sprite) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Quad, *this, transform);
    if (Texture2D* t = _sprite->getTexture()) {
        c.textureId = t->getId();
        c.textureKey = t->getKey();
    }
    c.spriteFrameName = _sprite->getSpriteFrameName();
    c.blend = _sprite->getBlendFunc();
    c.details["percent"] = number(_percentage);
    c.details["type"] = _type == Type::Bar ? "bar" : "radial";
    c.details["midpoint"] = pair(_midpoint);
    c.details["reverse"] = _reverse ? "true" : "false";
    if (_type == Type::Bar) {
        c.details["barChangeRate"] = pair(_barChangeRate);
        const Rect f = barFraction();
        const Size& s = getContentSize();
        // On a bar 200 wide, a span of 0 to 0.25 gives x from 0 to 50 in node space, before the
        // transform.
        const float x0 = f.origin.x * s.width, x1 = (f.origin.x + f.size.width) * s.width;
        const float y0 = f.origin.y * s.height, y1 = (f.origin.y + f.size.height) * s.height;
        c.corners = {transform.transformPoint(Vec2(x0, y0)), transform.transformPoint(Vec2(x1, y0)),
                     transform.transformPoint(Vec2(x1, y1)), transform.transformPoint(Vec2(x0, y1))};
        if (renderer.isRasterizing()) {
            // The visible part of the bar shows the same part of the frame.
            const std::array<Vec2, 4> frame = _sprite->frameTexels();
            TexturedQuad q;
            q.corners = c.corners;
            const float u0 = f.origin.x, u1 = f.origin.x + f.size.width;
            const float v0 = f.origin.y, v1 = f.origin.y + f.size.height;
            q.texels = {texelAt(frame, u0, v0), texelAt(frame, u1, v0), texelAt(frame, u1, v1), texelAt(frame, u0, v1)};
            c.picture.quads.push_back(q);
            c.picture.filled = true;
        }
    } else if (renderer.isRasterizing() && _percentage > 0) {
        // Radial: the whole frame once anything shows (the sweep is not cut out).
        TexturedQuad q;
        // The radial type leaves c.corners as fromNode set them.
        q.corners = c.corners;
        q.texels = _sprite->frameTexels();
        c.picture.quads.push_back(q);
        c.picture.filled = true;
    } else if (renderer.isRasterizing()) {
        // At 0 percent the picture is marked filled but gets no quad, so no part of the frame is
        // in it.
        c.picture.filled = true;
    }
    renderer.addCommand(std::move(c));
}

} // namespace eng
