/*
 * Clips a node's drawing to the shape of a separate stencil node. On each visit the stencil's
 * subtree is flattened into world-space polygons, which are pushed to the renderer as a clip
 * around the normal Node visit. The stencil is retained but has no parent, so this class passes
 * enter, exit, transition and cleanup events on to it by hand.
 */
#include "eng/ClippingNode.h"

#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/DrawNode.h"
#include "eng/Log.h"

namespace eng {

namespace {

constexpr int kMaxStencilDepth = 64;

void collectShape(const Node* node, const Mat4& world, int depth, std::vector<std::vector<Vec2>>& out) {
    // A hidden node removes its whole subtree from the shape. The stencil itself is depth 0, so
    // levels 0 to 64 count and deeper ones are cut off.
    if (!node->isVisible() || depth > kMaxStencilDepth) return;
    if (auto* drawNode = dynamic_cast<const DrawNode*>(node)) {
        for (auto& poly : drawNode->worldPolygons(world)) out.push_back(std::move(poly));
    } else {
        const Size& s = node->getContentSize();
        // A node without area adds no polygon of its own, but its children are still collected.
        if (s.width > 0 && s.height > 0) out.push_back(ClipShape::worldQuad(world, s));
    }
    for (const Node* child : node->getChildren()) {
        collectShape(child, world * child->getNodeToParentTransform(), depth + 1, out);
    }
}

} // namespace

ClippingNode* ClippingNode::create() {
    return finishCreate(new (std::nothrow) ClippingNode(), [](ClippingNode* n) { return n->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil) {
    return finishCreate(new (std::nothrow) ClippingNode(), [&](ClippingNode* n) { return n->init(stencil); });
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    return true;
}

ClippingNode::~ClippingNode() {
    if (_stencil) {
        // Our destructor runs before Node's: finish the stencil's lifecycle here.
        if (_stencil->isRunning()) _stencil->onExit();
        _stencil->release();
        _stencil = nullptr;
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) return;
    // A parented node already gets its lifecycle events from that parent and would receive them
    // twice.
    if (stencil && (stencil->getParent() || stencil == this)) {
        logAt(LogLevel::Warning, kLogTag, "clipping node: stencil %llu refused, it has a parent",
              static_cast<unsigned long long>(stencil->getId()));
        return;
    }
    Node* old = _stencil;
    if (stencil) stencil->retain();
    // The new stencil is retained and stored before the old one exits, so code run by that exit
    // already sees the new one.
    _stencil = stencil;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->release();
    }
    // Brings a stencil set late to the stage this node has already reached.
    if (_stencil && _running) {
        _stencil->onEnter();
        if (_enterTransitionFinished) _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::setAlphaThreshold(float threshold) {
    if (!std::isfinite(threshold)) return;
    _alphaThreshold = threshold < 0 ? 0 : (threshold > 1 ? 1 : threshold);
}

ClipShape ClippingNode::makeClip(const Mat4& worldTransform) const {
    ClipShape clip;
    clip.inverted = _inverted;
    clip.alphaThreshold = _alphaThreshold;
    clip.nodeId = getId();
    if (_stencil) collectShape(_stencil, worldTransform * _stencil->getNodeToParentTransform(), 0, clip.polygons);
    return clip;
}

void ClippingNode::onEnter() {
    Node::onEnter();
    // setStencil() enters the stencil itself on a running node; the check prevents a second
    // onEnter().
    if (_stencil && !_stencil->isRunning()) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil && _stencil->isRunning()) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    if (_stencil) _stencil->onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    // The stencil leaves first, the reverse of onEnter().
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (_stencil) _stencil->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Without a stencil nothing is clipped, and the inverted flag and threshold have no effect.
    if (!_stencil) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Held: a child's draw may replace the stencil.
    RefPtr<Node> stencil(_stencil);
    // The stencil is placed in this node's space, so it moves with the node. Each push needs the
    // matching popClip() below, or later nodes would be clipped too.
    renderer.pushClip(makeClip(parentTransform * getNodeToParentTransform()));
    Node::visit(renderer, parentTransform, parentFlags);
    renderer.popClip();
}

} // namespace eng
