/*
 * Actions that do their whole work in a single update(): changing visibility, placing or removing
 * a node, or calling a function. ActionInstant::step() calls update() once per start, and each
 * class acts on _target, doing nothing when it is null. The clones are built through create() from
 * the stored settings, so they carry no target or progress over.
 */
#include "eng/ActionInstant.h"

#include <new>

#include "eng/Create.h"
#include "eng/Node.h"

namespace eng {

namespace {

// Stands in as the init step that finishCreate() takes, for actions with nothing to set up.
bool noInit(Action*) { return true; }

} // namespace

Show* Show::create() { return finishCreate(new (std::nothrow) Show(), noInit); }
Show* Show::clone() const { return create(); }
// The opposite action, not an undo: a node that was already visible before Show ends up hidden by
// the reverse.
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float t) {
    (void)t;
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() { return finishCreate(new (std::nothrow) Hide(), noInit); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float t) {
    (void)t;
    if (_target) _target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return finishCreate(new (std::nothrow) ToggleVisibility(), noInit); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
// Toggling is its own opposite, as a second toggle brings back the first state.
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }
void ToggleVisibility::update(float t) {
    (void)t;
    if (_target) _target->setVisible(!_target->isVisible());
}

Place* Place::create(const Vec2& position) {
    return finishCreate(new (std::nothrow) Place(), [&](Place* a) { return a->initWithPosition(position); });
}
bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}
Place* Place::clone() const { return create(_position); }
void Place::update(float t) {
    (void)t;
    if (_target) _target->setPosition(_position);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return finishCreate(new (std::nothrow) RemoveSelf(), [&](RemoveSelf* a) {
        a->_cleanup = cleanup;
        return true;
    });
}
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }
void RemoveSelf::update(float t) {
    (void)t;
    // The action manager holds the node for the length of the step, so the
    // removal cannot free it under us.
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

CallFunc* CallFunc::create(const std::function<void()>& fn) {
    return finishCreate(new (std::nothrow) CallFunc(), [&](CallFunc* a) { return a->initWithFunction(fn); });
}
bool CallFunc::initWithFunction(const std::function<void()>& fn) {
    _function = fn;
    return true;
}
// Copies the std::function, so values captured by copy are duplicated while captured pointers and
// references still lead to the same objects.
CallFunc* CallFunc::clone() const { return create(_function); }
CallFunc* CallFunc::reverse() const { return clone(); }
void CallFunc::update(float t) {
    (void)t;
    // Calling an empty std::function would throw std::bad_function_call, so an action made without
    // a function does nothing.
    if (_target && _function) _function();
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& fn) {
    return finishCreate(new (std::nothrow) CallFuncN(), [&](CallFuncN* a) { return a->initWithFunction(fn); });
}
bool CallFuncN::initWithFunction(const std::function<void(Node*)>& fn) {
    _function = fn;
    return true;
}
CallFuncN* CallFuncN::clone() const { return create(_function); }
CallFuncN* CallFuncN::reverse() const { return clone(); }
void CallFuncN::update(float t) {
    (void)t;
    // The node is taken when the action runs, so one function can serve clones running on
    // different nodes.
    if (_target && _function) _function(_target);
}

} // namespace eng
