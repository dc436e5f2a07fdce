/*
 * Holds the callbacks and registration state that EventDispatcher works with when it delivers
 * touch, key and custom events. A listener comes from its class's static create, gets its
 * callbacks, and is then handed to one of the dispatcher's add methods. The base class carries the
 * state shared by all kinds, and each subclass adds the callbacks for one kind. Registration
 * fields have no public setters, so the dispatcher reaches them as a friend.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Event.h"
#include "eng/Ref.h"

namespace eng {

class EventDispatcher;
class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard, Custom };

    Type getType() const { return _type; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The node of a scene-graph listener, null for fixed ones.
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }
    bool isRegistered() const { return _registered; }

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;
    // Fixed by the subclass constructor, so it can't drift from the concrete class.
    Type _type;
    bool _enabled = true;
    bool _registered = false;
    bool _removed = false;
    // Scene-graph listeners only: set while their node is out of the running tree or paused.
    bool _paused = false;
    Node* _node = nullptr;
    // The dispatcher rejects 0 for fixed listeners, so 0 here never stands for an accepted fixed
    // priority.
    int _fixedPriority = 0;
    unsigned long _addOrder = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    // Empty until assigned; invoking an empty std::function throws std::bad_function_call, so test
    // it before calling.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }

private:
    // Friendship with the base class is not inherited; without this line the dispatcher could not
    // reach _claimedTouchIds.
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool _swallow = false;
    // A list, so one listener can hold several touches at once.
    std::vector<int> _claimedTouchIds;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName, std::function<void(EventCustom*)> callback);
    const std::string& getEventName() const { return _eventName; }
    std::function<void(EventCustom*)> onEvent;

private:
    EventListenerCustom() : EventListener(Type::Custom) {}
    // Has no setter; the dispatcher is no friend of this class and reads it through getEventName.
    std::string _eventName;
};

} // namespace eng
