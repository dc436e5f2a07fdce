/*
 * Gives every drawable object its place in a tree, along with its transform, colour, lifecycle and
 * scheduling. Setters work on local values, while drawing goes down the tree through visit(),
 * which takes the parent's matrix and flags, and draw(), which receives the matrix to use. The
 * node-to-parent matrix is cached beside a dirty flag, and opacity and colour are each held twice,
 * as set and as displayed. Subclasses plug in by overriding the virtual init, lifecycle, update
 * and drawing methods.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Scheduler.h"
#include "eng/Updatable.h"

namespace eng {

// These types appear here only as pointers or references, so declarations are enough. Code that
// calls into them must include their own headers.
class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Touch;

// Flags passed down a visit.
enum VisitFlags : uint32_t {
    // One bit per flag, so further flags can be combined in the same 32-bit value that visit() and
    // draw() take.
    kVisitTransformDirty = 1u << 0,
};

// Scene-graph node. Children are kept sorted by (local z, order of arrival),
// which is both drawing order and touch priority.
class Node : public Ref, public Updatable {
public:
    static Node* create();
    // Kept apart from the constructor because a virtual call made during construction would not
    // reach the subclass. The base has nothing that can fail; an override reports failure by
    // returning false.
    virtual bool init() { return true; }

    // Tree.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Default arguments follow the static type of the pointer, not the object. An override must
    // repeat the same default, or one call would behave differently through a Node* and a subclass
    // pointer.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    // A non-virtual shorthand: overriding removeAllChildrenWithCleanup() catches calls to both.
    // removeFromParent() below is built the same way.
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);

    Node* getParent() const { return _parent; }
    // Sets the parent pointer only; the child lists are left alone.
    void setParent(Node* parent);
    // The live list, not a copy. Adding or removing children while looping over it can invalidate
    // the iterators, so loop over a copy when the body may change the tree.
    const std::vector<Node*>& getChildren() const { return _children; }
    std::size_t getChildrenCount() const { return _children.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Null means either that no child has the name or that the child found is not a T; the cast
    // passes a null straight through. The inner call names no T, so it picks the plain overload
    // above and does not recurse.
    template <class T>
    T* getChildByName(const std::string& name) const { return dynamic_cast<T*>(getChildByName(name)); }
    int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }
    // The scene this node is attached under, or null.
    Scene* getScene() const;

    // Order.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    // Stores the value without re-sorting, as the child list is ordered by local z and arrival
    // alone.
    virtual void setGlobalZOrder(float z) { _globalZOrder = z; }
    float getGlobalZOrder() const { return _globalZOrder; }
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    // Transform.
    virtual void setPosition(const Vec2& position);
    // Forwards to the virtual Vec2 overload, so a subclass that overrides that one also catches
    // this call. Such an override hides this overload by name unless the subclass adds a using
    // declaration, as MotionStreak does.
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    virtual void setPositionX(float x);
    virtual void setPositionY(float y);
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    virtual void setPositionZ(float z);
    float getPositionZ() const { return _positionZ; }
    void setPosition3D(const Vec3& p);
    Vec3 getPosition3D() const { return {_position.x, _position.y, _positionZ}; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setScaleZ(float scaleZ);
    // The x scale; meaningful when both scales agree.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    float getScaleZ() const { return _scaleZ; }
    // Degrees, positive clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotationZ; }
    virtual void setRotation3D(const Vec3& degrees);
    // The z part is the same field getRotation() reads, so the 2D and 3D getters always agree.
    Vec3 getRotation3D() const { return {_rotationX, _rotationY, _rotationZ}; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return _skewX; }
    float getSkewY() const { return _skewY; }
    // Changes this node's own flag only. Children keep theirs, so isVisible() can be true under a
    // hidden ancestor, and the running state is untouched: hiding a node does not pause its
    // callbacks.
    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    // True when this node and every ancestor is visible.
    bool isVisibleInTree() const;

    // Returned by reference, while the matrix getters below return copies. Copy it if the value
    // must outlast a later change to the node.
    virtual const Mat4& getNodeToParentTransform() const;
    Mat4 getParentToNodeTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // Frame pixels, y up.
    Vec2 convertToWindowSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;
    // In the parent's space.
    virtual Rect getBoundingBox() const;

    // Colour.
    virtual void setOpacity(uint8_t opacity);
    // The node's own setting, which may differ from what is drawn; drawing code such as
    // LayerColor's uses the displayed value.
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setOpacityModifyRGB(bool value) { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const { return _opacityModifyRGB; }

    // Lifecycle.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return _running; }
    bool hasEnterTransitionFinished() const { return _enterTransitionFinished; }
    // Pauses or resumes this node's timers, updates, actions and listeners.
    void pause();
    void resume();

    // Drawing.
    virtual void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // The hook for a node's own content. LayerColor, MotionStreak and ParticleSystem override it;
    // NodeGrid does not, and so shows nothing but its children.
    virtual void draw(Renderer& renderer, const Mat4& transform, uint32_t flags);
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }
    // Stable, process-wide, never reused.
    uint64_t getId() const { return _id; }

    // Scheduling; the node is the target and everything pauses while it is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // The key is the handle to the callback: unschedule() and isScheduled() take the key, not the
    // function, so the caller has to remember it.
    void schedule(const SchedulerFunc& fn, const std::string& key);
    void schedule(const SchedulerFunc& fn, float interval, const std::string& key);
    // repeat is unsigned, so a -1 passed here arrives as the largest unsigned value.
    void schedule(const SchedulerFunc& fn, float interval, unsigned repeat, float delay, const std::string& key);
    // Takes the same argument types as the three-argument schedule(), but the float is a delay
    // here and an interval there, so the compiler will not notice a mix-up.
    void scheduleOnce(const SchedulerFunc& fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;

    // Actions.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;
    std::size_t getNumberOfRunningActionsByTag(int tag) const;

    // Overwrites the old pointer without freeing it, so the caller manages the data's lifetime.
    // The type is lost too: cast back to exactly the type that was stored.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

protected:
    // With the constructor and destructor both protected, outside code can neither put a Node on
    // the stack nor delete one directly; it starts from create().
    Node();
    ~Node() override;

    // Recomputes the displayed opacity and colour of the children.
    void propagateDisplayedColor();
    void insertChild(Node* child, int localZOrder);
    // index is a position in _children and goes stale after an insertion, removal or re-sort, so
    // look it up just before the call.
    void detachChild(Node* child, std::size_t index, bool cleanup);
    void markTransformDirty();

    // A plain back pointer, null without a parent. If it held a reference while the parent held
    // the child, the two would keep each other alive.
    Node* _parent = nullptr;
    std::vector<Node*> _children;
    // Untagged nodes share -1, so that value cannot single out a child.
    int _tag = -1;
    std::string _name;
    int _localZOrder = 0;
    float _globalZOrder = 0;
    // Breaks ties between equal local z. Children with (z, arrival) of (0, 5), (1, 3) and (0, 7)
    // sort as 5, 7, 3: z decides first, then the earlier arrival.
    uint64_t _orderOfArrival = 0;

    Vec2 _position;
    float _positionZ = 0;
    Vec2 _anchorPoint;
    bool _ignoreAnchorPointForPosition = false;
    Size _contentSize;
    // An x or y scale of 0 makes the matrix singular, and Mat4::inverse() answers that with the
    // identity, so converting points into such a node's space has no meaningful result.
    float _scaleX = 1, _scaleY = 1, _scaleZ = 1;
    // Degrees. _rotationZ is clockwise but Mat4::rotationZ() expects counter-clockwise radians, so
    // 90 here corresponds to -pi/2 there.
    float _rotationX = 0, _rotationY = 0, _rotationZ = 0;
    float _skewX = 0, _skewY = 0;
    bool _visible = true;
    // Mutable so the const getter can refresh the cache. The flag starts true because the initial
    // identity was not derived from the fields; code that writes those fields directly must see
    // the flag set again, or the old matrix stays in use.
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;

    // The set value and the displayed value are separate so that a parent's fade never overwrites
    // the child's own setting, which is still there when the fade ends.
    uint8_t _realOpacity = 255, _displayedOpacity = 255;
    Color3B _realColor = Color3B::White, _displayedColor = Color3B::White;
    // A plain node starts with both cascades off, and opacity and colour are switched on
    // independently.
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;
    bool _opacityModifyRGB = false;

    bool _running = false;
    bool _enterTransitionFinished = false;
    bool _cleanedUp = false;
    unsigned short _cameraMask = 1;
    uint64_t _id = 0;
    void* _userData = nullptr;
};

} // namespace eng
