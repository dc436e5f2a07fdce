/*
 * Draws a fading trail behind a moving node. setPosition only marks that a position exists; update
 * ages the recorded points, drops the expired ones and adds the current position once it is far
 * enough from the last. visit keeps the parent's transform for draw, which turns the points into
 * one strip command. _points and _ages are parallel lists, oldest first, and have to be changed
 * together.
 */
#include "eng/MotionStreak.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

// %g keeps six significant digits and drops trailing zeros, so 2.50 becomes "2.5" and 1234567
// becomes "1.23457e+06".
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

} // namespace

MotionStreak* MotionStreak::create(float fade, float minSegment, float stroke, const Color3B& color,
                                   const std::string& textureFile) {
    return finishCreate(new (std::nothrow) MotionStreak(), [&](MotionStreak* m) {
        return m->initWithFade(fade, minSegment, stroke, color, textureFile);
    });
}

MotionStreak* MotionStreak::create(float fade, float minSegment, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    return finishCreate(new (std::nothrow) MotionStreak(),
                        [&](MotionStreak* m) { return m->initWithFade(fade, minSegment, stroke, color, texture); });
}

MotionStreak::~MotionStreak() {
    if (_texture) _texture->release();
}

// A failed load is reported here by file name, before the overload below would see just a null
// texture.
bool MotionStreak::initWithFade(float fade, float minSegment, float stroke, const Color3B& color,
                                const std::string& textureFile) {
    Texture2D* texture = Director::instance()->getTextureCache()->addImage(textureFile);
    if (!texture) {
        logAt(LogLevel::Warning, kLogTag, "motion streak: texture not loaded: %s", textureFile.c_str());
        return false;
    }
    return initWithFade(fade, minSegment, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSegment, float stroke, const Color3B& color,
                                Texture2D* texture) {
    if (!texture) {
        logAt(LogLevel::Warning, kLogTag, "motion streak: no texture");
        return false;
    }
    // All checks come before the first assignment, so a refused call leaves the streak's settings
    // as they were. A fade of 0 is refused, while a negative segment or stroke is accepted and
    // becomes 0.
    if (!std::isfinite(fade) || fade <= 0 || !std::isfinite(minSegment) || !std::isfinite(stroke)) {
        logAt(LogLevel::Warning, kLogTag, "motion streak: fade %g, segment %g, stroke %g refused",
              static_cast<double>(fade), static_cast<double>(minSegment), static_cast<double>(stroke));
        return false;
    }
    _fade = fade;
    _minSegment = minSegment < 0 ? 0 : minSegment;
    _stroke = stroke < 0 ? 0 : stroke;
    setTexture(texture);
    setColor(color);
    // The node is normally not running yet, so the update is registered paused and starts when
    // onEnter resumes it.
    scheduleUpdate();
    return true;
}

void MotionStreak::reset() {
    _points.clear();
    _ages.clear();
}

// Negative or non-finite values are ignored and the old stroke stays, unlike in initWithFade,
// where a negative one becomes 0.
void MotionStreak::setStroke(float stroke) {
    if (std::isfinite(stroke) && stroke >= 0) _stroke = stroke;
}

void MotionStreak::setTexture(Texture2D* texture) {
    if (!texture || texture == _texture) return;
    // The new texture is retained before the old one is released, so the streak never holds a
    // pointer it has no reference to. Null and the current texture have already returned, leaving
    // the count alone.
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void MotionStreak::setPosition(const Vec2& position) {
    _positionSet = true;
    Node::setPosition(position);
}

void MotionStreak::update(float dt) {
    // Ages in double, so N frames reach N * dt exactly as other timers do.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < _points.size(); ++i) {
        _ages[i] += static_cast<double>(dt);
        // Survivors are moved down to index keep, which preserves their order without a second
        // list. With a fade of 1 and steps of 0.25, a point recorded at age 0 goes on its fourth
        // update; the epsilon absorbs rounding in the sum.
        if (_ages[i] >= static_cast<double>(_fade) - kTimeEpsilon) continue;
        _points[keep] = _points[i];
        _ages[keep] = _ages[i];
        ++keep;
    }
    _points.resize(keep);
    _ages.resize(keep);

    // Without this, a streak that was never placed would record its default position as the start
    // of the trail.
    if (!_positionSet) return;
    // A distance equal to _minSegment is enough for a new point. With _minSegment 0 the test never
    // stops one, so a resting node adds a point on each update.
    if (!_points.empty() && _points.back().distance(_position) < _minSegment) return;
    // Making room first keeps the list at kMaxPoints or below; the oldest point goes even if it
    // has not faded.
    if (_points.size() >= kMaxPoints) {
        _points.erase(_points.begin());
        _ages.erase(_ages.begin());
    }
    _points.push_back(_position);
    _ages.push_back(0);
}

void MotionStreak::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Has to be stored before Node::visit, which calls draw. Points are recorded in the parent's
    // space, so drawing them with the node's own transform would drag the whole trail along with
    // the node.
    _parentWorld = parentTransform;
    Node::visit(renderer, parentTransform, parentFlags);
}

void MotionStreak::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)transform;
    (void)flags;
    // One point has no length to draw.
    if (_points.size() < 2) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Strip, *this, _parentWorld);
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    c.blend = _blend;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::string path;
    for (std::size_t i = 0; i < _points.size(); ++i) {
        const Vec2 w = _parentWorld.transformPoint(_points[i]);
        // The first point sets all four bounds; starting from the zeros above would pull the box
        // to the origin.
        if (i == 0 || w.x < minX) minX = w.x;
        if (i == 0 || w.x > maxX) maxX = w.x;
        if (i == 0 || w.y < minY) minY = w.y;
        if (i == 0 || w.y > maxY) maxY = w.y;
        if (i) path += " ";
        path += num(w.x) + "," + num(w.y);
    }
    c.corners = {Vec2(minX, minY), Vec2(maxX, minY), Vec2(maxX, maxY), Vec2(minX, maxY)};
    c.details["points"] = std::to_string(_points.size());
    c.details["path"] = std::move(path);
    c.details["stroke"] = num(_stroke);
    c.details["fade"] = num(_fade);
    if (_fastMode) c.details["fastMode"] = "true";
    if (renderer.isRasterizing()) {
        // The strip as a round-jointed line of its stroke width, in its colour.
        c.picture.filled = true;
        PictureShape s;
        for (const Vec2& p : _points) s.points.push_back(_parentWorld.transformPoint(p));
        s.stroke = Color4F(c.color, 1.0f);
        // The determinant is the parent's area scale, and its square root a single factor for line
        // width. A uniform scale of 2 gives 4, then 2, so a stroke of 3 is drawn 6 wide; fabs
        // covers mirrored parents.
        const float det = _parentWorld.at(0, 0) * _parentWorld.at(1, 1) - _parentWorld.at(0, 1) * _parentWorld.at(1, 0);
        s.strokeWidth = _stroke * std::sqrt(std::fabs(det));
        s.roundCaps = true;
        c.picture.shapes.push_back(std::move(s));
    }
    renderer.addCommand(std::move(c));
}

} // namespace eng
