/*
 * Turns an element's layout data into a scene node and carries it through the life of its form. A
 * control starts at a scene point taken from its layout rectangle; addElement attaches it to a
 * parent and converts that point to the parent's space. Later passes rescale or align it and run
 * its enter and out actions, walking down the tree through _elements, which holds the child
 * controls apart from the engine's own child list. Code that places a control also stores the
 * point in _basePosition, because the enter action starts from there.
 */
#include "veskCore/component/ui/UIBase.h"

#include <algorithm>

#include "eng/ActionEase.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Layer.h"
#include "eng/Scheduler.h"
#include "eng/Touch.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace qk {

namespace {

// The control's rectangle relative to its node origin, with y pointing up. A size of 100 x 40
// gives (-50, -20, 100, 40) for AnchorCenter and (0, -40, 100, 40) for AnchorTopLeft. The -1
// rectangle marks an unknown type, so callers test isKnownAnchor before using the result.
eng::Rect anchorRect(int type, const eng::Size& size) {
    const float w = size.width;
    const float h = size.height;
    switch (type) {
    case UIBase::AnchorCenter: return eng::Rect(-w / 2, -h / 2, w, h);
    case UIBase::AnchorTopLeft: return eng::Rect(0, -h, w, h);
    case UIBase::AnchorBottomLeft: return eng::Rect(0, 0, w, h);
    case UIBase::AnchorTopRight: return eng::Rect(-w, -h, w, h);
    case UIBase::AnchorBottomRight: return eng::Rect(-w, 0, w, h);
    case UIBase::AnchorTopCenter: return eng::Rect(-w / 2, -h, w, h);
    case UIBase::AnchorBottomCenter: return eng::Rect(-w / 2, 0, w, h);
    case UIBase::AnchorLeftCenter: return eng::Rect(0, -h / 2, w, h);
    case UIBase::AnchorRightCenter: return eng::Rect(-w, -h / 2, w, h);
    default: return eng::Rect(-1, -1, -1, -1);
    }
}

// A range test, so the anchor values must stay consecutive, with AnchorCenter first and
// AnchorRightCenter last.
bool isKnownAnchor(int type) { return type >= UIBase::AnchorCenter && type <= UIBase::AnchorRightCenter; }

// Layout rectangles are design points from the top left.
eng::Vec2 layoutCenterToGL(const eng::Rect& rect) {
    // Flips y: with a design height of 640, the rectangle (100, 50, 200, 80) has its centre at
    // (200, 640 - 90) = (200, 550).
    const float designHeight = GlobleConfig::getInstance()->getDesignSize().height;
    return eng::Vec2(rect.origin.x + rect.size.width / 2, designHeight - (rect.origin.y + rect.size.height / 2));
}

} // namespace

UIBase::UIBase() = default;

// Runs inside the constructor, so virtual calls made by initWith reach UIBase's versions and not
// the overrides of a derived class.
UIBase::UIBase(const std::string& form, const std::string& element, const UISourceControlData& data) {
    initWith(form, element, data);
}

UIBase::~UIBase() {
    // A control may be destroyed after the manager is gone, so the manager is asked for only while
    // it exists.
    if (UIManager::hasInstance()) {
        UIManager* manager = UIManager::getInstance();
        manager->removeUIRefreshFunction(this);
        manager->removeUIRefreshByNameFunction(this);
    }
}

bool UIBase::init() {
    if (!eng::Node::init()) return false;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _touchMode = UIManager::getInstance()->getTouchMode();
    return true;
}

void UIBase::setUIElementName(const std::string& form, const std::string& element) {
    _formName = form;
    _elementName = element;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _layoutIndex = layout.getDataIndex(form, element);
    // An empty element name leaves _screenAlign as it was.
    if (!element.empty()) _screenAlign = layout.getBlockDataByType(form, element, FormDataScreenAlign);
}

UIBase* UIBase::findChildByName(const std::string& form, const std::string& element) {
    const UIDataIndex index = UIManager::getInstance()->getLayoutData().getDataIndex(form, element);
    return findChildByIndex(index.formIndex, index.elementIndex);
}

