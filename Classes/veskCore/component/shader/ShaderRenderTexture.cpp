/*
 * Adds a switch to the engine's render texture. While it is on, visit and draw go to
 * RenderTexture; while it is off, visit takes the plain Node path and draw does nothing. The
 * shorter create overloads fill in RGBA8888 and no depth or stencil buffer.
 */
#include "veskCore/component/shader/ShaderRenderTexture.h"

#include "eng/Create.h"
#include "eng/Director.h"

namespace qk {

ShaderRenderTexture* ShaderRenderTexture::create(int width, int height) {
    return create(width, height, eng::Texture2D::PixelFormat::RGBA8888, DepthStencilFormat::None);
}

ShaderRenderTexture* ShaderRenderTexture::create(int width, int height, eng::Texture2D::PixelFormat format) {
    return create(width, height, format, DepthStencilFormat::None);
}

ShaderRenderTexture* ShaderRenderTexture::create(int width, int height, eng::Texture2D::PixelFormat format,
                                                 DepthStencilFormat depthStencil) {
    return eng::finishCreate(new (std::nothrow) ShaderRenderTexture(), [&](ShaderRenderTexture* rt) {
        return rt->initWithWidthAndHeight(width, height, format, depthStencil);
    });
}

void ShaderRenderTexture::setEnable(bool enabled) {
    // Only the change from off to on draws; repeated calls with true do not. _enabled is still
    // false here, so the base draw is called by name to get past the check in the override.
    // Without a parent the node's own transform is used alone.
    if (enabled && !_enabled) {
        const eng::Mat4 parent = getParent() ? getParent()->getNodeToWorldTransform() : eng::Mat4::identity();
        RenderTexture::draw(*eng::Director::instance()->getRenderer(), parent * getNodeToParentTransform(), 0);
        ++_immediateDraws;
    }
    _enabled = enabled;
}

void ShaderRenderTexture::visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) {
    if (_enabled) RenderTexture::visit(renderer, parentTransform, parentFlags);
    else Node::visit(renderer, parentTransform, parentFlags);
}

void ShaderRenderTexture::draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags) {
    if (_enabled) RenderTexture::draw(renderer, transform, flags);
}

} // namespace qk
