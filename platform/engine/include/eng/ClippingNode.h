#pragma once

#include "eng/Node.h"
#include "eng/Renderer.h"

namespace eng {

// Clips its children to a stencil's shape. The stencil is retained, is not
// a child, enters and exits with the clipping node, and is never drawn; it
// sits in the clipping node's space. Its shape is the world polygons of a
// draw node, else its world quad, together with those of its visible
// descendants. An invisible stencil clips to nothing.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // Null removes the clip. A stencil that has a parent is refused (logged).
    virtual void setStencil(Node* stencil);
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold);

    // The clip this node would push under a transform (for callers that clip by hand).
    ClipShape makeClip(const Mat4& worldTransform) const;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

    Node* _stencil = nullptr;
    bool _inverted = false;
    float _alphaThreshold = 1.0f;
};

} // namespace eng
