/*
 * Draws a picture of which a percentage is visible, growing from the left or from the right.
 * loadTexture takes a sheet frame or an image file and holds a reference to its texture, and draw
 * emits a quad cut down by visibleRect. The bar takes its size from the picture unless nine-slice
 * is on and a size was set by hand, a choice tracked by _scale9 and _userSized.
 */
#include "eng/ui/LoadingBar.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {
namespace ui {

namespace {

// Leaves out trailing zeros, so 12.5 prints as "12.5" and 100 as "100".
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

} // namespace

LoadingBar* LoadingBar::create() {
    return finishCreate(new (std::nothrow) LoadingBar(), [](LoadingBar* b) { return b->init(); });
}

LoadingBar* LoadingBar::create(const std::string& texture, TextureResType type, float percent) {
    return finishCreate(new (std::nothrow) LoadingBar(), [&](LoadingBar* b) {
        if (!b->init()) return false;
        // A texture that fails to load does not fail creation; the bar then draws nothing until
        // one is loaded.
        b->loadTexture(texture, type);
        b->setPercent(percent);
        return true;
    });
}

bool LoadingBar::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

LoadingBar::~LoadingBar() {
    // Balances the retain in loadTexture.
    if (_texture) _texture->release();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType type) {
    Texture2D* next = nullptr;
    Rect rect;
    Size size;
    std::string frameName;
    if (type == TextureResType::SheetFrame) {
        SpriteFrame* frame = SpriteFrameCache::instance()->getSpriteFrameByName(texture);
        if (frame) {
            next = frame->getTexture();
            rect = frame->getRect();
            size = frame->getOriginalSize();
            frameName = texture;
        }
    } else if (!texture.empty()) {
        next = Director::instance()->getTextureCache()->addImage(texture);
        if (next) {
            size = next->getContentSize();
            rect = Rect(Vec2::ZERO, size);
        }
    }
    // On failure the previous texture, file name and size all stay in place.
    if (!next) {
        logAt(LogLevel::Warning, kLogTag, "loading bar: texture not loaded: %s", texture.c_str());
        return;
    }
    // Retain comes before release because both pointers may be the same texture, which could
    // otherwise be freed in between.
    next->retain();
    if (_texture) _texture->release();
    _texture = next;
    _file = texture;
    _frameName = frameName;
    _textureRect = rect;
    // Calls the Node version because the bar's own setContentSize would mark the size as set by
    // hand.
    if (!(_scale9 && _userSized)) Node::setContentSize(size);
}

void LoadingBar::setPercent(float percent) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 just like a
    // negative number.
    if (!(percent >= 0)) percent = 0;
    _percent = std::min(percent, 100.0f);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    _scale9 = enabled;
    // Without nine-slice the bar is the texture's size again.
    if (!enabled && _texture) {
        // Forgets the size set by hand, so a later loadTexture may resize the bar even if
        // nine-slice is turned on again.
        _userSized = false;
        Node::setContentSize(_textureRect.size);
    }
}

void LoadingBar::setContentSize(const Size& size) {
    // The mark is set even without nine-slice, but loadTexture honours it only while _scale9 is
    // on.
    _userSized = true;
    Node::setContentSize(size);
}

// At 25 percent a bar 200 wide shows 50 units, starting at x = 0 for Left and at x = 150
// otherwise.
Rect LoadingBar::visibleRect() const {
    const Size& s = getContentSize();
    const float w = s.width * _percent / 100.0f;
    const float x = _direction == Direction::Left ? 0 : s.width - w;
    return Rect(x, 0, w, s.height);
}

void LoadingBar::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (!_texture) return;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Quad, *this, transform);
    c.textureId = _texture->getId();
    c.textureKey = _texture->getKey();
    c.spriteFrameName = _frameName;
    const Rect r = visibleRect();
    // The corners run from (minX, minY) along the bottom and back along the top. The texels below
    // follow the same order, so each corner keeps its own part of the picture.
    c.corners = {transform.transformPoint(Vec2(r.minX(), r.minY())),
                 transform.transformPoint(Vec2(r.maxX(), r.minY())),
                 transform.transformPoint(Vec2(r.maxX(), r.maxY())),
                 transform.transformPoint(Vec2(r.minX(), r.maxY()))};
    c.details["percent"] = number(_percent);
    c.details["direction"] = _direction == Direction::Left ? "left" : "right";
    if (_scale9) {
        c.details["scale9"] = "true";
        c.details["insets"] = number(_capInsets.origin.x) + "," + number(_capInsets.origin.y) + "," +
                              number(_capInsets.size.width) + "," + number(_capInsets.size.height);
    }
    if (renderer.isRasterizing()) {
        c.picture.filled = true;
        const Size& s = getContentSize();
        // Guards the divisions below; a bar without area adds no quad, but its command is still
        // sent.
        if (s.width > 0 && s.height > 0) {
            // The visible part shows the same part of the texture rectangle.
            const std::array<Vec2, 4> frame = frameTexels(_textureRect, false, false, false);
            // Turns the visible span into fractions of the full width, so the picture is cropped
            // instead of squeezed: x from 150 to 200 of 200 samples 0.75 to 1.
            const float u0 = r.minX() / s.width, u1 = r.maxX() / s.width;
            TexturedQuad q;
            q.corners = c.corners;
            q.texels = {texelAt(frame, u0, 0), texelAt(frame, u1, 0), texelAt(frame, u1, 1), texelAt(frame, u0, 1)};
            c.picture.quads.push_back(q);
        }
    }
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
