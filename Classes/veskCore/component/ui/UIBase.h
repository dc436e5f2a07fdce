/*
 * Declares the scene node that forms and controls are built from, tied to a layout element by a
 * form name and an element name. UIManager creates a control, hands it to its parent through
 * addElement and calls onChildCreateComplete on the parent once its children are in. A finished
 * form then gets onFormReady, beforeRunEnterAction and, if asked for, runEnterAction, in that
 * order. Touch callbacks sit in slots that other code reads back through getters, and
 * isTouchEnable depends on one member alone, the hide layer.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "veskCore/component/Delegate.h"
#include "veskCore/component/IDBaseT.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UILayoutData.h"

namespace eng {
class Action;
class EventListenerTouchOneByOne;
class LayerColor;
class ProgramState;
} // namespace eng

namespace qk {

class UIBase;
using UITouchCallback = std::function<void(UIBase*)>;
using UIActionDecorator = std::function<eng::Action*(eng::Action*)>;
using GameActionIdT = IDBaseT<GameActionID, int>;

// The base of every control and form: a node that knows its place in the
// layout data, carries the touch callbacks, can be made untouchable as a
// whole, keeps its child controls in order and plays its enter and out actions.
class UIBase : public CreateT<UIBase, eng::Node> {
public:
    // Passed around as a plain int by setAnchorType and getAnchorType; a control starts at
    // AnchorCenter.
    enum UIAnchorType {
        AnchorCenter = 0,
        AnchorTopLeft,
        AnchorBottomLeft,
        AnchorTopRight,
        AnchorBottomRight,
        AnchorTopCenter,
        AnchorBottomCenter,
        AnchorLeftCenter,
        AnchorRightCenter,
    };
    // The enter and out tags differ so that either action can be found or stopped on a node
    // without touching the other.
    static constexpr int kEnterActionTag = 100;
    static constexpr int kOutActionTag = 101;
    static constexpr int kTouchHideZOrder = 100000;

    UIBase();
    // A plain control placed and sized by its layout.
    UIBase(const std::string& form, const std::string& element, const UISourceControlData& data);
    ~UIBase() override;

    bool init() override;

    void setUIElementName(const std::string& form, const std::string& element);
    const std::string& getFormName() const { return _formName; }
    const std::string& getElementName() const { return _elementName; }
    const UIDataIndex& getLayoutIndex() const { return _layoutIndex; }

    UIBase* findChildByName(const std::string& form, const std::string& element);
    UIBase* findChildByIndex(int formIndex, int elementIndex);
    // Searches under this control's own form name, so elements of another form need
    // findChildByName. The result is null both when no such element is found and when it is found
    // but is not a T.
    template <class T = UIBase>
    T* getChildByName(const std::string& element) {
        return dynamic_cast<T*>(findChildByName(_formName, element));
    }
    // Gives the live list, not a copy. Adding or removing a control during a loop over it can
    // invalidate the iterators, so copy it first if the loop body may do that.
    const std::vector<eng::RefPtr<UIBase>>& getElements() const { return _elements; }

    virtual void onFormReadyLogic();
    void onFormReady();
    virtual void setSwallowTouches(bool swallow);
    virtual bool isSwallowTouches() const;
    virtual void addElement(UIBase* control);
    void addToChildrenList(UIBase* control);

    // There is one slot per touch event: setting a callback replaces the one before, and an empty
    // function clears it.
    virtual void setTouchEnterCallback(UITouchCallback callback) { _touchEnter = std::move(callback); }
    virtual void setTouchingCallback(UITouchCallback callback) { _touching = std::move(callback); }
    virtual void setTouchEndCallback(UITouchCallback callback) { _touchEnd = std::move(callback); }
    virtual void setTouchDoubleCallback(UITouchCallback callback) { _touchDouble = std::move(callback); }
    virtual void setTouchCancelCallback(UITouchCallback callback) { _touchCancel = std::move(callback); }
    // The callback and its delay are set together, so a new callback cannot run on the delay of an
    // earlier one.
    virtual void setTouchAndHoldCallback(UITouchCallback callback, float seconds) {
        _touchAndHold = std::move(callback);
        _touchAndHoldTime = seconds;
    }
    virtual eng::ProgramState* getBaseGLProgramState() const { return nullptr; }
    virtual void setAnchorType(int type) { _anchorType = type; }
    int getAnchorType() const { return _anchorType; }

    // runEnterAction and runOutAction only forward here with nullptr. Overriding the By version
    // therefore covers both ways in, and such an override has to accept an empty decorator.
    virtual void runEnterActionBy(const UIActionDecorator& decorator);
    virtual void runEnterAction() { runEnterActionBy(nullptr); }
    virtual void runOutActionBy(const UIActionDecorator& decorator);
    virtual void runOutAction() { runOutActionBy(nullptr); }
    virtual void onChildCreateComplete();
    // Derived from the presence of the hide layer instead of a flag of its own, so the two cannot
    // disagree.
    virtual bool isTouchEnable() const { return _touchHideLayer.get() == nullptr; }
    virtual void setTouchEnable(bool enable);
    virtual bool isInScreen() const;
    // Independent of setTouchEnable: this only stores a flag, and isTouchEnable does not look at
    // it.
    virtual void setEnableUserTouch(bool enable) { _enableUserTouch = enable; }
    virtual bool getEnableUserTouch() const { return _enableUserTouch; }
    virtual void beforeRunEnterAction();
    virtual void alignWith(bool vertical, UIBase* a, UIBase* b);

    void setContentSize(const eng::Size& size) override;
    // All four overloads are declared because overriding just one would hide the inherited others
    // from calls made through a UIBase.
    void addChild(eng::Node* child) override;
    void addChild(eng::Node* child, int localZOrder) override;
    void addChild(eng::Node* child, int localZOrder, int tag) override;
    void addChild(eng::Node* child, int localZOrder, const std::string& name) override;
    void removeFromParentAndCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;

    eng::Vec2 getWorldPosition() const;
    eng::Rect getTouchRectInWorldTransform() const;
    const eng::Rect& getTouchRect() const { return _touchRect; }
    const eng::Rect& getLayoutRect() const { return _layoutRect; }
    void setLayoutRect(const eng::Rect& rect) { _layoutRect = rect; }
    const eng::Vec2& getBasePosition() const { return _basePosition; }
    void setBasePosition(const eng::Vec2& position) { _basePosition = position; }
    int getScreenAlign() const { return _screenAlign; }
    int getLayoutZOrder() const { return _layoutZOrder; }
    void setLayoutZOrder(int z) { _layoutZOrder = z; }
    GameActionIdT getEnterActionId() const { return _enterActionId; }
    GameActionIdT getOutActionId() const { return _outActionId; }
    // Wraps the bare number in the id type, which keeps action ids from being mixed up with other
    // ints.
    void setEnterActionId(int id) { _enterActionId = GameActionIdT(id); }
    void setOutActionId(int id) { _outActionId = GameActionIdT(id); }
    int getTouchMode() const { return _touchMode; }
    eng::LayerColor* getTouchHideLayer() const { return _touchHideLayer.get(); }

    // Deferred jobs hold this to skip a control that is gone.
    eng::WeakRef<UIBase> getSelfWatcher() { return eng::WeakRef<UIBase>(this); }

    // These getters return the slot itself, which may be empty, and calling an empty std::function
    // throws, so test it first. Copy the function before the call if the callback might replace
    // its own slot, since that would destroy it while it runs.
    const UITouchCallback& touchEnterCallback() const { return _touchEnter; }
    const UITouchCallback& touchingCallback() const { return _touching; }
    const UITouchCallback& touchEndCallback() const { return _touchEnd; }
    const UITouchCallback& touchDoubleCallback() const { return _touchDouble; }
    const UITouchCallback& touchCancelCallback() const { return _touchCancel; }
    const UITouchCallback& touchAndHoldCallback() const { return _touchAndHold; }
    float getTouchAndHoldTime() const { return _touchAndHoldTime; }

    Delegate<UIBase*> nodeEnterDelegate;
    Delegate<UIBase*> nodeExitDelegate;
    Delegate<UIBase*> enterActionDelegate;
    Delegate<UIBase*> outActionDelegate;

    // Wraps an action in ease type 0..29; any other type gives the action itself.
    static eng::Action* createUIEaseAction(int type, eng::Action* action);

protected:
    // The standard initialisation of a control from its layout data.
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);
    void setTouchListener(eng::EventListenerTouchOneByOne* listener);
    eng::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener.get(); }
    void placeAtLayoutRect(const eng::Rect& layoutRect);

private:
    void eraseElement(UIBase* control);
    void runActionOf(const GameActionIdT& id, const UIActionDecorator& decorator, int tag);

    // Set only while the control is untouchable; a null pointer means touches are enabled.
    eng::RefPtr<eng::LayerColor> _touchHideLayer;
    int _anchorType = AnchorCenter;
    eng::RefPtr<eng::EventListenerTouchOneByOne> _touchListener;
    UITouchCallback _touchEnter;
    UITouchCallback _touching;
    UITouchCallback _touchEnd;
    UITouchCallback _touchDouble;
    UITouchCallback _touchCancel;
    float _touchAndHoldTime = 0.0f;
    UITouchCallback _touchAndHold;
    eng::Rect _touchRect;
    eng::Rect _layoutRect;
    int _screenAlign = -1;
    int _layoutZOrder = -1;
    GameActionIdT _enterActionId;
    GameActionIdT _outActionId;
    // Strong references: a control stays alive at least as long as it is in this list.
    std::vector<eng::RefPtr<UIBase>> _elements;
    std::string _formName;
    std::string _elementName;
    UIDataIndex _layoutIndex;
    eng::Vec2 _basePosition;
    bool _enableUserTouch = true;
    int _touchMode = 0;
};

} // namespace qk
