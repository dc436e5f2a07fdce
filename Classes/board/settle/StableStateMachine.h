#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class BaseStableState;
class BoardBoostState;
class GameBoardLogic;

// Runs the settle states at the board's stable moments: a ready state of
// list 0 alone, else the after-move chain (list 1) or, after a won level,
// the bonus chain (list 2). Each list ends with a null entry.
class StableStateMachine {
public:
    enum ListIndex { MatchedList = 0, AfterMoveList = 1, BonusList = 2, ListCount = 3 };
    using StateList = std::vector<std::unique_ptr<BaseStableState>>;

    static std::unique_ptr<StableStateMachine> create(GameBoardLogic* logic);

    explicit StableStateMachine(GameBoardLogic* logic);
    StableStateMachine(const StableStateMachine&) = delete;
    StableStateMachine& operator=(const StableStateMachine&) = delete;
    ~StableStateMachine();

    // The stable moment: picks and starts the next state.
    void onEnter();
    void update(float dt);
    // Ends the chain and lets every state sleep.
    void onExit();
    // Makes the state current and passes on through every state that is
    // done at once; null does nothing.
    void change(BaseStableState* state);
    // The entry after the state in its list; for null the first state of
    // the chain to start. Null for the end of a list or a stray state.
    BaseStableState* getNextState(BaseStableState* state) const;
    // Takes the state out of its list and deletes it; false when no list
    // holds it.
    bool erase(BaseStableState* state);

    // Puts a state (inited with this machine) into a list before the entry
    // at position, or before the terminator when position is past the end.
    // False, with the state deleted, for a null state or a bad list.
    bool insertState(int list, std::size_t position, std::unique_ptr<BaseStableState> state);

    GameBoardLogic* getLogic() const { return _logic; }
    BaseStableState* getCurrentState() const { return _current; }
    // Null for a bad index.
    const StateList* getList(int list) const;
    // The pre-level booster state; null once erased.
    BaseStableState* getPrevPropsState() const { return _prevPropsState; }
    BoardBoostState* getBoardBoostState() const { return _boardBoostState; }

private:
    GameBoardLogic* _logic = nullptr;
    std::array<StateList, ListCount> _lists;
    BaseStableState* _prevPropsState = nullptr;
    BoardBoostState* _boardBoostState = nullptr;
    BaseStableState* _current = nullptr;
};
