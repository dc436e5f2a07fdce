#pragma once

#include <memory>
#include <string>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"

namespace eng {

class Image;
class Sprite;

// An off-screen target. begin()...end() is a pass in the frame record:
// whatever is visited in between records into the pass of this texture
// (key "rt:<texture id>"). With auto-draw, the children are visited into the
// pass every frame instead of directly. On screen it records a PassQuad of
// its size, centred on its position.
class RenderTexture : public Node {
public:
    enum class DepthStencilFormat { None, Depth24Stencil8 };
    enum ClearFlags : unsigned { ClearNone = 0, ClearColor = 1, ClearDepth = 2, ClearStencil = 4, ClearAll = 7 };

    // Null for a side <= 0 or above 8192.
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 DepthStencilFormat depthStencil = DepthStencilFormat::None);
    virtual bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                        DepthStencilFormat depthStencil);

    // Shows the texture, flipped vertically; not a child of the render texture.
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    Texture2D* getTexture() const { return _texture; }
    const std::string& getTextureKey() const;
    DepthStencilFormat getDepthStencilFormat() const { return _depthStencil; }

    // Opens the pass on the director's renderer; every begin needs its end.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    void end();
    // An empty pass cleared to the colour.
    void clear(float r, float g, float b, float a);
    bool isInPass() const { return _openPasses > 0; }
    // Passes opened on this texture since creation (tests read it).
    int getPassCountForTests() const { return _passCount; }

    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    bool isAutoDraw() const { return _autoDraw; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    int getClearStencil() const { return _clearStencil; }
    void setClearFlags(unsigned flags) { _clearFlags = flags & ClearAll; }
    unsigned getClearFlags() const { return _clearFlags; }

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

    // The texture's pixels, top row first, once a rasterizer drew into it
    // (Renderer::setRasterizer); white pixels of its size otherwise.
    std::unique_ptr<Image> newImage() const;
    // newImage() as PNG: an absolute path, or one relative to the writable path.
    bool saveToFile(const std::string& fileName) const;

protected:
    RenderTexture();
    ~RenderTexture() override;

private:
    void openPass(Renderer& renderer, bool clear);
    // The window's middle, as the phone's engine projects a render texture.
    PassSetup passSetup(bool clear) const;
    void closePass(Renderer& renderer);

    Texture2D* _texture = nullptr;
    Sprite* _sprite = nullptr;
    DepthStencilFormat _depthStencil = DepthStencilFormat::None;
    bool _autoDraw = false;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    float _clearDepth = 1.0f;
    int _clearStencil = 0;
    unsigned _clearFlags = ClearNone;
    int _openPasses = 0;
    int _passCount = 0;
};

// Visits the running scene into the render texture's pass (the blurred
// screenshot behind pop-ups). False (logged) with no running scene, a null
// target, or from inside another capture.
bool captureScene(RenderTexture* target);

} // namespace eng
