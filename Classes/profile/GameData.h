#pragma once

#include <cstdint>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardProfile.h"
#include "veskCore/component/SingletonT.h"

// Run-time data of the running game that is never stored; so far the fields
// the board reads and writes.
class GameData : public qk::SingletonT<GameData>, public BoardRunData {
public:
    // Pre-level boosters, consumed by the board.
    GamePropBook prevProps;
    // 0 when a level starts, +1 on each revive.
    int32_t reviveCount = 0;
    // Going to the background opens the pause form only while set.
    int32_t canPause = 0;

    GamePropBook& prevPropBook() override { return prevProps; }
    void countRevive() override;
    void disallowPause() override { canPause = 0; }

private:
    friend class qk::SingletonT<GameData>;
    GameData() = default;
};