// Depth first, starting with this control itself, so the result can be `this`. Only _elements is
// searched; plain nodes added with addChild are not found.
UIBase* UIBase::findChildByIndex(int formIndex, int elementIndex) {
    if (formIndex < 0 || elementIndex < 0) return nullptr;
    if (_layoutIndex.formIndex == formIndex && _layoutIndex.elementIndex == elementIndex) return this;
    for (const eng::RefPtr<UIBase>& element : _elements) {
        if (UIBase* found = element->findChildByIndex(formIndex, elementIndex)) return found;
    }
    return nullptr;
}

void UIBase::onFormReadyLogic() {
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    if (layout.getBlockDataByType(_formName, _elementName, FormDataScreenFit) != 1) return;
    const UIManager* manager = UIManager::getInstance();
    // Read again from the layout data and not from _layoutRect, so that a second call does not
    // scale an already scaled rectangle. The casts drop the fraction: 33 at a scale of 1.5 becomes
    // 49.
    const eng::Rect rect = layout.getBlockRect(_formName, _elementName);
    const eng::Rect scaled(static_cast<float>(static_cast<int>(rect.origin.x * manager->getScreenScaleX())),
                           static_cast<float>(static_cast<int>(rect.origin.y * manager->getScreenScaleY())),
                           static_cast<float>(static_cast<int>(rect.size.width * manager->getScreenScaleX())),
                           static_cast<float>(static_cast<int>(rect.size.height * manager->getScreenScaleY())));
    _layoutRect = scaled;
    placeAtLayoutRect(scaled);
    setContentSize(scaled.size);
}

void UIBase::onFormReady() {
    onFormReadyLogic();
    // Walks a copy, because a child's handler may change _elements; the references also keep the
    // children alive. This control goes first, so the children convert their positions against a
    // parent that is already in place.
    const std::vector<eng::RefPtr<UIBase>> elements = _elements;
    for (const eng::RefPtr<UIBase>& element : elements) element->onFormReady();
}

void UIBase::setSwallowTouches(bool swallow) {
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool UIBase::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

void UIBase::setTouchListener(eng::EventListenerTouchOneByOne* listener) { _touchListener = listener; }

// Takes only a control without a parent. Until now its position was a scene point, so it is
// converted to this node's space, which keeps the control at the same place on screen.
void UIBase::addElement(UIBase* control) {
    if (!control || control->getParent()) return;
    _elements.emplace_back(control);
    const eng::Vec2 world = control->getPosition();
    eng::Node::addChild(control, control->getLayoutZOrder());
    const eng::Vec2 local = convertToNodeSpace(world);
    control->setPosition(local);
    control->setBasePosition(local);
}

// Only records the control: it joins the lookups and the form passes, but is neither attached as a
// node nor moved here.
void UIBase::addToChildrenList(UIBase* control) {
    if (control) _elements.emplace_back(control);
}

void UIBase::eraseElement(UIBase* control) {
    _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                   [control](const eng::RefPtr<UIBase>& e) { return e.get() == control; }),
                    _elements.end());
}

void UIBase::removeFromParentAndCleanup(bool cleanup) {
    // Erasing the parent's entry and detaching the node may drop the last references, so one is
    // held until the end. The entry has to go first, while getParent() still names the parent.
    eng::RefPtr<UIBase> keep(this);
    if (auto* parent = dynamic_cast<UIBase*>(getParent())) parent->eraseElement(this);
    eng::Node::removeFromParentAndCleanup(cleanup);
}

// Disabling lays a transparent layer over the control that swallows the touches landing on it;
// enabling takes the layer away. Repeated calls with the same value change nothing, as
// _touchHideLayer tells whether the layer is there.
void UIBase::setTouchEnable(bool enable) {
    if (!enable) {
        if (_touchHideLayer) return;
        eng::LayerColor* layer =
            eng::LayerColor::create(eng::Color4B(0, 0, 0, 0), getContentSize().width, getContentSize().height);
        if (!layer) return;
        _touchHideLayer = layer;
        // Over the control's own rectangle, which an anchor moves off the node's origin.
        if (isKnownAnchor(_anchorType)) layer->setPosition(anchorRect(_anchorType, getContentSize()).origin);
        eng::Node::addChild(layer, kTouchHideZOrder);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // Only touches over the control: a disabled button must not block the screen.
        eng::WeakRef<eng::LayerColor> guard(layer);
        listener->onTouchBegan = [guard](eng::Touch* touch, eng::Event*) {
            eng::LayerColor* l = guard.get();
            if (!l || !touch) return false;
            // A hidden ancestor does not change a node's own visible flag, so the whole chain is
            // checked. Returning false leaves the touch to others.
            for (const eng::Node* n = l; n; n = n->getParent())
                if (!n->isVisible()) return false;
            const eng::Vec2 p = l->convertToNodeSpace(touch->getLocation());
            const eng::Size& size = l->getContentSize();
            return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
        };
        layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        return;
    }
    if (!_touchHideLayer) return;
    // The member is cleared at once, so disabling again before the removal has run builds a new
    // layer. The weak reference covers a layer that has gone by then.
    eng::WeakRef<eng::LayerColor> layer(_touchHideLayer.get());
    _touchHideLayer = nullptr;
    eng::Director::instance()->getScheduler()->performInMainThread([layer]() {
        if (eng::LayerColor* l = layer.get()) l->removeFromParent();
    });
}

