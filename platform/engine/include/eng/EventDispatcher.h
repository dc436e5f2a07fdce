#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Event.h"
#include "eng/EventListener.h"
#include "eng/Ref.h"

namespace eng {

constexpr const char* kEventRendererRecreated = "event_renderer_recreated";

// Order of delivery: negative fixed priorities ascending, then scene-graph
// listeners front-most first, then positive fixed priorities ascending.
// A dispatch works on a snapshot; listeners removed meanwhile are skipped.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Active only while the node runs and is visible in its tree (touch only).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is rejected (logged).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    // Called by nodes as they enter and leave the running tree.
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    std::size_t listenerCountForTests() const;

private:
    struct Impl;
    struct Entry;
    class Snapshot;

    void addListener(EventListener* listener, Node* node, int priority);
    // Unregisters every match, then releases them once the list is consistent.
    void detachListeners(const std::function<bool(const EventListener*)>& match);
    static std::vector<Node*> collectTargets(Node* node, bool recursive);
    void setPausedForTarget(Node* node, bool recursive, bool paused);
    void takeSnapshot(EventListener::Type type, const std::string* eventName, Snapshot& out) const;
    static bool isLive(const Entry& entry);
    static bool isActive(const EventListener* listener, bool touch);
    void releaseClaims(int touchId);
    void dispatchTouch(EventTouch* event);
    void dispatchKeyboard(EventKeyboard* event);
    void dispatchCustom(EventCustom* event);

    Impl* _impl;
    bool _enabled = true;
};

} // namespace eng
