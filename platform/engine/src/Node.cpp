/*
 * Nodes form a tree that holds its children by reference count, keeps them sorted for drawing, and
 * passes transforms, opacity, colour and lifecycle calls downwards. Transform setters store a
 * value and mark the local matrix dirty; it is rebuilt when next asked for. addChild and
 * detachChild change a child's reference, parent link, inherited colour and running state
 * together. Lifecycle and draw callbacks may edit the tree, so those walks use a retained snapshot
 * and recheck the parent. Timers, actions and listeners live in the Director's services,
 * registered under the node, and are paused when it exits.
 */
#include "eng/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "eng/Action.h"
#include "eng/ActionManager.h"
#include "eng/Camera.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/Touch.h"

namespace eng {

namespace {

std::atomic<uint64_t> g_nextNodeId{1};
// Shared by every node, so a re-ordered node lands after every equal z.
std::atomic<uint64_t> g_nextArrival{1};

// Lower z comes first, and equal z falls back to arrival order. Arrival numbers come from one
// counter, so siblings do not tie.
bool siblingBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// Treats a byte as a fraction of 255 and rounds down: 128 under 128 gives 16384 / 255, so 64. A
// parent value of 255 leaves the own value unchanged, which is why 255 and white stand for no
// inheritance below.
uint8_t scaleByte(uint8_t own, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<unsigned>(own) * parent / 255u);
}

// Children may be removed by the callbacks run over them; hold each until its turn is done.
std::vector<RefPtr<Node>> retainedSnapshot(const std::vector<Node*>& children) {
    std::vector<RefPtr<Node>> out;
    out.reserve(children.size());
    for (Node* c : children) out.emplace_back(c);
    return out;
}

} // namespace

Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (!node) return nullptr;
    // A failed init deletes the node directly, since it has not been handed to autorelease yet;
    // after that call the pool owns the first reference.
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

Node::Node() : _id(g_nextNodeId++) {}

Node::~Node() {
    // Skipped if cleanup already ran and the node has not entered again since. The qualified name
    // states what a destructor would call anyway, as overrides in derived classes are gone by now.
    if (!_cleanedUp) Node::cleanup();
    // Objects registered after a cleanup must not outlive their target either.
    Director* director = Director::instance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(static_cast<void*>(this));
    director->getEventDispatcher()->removeEventListenersForTarget(this, false);

    std::vector<Node*> children;
    // The list is emptied before the releases, so code run by a dying child does not find a
    // half-released list here.
    children.swap(_children);
    for (Node* child : children) {
        if (child->_parent == this) child->_parent = nullptr;
        // A child that someone else still holds lives on without a parent, so the inherited fade
        // and tint are taken off it.
        child->updateDisplayedOpacity(255);
        child->updateDisplayedColor(Color3B::White);
        child->release();
    }
}

// ---- tree ----

void Node::addChild(Node* child) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "addChild: null child ignored");
        return;
    }
    // Keeps the z the child already has; the other overloads replace it.
    addChild(child, child->_localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "addChild: null child ignored");
        return;
    }
    int oldTag = child->_tag;
    // The tag is set before the child goes in, so that its onEnter can already read it. An
    // unchanged child count means the add was refused, and the old tag is put back.
    child->_tag = tag;
    std::size_t before = _children.size();
    addChild(child, localZOrder);
    if (_children.size() == before) child->_tag = oldTag;
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "addChild: null child ignored");
        return;
    }
    std::string oldName = child->_name;
    // Same scheme as for the tag: visible to onEnter, undone on refusal.
    child->_name = name;
    std::size_t before = _children.size();
    addChild(child, localZOrder);
    if (_children.size() == before) child->_name = oldName;
}

