#pragma once

#include "eng/RenderTexture.h"

namespace qk {

// A render texture that can be switched off: then its children are drawn
// directly, as under a plain node, and no pass is made.
class ShaderRenderTexture : public eng::RenderTexture {
public:
    // Null when the render texture cannot be made (a side <= 0 or too large).
    static ShaderRenderTexture* create(int width, int height);
    static ShaderRenderTexture* create(int width, int height, eng::Texture2D::PixelFormat format);
    static ShaderRenderTexture* create(int width, int height, eng::Texture2D::PixelFormat format,
                                       DepthStencilFormat depthStencil);

    bool isEnable() const { return _enabled; }
    // Switching on draws the texture's content once at once.
    void setEnable(bool enabled);
    int getImmediateDrawCountForTests() const { return _immediateDraws; }

    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags) override;

protected:
    ShaderRenderTexture() = default;

private:
    bool _enabled = true;
    int _immediateDraws = 0;
};

} // namespace qk
