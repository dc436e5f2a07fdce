/*
 * Runs per-frame updates and interval timers for registered targets, and a queue of jobs posted
 * for the main thread. Each step scales the time, calls updates in priority order, then fires
 * timers in creation order. Entries live both in these ordered lists and in a per-target index;
 * removal drops them from the index at once but only flags them in the lists, which are compacted
 * when no step is running. Callbacks may therefore schedule, pause or remove freely during a step.
 * The job queue is separate, runs only through runMainThreadQueue, and is the one part guarded by
 * a mutex.
 */
#include "eng/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "eng/Log.h"
#include "eng/Math.h"

namespace eng {

namespace {

// A pathological interval must not freeze the frame.
constexpr unsigned kMaxCallsPerStep = 100000;

struct UpdateEntry {
    Updatable* updatable = nullptr;
    void* target = nullptr;
    int priority = 0;
    // Registration serial that breaks ties between equal priorities.
    uint64_t order = 0;
    bool paused = false;
    bool removed = false;
};

struct Timer {
    SchedulerFunc fn;
    void* target = nullptr;
    std::string key;
    double interval = 0;
    double delay = 0;
    // Calls wanted after the first one, so 2 means three calls in total and 0 means one.
    unsigned repeat = 0;
    unsigned calls = 0;
    double elapsed = 0;
    bool inDelay = false;
    bool paused = false;
    bool removed = false;
    // Bumped by every re-scheduling, so a running fire loop notices it.
    uint64_t generation = 0;
    // The step during which it was (re)armed; that step leaves it alone.
    uint64_t armedInStep = 0;
};

using UpdatePtr = std::shared_ptr<UpdateEntry>;
using TimerPtr = std::shared_ptr<Timer>;

// Lower priority values run first. The sort and the binary insert must both use this ordering, or
// the list stops being sorted.
bool updateBefore(const UpdatePtr& a, const UpdatePtr& b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->order < b->order;
}

// Turns NaN, infinite and negative times into 0, which for an interval means every frame.
double sanitizeTime(float value) {
    if (!std::isfinite(value) || value < 0) return 0;
    return value;
}

} // namespace

struct Scheduler::Impl {
    // What one target has registered; node enter, exit and cleanup only touch this.
    struct Target {
        UpdatePtr update;
        std::vector<TimerPtr> timers;
        bool paused = false;
    };

    std::vector<UpdatePtr> updates; // sorted by (priority, order); may hold removed entries
    std::vector<TimerPtr> timers;   // creation order; may hold removed entries
    std::unordered_map<const void*, Target> targets;
    std::size_t removedSinceCompact = 0;
    uint64_t nextOrder = 1;
    float timeScale = 1.0f;
    // Serial of the step in progress, 0 outside a step.
    uint64_t currentStep = 0;
    uint64_t stepCounter = 0;

    // Guards the queue alone. The lists and the index have no lock, so they must be used from one
    // thread.
    mutable std::mutex queueMutex;
    std::deque<std::function<void()>> queue;

    const Target* findTarget(const void* target) const {
        auto it = targets.find(target);
        return it == targets.end() ? nullptr : &it->second;
    }

    UpdatePtr findUpdate(const void* target) const {
        const Target* t = findTarget(target);
        return t ? t->update : nullptr;
    }

    TimerPtr findTimer(const std::string& key, const void* target) const {
        const Target* t = findTarget(target);
        if (!t) return nullptr;
        for (const TimerPtr& timer : t->timers) {
            if (timer->key == key) return timer;
        }
        return nullptr;
    }

    bool targetPaused(const void* target) const {
        const Target* t = findTarget(target);
        return t && t->paused;
    }

    // A paused target keeps its slot even when empty; erasing it would forget the pause, and
    // things scheduled later would run.
    void forgetIfEmpty(const void* target) {
        auto it = targets.find(target);
        if (it != targets.end() && !it->second.update && it->second.timers.empty() && !it->second.paused) {
            targets.erase(it);
        }
    }

