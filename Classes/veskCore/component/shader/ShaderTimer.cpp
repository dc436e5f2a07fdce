/*
 * Keeps a running time for shaders in a private scheduler that the engine's scheduler updates once
 * init has run; stopTimer detaches it but keeps the last time.
 */
#include "veskCore/component/shader/ShaderTimer.h"

#include "eng/Director.h"
#include "eng/Scheduler.h"

namespace qk {

ShaderTimer::~ShaderTimer() = default;

void ShaderTimer::init() {
    stopTimer();
    _time = 0;
    _scheduler = eng::RefPtr<eng::Scheduler>(new eng::Scheduler());
    // Gives up the reference from new, leaving the RefPtr as sole owner.
    _scheduler->release();
    _scheduler->schedule([this](float dt) { _time += dt; }, this, kInterval, eng::kRepeatForever, 0, false, "adaw");
    eng::Director::instance()->getScheduler()->scheduleUpdate(_scheduler.get(), 1, false);
}

void ShaderTimer::stopTimer() {
    if (!_scheduler) return;
    _scheduler->unscheduleAll();
    eng::Director::instance()->getScheduler()->unscheduleUpdate(_scheduler.get());
    _scheduler.reset();
}

} // namespace qk
