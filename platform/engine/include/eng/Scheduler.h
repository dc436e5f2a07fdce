#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "eng/Ref.h"
#include "eng/Updatable.h"

namespace eng {

using SchedulerFunc = std::function<void(float)>;

constexpr unsigned kRepeatForever = UINT_MAX - 1;

// Per-frame updates and keyed timers, plus the queue of jobs posted to the
// main thread. A target is identified by its address as given (void*), so a
// caller must always pass the same pointer type for one object.
class Scheduler : public Ref, public Updatable {
public:
    Scheduler();
    ~Scheduler() override;

    // One scheduler step: updates by ascending priority, then timers in creation order.
    void update(float dt) override;

    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdateFor(static_cast<Updatable*>(target), static_cast<void*>(target), priority, paused);
    }
    void scheduleUpdateFor(Updatable* updatable, void* target, int priority, bool paused);

    // repeat r gives r + 1 calls; kRepeatForever never ends.
    void schedule(const SchedulerFunc& fn, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const SchedulerFunc& fn, void* target, float interval, bool paused, const std::string& key);

    void unscheduleUpdate(void* target);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;
    bool isUpdateScheduled(const void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    void setTimeScale(float scale);
    float getTimeScale() const;

    // Thread-safe. Jobs run in a later frame, FIFO, each once, never inside the caller.
    void performInMainThread(std::function<void()> job);
    // Runs the jobs queued before the call; jobs they post wait for the next run.
    void runMainThreadQueue();
    void drainMainThreadQueueForTests() { runMainThreadQueue(); }
    std::size_t pendingMainThreadJobsForTests() const;

    // Nothing scheduled, no queued jobs (dropped unrun), time scale 1. The
    // object itself stays, so threads that hold it can keep posting.
    void resetForTests();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
