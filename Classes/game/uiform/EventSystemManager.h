#pragma once

#include "veskCore/component/SingletonT.h"

// The event hub, as far as the lives tick calls it; the hub itself comes
// with the events. Until then the beginner pack never unlocks by itself and
// unlocks are counted.
class EventSystemManager : public qk::SingletonT<EventSystemManager> {
public:
    bool checkNewBieUnlock() const { return newBieUnlockable; }
    void unlockNewbieGift() {
        newBieUnlockable = false;
        ++unlocksForTests;
    }

    // The beginner pack was paid for.
    void buyNewbieGift() { ++newbieBuysForTests; }

    bool newBieUnlockable = false;
    int unlocksForTests = 0;
    int newbieBuysForTests = 0;

private:
    friend class qk::SingletonT<EventSystemManager>;
    EventSystemManager() = default;
};