    // Leaving the index at once frees the key, so it can be scheduled again straight away as a new
    // timer. Pass a pointer held elsewhere, not a reference into the target's own list, since that
    // list is erased from here.
    void removeTimer(const TimerPtr& t) {
        if (t->removed) return;
        t->removed = true;
        ++removedSinceCompact;
        auto it = targets.find(t->target);
        if (it != targets.end()) {
            auto& list = it->second.timers;
            list.erase(std::remove(list.begin(), list.end(), t), list.end());
            forgetIfEmpty(t->target);
        }
    }

    void removeUpdate(const UpdatePtr& u) {
        if (u->removed) return;
        u->removed = true;
        ++removedSinceCompact;
        auto it = targets.find(u->target);
        if (it != targets.end() && it->second.update == u) {
            it->second.update = nullptr;
            forgetIfEmpty(u->target);
        }
    }

    // Removed entries stay in the ordered lists until a step is not looking at them.
    void compact() {
        if (removedSinceCompact == 0 || currentStep != 0) return;
        updates.erase(std::remove_if(updates.begin(), updates.end(), [](const UpdatePtr& u) { return u->removed; }),
                      updates.end());
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const TimerPtr& t) { return t->removed; }),
                     timers.end());
        removedSinceCompact = 0;
    }

    void maybeCompact() {
        // Compacting waits until over 64 entries are dead and they make up more than half of the
        // lists, which spreads the cost: 65 dead of 120 compacts, 65 of 200 does not.
        if (removedSinceCompact > 64 && removedSinceCompact * 2 > updates.size() + timers.size()) compact();
    }

    void fire(const TimerPtr& t, double frameDt);
};

void Scheduler::Impl::fire(const TimerPtr& t, double frameDt) {
    t->elapsed += frameDt;
    const uint64_t generation = t->generation;
    for (unsigned n = 0; n < kMaxCallsPerStep; ++n) {
        // Checked again before each call, because the previous callback may have removed, paused
        // or re-armed this timer.
        if (t->removed || t->paused || t->generation != generation) return;
        double need = t->inDelay ? t->delay : t->interval;
        bool everyFrame = need <= 0;
        if (everyFrame) {
            // Every-frame timers run once per step whatever they have accumulated.
            if (n > 0) return;
        } else if (t->elapsed < need - kTimeEpsilon) {
            return;
        }
        double callDt = everyFrame ? frameDt : need;
        // The epsilon lets a call happen slightly early, which would leave a tiny negative
        // remainder without the clamp.
        if (!everyFrame) t->elapsed = std::max(0.0, t->elapsed - need);
        if (everyFrame) t->elapsed = 0;
        bool wasDelay = t->inDelay;
        t->inDelay = false;
        ++t->calls;
        bool last = t->repeat != kRepeatForever && t->calls > t->repeat;
        // Removed before its last call, so the callback sees the key as free and may schedule it
        // again without that new timer being removed afterwards.
        if (last) removeTimer(t);
        // The callback may drop the last outside reference to itself; keep the function alive.
        SchedulerFunc fn = t->fn;
        if (fn) fn(static_cast<float>(callDt));
        if (last) return;
        // The delayed call of an every-frame timer is this step's call.
        if (wasDelay && t->interval <= 0) return;
    }
    // Reached when the call limit ran out. The backlog is cleared so the next step does not start
    // with it, unless the timer was re-armed and has fresh state.
    if (!t->removed && t->generation == generation) {
        logAt(LogLevel::Warning, kLogTag, "scheduler: timer '%s' hit %u calls in one step; dropping the rest",
              t->key.c_str(), kMaxCallsPerStep);
        t->elapsed = 0;
    }
}

Scheduler::Scheduler() : _impl(std::make_unique<Impl>()) {}

Scheduler::~Scheduler() = default;

