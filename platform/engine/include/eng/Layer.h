#pragma once

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"

namespace eng {

// A window-sized container placed by its bottom-left corner.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer();
};

// A solid rectangle; draws a Rect with its displayed colour and opacity.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black, window-sized.
    static LayerColor* create();
    // Window-sized.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LayerColor() = default;

    BlendFunc _blend = BlendFunc::AlphaNonPremultiplied;
};

} // namespace eng
