#pragma once

#include <cstdint>
#include <string>

#include "board/books/GamePropBook.h"

// The player's stored state, as far as the board reads it.
class BoardProfile {
public:
    // Items 1 to 7 are boosters; 0 when none owned.
    virtual int32_t getUserPropNumber(int32_t itemId) const = 0;
    virtual bool isTeached(int32_t teachId) const = 0;
    // The player has been revived once in some level.
    virtual bool isFirstRevive() const = 0;
    virtual void setFirstRevive(bool flag) = 0;

protected:
    ~BoardProfile() = default;
};

// The running game's data that is never stored, as far as the board uses it.
class BoardRunData {
public:
    // Pre-level boosters, consumed by the board.
    virtual GamePropBook& prevPropBook() = 0;
    // One more revive in the level being played.
    virtual void countRevive() = 0;
    // Going to the background no longer opens the pause form.
    virtual void disallowPause() = 0;

protected:
    ~BoardRunData() = default;
};

// Level statistics and analytics, as far as the board reports to them.
class BoardStatistics {
public:
    // One booster used in the level being played.
    virtual void usePropInLevel(GamePropsType kind) = 0;
    virtual void trackEvent(const std::string& name, const std::string& text) = 0;

protected:
    ~BoardStatistics() = default;
};
