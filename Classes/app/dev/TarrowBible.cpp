/*
 * Connects developer events to level-testing callbacks through the director's event dispatcher.
 * Each listener is bound to a node and unpacks an int from the event before calling the handler. A
 * level jump is deferred to the scheduler, while the other events call their handler during
 * dispatch.
 */
#include "app/dev/TarrowBible.h"

#include "eng/Director.h"
#include "eng/Event.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Node.h"
#include "eng/Scheduler.h"

// Defined outside the developer-only section, so code that names these events links in both kinds
// of build.
const char* const TarrowBible::EVENT_JUMP_LEVEL = "EVENT_JUMP_LEVEL";
const char* const TarrowBible::EVENT_NEXT_LEVEL = "EVENT_NEXT_LEVEL";
const char* const TarrowBible::EVENT_LAST_LEVEL = "EVENT_LAST_LEVEL";
const char* const TarrowBible::EVENT_ADD_STEP = "EVENT_ADD_STEP";
const char* const TarrowBible::EVENT_SUB_TARGET = "EVENT_SUB_TARGET";
const char* const TarrowBible::EVENT_LEVEL_ONE_TARGET = "EVENT_LEVEL_ONE_TARGET";
const char* const TarrowBible::EVENT_LEVEL_ONE_STEP = "EVENT_LEVEL_ONE_STEP";
const char* const TarrowBible::EVENT_RETREAT = "EVENT_RETREAT";
const char* const TarrowBible::EVENT_REPLAY = "EVENT_REPLAY";
const char* const TarrowBible::EVENT_AUTO_ATTACK = "EVENT_AUTO_ATTACK";
const char* const TarrowBible::EVENT_AUTO_ATTACK_ONCE = "EVENT_AUTO_ATTACK_ONCE";

#ifdef GAME_DEVELOPER_TOOLS
namespace {
// An event without a payload counts as 0, so senders of plain commands need not supply a value.
int payloadOf(eng::EventCustom* event) {
    const int* value = event ? static_cast<const int*>(event->getUserData()) : nullptr;
    return value ? *value : 0;
}

void listen(eng::Node* node, const char* name, std::function<void(int)> handler) {
    eng::EventListenerCustom* listener = eng::EventListenerCustom::create(
        name, [handler = std::move(handler)](eng::EventCustom* event) { handler(payloadOf(event)); });
    eng::Director::instance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}
} // namespace

void TarrowBible::registJumpLevel(eng::Node* node, std::function<void(int)> jump) {
    if (!node || !jump) return;
    listen(node, EVENT_JUMP_LEVEL, [jump](int level) {
        // The number was already copied out of the payload, so the sender's int only has to live
        // through the dispatch. Deferring the call keeps the jump from running inside the
        // dispatcher's own loop.
        eng::Director::instance()->getScheduler()->performInMainThread([jump, level] { jump(level); });
    });
}

void TarrowBible::registCustomEvent(eng::Node* node, std::function<void(const std::string&, int)> handler) {
    if (!node || !handler) return;
    for (const char* name : {EVENT_NEXT_LEVEL, EVENT_LAST_LEVEL, EVENT_ADD_STEP, EVENT_SUB_TARGET,
                             EVENT_LEVEL_ONE_TARGET, EVENT_LEVEL_ONE_STEP, EVENT_RETREAT, EVENT_REPLAY,
                             EVENT_AUTO_ATTACK, EVENT_AUTO_ATTACK_ONCE})
        listen(node, name, [handler, name](int value) { handler(name, value); });
}
#else
// Empty versions with the same signatures let callers register without their own build checks.
void TarrowBible::registJumpLevel(eng::Node*, std::function<void(int)>) {}
void TarrowBible::registCustomEvent(eng::Node*, std::function<void(const std::string&, int)>) {}
#endif
