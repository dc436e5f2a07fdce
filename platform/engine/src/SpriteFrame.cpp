/*
 * Describes one image inside a texture: its rectangle, rotation, trim offset and untrimmed size.
 * The create functions lead to the full one, which returns an autoreleased frame, or null if
 * initWithTexture refuses the values. The frame holds one reference to its texture until it is
 * destroyed or given another.
 */
#include "eng/SpriteFrame.h"

#include <cmath>
#include <new>

#include "eng/Director.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx,
                                 const Size& originalSizePx) {
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    if (!frame->initWithTexture(texture, rectPx, rotated, offsetPx, originalSizePx)) {
        // Gives up the reference from construction, which destroys the half-made frame.
        frame->release();
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectPx) {
    // An untrimmed frame: no offset, and the original size equals the rectangle's.
    return create(texture, rectPx, false, Vec2(), rectPx.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rectPx) {
    Texture2D* texture = Director::instance()->getTextureCache()->addImage(textureFile);
    return texture ? create(texture, rectPx) : nullptr;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx,
                                  const Size& originalSizePx) {
    if (!texture) return false;
    auto finite = [](float v) { return std::isfinite(v); };
    // All values are tested before any is stored. Zero sizes are accepted.
    if (!finite(rectPx.origin.x) || !finite(rectPx.origin.y) || !finite(rectPx.size.width) ||
        !finite(rectPx.size.height) || !finite(offsetPx.x) || !finite(offsetPx.y) ||
        !finite(originalSizePx.width) || !finite(originalSizePx.height)) {
        return false;
    }
    if (rectPx.size.width < 0 || rectPx.size.height < 0 || originalSizePx.width < 0 || originalSizePx.height < 0) {
        return false;
    }
    setTexture(texture);
    _rect = rectPx;
    _rotated = rotated;
    _offset = offsetPx;
    _originalSize = originalSizePx;
    return true;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // Retain before release, so the frame never holds a texture it has no reference to.
    if (texture) texture->retain();
    Texture2D* old = _texture;
    _texture = texture;
    if (old) old->release();
}

SpriteFrame* SpriteFrame::clone() const {
    // The copy shares the texture with its own reference. The name is not a create parameter, so
    // it is copied separately.
    SpriteFrame* copy = create(_texture, _rect, _rotated, _offset, _originalSize);
    if (copy) copy->setName(_name);
    return copy;
}

} // namespace eng
