#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/Ref.h"

namespace eng {

class Texture2D;

// A rectangle of a texture, as a sheet describes it. Pixel and point values
// are the same. The frame holds its texture.
class SpriteFrame : public Ref {
public:
    // Null for a null texture or a negative size.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx,
                               const Size& originalSizePx);
    // Untrimmed: the original size is the rectangle's.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectPx);
    // The texture through the director's texture cache; null when it is missing.
    static SpriteFrame* create(const std::string& textureFile, const Rect& rectPx);

    bool initWithTexture(Texture2D* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx,
                         const Size& originalSizePx);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }

    // The name the frame cache knows it by (the last one given), else empty.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    // Autoreleased copy sharing the texture.
    SpriteFrame* clone() const;

protected:
    SpriteFrame() = default;
    ~SpriteFrame() override;

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    std::string _name;
};

} // namespace eng
