#pragma once

#include "veskCore/component/SingletonT.h"

// Sign-in and the daily first win, as far as the one-second tick drives
// them; they come with the meta game. Until then the ticks are counted.
class DailyEventManager : public qk::SingletonT<DailyEventManager> {
public:
    void update() { ++ticksForTests; }

    int ticksForTests = 0;

private:
    friend class qk::SingletonT<DailyEventManager>;
    DailyEventManager() = default;
};