// The step all overloads end in. A null child, the node itself, a child with a parent and an
// ancestor are each refused with a warning, leaving both nodes unchanged; moving a child therefore
// means removing it first.
void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        logAt(LogLevel::Warning, kLogTag, "addChild: null child ignored");
        return;
    }
    if (child == this) {
        logAt(LogLevel::Warning, kLogTag, "addChild: a node cannot be its own child");
        return;
    }
    if (child->_parent) {
        logAt(LogLevel::Warning, kLogTag, "addChild: child %llu already has a parent",
              static_cast<unsigned long long>(child->_id));
        return;
    }
    // Accepting an ancestor would close a loop, and every walk up _parent, such as getScene, would
    // then never end.
    for (const Node* p = _parent; p; p = p->_parent) {
        if (p == child) {
            logAt(LogLevel::Warning, kLogTag, "addChild: child %llu is an ancestor of its new parent",
                  static_cast<unsigned long long>(child->_id));
            return;
        }
    }
    child->retain();
    insertChild(child, localZOrder);
    child->_parent = this;
    child->updateDisplayedOpacity(_cascadeOpacityEnabled ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::White);
    // Runs last, when the child is fully linked, because onEnter may already use its parent. A
    // parent that is not running enters its children later, from its own onEnter.
    if (_running) {
        child->onEnter();
        if (_enterTransitionFinished) child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int localZOrder) {
    child->_localZOrder = localZOrder;
    // The fresh number puts the child after all siblings of equal z. With z values 0, 0, 1 a new
    // child of z 0 goes in at index 2. The binary search depends on the list being sorted already.
    child->_orderOfArrival = g_nextArrival++;
    auto pos = std::upper_bound(_children.begin(), _children.end(), child, siblingBefore);
    _children.insert(pos, child);
}

// Null or a node that is not a direct child is ignored without a log line.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(child, static_cast<std::size_t>(it - _children.begin()), cleanup);
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    (void)index; // callbacks below may shift the list; look the child up again after them
    // Releasing the list's reference below may drop the last outside one, so this keeps the child
    // alive until the function returns.
    RefPtr<Node> hold(child);
    // Exit comes before cleanup and while the child is still linked, so its onExit can reach its
    // parent. Without cleanup, timers and actions stay registered but paused and go on if the
    // child is added again.
    if (child->_running) child->onExit();
    if (cleanup) child->cleanup();
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return; // removed meanwhile by its own callbacks
    _children.erase(it);
    if (child->_parent == this) child->_parent = nullptr;
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::White);
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (!child) {
        logAt(LogLevel::Debug, kLogTag, "removeChildByTag: no child with tag %d", tag);
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (!child) {
        logAt(LogLevel::Debug, kLogTag, "removeChildByName: no child named \"%s\"", name.c_str());
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // removeChild edits _children, so the loop runs over a copy. A child that a callback has
    // already removed is skipped there, and one added meanwhile stays.
    std::vector<RefPtr<Node>> snapshot = retainedSnapshot(_children);
    for (const RefPtr<Node>& child : snapshot) removeChild(child.get(), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

// Sets only the link and the inherited colours: the node is neither added to the parent's list nor
// retained, and no lifecycle call is made.
void Node::setParent(Node* parent) {
    if (parent == this) return;
    _parent = parent;
    markTransformDirty();
    updateDisplayedOpacity(parent && parent->_cascadeOpacityEnabled ? parent->_displayedOpacity : 255);
    updateDisplayedColor(parent && parent->_cascadeColorEnabled ? parent->_displayedColor : Color3B::White);
}

// The first match in draw order wins when several children share a tag; grandchildren are not
// searched.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : _children) {
        if (c->_tag == tag) return c;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Unnamed children have an empty name, so without this test an empty search would return the
    // first of them.
    if (name.empty()) return nullptr;
    for (Node* c : _children) {
        if (c->_name == name) return c;
    }
    return nullptr;
}

// The walk starts at the node itself, so a scene returns itself. A node outside any scene gets
// null.
Scene* Node::getScene() const {
    for (const Node* n = this; n; n = n->_parent) {
        if (auto* scene = dynamic_cast<const Scene*>(n)) return const_cast<Scene*>(scene);
    }
    return nullptr;
}

// ---- order ----

void Node::setLocalZOrder(int z) {
    if (_parent) {
        auto& siblings = _parent->_children;
        // The search can fail when setParent made the link, as the node is then in no list; the
        // plain assignment below covers that case.
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end()) {
            siblings.erase(it);
            _parent->insertChild(this, z);
            return;
        }
    }
    _localZOrder = z;
    _orderOfArrival = g_nextArrival++;
}

// ---- transform ----

void Node::markTransformDirty() { _transformDirty = true; }

void Node::setPosition(const Vec2& position) {
    _position = position;
    markTransformDirty();
}

void Node::setPositionX(float x) { setPosition(Vec2(x, _position.y)); }

void Node::setPositionY(float y) { setPosition(Vec2(_position.x, y)); }

void Node::setPositionZ(float z) {
    _positionZ = z;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& p) {
    setPosition(Vec2(p.x, p.y));
    setPositionZ(p.z);
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    markTransformDirty();
}

// The anchor is a fraction of the content size: 0.5 on a width of 200 gives 100.
Vec2 Node::getAnchorPointInPoints() const {
    return Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height);
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    markTransformDirty();
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    _rotationZ = degrees;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& degrees) {
    _rotationX = degrees.x;
    _rotationY = degrees.y;
    _rotationZ = degrees.z;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    _skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    _skewY = degrees;
    markTransformDirty();
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->_parent) {
        if (!n->_visible) return false;
    }
    return true;
}

