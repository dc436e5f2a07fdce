#include "eng/RenderTexture.h"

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
    if (sprite) sprite->retain();
    Sprite* old = _sprite;
    _sprite = sprite;
    if (old) old->release();
}

const std::string& RenderTexture::getTextureKey() const {
    static const std::string none;
    return _texture ? _texture->getKey() : none;
}

void RenderTexture::openPass(Renderer& renderer) {
    renderer.beginPass(_texture ? _texture->getId() : 0, getTextureKey());
    ++_openPasses;
    ++_passCount;
}

void RenderTexture::closePass(Renderer& renderer) {
    renderer.endPass();
    --_openPasses;
}

void RenderTexture::begin() { openPass(*Director::instance()->getRenderer()); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, _clearDepth, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClear(r, g, b, a, depth, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depth;
    _clearStencil = stencil;
    begin();
}

void RenderTexture::end() {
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
    openPass(renderer);
    std::vector<RefPtr<Node>> children(_children.begin(), _children.end());
    for (const RefPtr<Node>& child : children) {
        if (child->getParent() == this) child->visit(renderer, world, flags);
    }
    closePass(renderer);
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
    renderer.addCommand(std::move(c));
}

std::unique_ptr<Image> RenderTexture::newImage() const {
    if (!_texture) return nullptr;
    const int w = _texture->getPixelsWide(), h = _texture->getPixelsHigh();
    Data white(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xFF);
    std::unique_ptr<Image> image(new (std::nothrow) Image());
    if (!image || !image->initWithRawData(white.data(), white.size(), w, h, 8)) return nullptr;
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName) const {
    if (fileName.empty()) return false;
    std::unique_ptr<Image> image = newImage();
    if (!image) return false;
    FileUtils* files = FileUtils::instance();
    std::string path = FileUtils::isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    return image->saveToPNG(path);
}

bool captureScene(RenderTexture* target) {
    static bool capturing = false;
    if (!target) {
        logAt(LogLevel::Warning, kLogTag, "captureScene: no target");
        return false;
    }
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
    RefPtr<Scene> hold(scene);
    RefPtr<RenderTexture> holdTarget(target);
    Renderer& renderer = *director->getRenderer();
    target->begin();
    scene->visit(renderer, Mat4::identity(), 0);
    target->end();
    capturing = false;
    return true;
}

} // namespace eng