bool UIBase::isInScreen() const {
    const eng::Vec2 origin = convertToWorldSpace(eng::Vec2());
    const eng::Size& screen = GlobleConfig::getInstance()->getDesignSize();
    return eng::Rect(origin.x, origin.y, getContentSize().width, getContentSize().height)
        .intersectsRect(eng::Rect(0, 0, screen.width, screen.height));
}

// Adds up plain positions and stops at the first parent that is not a UIBase; scale and rotation
// are not counted.
eng::Vec2 UIBase::getWorldPosition() const {
    eng::Vec2 position = getPosition();
    if (auto* parent = dynamic_cast<const UIBase*>(getParent())) position = position + parent->getWorldPosition();
    return position;
}

eng::Rect UIBase::getTouchRectInWorldTransform() const {
    const eng::Vec2 origin = convertToWorldSpace(eng::Vec2());
    const eng::Rect offset = anchorRect(_anchorType, getContentSize());
    // With a known anchor the rectangle is shifted off the origin: a centred 100 x 40 control at
    // (300, 200) gives (250, 180, 100, 40).
    if (!isKnownAnchor(_anchorType)) return eng::Rect(origin.x, origin.y, getContentSize().width, getContentSize().height);
    return eng::Rect(origin.x + offset.origin.x, origin.y + offset.origin.y, offset.size.width, offset.size.height);
}

void UIBase::alignWith(bool vertical, UIBase* a, UIBase* b) {
    if (!a || !b) return;
    const eng::Vec2 pa = a->getWorldPosition();
    const eng::Vec2 pb = b->getWorldPosition();
    const eng::Vec2 self = getWorldPosition();
    eng::Vec2 world;
    eng::Size size = getContentSize();
    if (vertical) {
        // Positions count as centres here. With a at y 500 and b at y 200, both 100 high, the
        // edges are 450 and 250, so this control is centred at 350 with a height of 200.
        const float bottomOfA = pa.y - a->getContentSize().height / 2;
        const float topOfB = pb.y + b->getContentSize().height / 2;
        world = eng::Vec2(self.x, (bottomOfA + topOfB) / 2);
        size.height = bottomOfA - topOfB;
    } else {
        const float leftOfA = pa.x - a->getContentSize().width / 2;
        const float rightOfB = pb.x + b->getContentSize().width / 2;
        world = eng::Vec2((leftOfA + rightOfB) / 2, self.y);
        size.width = rightOfB - leftOfA;
    }
    eng::Vec2 local = world;
    // Undoes the sum made by getWorldPosition, so both must treat parents in the same way.
    if (auto* parent = dynamic_cast<UIBase*>(getParent())) local = world - parent->getWorldPosition();
    setPosition(local);
    _basePosition = local;
    setContentSize(size);
}

void UIBase::setContentSize(const eng::Size& size) {
    eng::Node::setContentSize(size);
    // An unknown anchor leaves _touchRect unchanged.
    if (isKnownAnchor(_anchorType)) _touchRect = anchorRect(_anchorType, size);
}

// These overloads add plain nodes: the child does not enter _elements, so the form and action
// passes do not reach it.
void UIBase::addChild(eng::Node* child) { eng::Node::addChild(child); }
void UIBase::addChild(eng::Node* child, int localZOrder) { eng::Node::addChild(child, localZOrder); }
void UIBase::addChild(eng::Node* child, int localZOrder, int tag) { eng::Node::addChild(child, localZOrder, tag); }
void UIBase::addChild(eng::Node* child, int localZOrder, const std::string& name) {
    eng::Node::addChild(child, localZOrder, name);
}

