#pragma once

#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"
#include "eng/Renderer.h"

namespace eng {

class ProgramState;
class SpriteFrame;
class Texture2D;

// Triangles over a texture rectangle, in the rectangle's pixel space.
struct PolygonInfo {
    Rect rect;
    std::vector<V3C4T2> verts;
    std::vector<unsigned short> indices;
    std::string filename;

    std::size_t getVertCount() const { return verts.size(); }
    std::size_t getTrianglesCount() const { return indices.size() / 3; }
    // Sum of the triangles' areas.
    float getArea() const;
    bool isEmpty() const { return verts.empty(); }
};

class AutoPolygon {
public:
    // Headless there is no outline tracing: the polygon is the rectangle
    // (the whole image for a zero rectangle), as two triangles. Empty when
    // the file is missing or undecodable.
    static PolygonInfo generate(const std::string& file, const Rect& rect = Rect::ZERO, float epsilon = 2.0f,
                                float threshold = 0.05f);
};

// A textured quad. The content size is the frame's original size, or the
// texture rectangle's. Draws one Quad command.
class Sprite : public Node, public TextureProtocol {
public:
    // The white texture and an empty rectangle.
    static Sprite* create();
    // Null when the file is missing or undecodable.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null (logged) when the frame cache has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithPolygon(const PolygonInfo& info);

    // Null means the white texture. The rectangle is kept.
    void setTexture(Texture2D* texture) override;
    // Through the texture cache; a missing file leaves the sprite as it is.
    virtual void setTexture(const std::string& file);
    Texture2D* getTexture() const override { return _texture; }

    // The content size becomes the rectangle's size. A rectangle larger than
    // the texture repeats it by the texture's wrap mode.
    virtual void setTextureRect(const Rect& rect);
    // The content size becomes untrimmedSize.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // The trim offset of the frame shown.
    const Vec2& getOffsetPosition() const { return _frameOffset; }
    // The texels of the frame shown, corner by corner (bottom-left,
    // bottom-right, top-right, top-left), rotation and flips applied.
    std::array<Vec2, 4> frameTexels() const;

    virtual void setSpriteFrame(SpriteFrame* frame);
    // Absent names are logged and leave the sprite as it is.
    virtual void setSpriteFrame(const std::string& name);
    // A new frame describing what is shown now (autoreleased).
    SpriteFrame* getSpriteFrame() const;
    // The name of the frame last set, else empty.
    const std::string& getSpriteFrameName() const { return _frameName; }
    // Same texture, rectangle, rotation and offset.
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { _flippedX = flipped; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }
    // Retained; null goes back to the default program.
    virtual void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return _programState; }

    const PolygonInfo& getPolygonInfo() const { return _polygon; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite();
    ~Sprite() override;

    // The Quad command this sprite would draw, for subclasses that add details.
    DrawCommand makeQuadCommand(const Mat4& transform) const;
    // The drawn quad (the trimmed frame inside the content size) and its
    // texels, for a rasterizer's picture.
    void fillPicture(DrawCommand& c, const Mat4& transform) const;

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _frameOffset;
    std::string _frameName;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blend = BlendFunc::AlphaPremultiplied;
    ProgramState* _programState = nullptr;
    PolygonInfo _polygon;
};

} // namespace eng
