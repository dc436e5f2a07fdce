#pragma once

#include <cstdint>

#include "veskCore/component/SingletonT.h"

// Lives come back one every kRecoverSeconds up to kRecoverCap, counted from
// the stored lives and the stored start of the running period, so that time
// spent outside the application counts.
class UserEnergyRecoverManager : public qk::SingletonT<UserEnergyRecoverManager> {
public:
    static constexpr int32_t kRecoverSeconds = 1800;
    static constexpr int32_t kRecoverCap = 5;
    enum Mode { Infinite = 1, Normal = 2 };

    // True when recovery added lives.
    bool refreshEnergy();
    // The per-second tick.
    void checkEnergyIsFullTimer();
    void updateUI() { checkEnergyIsFullTimer(); }
    // Time to the next life, or left of infinite lives.
    int32_t getCountdownSecondRemain() const;
    // Stores the period start held in memory at full lives.
    void saveTime();

    int32_t getMode() const { return _mode; }
    int32_t getLivesSeen() const { return _livesSeen; }

private:
    friend class qk::SingletonT<UserEnergyRecoverManager>;
    UserEnergyRecoverManager();

    int32_t _livesSeen = 0;
    int32_t _infiniteRemain = 0;
    int32_t _countdown = 0;
    int32_t _mode = Normal;
};