void UIBase::onEnter() {
    eng::Node::onEnter();
    nodeEnterDelegate(this);
}

void UIBase::onExit() {
    // The delegate may release this control, so a reference is held until the method ends.
    eng::RefPtr<UIBase> keep(this);
    nodeExitDelegate(this);
    eng::Node::onExit();
    UIManager* manager = UIManager::getInstance();
    // Refresh callbacks end with the exit, and onEnter does not restore them; a control that
    // enters again has to register again.
    manager->removeUIRefreshFunction(this);
    manager->removeUIRefreshByNameFunction(this);
}

void UIBase::placeAtLayoutRect(const eng::Rect& layoutRect) {
    const eng::Vec2 world = layoutCenterToGL(layoutRect);
    eng::Vec2 local = world;
    // Without a parent the scene point itself is kept, which addElement converts later.
    if (getParent()) local = getParent()->convertToNodeSpace(world);
    setPosition(local);
    _basePosition = local;
}

// Moves the control to suit a screen whose size differs from the design. _screenAlign holds bit
// flags, 1, 2 and 4 for x and 8 to 64 for y, and -1 turns alignment off. On each axis the first
// matching branch wins, and no match puts the centre at 0.
void UIBase::onChildCreateComplete() {
    if (_screenAlign == -1) return;
    auto* parent = dynamic_cast<UIBase*>(getParent());
    if (!parent) return;
    const eng::Size design = GlobleConfig::getInstance()->getDesignSize();
    eng::Rect rect = parent->getLayoutRect();
    eng::Size size = parent->getContentSize();
    // A parent that is the form itself is measured by the window and its visible area instead of
    // its own layout rectangle.
    if (parent->getFormName() == parent->getElementName() || parent->getElementName().empty()) {
        size = eng::Director::instance()->getWinSize();
        rect = eng::Rect(eng::Director::instance()->getVisibleOrigin(), eng::Director::instance()->getVisibleSize());
    }
    float cx = _layoutRect.origin.x + _layoutRect.size.width / 2;
    float cy = _layoutRect.origin.y + _layoutRect.size.height / 2;
    const int flags = _screenAlign;
    // An empty branch keeps the layout value. Otherwise the distance to the middle (2) or the
    // right edge (4) is kept: with a design width of 960, a width of 1136 and cx at 900, these
    // give 988 and 1076.
    if (flags & 1) {
    } else if (flags & 2) {
        cx = size.width / 2 - (design.width / 2 - cx);
    } else if (flags & 4) {
        cx = size.width - (design.width - cx);
    } else {
        cx = 0;
    }
    // cy is still measured from the top, so 32 keeps the distance to the bottom edge; the flip to
    // upward y follows below.
    if (flags & (8 | 64)) {
    } else if (flags & 16) {
        cy = size.height / 2 - (design.height / 2 - cy);
    } else if (flags & 32) {
        cy = size.height - (design.height - cy);
    } else {
        cy = 0;
    }
    const eng::Vec2 point(cx + rect.origin.x, size.height - (cy + rect.origin.y));
    const eng::Vec2 local = parent->convertToNodeSpace(point);
    setPosition(local);
    _basePosition = local;
}

void UIBase::beforeRunEnterAction() {
    const std::vector<eng::RefPtr<UIBase>> elements = _elements;
    for (const eng::RefPtr<UIBase>& element : elements) element->beforeRunEnterAction();
}

void UIBase::runActionOf(const GameActionIdT& id, const UIActionDecorator& decorator, int tag) {
    // Without a valid id the decorator may still supply an action of its own from null. It gets
    // the tag, so that a later enter or out run can stop it.
    if (!id.isValid()) {
        if (!decorator) return;
        if (eng::Action* action = decorator(nullptr)) {
            action->setTag(tag);
            runAction(action);
        }
        return;
    }
    VelaActionDataManager::getInstance()->runActionByNodeBy(this, id.getValue(), decorator, tag);
}

