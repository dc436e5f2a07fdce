#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardActionDataSet;
class GameBoardLogic;
class StableStateMachine;

// One settle state: an element reaction run between moves. States live as
// long as their machine, which owns them.
class BaseStableState {
public:
    // Constructs and inits with the machine.
    template <class T>
    static std::unique_ptr<T> create(StableStateMachine* machine) {
        std::unique_ptr<T> state = std::make_unique<T>();
        state->BaseStableState::init(machine);
        state->init();
        return state;
    }

    BaseStableState() = default;
    BaseStableState(const BaseStableState&) = delete;
    BaseStableState& operator=(const BaseStableState&) = delete;
    virtual ~BaseStableState() = default;

    virtual void init() {}
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float dt) { (void)dt; }
    // One queued action of this state has ended.
    virtual void onComplete();
    // The chain has ended; charged elements rearm here.
    virtual void onSleep() {}
    virtual BaseStableState* getNextState();
    virtual void stopUpdate();
    // Fills next with the state that follows this one and answers it.
    virtual BaseStableState* nextState();
    // Whether this state wants to run alone at the stable moment.
    virtual bool isMatched();

    void init(StableStateMachine* owner);

    // Completion of a pre-level booster run; empty by default.
    std::function<void()> callback;
    StableStateMachine* machine = nullptr;
    GameBoardLogic* logic = nullptr;
    bool stopped = false;
    BaseStableState* next = nullptr;
    // Queued actions whose completion has not come yet.
    int32_t pending = 0;
    // Once-per-level count of an element kind; -1 until counted.
    int32_t counted = -1;

protected:
    // Whether the level holds the layer: the cells of the whole board that
    // have it are counted into counted at the first call only.
    bool countedOnce(TileConst layer);
    // Makes an action and puts it at the end of the general list, with this
    // state's onComplete as its completion; null when none could be made.
    GameBoardActionDataSet* queueAction(GameItemActionType type, float budget, const IntCoord& first,
                                        const IntCoord& second = IntCoord::NPOS);
};