// Cached until a setter marks it dirty. A point is moved by minus the anchor, then scaled, skewed,
// rotated and moved to the position. With size 100x50, a centred anchor, scale 2 and position
// 200,100, the corner 0,0 goes to -50,-25, then -100,-50, then 100,50.
const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    Vec2 a = getAnchorPointInPoints();
    // When the anchor is ignored it is added back, so at scale 1 without rotation the position is
    // where the corner lands, while the pivot stays at the anchor.
    Vec2 t = _position + (_ignoreAnchorPointForPosition ? a : Vec2());
    Mat4 m = Mat4::translation(t.x, t.y);
    // The sign is flipped, so positive degrees turn clockwise where y points up.
    if (_rotationZ != 0) m = m * Mat4::rotationZ(-degreesToRadians(_rotationZ));
    if (_skewX != 0 || _skewY != 0) {
        Mat4 k;
        // The tangent is the shift per unit: a skew of 45 degrees in x moves a point at height 10
        // sideways by 10.
        k.at(0, 1) = std::tan(degreesToRadians(_skewX));
        k.at(1, 0) = std::tan(degreesToRadians(_skewY));
        m = m * k;
    }
    if (_scaleX != 1 || _scaleY != 1) m = m * Mat4::scale(_scaleX, _scaleY);
    if (a.x != 0 || a.y != 0) m = m * Mat4::translation(-a.x, -a.y);
    _transform = m;
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 m = getNodeToParentTransform();
    // Each parent goes on the left so that it is applied after its child. The product is computed
    // anew on each call, from cached local matrices.
    for (const Node* p = _parent; p; p = p->_parent) m = p->getNodeToParentTransform() * m;
    return m;
}

// A node scaled to 0 anywhere up the chain has no inverse, and Mat4::inverse then returns its
// default matrix.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

// Takes a point measured from the anchor, so 0,0 gives the anchor's own world position;
// convertToNodeSpaceAR is the reverse.
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWindowSpace(const Vec2& nodePoint) const {
    Vec2 world = convertToWorldSpace(nodePoint);
    RenderView* view = Director::instance()->getRenderView();
    // Without a view there is no scale to apply, and world coordinates are returned as they are.
    if (!view) return world;
    return Vec2(world.x * view->getScaleX(), world.y * view->getScaleY());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    if (!touch) return Vec2();
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    if (!touch) return Vec2();
    return convertToNodeSpaceAR(touch->getLocation());
}

