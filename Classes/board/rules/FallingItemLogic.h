#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/GameItemData.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameBoardActionDataSet;
class Level;

// The falling rules' answers in flat arrays over the board's cells, kept by
// the board logic so that asking allocates nothing. An answer holds while
// the stamp it was written under is current; a new question renews the
// stamp, except inside FallingItemLogic::update on a board without portals,
// where answers stand until a move starts.
struct FallingQueryMemo {
    enum Mark : int8_t { Open, Yes, No };
    struct Answer {
        uint32_t stamp = 0;
        Mark mark = Open;
    };
    // A copy of the isolated book's answer, good while the book keeps its revision.
    struct Isolation {
        uint64_t revision = 0;
        bool known = false;
        bool isolated = false;
    };
    // Of a cell: the cell below, below left, below right, its portal's exit, itself.
    static constexpr int kRelations = 5;

    std::vector<Answer> cans;
    std::vector<Answer> stables;
    std::vector<Isolation> isolations;
    uint32_t stamp = 0;
    bool shared = false;
    // Scratch of update, by slot: open cells, cells not yet filled, and one
    // bit a slot for the cells that are both; the stranded slots.
    std::vector<char> open;
    std::vector<char> left;
    std::vector<uint64_t> waiting;
    std::vector<size_t> stranded;

    void fit(size_t cells);
    void renew();
};

// Moves pieces into empty cells: straight down, through portals, out of
// spawners and diagonally past blockers. A move is decided at once (the
// piece's data go into the target cell, which starts one cell away through
// its offset); the fall actions then shrink the offset frame by frame.
class FallingItemLogic {
public:
    // Tile layers of an item view that travel with a falling piece.
    static const std::array<TileZOrder, 4> EFFECT_ORDERS;

    // Landing outcomes of onStopedType.
    enum StopType : int {
        StopRest = 0,
        StopContinue = 1,
        StopBothSides = 3,
        StopLeft = 4,
        StopRight = 5,
    };

    // Starts new moves; true when any cell started one.
    static bool update(GameBoardLogic* logic);
    // Advances the moves in progress; true when the falling list was not empty.
    static bool run(GameBoardLogic* logic);

    // True when a move into t was started.
    static bool tryPortal(GameBoardLogic* logic, const IntCoord& t);
    static bool tryStraight(GameBoardLogic* logic, const IntCoord& t);
    static bool trySlant(GameBoardLogic* logic, const IntCoord& t);

    // Will the piece of s move into t now (s == t: may the spawner produce)?
    static bool will(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t);
    // Could a piece come from s into t; deep follows only the straight feeders.
    static bool can(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t, bool deep);
    // Everything below c has settled.
    static bool stable(GameBoardLogic* logic, const IntCoord& c);
    // Nothing can pass from s into t (remembered in the isolated book).
    static bool isolated(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t);
    static bool _isolated(const GameBoardLogic* logic, const IntCoord& s, const IntCoord& t);

    // Moves the piece of s into t (spawn: a new piece made at s instead).
    static void fall(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t, bool spawn);
    // Drops the diagonal reservations that c holds below it.
    static void cancelAppointment(GameBoardLogic* logic, const IntCoord& c);

    // Per-frame steps of the fall actions.
    static void onStart(GameItemData* cell, bool portal);
    // True when the moving piece of t was matched, hit or removed on the
    // way: its move ends where it is.
    static bool onSuspend(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t);
    static void onRearEnd(GameBoardLogic* logic, const IntCoord& t, int dx);
    static void onStoped(GameBoardLogic* logic, const IntCoord& c, int dx, bool spawned);
    static int onStopedType(GameBoardLogic* logic, const IntCoord& c);
    static void appointmentLeft(GameBoardLogic* logic, const IntCoord& c, int dx);
    static void appointmentRight(GameBoardLogic* logic, const IntCoord& c, int dx);
    static void updatePosition(GameBoardLogic* logic, const IntCoord& c);
    static void updateExitPosition(GameBoardLogic* logic, const IntCoord& c);
    static void updateEnterPosition(GameBoardLogic* logic, const IntCoord& enter, float y);
    static void resetPos(GameItemData* cell, int unused, bool x, bool displacement);

    // The fall speeds of the game-play table, in points per frame; values
    // that would never bring a piece down are replaced.
    struct Speeds {
        float initial = 4.f;
        float acceleration = 1.f;
        float top = 16.f;
        float portal = 6.f;
    };
    static Speeds speeds();
};
