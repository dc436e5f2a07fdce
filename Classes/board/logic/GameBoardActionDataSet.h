#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/GameItemData.h"
#include "board/model/IntCoord.h"

class BoardTile;

// Action states.
enum GameBoardActionState : int32_t {
    ActionStateNone = 0,
    ActionStateWaiting = 1,
    ActionStateRunning = 2,
    ActionStateFinished = 3,
};

// One change of the board that takes time on screen. The logic queues it, the
// board view starts it and reports progress through the phase word or the
// state, and the list's owner applies the effect and erases it.
class GameBoardActionDataSet {
public:
    // Budget given to actions that run until the view finishes them.
    static constexpr int32_t UNLIMITED_BUDGET = 100000;
    static constexpr int32_t MAX_BUDGET = 1000000000;

    // Phase words written by the view.
    static const char* const PHASE_STEP;
    static const char* const PHASE_OVER;
    static const char* const PHASE_MOVE;
    static const char* const PHASE_ATTACK;
    static const char* const PHASE_ACHIEVE;
    static const char* const PHASE_STAND;
    static const char* const PHASE_ATTACK_MOVE;
    static const char* const PHASE_BOMB;

    GameItemActionType type = GameItemActionType(0);
    int32_t state = ActionStateNone;
    // Frames left; counts down while running.
    int32_t budget = 0;
    IntCoord coord1 = IntCoord::NPOS;
    IntCoord coord2 = IntCoord::NPOS;
    std::string phase;
    AnimalTypeConfig color = AnimalColorNone;
    int32_t color2 = 0;
    // Per type: score points, booster kind, hammer size, steps left, kind ...
    int32_t param = 0;
    std::vector<int32_t> ints;
    float scoreScale = 0.f;
    int32_t movesToAdd = 0;
    TileConst kind = None;
    // Gold-floor spreading bits; the gun keeps its per-direction bits here.
    int32_t goldFloorMode = 0;
    // Line and wrap plans: the special's own piece is already gone. Special
    // made: the special kind made.
    int32_t noPiece = 0;
    bool firstFrame = false;
    bool spare = false;
    // Target bookkeeping result; the undo action's no-undo flag.
    bool targetResult = false;
    bool removed = false;
    std::vector<IntCoord> coords1;
    std::vector<IntCoord> coords2;
    std::vector<IntCoord> coords3;
    std::function<void()> callback;
    // A copy of a cell carried along (conveyor floor), owned by the action.
    std::unique_ptr<GameItemData> carried;
    // Board cells the action concerns; the board owns them.
    std::vector<GameItemData*> cells;
    // Used when coord1 is NPOS.
    float viewX = 0.f;
    float viewY = 0.f;
    // A tile view taken out of a cell for this action to animate.
    BoardTile* tileView = nullptr;
    std::map<int32_t, int32_t> intMap;
    bool finiteBudget = false;

    // A negative budget means "until the view finishes it"; the budget's
    // integer part is stored.
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type);
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type, float budget);
    // One or two coordinates; any other count gives null.
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type, float budget,
                                                          const std::vector<IntCoord>& coords);
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type, float budget,
                                                          const IntCoord& first,
                                                          const IntCoord& second = IntCoord::NPOS);
    // Row, column of one or two coordinates (two or four ints); else null.
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type, float budget,
                                                          const std::vector<int32_t>& rowColumns);
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type,
                                                          const std::vector<IntCoord>& coords);
    static std::unique_ptr<GameBoardActionDataSet> create(GameItemActionType type, const IntCoord& first,
                                                          const IntCoord& second = IntCoord::NPOS);

    GameBoardActionDataSet();
    GameBoardActionDataSet(const GameBoardActionDataSet&) = delete;
    GameBoardActionDataSet& operator=(const GameBoardActionDataSet&) = delete;
    ~GameBoardActionDataSet();

    bool isWaiting() const { return state == ActionStateWaiting; }
    bool isRunning() const { return state == ActionStateRunning; }
    bool isFinished() const { return state == ActionStateFinished; }
    bool isPhase(const char* word) const { return phase == word; }
    // The undo action shares the target-result byte.
    bool noUndo() const { return targetResult; }

    // Runs the completion callback at most once over the action's life; the
    // callback is moved out first, so it may erase this action.
    void runCallback();
    bool callbackRan() const { return _callbackRan; }

    // Expires when the action is deleted; lets a walker tell whether an
    // action it saw is still alive without reading freed memory.
    std::weak_ptr<const void> lifetime() const { return _life; }

private:
    std::shared_ptr<const void> _life;
    bool _callbackRan = false;
};

// Indexes of the six action lists.
enum GameBoardActionListIndex : int32_t {
    ActionListGeneral = 0,
    ActionListPlan = 1,
    ActionListDestroy = 2,
    ActionListSwap = 3,
    ActionListBooster = 4,
    ActionListFalling = 5,
    ActionListCount = 6,
};

using GameBoardActionList = std::list<std::unique_ptr<GameBoardActionDataSet>>;

// The six action lists; owns every action queued in them.
class GameBoardActionArray {
public:
    GameBoardActionArray() = default;
    GameBoardActionArray(const GameBoardActionArray&) = delete;
    GameBoardActionArray& operator=(const GameBoardActionArray&) = delete;

    // Out-of-range indexes answer the general list.
    GameBoardActionList& list(int index);
    const GameBoardActionList& list(int index) const;
    GameBoardActionList& general() { return _lists[ActionListGeneral]; }
    GameBoardActionList& plan() { return _lists[ActionListPlan]; }
    GameBoardActionList& destroy() { return _lists[ActionListDestroy]; }
    GameBoardActionList& swap() { return _lists[ActionListSwap]; }
    GameBoardActionList& booster() { return _lists[ActionListBooster]; }
    GameBoardActionList& falling() { return _lists[ActionListFalling]; }

    // Appends to a list and answers the action, now owned here; a null
    // action is not queued and null is answered.
    GameBoardActionDataSet* push(int index, std::unique_ptr<GameBoardActionDataSet> action);

    // Removes the action from the first list holding it and deletes it;
    // false (nothing deleted) when no list holds it.
    bool erase(const GameBoardActionDataSet* action);
    // Puts fresh into old's place and deletes old; false (fresh not taken)
    // when no list holds old.
    bool replace(const GameBoardActionDataSet* old, std::unique_ptr<GameBoardActionDataSet>&& fresh);
    // The index of the first list holding the action, or -1.
    int find(const GameBoardActionDataSet* action) const;

    std::size_t size() const;
    void clear();

private:
    std::array<GameBoardActionList, ActionListCount> _lists;
};
