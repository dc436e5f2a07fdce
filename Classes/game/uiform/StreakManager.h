#pragma once

#include "veskCore/component/SingletonT.h"

// The win streak, as far as the one-second tick drives it; the streak comes
// with the meta game. Until then the ticks are counted.
class StreakManager : public qk::SingletonT<StreakManager> {
public:
    void runTimeCutdown() { ++ticksForTests; }

    int ticksForTests = 0;

private:
    friend class qk::SingletonT<StreakManager>;
    StreakManager() = default;
};