// The box is in the parent's space and spans all four transformed corners, because rotation or a
// negative scale can make any of them the extreme. A 100x50 node turned by 90 degrees gives a box
// of 50x100.
Rect Node::getBoundingBox() const {
    const Mat4& m = getNodeToParentTransform();
    Vec2 pts[4] = {m.transformPoint(Vec2(0, 0)), m.transformPoint(Vec2(_contentSize.width, 0)),
                   m.transformPoint(Vec2(0, _contentSize.height)),
                   m.transformPoint(Vec2(_contentSize.width, _contentSize.height))};
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Vec2& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- colour ----

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    updateDisplayedOpacity(_parent && _parent->_cascadeOpacityEnabled ? _parent->_displayedOpacity : 255);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = scaleByte(_realOpacity, parentOpacity);
    // Without cascading the children do not depend on this node's opacity, so the walk ends here.
    if (!_cascadeOpacityEnabled) return;
    for (Node* c : _children) c->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    // The children are recomputed in both directions: switching off has to lift the inherited
    // fade, not just stop new ones.
    for (Node* c : _children) c->updateDisplayedOpacity(enabled ? _displayedOpacity : 255);
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    updateDisplayedColor(_parent && _parent->_cascadeColorEnabled ? _parent->_displayedColor : Color3B::White);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = Color3B(scaleByte(_realColor.r, parentColor.r), scaleByte(_realColor.g, parentColor.g),
                              scaleByte(_realColor.b, parentColor.b));
    if (!_cascadeColorEnabled) return;
    for (Node* c : _children) c->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    for (Node* c : _children) c->updateDisplayedColor(enabled ? _displayedColor : Color3B::White);
}

// Refreshes the direct children from the values this node displays now; each goes on to its own
// children as its cascade flags allow.
void Node::propagateDisplayedColor() {
    for (Node* c : _children) {
        c->updateDisplayedOpacity(_cascadeOpacityEnabled ? _displayedOpacity : 255);
        c->updateDisplayedColor(_cascadeColorEnabled ? _displayedColor : Color3B::White);
    }
}

// ---- lifecycle ----

