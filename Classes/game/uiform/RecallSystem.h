#pragma once

#include "veskCore/component/SingletonT.h"

// The local reminder messages; they come with the reminders. Until then the
// pushes are counted.
class RecallSystem : public qk::SingletonT<RecallSystem> {
public:
    void pushAllMessages() { ++pushesForTests; }

    int pushesForTests = 0;

private:
    friend class qk::SingletonT<RecallSystem>;
    RecallSystem() = default;
};
