/*
 * Renders nodes into a texture and shows, reads back or saves the result. Drawing is bracketed by
 * a renderer pass: begin and end let a caller record into it by hand, while visit with auto-draw
 * on wraps the children in a pass of its own and then queues a quad showing the texture. The
 * object holds references to both the texture and the sprite, whose flip and blend settings shape
 * that quad. Initialization must succeed before there is a texture to draw into or export.
 */
#include "eng/RenderTexture.h"

#include <algorithm>
#include <new>

#include "eng/Camera.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"

namespace eng {

namespace {

bool drawsUnderVisitingCamera(const Node& node) {
    Camera* camera = Camera::getVisitingCamera();
    // Outside a camera's visit the default camera bit stands in, so nodes with that bit in their
    // mask still draw.
    unsigned short bits = camera ? camera->getCameraFlagBits() : static_cast<unsigned short>(CameraFlag::Default);
    return (node.getCameraMask() & bits) != 0;
}

} // namespace

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     DepthStencilFormat depthStencil) {
    return finishCreate(new (std::nothrow) RenderTexture(), [&](RenderTexture* rt) {
        return rt->initWithWidthAndHeight(width, height, format, depthStencil);
    });
}

RenderTexture::RenderTexture() { _anchorPoint = Vec2(0.5f, 0.5f); }

RenderTexture::~RenderTexture() {
    if (_sprite) _sprite->release();
    if (_texture) _texture->release();
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           DepthStencilFormat depthStencil) {
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide) {
        logAt(LogLevel::Warning, kLogTag, "render texture: size %dx%d refused", width, height);
        return false;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    if (!texture->initWithSize(width, height, format)) {
        texture->release();
        return false;
    }
    // The key is built from the texture's id, so id 7 gives "rt:7".
    texture->setKeyForEngine("rt:" + std::to_string(texture->getId()));
    if (_texture) _texture->release();
    _texture = texture;
    _depthStencil = depthStencil;

    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (!sprite) return false;
    // Render targets come out upside down relative to the screen.
    sprite->setFlippedY(true);
    setSprite(sprite);
    setContentSize(_texture->getContentSize());
    return true;
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    // Retaining the new sprite before releasing the old one matters if the old one holds the last
    // reference to it; the reverse order could destroy the new sprite before it is stored.
    if (sprite) sprite->retain();
    Sprite* old = _sprite;
    _sprite = sprite;
    if (old) old->release();
}

const std::string& RenderTexture::getTextureKey() const {
    // The result is returned by reference, so the fallback has to outlive the call; a local string
    // would dangle.
    static const std::string none;
    return _texture ? _texture->getKey() : none;
}

PassSetup RenderTexture::passSetup(bool clear) const {
    PassSetup setup;
    const Size win = Director::instance()->getWinSize();
    const Size tex = _texture ? _texture->getContentSize() : Size();
    // The texture's area is centred in the window: an 800x600 window and a 200x100 texture give
    // origin (300, 250) and size 200x100. A texture larger than the window gets a negative origin.
    setup.worldRect = Rect((win.width - tex.width) / 2, (win.height - tex.height) / 2, tex.width, tex.height);
    setup.clear = clear;
    setup.clearColor = _clearColor;
    return setup;
}

void RenderTexture::openPass(Renderer& renderer, bool clear) {
    renderer.beginPass(_texture ? _texture->getId() : 0, getTextureKey(), passSetup(clear));
    ++_openPasses;
    ++_passCount;
}

void RenderTexture::closePass(Renderer& renderer) {
    renderer.endPass();
    --_openPasses;
}

void RenderTexture::begin() { openPass(*Director::instance()->getRenderer(), false); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, _clearDepth, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClear(r, g, b, a, depth, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    // Stored before the pass opens because passSetup reads the colour from the member. All three
    // values persist, so the shorter overloads reuse the last depth and stencil, and a clearing
    // auto-draw pass reuses the last colour.
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depth;
    _clearStencil = stencil;
    openPass(*Director::instance()->getRenderer(), true);
}

void RenderTexture::end() {
    // The count of open passes keeps an unmatched call from ending a pass this object did not
    // open.
    if (_openPasses <= 0) {
        logAt(LogLevel::Warning, kLogTag, "render texture %s: end without begin", getTextureKey().c_str());
        return;
    }
    closePass(*Director::instance()->getRenderer());
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!_autoDraw) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    uint32_t flags = parentFlags | (_transformDirty ? kVisitTransformDirty : 0u);
    Mat4 world = parentTransform * getNodeToParentTransform();
    // The children go into the texture, then the texture is shown.
    openPass(renderer, (_clearFlags & ClearColor) != 0);
    // Visiting a child may change the child list, so the loop walks a copy whose references keep
    // the nodes alive. The parent check then skips a child that was detached before its turn.
    std::vector<RefPtr<Node>> children(_children.begin(), _children.end());
    for (const RefPtr<Node>& child : children) {
        if (child->getParent() == this) child->visit(renderer, world, flags);
    }
    closePass(renderer);
    // The camera mask decides only whether the result is shown; the children have been recorded
    // into the texture either way.
    if (drawsUnderVisitingCamera(*this)) draw(renderer, world, flags);
}

