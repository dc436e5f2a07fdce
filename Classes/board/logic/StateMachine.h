#pragma once

#include <array>
#include <functional>
#include <memory>

class GameBoardLogic;
class GameBoardView;
class StateMachine;

// One turn state. The base does nothing; the turn rules fill the four states.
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
    GameBoardView* view = nullptr;
    // Taken by the machine at the start of the next update; null for none.
    GameState* nextState = nullptr;
};

class WaitingState : public GameState {};
class SwapState : public GameState {};
class UsePropState : public GameState {};

class FallingMatchState : public GameState {
public:
    // Hands the callback to the pre-level booster settle state.
    virtual void switchToPrevPropsState(const std::function<void()>& callback) { prevPropsCallback = callback; }

    std::function<void()> prevPropsCallback;
};

// Holds the four turn states and switches between them; filled by the turn rules.
class StateMachine {
public:
    enum Slot { UseProp = 0, Swap = 1, FallingMatch = 2, Waiting = 3, SlotCount = 4 };

    // The caller owns the machine.
    static StateMachine* create(GameBoardLogic* logic);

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
