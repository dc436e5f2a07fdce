/*
 * Sends named board moments through the director's event dispatcher and wraps listeners so that
 * they receive the board's own event type. A sender fills the public fields of an event and
 * dispatches it; the same object then reaches each callback as a pointer. When the director gives
 * no dispatcher, sending and cancelling do nothing and registering a single name gives null.
 */
#include "board/logic/GameBoardEvent.h"

#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace {

eng::EventDispatcher* dispatcher() { return eng::Director::instance()->getEventDispatcher(); }

std::function<void(eng::EventCustom*)> typed(const GameBoardEvent::Callback& callback) {
    // The callback is captured by value, so the caller's own function object may go once the
    // listener is registered.
    return [callback](eng::EventCustom* event) {
        // Anyone may send a plain custom event under a board event's name.
        if (auto* boardEvent = dynamic_cast<GameBoardEvent*>(event)) callback(boardEvent);
    };
}

} // namespace

GameItem& GameBoardEvent::addItem(TileConst kind) {
    // The kind is stored twice, as the key of the pair and inside the element itself.
    items.emplace_back(kind, GameItem(kind));
    return items.back().second;
}

void GameBoardEvent::dispatch() {
    if (eng::EventDispatcher* d = dispatcher()) d->dispatchEvent(this);
}

void GameBoardEvent::dispatch(const std::string& name) {
    // A stack object is enough because the listeners run before dispatch returns; a listener that
    // needs the data later has to copy it, not keep the pointer.
    GameBoardEvent event(name);
    event.dispatch();
}

void GameBoardEvent::dispatch(const std::string& name, const std::string& text) {
    GameBoardEvent event(name);
    event.text = text;
    event.dispatch();
}

eng::EventListenerCustom* GameBoardEvent::regist(eng::Node* node, const std::string& name, const Callback& callback) {
    if (!callback) return nullptr;
    if (!node) {
        eng::logAt(eng::LogLevel::Warning, "qk", "board event %s: no node to bind to", name.c_str());
        return nullptr;
    }
    eng::EventDispatcher* d = dispatcher();
    eng::EventListenerCustom* listener = eng::EventListenerCustom::create(name, typed(callback));
    if (!d || !listener) return nullptr;
    d->addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
}

// Each name gets a listener of its own around a copy of the callback, and a name listed twice gets
// two.
void GameBoardEvent::regist(eng::Node* node, const std::vector<std::string>& names, const Callback& callback) {
    for (const std::string& name : names) regist(node, name, callback);
}

void GameBoardEvent::regist(eng::Node* node, std::initializer_list<std::string> names, const Callback& callback) {
    for (const std::string& name : names) regist(node, name, callback);
}

eng::EventListenerCustom* GameBoardEvent::regist(const std::string& name, const Callback& callback) {
    if (!callback) return nullptr;
    eng::EventDispatcher* d = dispatcher();
    if (!d) return nullptr;
    return d->addCustomEventListener(name, typed(callback));
}

void GameBoardEvent::cancel(const std::string& name) {
    if (eng::EventDispatcher* d = dispatcher()) d->removeCustomEventListeners(name);
}
