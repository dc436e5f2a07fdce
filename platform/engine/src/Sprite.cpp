/*
 * Holds a texture, a rectangle in it and optional frame or polygon data, and turns them into one
 * quad command per draw. The creation paths go through setTexture and then setTextureRect. Those
 * calls clear frame and polygon data, so such data has to be stored after them. The sprite owns
 * one reference each to its texture and program state. Corner positions and texels are worked out
 * only when the renderer is rasterizing.
 */
#include "eng/Sprite.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

TextureCache* textures() { return Director::instance()->getTextureCache(); }

// Zero sizes pass, since init relies on an empty rectangle; only negative or non-finite values are
// refused.
bool rectUsable(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width >= 0 && r.size.height >= 0;
}

std::string formatRect(const Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g,%g,%g,%g", static_cast<double>(r.origin.x), static_cast<double>(r.origin.y),
                  static_cast<double>(r.size.width), static_cast<double>(r.size.height));
    return buf;
}

PolygonInfo rectanglePolygon(const Rect& rect, const std::string& file) {
    PolygonInfo info;
    info.rect = rect;
    info.filename = file;
    const float x0 = 0, y0 = 0, x1 = rect.size.width, y1 = rect.size.height;
    auto vert = [&](float x, float y) {
        V3C4T2 v;
        v.position = Vec3(x, y, 0);
        v.color = Color4B::White;
        // Positions count up from the bottom and texels down from the top, so y is turned over.
        // For a rectangle at (10, 20) sized 30x40, the top left vertex (0, 40) reads texel (10,
        // 20) and the bottom left (0, 0) reads (10, 60).
        v.uv = Vec2(rect.origin.x + x, rect.origin.y + (y1 - y)); // pixels, y down as in the texture
        return v;
    };
    info.verts = {vert(x0, y1), vert(x0, y0), vert(x1, y1), vert(x1, y0)}; // tl, bl, tr, br
    // Two triangles, top left half and bottom right half, sharing the diagonal and wound the same
    // way.
    info.indices = {0, 1, 2, 3, 2, 1};
    return info;
}

} // namespace

// ---- PolygonInfo / AutoPolygon ----

