/*
 * Registers listeners and delivers touch, keyboard and custom events to them. A dispatch snapshots
 * the matching listeners in order: negative priorities, scene-graph listeners from the front-most
 * back, then positive priorities. It tests each with isLive and isActive just before calling it,
 * so callbacks may add, remove or pause listeners and dispatch again. Removals and pauses take
 * effect at once, while additions wait for the next dispatch. Each registered listener holds one
 * reference, which detachListeners gives back.
 */
#include "eng/EventDispatcher.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Touch.h"

namespace eng {

namespace {

// Guards against parent cycles made through Node::setParent.
constexpr std::size_t kMaxTreeDepth = 4096;

// The path runs from the root down to the node itself, so two paths can be compared index by
// index; a null node gives an empty path.
std::vector<Node*> pathFromRoot(Node* node) {
    std::vector<Node*> path;
    for (Node* n = node; n && path.size() < kMaxTreeDepth; n = n->getParent()) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

// The z order decides first, then the order of arrival, and the id only when both are equal.
bool siblingBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    if (a->getOrderOfArrival() != b->getOrderOfArrival()) return a->getOrderOfArrival() < b->getOrderOfArrival();
    return a->getId() < b->getId();
}

// True when the node at the end of x is drawn before the one at the end of y.
// A visit draws the children with z < 0, then the node, then the other children.
bool drawnBefore(const std::vector<Node*>& x, const std::vector<Node*>& y) {
    if (x.empty() || y.empty()) return x.size() < y.size();
    if (x[0] != y[0]) {
        // Separate trees (a scene held by a transition without being its child):
        // the later-made tree is taken to be drawn over the earlier one.
        return x[0]->getId() < y[0]->getId();
    }
    // The roots are known to be equal here, so the comparison starts at index 1 and stops at the
    // first branch that differs.
    const std::size_t common = std::min(x.size(), y.size());
    std::size_t i = 1;
    while (i < common && x[i] == y[i]) ++i;
    // One path is the start of the other, and the first child below the ancestor decides. For [R,
    // A] against [R, A, B], A is drawn before B if B has z 0, but after it if B has z -1. Deeper z
    // values do not matter, since the whole branch is drawn together.
    if (i == common) {
        if (x.size() == y.size()) return false;
        // One is an ancestor of the other.
        if (x.size() < y.size()) return y[i]->getLocalZOrder() >= 0;
        return x[i]->getLocalZOrder() < 0;
    }
    return siblingBefore(x[i], y[i]);
}

// One hidden ancestor hides the whole branch, so every level up to the root is tested.
bool visibleInTree(const Node* node) {
    std::size_t depth = 0;
    for (const Node* n = node; n && depth < kMaxTreeDepth; n = n->getParent(), ++depth) {
        if (!n->isVisible()) return false;
    }
    return true;
}

} // namespace

// One listener as seen by a dispatch. The order stamp tells a listener that
// was removed and added again meanwhile from the one that was snapshotted.
struct EventDispatcher::Entry {
    EventListener* listener;
    unsigned long order;
};

// Keeps every snapshotted listener alive until the dispatch is over, so a
// listener removed from inside its own callback is not destroyed under it.
class EventDispatcher::Snapshot {
public:
    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() {
        // Moved out first: a release may destroy captures that dispatch again.
        std::vector<Entry> entries;
        entries.swap(_entries);
        for (const Entry& e : entries) e.listener->release();
    }
    void push(EventListener* listener, unsigned long order) {
        listener->retain();
        _entries.push_back({listener, order});
    }
    const std::vector<Entry>& entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

// Reading the listener is valid even after its removal because the snapshot holds a reference. If
// a listener with stamp 3 is removed and added again as 7, the old entry fails the comparison and
// is not called in this dispatch.
bool EventDispatcher::isLive(const Entry& e) {
    return e.listener->_registered && !e.listener->_removed && e.listener->_addOrder == e.order;
}

struct EventDispatcher::Impl {
    // Registered listeners in order of addition; each holds one reference.
    std::vector<EventListener*> listeners;
    unsigned long nextOrder = 1;
};

// The allocation may give null, in which case listeners are not registered and events are dropped.
// takeSnapshot and releaseClaims do not test for it, so they must be reached through
// dispatchEvent, which does.
EventDispatcher::EventDispatcher() : _impl(new (std::nothrow) Impl()) {}

EventDispatcher::~EventDispatcher() {
    // The listeners go while _impl still exists, because releasing one can destroy nodes that call
    // back into this dispatcher.
    if (_impl) removeAllEventListeners();
    delete _impl;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) {
        logAt(LogLevel::Warning, kLogTag, "EventDispatcher: scene-graph listener without a node ignored");
        return;
    }
    addListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (priority == 0) {
        logAt(LogLevel::Warning, kLogTag, "EventDispatcher: fixed priority 0 is kept for scene-graph listeners; ignored");
        return;
    }
    addListener(listener, nullptr, priority);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    if (!listener) return nullptr;
    // Priority 1 places the listener after the scene-graph ones and, among equals, in order of
    // addition.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addListener(EventListener* listener, Node* node, int priority) {
    if (!_impl) return;
    if (!listener) {
        logAt(LogLevel::Warning, kLogTag, "EventDispatcher: null listener ignored");
        return;
    }
    // A listener has room for one node, priority and stamp, so it must be removed before it can be
    // registered again.
    if (listener->_registered) {
        logAt(LogLevel::Warning, kLogTag, "EventDispatcher: listener already registered; ignored");
        return;
    }
    listener->retain();
    listener->_registered = true;
    listener->_removed = false;
    listener->_node = node;
    listener->_fixedPriority = priority;
    listener->_addOrder = _impl->nextOrder++;
    // A listener added to a node that is not running starts paused and gets nothing until it is
    // resumed for that node. Fixed-priority listeners start unpaused.
    listener->_paused = node ? !node->isRunning() : false;
    if (listener->_type == EventListener::Type::TouchOneByOne) {
        // Touches claimed during an earlier registration must not carry over into this one.
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouchIds.clear();
    }
    _impl->listeners.push_back(listener);
}

void EventDispatcher::detachListeners(const std::function<bool(const EventListener*)>& match) {
    if (!_impl) return;
    std::vector<EventListener*> removed;
    auto& all = _impl->listeners;
    // The partition is stable because takeSnapshot relies on the list staying in order of
    // addition.
    auto keep = std::stable_partition(all.begin(), all.end(), [&](EventListener* l) { return !match(l); });
    removed.assign(keep, all.end());
    all.erase(keep, all.end());
    for (EventListener* l : removed) {
        l->_registered = false;
        l->_removed = true;
        // isActive would take a listener without a node for a fixed-priority one, so a dispatch
        // must ask isLive first, which rejects it through the flags set above.
        l->_node = nullptr;
        l->_paused = false;
        if (l->_type == EventListener::Type::TouchOneByOne) {
            static_cast<EventListenerTouchOneByOne*>(l)->_claimedTouchIds.clear();
        }
    }
    // Released only once the list is consistent: a release can destroy
    // captured nodes, whose destructors come back here.
    for (EventListener* l : removed) l->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // The pointer is only compared, so passing a listener that is not registered here changes
    // nothing.
    detachListeners([listener](const EventListener* l) { return l == listener; });
}

std::vector<Node*> EventDispatcher::collectTargets(Node* node, bool recursive) {
    std::vector<Node*> nodes;
    if (!node) return nodes;
    nodes.push_back(node);
    if (!recursive) return nodes;
    // The vector grows while it is walked, level by level, so the loop uses an index; iterators
    // could be invalidated by push_back.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (Node* child : nodes[i]->getChildren()) {
            if (child) nodes.push_back(child);
        }
    }
    return nodes;
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    const std::vector<Node*> nodes = collectTargets(node, recursive);
    detachListeners([&nodes](const EventListener* l) {
        // Fixed-priority listeners have no node and are never matched by a target.
        return l->_node && std::find(nodes.begin(), nodes.end(), l->_node) != nodes.end();
    });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    detachListeners([&eventName](const EventListener* l) {
        return l->_type == EventListener::Type::Custom &&
               static_cast<const EventListenerCustom*>(l)->getEventName() == eventName;
    });
}

