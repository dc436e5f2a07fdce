#pragma once

#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"

namespace eng {
class Scheduler;
}

namespace qk {

// A free-running clock for shaders, ticked 60 times a second by a scheduler
// of its own that the engine's scheduler updates.
class ShaderTimer : public SingletonT<ShaderTimer> {
public:
    static constexpr float kInterval = 0.016666668f;

    void init();
    float getTimer() const { return _time; }
    void stopTimer();
    ~ShaderTimer() override;

private:
    friend class SingletonT<ShaderTimer>;
    ShaderTimer() = default;

    float _time = 0;
    eng::RefPtr<eng::Scheduler> _scheduler;
};

} // namespace qk