float PolygonInfo::getArea() const {
    // Adds half the absolute cross product of each triangle, so winding does not matter and
    // overlaps count twice. Triangles with an index out of range and a trailing incomplete triple
    // are skipped. A 30x40 rectangle gives 600 + 600 = 1200.
    float area = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= verts.size() || indices[i + 1] >= verts.size() || indices[i + 2] >= verts.size()) continue;
        const Vec3& a = verts[indices[i]].position;
        const Vec3& b = verts[indices[i + 1]].position;
        const Vec3& c = verts[indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

PolygonInfo AutoPolygon::generate(const std::string& file, const Rect& rect, float epsilon, float threshold) {
    (void)epsilon;
    (void)threshold;
    Texture2D* texture = textures()->addImage(file);
    if (!texture || !rectUsable(rect)) return PolygonInfo();
    Rect r = rect;
    // A rectangle lacking width or height selects the whole texture, and its origin is dropped as
    // well.
    if (r.size.width == 0 || r.size.height == 0) r = Rect(Vec2(), texture->getContentSize());
    return rectanglePolygon(r, file);
}

// ---- creation ----

Sprite::Sprite() { _anchorPoint = Vec2(0.5f, 0.5f); }

// Gives back the references taken in setTexture and setProgramState.
Sprite::~Sprite() {
    if (_texture) _texture->release();
    if (_programState) _programState->release();
}

Sprite* Sprite::create() {
    return finishCreate(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(file, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return finishCreate(new (std::nothrow) Sprite(),
                        [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return finishCreate(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrameName(name); });
}

bool Sprite::init() {
    // Null selects the shared white texture, so init fails only if that is missing. The sprite
    // starts with an empty rectangle and no size.
    setTexture(static_cast<Texture2D*>(nullptr));
    setTextureRect(Rect::ZERO, false, Size::ZERO);
    return _texture != nullptr;
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = textures()->addImage(file);
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2(), texture->getContentSize()), false);
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = textures()->addImage(file);
    if (!texture) return false;
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2(), texture->getContentSize()), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // Checked here because setTextureRect merely logs and ignores a bad rectangle, and init would
    // then report success without one.
    if (!texture || !rectUsable(rect)) return false;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return false;
    setSpriteFrame(frame);
    // setSpriteFrame returns nothing, so the texture is compared to see whether the frame was
    // taken.
    return _texture == frame->getTexture();
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance()->getSpriteFrameByName(name);
    if (!frame) {
        logAt(LogLevel::Warning, kLogTag, "sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    if (info.isEmpty()) return false;
    Texture2D* texture = textures()->addImage(info.filename);
    if (!texture || !initWithTexture(texture, info.rect, false)) return false;
    // Stored last, as setTextureRect inside initWithTexture resets the polygon.
    _polygon = info;
    return true;
}

// ---- texture and rectangle ----

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) texture = textures()->getWhiteTexture();
    // Setting the same texture again also keeps the frame name.
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, so _texture does not point at a
    // freed object in between.
    if (texture) texture->retain();
    Texture2D* old = _texture;
    _texture = texture;
    if (old) old->release();
    // A frame name describes a texture rectangle; another texture makes it stale.
    _frameName.clear();
}

void Sprite::setTexture(const std::string& file) {
    Texture2D* texture = textures()->addImage(file);
    // A failed load keeps the current texture; passing the null on would switch to the white one.
    if (texture) setTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Everything is checked before the first field is written, so a refused call leaves the sprite
    // as it was.
    if (!rectUsable(rect) || !std::isfinite(untrimmedSize.width) || !std::isfinite(untrimmedSize.height) ||
        untrimmedSize.width < 0 || untrimmedSize.height < 0) {
        logAt(LogLevel::Warning, kLogTag, "sprite: texture rectangle %s ignored", formatRect(rect).c_str());
        return;
    }
    _rect = rect;
    _rectRotated = rotated;
    // A plain rectangle has no trim offset, frame name or polygon. Callers that want them set them
    // after this call.
    _frameOffset = Vec2();
    _frameName.clear();
    _polygon = PolygonInfo();
    // The node takes the untrimmed size, so trimmed frames of one animation keep the same layout
    // size although their rectangles differ.
    setContentSize(untrimmedSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) {
        logAt(LogLevel::Warning, kLogTag, "sprite: null sprite frame ignored");
        return;
    }
    // Held: the frame may be the cache's last reference to what it replaces.
    RefPtr<SpriteFrame> hold(frame);
    setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    // Offset and name come last because the two calls above clear them.
    _frameOffset = frame->getOffset();
    _frameName = frame->getName();
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance()->getSpriteFrameByName(name);
    if (!frame) {
        logAt(LogLevel::Warning, kLogTag, "sprite: no sprite frame named \"%s\"", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // Builds a new frame from the sprite's current state on each call and does not return the one
    // that was set. It is autoreleased, so a caller who keeps it must retain it. The content size
    // serves as the original size, so a later resize of the node shows up here.
    SpriteFrame* frame = SpriteFrame::create(_texture, _rect, _rectRotated, _frameOffset, _contentSize);
    if (frame) frame->setName(_frameName);
    return frame;
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Compares contents, not pointers, so an equal copy counts as displayed. Name and original
    // size are left out.
    return frame && frame->getTexture() == _texture && frame->getRect() == _rect &&
           frame->isRotated() == _rectRotated && frame->getOffset() == _frameOffset;
}

void Sprite::setProgramState(ProgramState* state) {
    if (state == _programState) return;
    if (state) state->retain();
    ProgramState* old = _programState;
    _programState = state;
    if (old) old->release();
}

// ---- drawing ----

DrawCommand Sprite::makeQuadCommand(const Mat4& transform) const {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Quad, *this, transform);
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    c.spriteFrameName = _frameName;
    c.blend = _blend;
    if (_programState) c.programStateId = _programState->getId();
    c.details["rect"] = formatRect(_rect);
    // The optional details are written only when they apply, so a missing key means the plain
    // case.
    if (_rectRotated) c.details["rotated"] = "true";
    if (_flippedX) c.details["flippedX"] = "true";
    if (_flippedY) c.details["flippedY"] = "true";
    if (!_polygon.isEmpty()) c.details["triangles"] = std::to_string(_polygon.getTrianglesCount());
    if (_texture) {
        // A rectangle past the texture's edge samples by the wrap mode.
        const float texW = static_cast<float>(_texture->getPixelsWide());
        const float texH = static_cast<float>(_texture->getPixelsHigh());
        // The rectangle stores the upright size, while a rotated frame lies on its side in the
        // texture: 30x40 covers 40 across and 30 down.
        const float w = _rectRotated ? _rect.size.height : _rect.size.width;
        const float h = _rectRotated ? _rect.size.width : _rect.size.height;
        if (_rect.origin.x < 0 || _rect.origin.y < 0 || _rect.origin.x + w > texW || _rect.origin.y + h > texH) {
            const Texture2D::TexParams& p = _texture->getTexParameters();
            c.details["wrap"] = std::string(texWrapName(p.wrapS)) + "," + texWrapName(p.wrapT);
        }
    }
    return c;
}

std::array<Vec2, 4> Sprite::frameTexels() const {
    // The namespace is needed: inside the class the bare name finds this member, which takes no
    // arguments.
    return eng::frameTexels(_rect, _rectRotated, _flippedX, _flippedY);
}

void Sprite::fillPicture(DrawCommand& c, const Mat4& transform) const {
    // Set before the early return, so an empty sprite counts as filled in with no quads.
    c.picture.filled = true;
    if (!_texture || _rect.size.width <= 0 || _rect.size.height <= 0) return;
    // A trimmed frame sits at its offset inside the content size, as the phone's engine places it.
    Vec2 offset = _frameOffset;
    // Mirroring the image also mirrors where the trimmed part sits in the content box. With
    // content 100 wide, rectangle 60 and offset 10, the quad spans 30 to 90; flipped it spans 10
    // to 70.
    if (_flippedX) offset.x = -offset.x;
    if (_flippedY) offset.y = -offset.y;
    const float x0 = offset.x + (_contentSize.width - _rect.size.width) / 2;
    const float y0 = offset.y + (_contentSize.height - _rect.size.height) / 2;
    const float x1 = x0 + _rect.size.width, y1 = y0 + _rect.size.height;
    TexturedQuad q;
    q.corners = {transform.transformPoint(Vec2(x0, y0)), transform.transformPoint(Vec2(x1, y0)),
                 transform.transformPoint(Vec2(x1, y1)), transform.transformPoint(Vec2(x0, y1))};
    q.texels = frameTexels();
    c.picture.quads.push_back(q);
}

void Sprite::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Applied before the command is built and queued.
    if (_programState) _programState->apply();
    DrawCommand c = makeQuadCommand(transform);
    if (renderer.isRasterizing()) fillPicture(c, transform);
    renderer.addCommand(std::move(c));
}

} // namespace eng
