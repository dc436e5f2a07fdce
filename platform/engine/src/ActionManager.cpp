#include "eng/ActionManager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "eng/Action.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {

namespace {

struct Entry {
    Action* action;
    Node* target;
    // Stopped entries stay in place until the step ends, so indices held by
    // the running step stay valid; they are never stepped again.
    bool stopped;
};

} // namespace

struct ActionManager::Impl {
    std::vector<Entry> entries;
    std::unordered_set<const Node*> paused;
    bool stepping = false;

    bool isPaused(const Node* target) const { return paused.count(target) != 0; }

    // Takes the entries matching pred out of the registry and stops them.
    // Inside a step they are only marked and released after it; outside one
    // they leave the list first, so whatever stop() or release() calls back
    // into sees a consistent registry.
    template <class Pred>
    void remove(Pred pred, bool firstOnly) {
        std::vector<Action*> taken;
        if (stepping) {
            for (Entry& e : entries) {
                if (e.stopped || !pred(e)) continue;
                e.stopped = true;
                taken.push_back(e.action);
                if (firstOnly) break;
            }
            for (Action* a : taken) a->stop();
            return;
        }
        for (std::size_t i = 0; i < entries.size();) {
            if (!entries[i].stopped && pred(entries[i])) {
                taken.push_back(entries[i].action);
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                if (firstOnly) break;
            } else {
                ++i;
            }
        }
        for (Action* a : taken) a->stop();
        for (Action* a : taken) a->release();
    }
};

ActionManager::ActionManager() : _impl(new Impl()) {}

ActionManager::~ActionManager() {
    // Targets may already be gone at teardown, so nothing is stopped here.
    std::vector<Entry> entries;
    entries.swap(_impl->entries);
    delete _impl;
    _impl = nullptr;
    for (Entry& e : entries) e.action->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        logAt(LogLevel::Warning, kLogTag, "actions: null %s ignored", action ? "target" : "action");
        return;
    }
    for (const Entry& e : _impl->entries) {
        if (e.action == action && !e.stopped) {
            logAt(LogLevel::Warning, kLogTag, "actions: action %p is already running", static_cast<void*>(action));
            return;
        }
    }
    action->retain();
    _impl->entries.push_back(Entry{action, target, false});
    // A target that is already paused stays so; the flag only pauses.
    if (paused) _impl->paused.insert(target);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    _impl->remove([action](const Entry& e) { return e.action == action; }, true);
}

void ActionManager::removeAllActions() {
    _impl->remove([](const Entry&) { return true; }, false);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    // Forget the pause too: a later node at the same address starts afresh.
    _impl->paused.erase(target);
    _impl->remove([target](const Entry& e) { return e.target == target; }, false);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!target || tag == Action::kInvalidTag) return;
    _impl->remove([tag, target](const Entry& e) { return e.target == target && e.action->getTag() == tag; }, true);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (!target || tag == Action::kInvalidTag) return;
    _impl->remove([tag, target](const Entry& e) { return e.target == target && e.action->getTag() == tag; }, false);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!target || tag == Action::kInvalidTag) return nullptr;
    for (const Entry& e : _impl->entries) {
        if (!e.stopped && e.target == target && e.action->getTag() == tag) return e.action;
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(std::count_if(_impl->entries.begin(), _impl->entries.end(),
                                                  [target](const Entry& e) { return !e.stopped && e.target == target; }));
}

std::size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const {
    return static_cast<std::size_t>(
        std::count_if(_impl->entries.begin(), _impl->entries.end(), [target, tag](const Entry& e) {
            return !e.stopped && e.target == target && e.action->getTag() == tag;
        }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    return static_cast<std::size_t>(std::count_if(_impl->entries.begin(), _impl->entries.end(),
                                                  [](const Entry& e) { return !e.stopped; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (target) _impl->paused.insert(target);
}

void ActionManager::resumeTarget(Node* target) {
    if (target) _impl->paused.erase(target);
}

void ActionManager::update(float dt) {
    if (_impl->stepping) {
        logAt(LogLevel::Warning, kLogTag, "actions: nested step ignored");
        return;
    }
    _impl->stepping = true;
    // Only what was registered before the step began takes part in it.
    const std::size_t count = _impl->entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (_impl->entries[i].stopped) continue;
        Action* action = _impl->entries[i].action;
        Node* target = _impl->entries[i].target;
        if (_impl->isPaused(target)) continue;
        // Held so a RemoveSelf or callback that drops the last reference
        // cannot free the node under its own action.
        target->retain();
        action->step(dt);
        if (!_impl->entries[i].stopped && action->isDone()) {
            _impl->entries[i].stopped = true;
            action->stop();
        }
        target->release();
    }

    std::vector<Action*> finished;
    auto& entries = _impl->entries;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].stopped) {
            finished.push_back(entries[i].action);
        } else {
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
    _impl->stepping = false;
    // Releasing may destroy nodes that call back in; the registry is settled by now.
    for (Action* a : finished) a->release();
}

} // namespace eng