void UIBase::runEnterActionBy(const UIActionDecorator& decorator) {
    eng::RefPtr<UIBase> keep(this);
    // Leaving here also skips the children and the delegate, so the whole branch stays out of this
    // pass.
    if (UIManager::getInstance()->isElementSkipEnterAction(_formName, _elementName)) return;
    // An earlier action may have left the control elsewhere, so it returns to its resting point.
    // Both tags are stopped so that an enter and an out action do not pull at the same node.
    setPosition(_basePosition);
    stopAllActionsByTag(kEnterActionTag);
    stopAllActionsByTag(kOutActionTag);
    runActionOf(_enterActionId, decorator, kEnterActionTag);
    const std::vector<eng::RefPtr<UIBase>> elements = _elements;
    // The decorator applies to this control alone and is not handed down. The delegate below is
    // called once the actions have been started, without waiting for their end.
    for (const eng::RefPtr<UIBase>& element : elements) element->runEnterAction();
    if (!enterActionDelegate.empty()) enterActionDelegate(this);
}

void UIBase::runOutActionBy(const UIActionDecorator& decorator) {
    eng::RefPtr<UIBase> keep(this);
    if (UIManager::getInstance()->isElementSkipOutAction(_formName, _elementName)) return;
    // Unlike the enter run, the position is not reset, so a control caught halfway through its
    // enter action leaves from where it stands.
    stopAllActionsByTag(kEnterActionTag);
    stopAllActionsByTag(kOutActionTag);
    runActionOf(_outActionId, decorator, kOutActionTag);
    const std::vector<eng::RefPtr<UIBase>> elements = _elements;
    for (const eng::RefPtr<UIBase>& element : elements) element->runOutAction();
    if (!outActionDelegate.empty()) outActionDelegate(this);
}

bool UIBase::initWith(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!UIBase::init()) return false;
    setUIElementName(form, element);
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _layoutZOrder = layout.getBlockDataByType(form, element, FormDataZOrder);
    _layoutRect = layout.getBlockRect(form, element);
    setLocalZOrder(_layoutZOrder);
    const eng::Vec2 position = layoutCenterToGL(_layoutRect);
    setPosition(position);
    _basePosition = position;
    // Has to be set before setContentSize, which derives _touchRect from the anchor.
    _anchorType = layout.getInt(data, 0);
    setContentSize(_layoutRect.size);
    _enterActionId = GameActionIdT(layout.getInt(data, 1, -1));
    _outActionId = GameActionIdT(layout.getInt(data, 2, -1));
    if (layout.getBlockDataByType(form, element, FormDataHidden) == 1) setVisible(false);
    return true;
}

// Each family takes three entries, In, Out and InOut, so the order of the table is fixed by the
// type numbers: 13 is family 4, entry 1, ElasticOut. An action that cannot be eased, or a type
// outside 0 to 29, comes back unchanged; null comes back only for null.
eng::Action* UIBase::createUIEaseAction(int type, eng::Action* action) {
    static const eng::EaseKind kinds[30] = {
        eng::EaseKind::BackIn,        eng::EaseKind::BackOut,        eng::EaseKind::BackInOut,
        eng::EaseKind::BounceIn,      eng::EaseKind::BounceOut,      eng::EaseKind::BounceInOut,
        eng::EaseKind::CircleIn,      eng::EaseKind::CircleOut,      eng::EaseKind::CircleInOut,
        eng::EaseKind::CubicIn,       eng::EaseKind::CubicOut,       eng::EaseKind::CubicInOut,
        eng::EaseKind::ElasticIn,     eng::EaseKind::ElasticOut,     eng::EaseKind::ElasticInOut,
        eng::EaseKind::ExponentialIn, eng::EaseKind::ExponentialOut, eng::EaseKind::ExponentialInOut,
        eng::EaseKind::QuadraticIn,   eng::EaseKind::QuadraticOut,   eng::EaseKind::QuadraticInOut,
        eng::EaseKind::QuarticIn,     eng::EaseKind::QuarticOut,     eng::EaseKind::QuarticInOut,
        eng::EaseKind::QuinticIn,     eng::EaseKind::QuinticOut,     eng::EaseKind::QuinticInOut,
        eng::EaseKind::SineIn,        eng::EaseKind::SineOut,        eng::EaseKind::SineInOut,
    };
    if (!action) return nullptr;
    auto* interval = dynamic_cast<eng::ActionInterval*>(action);
    if (type < 0 || type >= 30 || !interval) return action;
    eng::ActionEase* ease = eng::createEase(kinds[type], interval, eng::kDefaultElasticPeriod);
    return ease ? ease : action;
}

} // namespace qk