void Node::onEnter() {
    _running = true;
    // Work registered after re-entry needs another cleanup, so the destructor must not skip it.
    _cleanedUp = false;
    resume();
    for (const RefPtr<Node>& child : retainedSnapshot(_children)) {
        if (child->_parent == this && !child->_running) child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    _enterTransitionFinished = true;
    for (const RefPtr<Node>& child : retainedSnapshot(_children)) {
        // A child that did not enter, or has left again, gets no call.
        if (child->_parent == this && child->_running) child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    for (const RefPtr<Node>& child : retainedSnapshot(_children)) {
        if (child->_parent == this) child->onExitTransitionDidStart();
    }
}

// Reverse of onEnter: the children leave first, while this node still counts as running, and then
// it pauses itself.
void Node::onExit() {
    for (const RefPtr<Node>& child : retainedSnapshot(_children)) {
        if (child->_parent == this && child->_running) child->onExit();
    }
    pause();
    _running = false;
    _enterTransitionFinished = false;
}

// Drops this node's actions, timers and listeners, then does the same down the tree. The listener
// call leaves children out, as each child's own cleanup handles them.
void Node::cleanup() {
    _cleanedUp = true;
    Director* director = Director::instance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(static_cast<void*>(this));
    director->getEventDispatcher()->removeEventListenersForTarget(this, false);
    for (const RefPtr<Node>& child : retainedSnapshot(_children)) {
        if (child->_parent == this) child->cleanup();
    }
}

void Node::pause() {
    Director* director = Director::instance();
    director->getScheduler()->pauseTarget(static_cast<void*>(this));
    director->getActionManager()->pauseTarget(this);
    director->getEventDispatcher()->pauseEventListenersForTarget(this, false);
}

// Works on this node alone; children are resumed by their own onEnter.
void Node::resume() {
    Director* director = Director::instance();
    director->getScheduler()->resumeTarget(static_cast<void*>(this));
    director->getActionManager()->resumeTarget(this);
    director->getEventDispatcher()->resumeEventListenersForTarget(this, false);
}

// ---- drawing ----

void Node::visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Has to be read before getNodeToParentTransform, which clears the flag. A dirty parent marks
    // the whole subtree, since its world matrices change too.
    uint32_t flags = parentFlags | (_transformDirty ? kVisitTransformDirty : 0u);
    Mat4 world = parentTransform * getNodeToParentTransform();

    // Held so a drawable that edits the tree from draw() cannot free what is being walked.
    std::vector<RefPtr<Node>> children = retainedSnapshot(_children);
    std::size_t i = 0;
    // Children are sorted by z, so negative ones form the front of the list and are drawn behind
    // this node; the second loop continues at i with the rest, drawn over it.
    for (; i < children.size() && children[i]->_localZOrder < 0; ++i) {
        if (children[i]->_parent == this) children[i]->visit(renderer, world, flags);
    }
    Camera* camera = Camera::getVisitingCamera();
    unsigned short cameraBits =
        camera ? camera->getCameraFlagBits() : static_cast<unsigned short>(CameraFlag::Default);
    // The mask decides only about this node's own drawing; children are visited either way and
    // test their own masks.
    if (_cameraMask & cameraBits) draw(renderer, world, flags);
    for (; i < children.size(); ++i) {
        if (children[i]->_parent == this) children[i]->visit(renderer, world, flags);
    }
}

void Node::draw(Renderer& renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (!applyChildren) return;
    // Passes true on, so the mask reaches the whole subtree and not just one level.
    for (Node* c : _children) c->setCameraMask(mask, true);
}

// ---- scheduling ----

Scheduler* Node::getScheduler() const { return Director::instance()->getScheduler(); }

ActionManager* Node::getActionManager() const { return Director::instance()->getActionManager(); }

EventDispatcher* Node::getEventDispatcher() const { return Director::instance()->getEventDispatcher(); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

// Registered paused while the node is not running, so nothing fires before onEnter calls resume.
// The schedule calls and runAction below do the same.
void Node::scheduleUpdateWithPriority(int priority) { getScheduler()->scheduleUpdate(this, priority, !_running); }

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(static_cast<void*>(this)); }

void Node::schedule(const SchedulerFunc& fn, const std::string& key) {
    // An interval of 0 with kRepeatForever and no delay.
    getScheduler()->schedule(fn, static_cast<void*>(this), 0.0f, kRepeatForever, 0.0f, !_running, key);
}

void Node::schedule(const SchedulerFunc& fn, float interval, const std::string& key) {
    getScheduler()->schedule(fn, static_cast<void*>(this), interval, kRepeatForever, 0.0f, !_running, key);
}

void Node::schedule(const SchedulerFunc& fn, float interval, unsigned repeat, float delay, const std::string& key) {
    getScheduler()->schedule(fn, static_cast<void*>(this), interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const SchedulerFunc& fn, float delay, const std::string& key) {
    // A repeat count of 0 means no run after the first, so fn is called once, after the delay.
    getScheduler()->schedule(fn, static_cast<void*>(this), 0.0f, 0, delay, !_running, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, static_cast<void*>(this)); }

// Also ends the update callback, not just keyed timers, as everything registered under this node
// goes.
void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleAllForTarget(static_cast<void*>(this)); }

bool Node::isScheduled(const std::string& key) const {
    return getScheduler()->isScheduled(key, static_cast<const void*>(this));
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (!action) {
        logAt(LogLevel::Warning, kLogTag, "runAction: null action ignored");
        return nullptr;
    }
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action) {
    if (action) getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }

Action* Node::getActionByTag(int tag) const { return getActionManager()->getActionByTag(tag, this); }

std::size_t Node::getNumberOfRunningActions() const {
    return getActionManager()->getNumberOfRunningActionsInTarget(this);
}

std::size_t Node::getNumberOfRunningActionsByTag(int tag) const {
    return getActionManager()->getNumberOfRunningActionsInTargetByTag(this, tag);
}

} // namespace eng
