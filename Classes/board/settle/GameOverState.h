#pragma once

#include <cstdint>

#include "board/settle/BaseStableState.h"

// Last bonus state: a short quiet, then the level is passed.
class GameOverState : public BaseStableState {
public:
    static constexpr int32_t kQuietFrames = 30;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    int32_t frameCount = 0;
};
