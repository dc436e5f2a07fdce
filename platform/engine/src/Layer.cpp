/*
 * Layers here are nodes that start at the window's size, and LayerColor adds a solid rectangle
 * drawn with a blend setting. The create functions hand a new object and its init step to
 * finishCreate, and the LayerColor init overloads all end in the one that takes a width and
 * height. The change methods then rewrite the content size, filtering each new side first.
 */
#include "eng/Layer.h"

#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"

namespace eng {

namespace {

// NaN and the infinities fail isfinite and -5 fails the sign test, so each becomes 0 with a
// warning; 0 itself passes silently.
float usableSide(float v, const char* what) {
    if (!std::isfinite(v) || v < 0) {
        logAt(LogLevel::Warning, kLogTag, "layer: %s %g replaced by 0", what, static_cast<double>(v));
        return 0;
    }
    return v;
}

} // namespace

Layer::Layer() {
    // The centre stays the pivot for scale and rotation, but position places the layer's corner.
    // At position 0,0 with size 480x320 the pivot sits at 240,160 and local 0,0 still lands on
    // 0,0.
    _anchorPoint = Vec2(0.5f, 0.5f);
    _ignoreAnchorPointForPosition = true;
}

Layer* Layer::create() {
    return finishCreate(new (std::nothrow) Layer(), [](Layer* l) { return l->init(); });
}

bool Layer::init() {
    setContentSize(Director::instance()->getWinSize());
    return true;
}

LayerColor* LayerColor::create() {
    return finishCreate(new (std::nothrow) LayerColor(), [](LayerColor* l) { return l->init(); });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return finishCreate(new (std::nothrow) LayerColor(), [&](LayerColor* l) { return l->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return finishCreate(new (std::nothrow) LayerColor(),
                        [&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::instance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The base init sets the window size, so the requested size has to be applied after it or it
    // would be overwritten.
    if (!Layer::init()) return false;
    setColor(Color3B(color));
    setOpacity(color.a);
    changeWidthAndHeight(width, height);
    return true;
}

void LayerColor::changeWidth(float width) { setContentSize(Size(usableSide(width, "width"), _contentSize.height)); }

void LayerColor::changeHeight(float height) {
    setContentSize(Size(_contentSize.width, usableSide(height, "height")));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(usableSide(width, "width"), usableSide(height, "height")));
}

void LayerColor::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Rect, *this, transform);
    c.blend = _blend;
    renderer.addCommand(std::move(c));
}

} // namespace eng
