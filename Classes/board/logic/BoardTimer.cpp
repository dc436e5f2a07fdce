/*
 * Runs one-shot waits on the director's scheduler with the timer object itself as target, so equal
 * keys in two instances never clash.
 */
#include "board/logic/BoardTimer.h"

#include "eng/Director.h"
#include "eng/Scheduler.h"

EngineBoardTimer::~EngineBoardTimer() {
    eng::Director::instance()->getScheduler()->unscheduleAllForTarget(static_cast<void*>(this));
}

void EngineBoardTimer::scheduleOnce(const std::string& key, float seconds, const Callback& fn) {
    if (!fn) return;
    // Repeat count 0 gives a single firing, with seconds as the delay.
    eng::Director::instance()->getScheduler()->schedule([fn](float) { fn(); }, static_cast<void*>(this), 0.0f, 0,
                                                        seconds, false, key);
}

void EngineBoardTimer::cancel(const std::string& key) {
    eng::Director::instance()->getScheduler()->unschedule(key, static_cast<void*>(this));
}
