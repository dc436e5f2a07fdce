#include "eng/ui/Scale9Sprite.h"

#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Renderer.h"

namespace eng {
namespace ui {

namespace {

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

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = _originalSize.width, h = _originalSize.height;
    Rect centre = capInsets;
    if (centre.size.width <= 0 || centre.size.height <= 0) centre = Rect(w / 3, h / 3, w / 3, h / 3);
    _insetLeft = nonNegative(centre.origin.x);
    _insetTop = nonNegative(centre.origin.y);
    _insetRight = nonNegative(w - centre.origin.x - centre.size.width);
    _insetBottom = nonNegative(h - centre.origin.y - centre.size.height);
}

Rect Scale9Sprite::getCapInsets() const {
    return Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                _originalSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setInsetLeft(float v) { _insetLeft = nonNegative(v); }
void Scale9Sprite::setInsetRight(float v) { _insetRight = nonNegative(v); }
void Scale9Sprite::setInsetTop(float v) { _insetTop = nonNegative(v); }
void Scale9Sprite::setInsetBottom(float v) { _insetBottom = nonNegative(v); }

void Scale9Sprite::draw(Renderer& renderer, const Mat4& transform, uint32_t /*flags*/) {
    DrawCommand c = makeQuadCommand(transform);
    c.details["insets"] = number(_insetLeft) + "," + number(_insetTop) + "," + number(_insetRight) + "," +
                          number(_insetBottom);
    c.details["scale9"] = "true";
    renderer.addCommand(std::move(c));
}

} // namespace ui
} // namespace eng