void EventDispatcher::removeAllEventListeners() {
    detachListeners([](const EventListener*) { return true; });
}

// Sets the flag only on listeners registered at this moment. Pauses are not counted: one resume
// undoes any number of them.
void EventDispatcher::setPausedForTarget(Node* node, bool recursive, bool paused) {
    if (!_impl || !node) return;
    const std::vector<Node*> nodes = collectTargets(node, recursive);
    for (EventListener* l : _impl->listeners) {
        if (l->_node && std::find(nodes.begin(), nodes.end(), l->_node) != nodes.end()) l->_paused = paused;
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    setPausedForTarget(node, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    setPausedForTarget(node, recursive, false);
}

std::size_t EventDispatcher::listenerCountForTests() const { return _impl ? _impl->listeners.size() : 0; }

void EventDispatcher::takeSnapshot(EventListener::Type type, const std::string* eventName, Snapshot& snapshot) const {
    std::vector<EventListener*> negative, graph, positive;
    for (EventListener* l : _impl->listeners) {
        if (l->_type != type) continue;
        // A name is passed only together with the Custom type, which is what makes this cast
        // valid.
        if (eventName && static_cast<const EventListenerCustom*>(l)->getEventName() != *eventName) continue;
        if (l->_node) graph.push_back(l);
        else if (l->_fixedPriority < 0) negative.push_back(l);
        else positive.push_back(l);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->_fixedPriority < b->_fixedPriority;
    };
    // The list is in order of addition, so a stable sort keeps it among equals.
    std::stable_sort(negative.begin(), negative.end(), byPriority);
    std::stable_sort(positive.begin(), positive.end(), byPriority);

    // The paths are built once per listener, since the comparison below would otherwise climb the
    // tree again at every step of the sort.
    if (graph.size() > 1) {
        std::vector<std::vector<Node*>> paths;
        paths.reserve(graph.size());
        for (EventListener* l : graph) paths.push_back(pathFromRoot(l->_node));
        std::vector<std::size_t> index(graph.size());
        // Indexes are sorted instead of the listeners so that each listener stays matched with its
        // path.
        for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
        // Front-most first: the reverse of drawing order; one node's listeners
        // keep their order of addition.
        std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
            if (graph[a]->_node == graph[b]->_node) return false;
            // The arguments are swapped to reverse the drawing order: of two siblings with z 1 and
            // z 5, the one with z 5 is drawn later and is therefore called first.
            return drawnBefore(paths[b], paths[a]);
        });
        std::vector<EventListener*> sorted;
        sorted.reserve(graph.size());
        for (std::size_t i : index) sorted.push_back(graph[i]);
        graph.swap(sorted);
    }
    // With priorities -5, -1, 2 and 10, the order is -5, -1, the scene-graph listeners, 2, 10.
    for (EventListener* l : negative) snapshot.push(l, l->_addOrder);
    for (EventListener* l : graph) snapshot.push(l, l->_addOrder);
    for (EventListener* l : positive) snapshot.push(l, l->_addOrder);
}

