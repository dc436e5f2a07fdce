#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/settle/ChainStableState.h"

class GameItemData;

// Recolours every crystal after a used move so that none completes a match
// and the player keeps a move.
class CrystalState : public ChainStableState {
public:
    struct Checker {
        bool frozen = false;
        // The crystal's colour before this turn.
        AnimalTypeConfig colour = AnimalColorNone;
        // Colours still to try.
        std::vector<AnimalTypeConfig> candidates;
        std::vector<AnimalTypeConfig> palette;
        GameItemData* cell = nullptr;
    };
    using Checkers = std::vector<Checker>;
    using Constraint = std::function<bool()>;

    // Work one play may spend on the search, in colour draws and trial swaps;
    // the search grows with the power of the crystal count, so past this the
    // crystals keep their colours.
    static constexpr int64_t kSearchBudget = 10000;
    // Frames a recolouring may take on screen.
    static constexpr int32_t kChangeFrames = 36;

    // Counts every completion off, however late it comes.

    // Queues one recolouring per crystal; the number queued.
    int32_t play() override;

    // Checkers for the free crystals among cells; their colours go to 0
    // while the search runs.
    void allCrystals(Checkers& checkers, const std::vector<GameItemData*>& cells);
    // Backtracking colour search over the checkers in order; the constraint
    // is asked once the last free checker has a colour. False when it found
    // nothing or the budget ran out.
    bool tryColor(Checkers& checkers, const Constraint& constraint, bool restore = false);
    static void frozen(Checkers& checkers, const std::vector<GameItemData*>& cells, bool value);
    static void resetColor(Checkers& checkers, bool value, const std::vector<AnimalTypeConfig>& palette);

    // Work allowed per play; tests may lower it.
    int64_t searchBudget = kSearchBudget;
    // Work spent by the current (or last) play; play starts it from 0.
    int64_t spent = 0;

private:
    // Takes units from the budget; false, and the search over, when they do
    // not fit.
    bool spend(int64_t units);
    bool exhausted() const { return _outOfBudget; }
    bool _outOfBudget = false;
};