void Scheduler::update(float dt) {
    Impl& d = *_impl;
    double scaled = sanitizeTime(dt) * d.timeScale;
    // A callback may call update again. Restoring the outer serial keeps compact() from running
    // until the outermost step is done.
    uint64_t previousStep = d.currentStep;
    d.currentStep = ++d.stepCounter;
    const uint64_t step = d.currentStep;

    // Snapshots: whatever is added during the step waits for the next one.
    std::vector<UpdatePtr> updates = d.updates;
    for (const UpdatePtr& u : updates) {
        // The flags are read just before each call, so an earlier callback in this step can still
        // stop a later one. The target's own pause also holds entries that were scheduled unpaused
        // after it.
        if (u->removed || u->paused || d.targetPaused(u->target)) continue;
        u->updatable->update(static_cast<float>(scaled));
    }
    // Copied after the updates have run, so timers they added are in it; armedInStep is what makes
    // those wait.
    std::vector<TimerPtr> timers = d.timers;
    for (const TimerPtr& t : timers) {
        if (t->removed || t->paused || t->armedInStep == step || d.targetPaused(t->target)) continue;
        d.fire(t, scaled);
    }

    d.currentStep = previousStep;
    d.compact();
}

void Scheduler::scheduleUpdateFor(Updatable* updatable, void* target, int priority, bool paused) {
    if (!updatable || !target) {
        logAt(LogLevel::Warning, kLogTag, "scheduler: scheduleUpdate with a null target ignored");
        return;
    }
    Impl& d = *_impl;
    Impl::Target& slot = d.targets[target];
    // A target has at most one update entry. Scheduling again changes it in place and keeps its
    // serial, so it holds its rank among equal priorities.
    if (UpdatePtr existing = slot.update) {
        existing->priority = priority;
        existing->paused = paused;
        existing->updatable = updatable;
        std::stable_sort(d.updates.begin(), d.updates.end(), updateBefore);
        return;
    }
    auto entry = std::make_shared<UpdateEntry>();
    entry->updatable = updatable;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->order = d.nextOrder++;
    slot.update = entry;
    d.maybeCompact();
    // Looked up after maybeCompact, which can shift elements and would invalidate the position.
    auto pos = std::upper_bound(d.updates.begin(), d.updates.end(), entry, updateBefore);
    d.updates.insert(pos, entry);
}

void Scheduler::schedule(const SchedulerFunc& fn, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!target || !fn) {
        logAt(LogLevel::Warning, kLogTag, "scheduler: timer '%s' without a target or callback ignored",
              key.c_str());
        return;
    }
    Impl& d = *_impl;
    TimerPtr t = d.findTimer(key, target);
    if (t) {
        // Same key and target re-arm the existing timer in its old place in the list. The new
        // generation makes a fire loop running on it stop after the current callback.
        ++t->generation;
    } else {
        t = std::make_shared<Timer>();
        t->target = target;
        t->key = key;
        d.maybeCompact();
        d.timers.push_back(t);
        d.targets[target].timers.push_back(t);
    }
    t->fn = fn;
    t->interval = sanitizeTime(interval);
    t->delay = sanitizeTime(delay);
    t->repeat = repeat;
    t->calls = 0;
    t->elapsed = 0;
    t->inDelay = t->delay > 0;
    t->paused = paused;
    // Outside a step this is 0, which matches no step since serials start at 1, so the timer can
    // run in the next one.
    t->armedInStep = d.currentStep;
}