// Visibility counts for touches only, so a listener on a hidden but running node still receives
// keyboard and custom events.
bool EventDispatcher::isActive(const EventListener* listener, bool touch) {
    if (!listener->_enabled) return false;
    const Node* node = listener->_node;
    if (!node) return true;
    if (listener->_paused || !node->isRunning()) return false;
    return !touch || visibleInTree(node);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) {
        logAt(LogLevel::Warning, kLogTag, "EventDispatcher: null event ignored");
        return;
    }
    if (!_impl || !_enabled) return;
    // Clears a stop left by an earlier dispatch, so the same event object can be sent again.
    event->resetStopped();
    // A callback may dispatch this same event again; restoring the target at the end lets the
    // outer callback still see its own.
    Node* const outerTarget = event->getCurrentTarget();
    switch (event->getType()) {
    case Event::Type::Touch:
        if (auto* touch = dynamic_cast<EventTouch*>(event)) dispatchTouch(touch);
        else logAt(LogLevel::Warning, kLogTag, "EventDispatcher: touch event of an unknown class ignored");
        break;
    case Event::Type::Keyboard:
        if (auto* key = dynamic_cast<EventKeyboard*>(event)) dispatchKeyboard(key);
        else logAt(LogLevel::Warning, kLogTag, "EventDispatcher: keyboard event of an unknown class ignored");
        break;
    case Event::Type::Custom:
        if (auto* custom = dynamic_cast<EventCustom*>(event)) dispatchCustom(custom);
        else logAt(LogLevel::Warning, kLogTag, "EventDispatcher: custom event of an unknown class ignored");
        break;
    }
    event->setCurrentTarget(outerTarget);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, so a callback must not keep its pointer after returning.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    Snapshot snapshot;
    takeSnapshot(EventListener::Type::Custom, &event->getEventName(), snapshot);
    for (const Entry& e : snapshot.entries()) {
        // Tested at each listener's turn and not when the snapshot is taken, because an earlier
        // callback may have removed, disabled or paused it.
        if (!isLive(e) || !isActive(e.listener, false)) continue;
        auto* l = static_cast<EventListenerCustom*>(e.listener);
        if (!l->onEvent) continue;
        event->setCurrentTarget(l->_node);
        // A copy: the callback may reassign its own handler.
        auto call = l->onEvent;
        call(event);
        if (event->isStopped()) break;
    }
}