void RenderTexture::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::PassQuad, *this, transform);
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    if (_sprite) c.blend = _sprite->getBlendFunc();
    if (renderer.isRasterizing() && _texture) {
        // Shown through its sprite: flipped vertically, as the rows come bottom first.
        c.picture.filled = true;
        TexturedQuad q;
        q.corners = c.corners;
        const Rect whole(Vec2(), _texture->getContentSize());
        // With no sprite the quad is still flipped vertically, matching the flip set on the
        // default sprite at initialization.
        q.texels = frameTexels(whole, false, _sprite && _sprite->isFlippedX(), !_sprite || _sprite->isFlippedY());
        c.picture.quads.push_back(q);
    }
    renderer.addCommand(std::move(c));
}

std::unique_ptr<Image> RenderTexture::newImage() const {
    if (!_texture) return nullptr;
    const int w = _texture->getPixelsWide(), h = _texture->getPixelsHigh();
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    const Data& rendered = _texture->getData();
    Data pixels;
    // Pixels are converted only when the data holds exactly four bytes per pixel for the full
    // size. Otherwise, including when it is empty, the image comes out opaque white at the same
    // dimensions.
    if (rendered.size() == stride * static_cast<std::size_t>(h)) {
        // Bottom row first and premultiplied in the texture; an image is top
        // row first with straight alpha.
        pixels.resize(rendered.size());
        for (int y = 0; y < h; ++y) {
            const uint8_t* from = rendered.data() + static_cast<std::size_t>(h - 1 - y) * stride;
            uint8_t* to = pixels.data() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < w; ++x, from += 4, to += 4) {
                const unsigned a = from[3];
                for (int k = 0; k < 3; ++k) {
                    // Divides the colour by alpha with rounding: a stored 64 at alpha 128 becomes
                    // (64 * 255 + 64) / 128 = 128. Zero alpha yields black, avoiding a division by
                    // zero, and a colour above its alpha is capped at 255.
                    to[k] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (from[k] * 255u + a / 2) / a));
                }
                to[3] = static_cast<uint8_t>(a);
            }
        }
    } else {
        pixels.assign(stride * static_cast<std::size_t>(h), 0xFF);
    }
    std::unique_ptr<Image> image(new (std::nothrow) Image());
    if (!image || !image->initWithRawData(pixels.data(), pixels.size(), w, h, 8)) return nullptr;
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName) const {
    if (fileName.empty()) return false;
    std::unique_ptr<Image> image = newImage();
    if (!image) return false;
    FileUtils* files = FileUtils::instance();
    // A relative name is placed under the writable path; an absolute one is used unchanged.
    std::string path = FileUtils::isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    return image->saveToPNG(path);
}

bool captureScene(RenderTexture* target) {
    static bool capturing = false;
    if (!target) {
        logAt(LogLevel::Warning, kLogTag, "captureScene: no target");
        return false;
    }
    // The flag is shared by all targets, so a capture started while the scene is being visited
    // fails even with a different target.
    if (capturing) {
        logAt(LogLevel::Warning, kLogTag, "captureScene: refused inside another capture");
        return false;
    }
    Director* director = Director::instance();
    Scene* scene = director->getRunningScene();
    if (!scene) {
        logAt(LogLevel::Warning, kLogTag, "captureScene: no running scene");
        return false;
    }
    capturing = true;
    // Both objects are held until return, since code run during the visit could drop the last
    // other reference to the scene or target.
    RefPtr<Scene> hold(scene);
    RefPtr<RenderTexture> holdTarget(target);
    Renderer& renderer = *director->getRenderer();
    target->begin();
    // The scene starts from an identity transform with no inherited flags, as it has no parent
    // here.
    scene->visit(renderer, Mat4::identity(), 0);
    target->end();
    capturing = false;
    return true;
}

} // namespace eng