void Scheduler::schedule(const SchedulerFunc& fn, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(fn, target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (UpdatePtr u = _impl->findUpdate(target)) _impl->removeUpdate(u);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (TimerPtr t = _impl->findTimer(key, target)) _impl->removeTimer(t);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    Impl& d = *_impl;
    auto it = d.targets.find(target);
    if (it == d.targets.end()) return;
    // The slot is taken out whole, which also drops the target's pause: what is scheduled for it
    // later runs normally.
    Impl::Target slot = std::move(it->second);
    d.targets.erase(it);
    if (slot.update) {
        slot.update->removed = true;
        ++d.removedSinceCompact;
    }
    for (const TimerPtr& t : slot.timers) {
        t->removed = true;
        ++d.removedSinceCompact;
    }
    d.maybeCompact();
}

void Scheduler::unscheduleAll() {
    Impl& d = *_impl;
    // Flagging matters even though the lists may be cleared: a running step works on copies that
    // still hold these entries.
    for (const UpdatePtr& u : d.updates) u->removed = true;
    for (const TimerPtr& t : d.timers) t->removed = true;
    d.targets.clear();
    if (d.currentStep == 0) {
        d.updates.clear();
        d.timers.clear();
        d.removedSinceCompact = 0;
    } else {
        d.removedSinceCompact += d.updates.size() + d.timers.size();
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return _impl->findTimer(key, target) != nullptr;
}

bool Scheduler::isUpdateScheduled(const void* target) const { return _impl->findUpdate(target) != nullptr; }

void Scheduler::pauseTarget(void* target) {
    if (!target) return;
    // Creates a slot even for an unknown target, so pausing first and scheduling afterwards still
    // holds the new entries.
    Impl::Target& slot = _impl->targets[target];
    slot.paused = true;
    if (slot.update) slot.update->paused = true;
    for (const TimerPtr& t : slot.timers) t->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (!target) return;
    Impl& d = *_impl;
    auto it = d.targets.find(target);
    if (it == d.targets.end()) return;
    Impl::Target& slot = it->second;
    slot.paused = false;
    if (slot.update) slot.update->paused = false;
    // Also starts entries that were scheduled as paused on their own, not just those stopped by
    // pauseTarget.
    for (const TimerPtr& t : slot.timers) t->paused = false;
    d.forgetIfEmpty(target);
}

// True if the target itself is paused or if it has entries and every one is paused. A paused
// update beside one running timer gives false, as does a target with nothing registered.
bool Scheduler::isTargetPaused(const void* target) const {
    const Impl::Target* slot = _impl->findTarget(target);
    if (!slot) return false;
    if (slot->paused) return true;
    bool any = false;
    if (slot->update) {
        if (!slot->update->paused) return false;
        any = true;
    }
    for (const TimerPtr& t : slot->timers) {
        if (!t->paused) return false;
        any = true;
    }
    return any;
}

void Scheduler::setTimeScale(float scale) {
    // Zero is accepted: interval timers then stand still, while updates and every-frame timers are
    // still called with a time of 0.
    if (!std::isfinite(scale) || scale < 0) {
        logAt(LogLevel::Warning, kLogTag, "scheduler: time scale %f ignored", static_cast<double>(scale));
        return;
    }
    _impl->timeScale = scale;
}

float Scheduler::getTimeScale() const { return _impl->timeScale; }

void Scheduler::performInMainThread(std::function<void()> job) {
    if (!job) return;
    std::lock_guard<std::mutex> lock(_impl->queueMutex);
    _impl->queue.push_back(std::move(job));
}

void Scheduler::runMainThreadQueue() {
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard<std::mutex> lock(_impl->queueMutex);
        // Jobs are swapped out and run without the lock, so a job may post another without
        // deadlock; that one waits for the next call.
        jobs.swap(_impl->queue);
    }
    for (auto& job : jobs) job();
}

void Scheduler::resetForTests() {
    unscheduleAll();
    _impl->timeScale = 1.0f;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_impl->queueMutex);
        dropped.swap(_impl->queue);
    }
    // Destroyed outside the lock: what the jobs captured may post again while dying.
    dropped.clear();
}

std::size_t Scheduler::pendingMainThreadJobsForTests() const {
    std::lock_guard<std::mutex> lock(_impl->queueMutex);
    return _impl->queue.size();
}

} // namespace eng