void EventDispatcher::dispatchKeyboard(EventKeyboard* event) {
    Snapshot snapshot;
    takeSnapshot(EventListener::Type::Keyboard, nullptr, snapshot);
    for (const Entry& e : snapshot.entries()) {
        if (!isLive(e) || !isActive(e.listener, false)) continue;
        auto* l = static_cast<EventListenerKeyboard*>(e.listener);
        const auto& fn = event->isPressed() ? l->onKeyPressed : l->onKeyReleased;
        if (!fn) continue;
        event->setCurrentTarget(l->_node);
        // A copy: the callback may reassign its own handler.
        auto call = fn;
        call(event->getKeyCode(), event);
        if (event->isStopped()) break;
    }
}

// Goes through all registered touch listeners and not just a snapshot, so disabled, paused and
// newly added ones lose the id as well.
void EventDispatcher::releaseClaims(int touchId) {
    for (EventListener* l : _impl->listeners) {
        if (l->_type != EventListener::Type::TouchOneByOne) continue;
        auto& ids = static_cast<EventListenerTouchOneByOne*>(l)->_claimedTouchIds;
        ids.erase(std::remove(ids.begin(), ids.end(), touchId), ids.end());
    }
}

void EventDispatcher::dispatchTouch(EventTouch* event) {
    const TouchPhase phase = event->getEventCode();
    std::vector<Touch*> touches;
    for (Touch* t : event->getTouches()) {
        if (t) touches.push_back(t);
    }
    if (touches.empty()) return;
    // Touches may be released by nested input while this dispatch runs.
    std::vector<RefPtr<Touch>> keepAlive(touches.begin(), touches.end());

    // Both snapshots are taken before any callback runs, so a listener added by a one-by-one
    // callback is not called later in the same event.
    Snapshot oneByOne, allAtOnce;
    takeSnapshot(EventListener::Type::TouchOneByOne, nullptr, oneByOne);
    takeSnapshot(EventListener::Type::TouchAllAtOnce, nullptr, allAtOnce);
    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;

    std::vector<Touch*> unswallowed;
    // Each touch walks the one-by-one list on its own, so one finger may be swallowed while
    // another in the same event goes through.
    for (std::size_t ti = 0; ti < touches.size(); ++ti) {
        Touch* touch = touches[ti];
        const int id = touch->getId();
        bool swallowed = false;
        // A touch ended by nested input before its began returned can leave
        // claims behind; a new finger with that id starts clean.
        if (phase == TouchPhase::Began) releaseClaims(id);
        for (const Entry& e : oneByOne.entries()) {
            if (!isLive(e) || !isActive(e.listener, true)) continue;
            auto* l = static_cast<EventListenerTouchOneByOne*>(e.listener);
            event->setCurrentTarget(l->_node);
            if (phase == TouchPhase::Began) {
                // Without a began handler the listener cannot claim the touch, and so it gets none
                // of the later phases either.
                if (!l->onTouchBegan) continue;
                auto began = l->onTouchBegan;
                const bool claimed = began(touch, event);
                // The callback may have removed its own listener, or removed and added it again,
                // and a claim stored then would belong to the wrong registration. The search keeps
                // the id from being stored twice.
                if (claimed && isLive(e) &&
                    std::find(l->_claimedTouchIds.begin(), l->_claimedTouchIds.end(), id) == l->_claimedTouchIds.end()) {
                    l->_claimedTouchIds.push_back(id);
                }
                // Read after the callback, which may have changed it.
                if (claimed && l->_swallow) swallowed = true;
            } else {
                auto& ids = l->_claimedTouchIds;
                // Later phases go only to listeners that claimed the touch when it began.
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
                std::function<void(Touch*, Event*)> fn = phase == TouchPhase::Moved ? l->onTouchMoved
                                                          : phase == TouchPhase::Ended ? l->onTouchEnded
                                                                                       : l->onTouchCancelled;
                // The claim is dropped before the callback, so input nested inside it no longer
                // finds this touch claimed here.
                if (ending) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
                if (fn) fn(touch, event);
                // A claimant swallows the touch even if it has no handler for this phase.
                if (l->_swallow) swallowed = true;
            }
            if (event->isStopped()) {
                if (ending) {
                    // Stopping must not leave claims behind: when touch 1 of 0 to 2 stops an
                    // ending event, the ids of 1 and 2 are released here, while touch 0 was
                    // already released in its own pass.
                    for (std::size_t rest = ti; rest < touches.size(); ++rest) releaseClaims(touches[rest]->getId());
                }
                return;
            }
            if (swallowed) break;
        }
        // A claimant that was skipped (hidden, paused) must not keep the id
        // into the next touch that reuses it.
        if (ending) releaseClaims(id);
        if (!swallowed) unswallowed.push_back(touch);
    }

    if (unswallowed.empty()) return;
    // The touches left over go to each of these listeners in one call, as a single list. Nothing
    // is claimed in this stage, so only stopping the event keeps it from the next listener.
    for (const Entry& e : allAtOnce.entries()) {
        if (!isLive(e) || !isActive(e.listener, true)) continue;
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(e.listener);
        std::function<void(const std::vector<Touch*>&, Event*)> fn;
        switch (phase) {
        case TouchPhase::Began: fn = l->onTouchesBegan; break;
        case TouchPhase::Moved: fn = l->onTouchesMoved; break;
        case TouchPhase::Ended: fn = l->onTouchesEnded; break;
        case TouchPhase::Cancelled: fn = l->onTouchesCancelled; break;
        }
        if (!fn) continue;
        event->setCurrentTarget(l->_node);
        fn(unswallowed, event);
        if (event->isStopped()) return;
    }
}

} // namespace eng
