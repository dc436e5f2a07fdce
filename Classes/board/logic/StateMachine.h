#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardActionDataSet;
class GameBoardLogic;
class BoardViewHooks;
class StableStateMachine;
class StateMachine;
class BoardTile;

// One turn state; the base does nothing.
class GameState {
public:
    virtual ~GameState() = default;

    virtual void init(StateMachine* machine);
    virtual void update(float dt) { (void)dt; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void afterRefreshStable() {}
    virtual void onBoardStableBegan() {}
    virtual void onBoardStableEnded() {}
    virtual void onSwapBegan() {}

    StateMachine* machine = nullptr;
    GameBoardLogic* logic = nullptr;
    BoardViewHooks* view = nullptr;
    // Taken by the machine at the start of the next update; null for none.
    GameState* nextState = nullptr;
};

// The board waits for the player.
class WaitingState : public GameState {
public:
    void onEnter() override;
    void onExit() override;
    void onSwapBegan() override;
};

// Plays the swap list: a swap, a swap back or a refused swap.
class SwapState : public GameState {
public:
    // Frame budgets of the swap list's actions.
    static constexpr int kSwapFrames = 6;
    static constexpr int kSwapBackFrames = 8;
    static constexpr int kRefusedFrames = 6;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Counts a running action down and acts when it is finished; false when
    // the action is gone (erased or replaced) afterwards.
    bool runSwapActionLogic(GameBoardLogic* logic, GameBoardActionDataSet* action);
    // Starts a waiting action and its animation.
    void runSwapActionView(BoardViewHooks* view, GameBoardActionDataSet* action);
    // Moves the two pieces to each other's place, or back to their own.
    static void runSwapItemActionWithDuration(BoardViewHooks* view, GameBoardActionDataSet* action, float seconds,
                                              bool back);
    // The refused swap: a quarter of the way and back, and the border shows.
    static void runSwapItemActionFun(BoardViewHooks* view, GameBoardActionDataSet* action);
    // Exchanges the moved tile views between the two cells.
    static void runSwapItemActionComplete(BoardViewHooks* view, GameBoardActionDataSet* action);
    static void playPartical(BoardViewHooks* view, BoardTile* tile);
};

// Runs the falling-and-matching pass and, at stable moments, the settle machine.
class FallingMatchState : public GameState {
public:
    FallingMatchState();
    ~FallingMatchState() override;

    void init(StateMachine* machine) override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void afterRefreshStable() override;
    void onBoardStableBegan() override;
    void onBoardStableEnded() override;

    // Hands the callback to the pre-level booster settle state and starts it.
    virtual void switchToPrevPropsState(const std::function<void()>& callback);

    StableStateMachine* getStableStateMachine() const { return stableMachine.get(); }

    std::unique_ptr<StableStateMachine> stableMachine;
};

// Plays the booster list: each booster's effect shows on the board and, once
// its action is finished, its rule applies and the turn goes on.
class UsePropState : public GameState {
public:
    using KindFunction = std::function<TileConst(int)>;

    // Frame budgets of the boosters the budget ends; the others run until
    // the view finishes them.
    static constexpr int kHammerFrames = 60;
    static constexpr int kRowAndColumnFrames = 60;
    static constexpr int kWrapBombFrames = 110;
    static constexpr int kColorBombFrames = 1;
    // The booster swap's pieces trade places in this many frames.
    static constexpr int kSwapFrames = 6;
    // Booster kinds whose number carries a count or a size.
    static constexpr int32_t kRandomLineFirst = 10050;
    static constexpr int32_t kRandomLineLast = 10053;
    static constexpr int32_t kRandomWrapFirst = 10040;
    static constexpr int32_t kRandomWrapLast = 10043;
    static constexpr int32_t kRandomCrossFirst = 10080;
    static constexpr int32_t kRandomCrossLast = 10088;
    static constexpr int32_t kCrossFirst = 10090;
    static constexpr int32_t kCrossLast = 10098;
    static constexpr int32_t kBigHammer = 10100;
    static constexpr int kCrossSizeMax = 9;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Counts a running action down and applies a finished one; false when
    // the action is gone afterwards.
    bool runPropsActionLogic(GameBoardLogic* logic, GameBoardActionDataSet* action);
    // Starts a waiting action and shows its effect.
    void runPropsActionView(BoardViewHooks* view, GameBoardActionDataSet* action);
    // The booster swap's pieces trade places; done runs once they have.
    static void runSwapItemAction(BoardViewHooks* view, GameBoardActionDataSet* action,
                                  const std::function<void()>& done);

    // ---- rule effects ----
    static void runHammerAction(GameBoardLogic* logic, const IntCoord& c);
    // Size 1 to 9: the cell, then pairs of cells on a cross around it.
    static void runCrossHammer(GameBoardLogic* logic, const IntCoord& c, int size);
    static void runBigHammerAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGamePropsHammerAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGamePropsCrossAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGamePropsWrapAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGamePropsColorAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runGamePrevPropsChangeAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runningGamePropSwapAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    static void runCrossHammerAction(GameBoardLogic* logic, GameBoardActionDataSet* action);
    // Up to n visible movable plain pieces become specials of kind(i).
    static void runRandomGenerate(GameBoardLogic* logic, const KindFunction& kind, int n);
    static void runRandomGenerate(GameBoardLogic* logic, TileConst kind, int n);
    static void runGenerate(GameBoardLogic* logic, const IntCoord& c, TileConst kind);
    static void runningGameItemRefresh_Item_Flying(GameBoardLogic* logic, GameBoardActionDataSet* action);

    // The effect tile kind a booster action shows; None for none.
    static TileConst effectKind(int32_t type);

private:
    // Remembers where the turn goes once the list has emptied; a machine
    // slot, so that a state put in its place later is the one entered.
    void requestNext(int slot);
    void handOver();

    int _pending = -1;
};

// Holds the four turn states and switches between them.
class StateMachine {
public:
    enum Slot { UseProp = 0, Swap = 1, FallingMatch = 2, Waiting = 3, SlotCount = 4 };

    static std::unique_ptr<StateMachine> create(GameBoardLogic* logic);

    explicit StateMachine(GameBoardLogic* logic);
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;
    ~StateMachine();

    void initState();
    // Null keeps the current state; the current one is left and entered again.
    void changeState(GameState* state);
    void update(float dt);
    void afterRefreshStable();
    void onBoardStableBegan();
    void onBoardStableEnded();
    void onSwapBegan();
    void nextState() {}

    GameState* getCurrentState() const { return _current; }
    GameState* getState(Slot slot) const;
    WaitingState* getWaitingState() const;
    SwapState* getSwapState() const;
    FallingMatchState* getFallingMatchState() const;
    UsePropState* getUsePropState() const;

    // Puts a state into a slot (inited with this machine); the turn rules and
    // tests use it. A null state or a slot of the wrong kind is refused.
    bool installState(Slot slot, std::unique_ptr<GameState> state);

private:
    GameBoardLogic* _logic = nullptr;
    std::array<std::unique_ptr<GameState>, SlotCount> _states;
    GameState* _current = nullptr;

    friend class GameState;
    GameBoardLogic* logic() const { return _logic; }
};
