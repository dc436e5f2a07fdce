/*
 * Builds the four kinds of event listener and hands each one out already autoreleased, so the
 * caller does not delete the result. Allocation uses the non-throwing new, so null comes back when
 * there is no memory for the object.
 */
#include "eng/EventListener.h"

#include <new>
#include <utility>

namespace eng {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (!listener) return nullptr;
    listener->autorelease();
    return listener;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (!listener) return nullptr;
    listener->autorelease();
    return listener;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (!listener) return nullptr;
    listener->autorelease();
    return listener;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (!listener) return nullptr;
    // Name and callback are both set before the listener is returned. The callback was taken by
    // value, so moving it avoids a second copy of its captured state.
    listener->_eventName = eventName;
    listener->onEvent = std::move(callback);
    listener->autorelease();
    return listener;
}

} // namespace eng
