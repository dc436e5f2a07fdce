#pragma once

#include "veskCore/component/SingletonT.h"

// The daily tasks, as far as the one-second tick drives them; they come
// with the meta game. Until then the ticks are counted.
class TaskSystemManager : public qk::SingletonT<TaskSystemManager> {
public:
    void update() { ++ticksForTests; }

    int ticksForTests = 0;

private:
    friend class qk::SingletonT<TaskSystemManager>;
    TaskSystemManager() = default;
};
