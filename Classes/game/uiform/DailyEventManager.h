#pragma once

#include "veskCore/component/SingletonT.h"

// Sign-in and the daily first win, as far as the one-second tick drives
// them; they come with the meta game. Until then the ticks are counted.
class DailyEventManager : public qk::SingletonT<DailyEventManager> {
public:
    void update() { ++ticksForTests; }

    // The first win asks to be shown on the main screen; never until the meta game sets it.
    bool needShowFirstwinInMainUI() const { return _showFirstWinInMainUI; }
    void setShowFirstwinInMainUI(bool show) { _showFirstWinInMainUI = show; }

    int ticksForTests = 0;

private:
    friend class qk::SingletonT<DailyEventManager>;
    DailyEventManager() = default;

    bool _showFirstWinInMainUI = false;
};
