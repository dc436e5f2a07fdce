/*
 * Decides which settle state runs when the board comes to rest. The constructor fills three lists
 * in running order and closes each with a null entry. At a stable moment onEnter first asks the
 * matched list, whose states run alone, and otherwise moves the after-move or bonus chain on
 * through change. The chain's place is kept in _current, which change, onExit and erase all
 * update. The lists own the states, so the raw pointers held beside them are valid only while the
 * entry stays in its list.
 */
#include "board/settle/StableStateMachine.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "board/logic/GameBoardLogic.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/BangerState.h"
#include "board/settle/BatteryState.h"
#include "board/settle/BoardBoostState.h"
#include "board/settle/BonusAutoBombState.h"
#include "board/settle/BonusLastBombState.h"
#include "board/settle/BonusStepToLineState.h"
#include "board/settle/CollectFloorState.h"
#include "board/settle/ConveyorFloorState.h"
#include "board/settle/CrownState.h"
#include "board/settle/CrystalBottleState.h"
#include "board/settle/CrystalState.h"
#include "board/settle/DandelionState.h"
#include "board/settle/DyeFloorState.h"
#include "board/settle/ExploreState.h"
#include "board/settle/FlipFloorState.h"
#include "board/settle/FurballTransferState.h"
#include "board/settle/GameOverState.h"
#include "board/settle/GunBombState.h"
#include "board/settle/GunRotateState.h"
#include "board/settle/InactiveBlockerState.h"
#include "board/settle/LiftState.h"
#include "board/settle/MagicLampState.h"
#include "board/settle/MossState.h"
#include "board/settle/NeedRefreshState.h"
#include "board/settle/PrevPropsState.h"
#include "board/settle/SpiderState.h"
#include "board/settle/TarotState.h"
#include "board/settle/WormHoleState.h"

namespace {

template <class T>
T* add(StableStateMachine::StateList& list, StableStateMachine* machine) {
    // The list may reallocate as it grows, but the state itself stays where it is on the heap, so
    // the returned pointer outlives later insertions.
    std::unique_ptr<T> state = BaseStableState::create<T>(machine);
    T* made = state.get();
    list.push_back(std::move(state));
    return made;
}

template <class List>
auto findState(List& list, const BaseStableState* state) {
    return std::find_if(list.begin(), list.end(),
                        [state](const std::unique_ptr<BaseStableState>& s) { return s.get() == state; });
}

} // namespace

std::unique_ptr<StableStateMachine> StableStateMachine::create(GameBoardLogic* logic) {
    return std::make_unique<StableStateMachine>(logic);
}

// The order of these calls is behaviour. In the matched list an earlier state wins when several
// are ready, and in the two chains getNextState walks from one entry to the one after it.
StableStateMachine::StableStateMachine(GameBoardLogic* logic) : _logic(logic) {
    StateList& matched = _lists[MatchedList];
    add<TarotState>(matched, this);
    add<CollectFloorState>(matched, this);
    add<DandelionState>(matched, this);
    add<CrystalBottleState>(matched, this);
    add<CrownState>(matched, this);
    add<ExploreState>(matched, this);
    add<BatteryState>(matched, this);
    add<GunBombState>(matched, this);
    add<MagicLampState>(matched, this);
    add<BangerState>(matched, this);

    StateList& afterMove = _lists[AfterMoveList];
    add<DyeFloorState>(afterMove, this);
    add<ConveyorFloorState>(afterMove, this);
    add<LiftState>(afterMove, this);
    add<SpiderState>(afterMove, this);
    add<FurballTransferState>(afterMove, this);
    add<InactiveBlockerState>(afterMove, this);
    add<CrystalState>(afterMove, this);
    add<GunRotateState>(afterMove, this);
    add<FlipFloorState>(afterMove, this);
    add<WormHoleState>(afterMove, this);
    add<MossState>(afterMove, this);
    // This state and the next are also kept by pointer: onEnter starts the chain at
    // _boardBoostState when no move was made, which passes over the twelve entries before it and
    // leaves only NeedRefreshState behind it in the list.
    _prevPropsState = add<PrevPropsState>(afterMove, this);
    _boardBoostState = add<BoardBoostState>(afterMove, this);
    add<NeedRefreshState>(afterMove, this);

    StateList& bonus = _lists[BonusList];
    add<BonusAutoBombState>(bonus, this);
    add<BonusStepToLineState>(bonus, this);
    add<BonusLastBombState>(bonus, this);
    add<GameOverState>(bonus, this);

    // The null entry makes the successor of a list's last state null, and insertState counts on it
    // when it works out the last allowed position.
    for (StateList& list : _lists) list.push_back(nullptr);
}

StableStateMachine::~StableStateMachine() {
    _current = nullptr;
    for (StateList& list : _lists) {
        // Entries turn null one by one while the list keeps its length, so a lookup made during
        // the teardown meets null entries and not a vector in the middle of an erase.
        for (std::unique_ptr<BaseStableState>& state : list) state.reset();
        list.clear();
    }
}

void StableStateMachine::onEnter() {
    for (const std::unique_ptr<BaseStableState>& state : _lists[MatchedList]) {
        // The first ready state ends the search, so later ones are not even asked this time.
        // isMatched may also collect the cells the state works on, as TarotState does, so onEnter
        // has to follow it directly.
        if (!state || !state->isMatched()) continue;
        // It runs alone and does not become current; a chain in progress waits.
        state->onEnter();
        if (_current) _current->stopUpdate();
        return;
    }
    if (_current) {
        // Nothing ran alone this time: a state held by an earlier one goes on.
        _current->stopped = false;
        // When there is no next state, change does nothing and the current state stays current.
        change(_current->getNextState());
        return;
    }
    // Without a move or a bonus phase, only the tail of the after-move list from _boardBoostState
    // on is due.
    if (_logic && (_logic->bonusPhase || _logic->moveMade))
        change(getNextState(nullptr));
    else
        change(_boardBoostState);
}

void StableStateMachine::update(float dt) {
    // Only the current state gets time from here; a matched state running alone does not, because
    // onEnter never makes it current.
    if (_current) _current->update(dt);
}

void StableStateMachine::onExit() {
    BaseStableState* current = _current;
    // Cleared before the state's own onExit, so code called from there already sees a machine
    // without a current state.
    _current = nullptr;
    if (current) current->onExit();
    // Every state sleeps, including those that never ran in this chain, so onSleep must cope with
    // that. SpiderState uses it to let its spiders act again.
    for (const StateList& list : _lists)
        for (const std::unique_ptr<BaseStableState>& state : list)
            if (state) state->onSleep();
}

void StableStateMachine::change(BaseStableState* state) {
    // Each turn leaves the old state before entering the new one. A state that still has work to
    // wait for stops the loop by having no next state yet, and the chain resumes at a later
    // onEnter.
    while (state) {
        if (_current) _current->onExit();
        _current = state;
        state->onEnter();
        // The state ended the chain while entering.
        if (!_current) return;
        // Asks _current and not state, because entering may itself have moved the machine on to
        // another state.
        state = _current->getNextState();
    }
}

BaseStableState* StableStateMachine::getNextState(BaseStableState* state) const {
    if (!state) {
        const StateList& list = _lists[_logic && _logic->bonusPhase ? BonusList : AfterMoveList];
        return list.empty() ? nullptr : list.front().get();
    }
    for (const StateList& list : _lists) {
        auto it = findState(list, state);
        if (it == list.end()) continue;
        // For MossState this step gives PrevPropsState; for GameOverState it gives the null
        // terminator, which ends the chain.
        ++it;
        return it == list.end() ? nullptr : it->get();
    }
    return nullptr;
}

bool StableStateMachine::erase(BaseStableState* state) {
    if (!state) return false;
    for (StateList& list : _lists) {
        auto it = findState(list, state);
        if (it == list.end()) continue;
        // Holds the state until the function returns, so the comparisons and the clean-up of next
        // pointers below run before it is deleted.
        const std::unique_ptr<BaseStableState> owned = std::move(*it);
        list.erase(it);
        if (_current == state) _current = nullptr;
        if (_prevPropsState == state) _prevPropsState = nullptr;
        if (_boardBoostState == state) _boardBoostState = nullptr;
        // No other state may go on to a deleted one.
        for (StateList& other : _lists)
            for (const std::unique_ptr<BaseStableState>& s : other)
                if (s && s->next == state) s->next = nullptr;
        return true;
    }
    return false;
}

bool StableStateMachine::insertState(int list, std::size_t position, std::unique_ptr<BaseStableState> state) {
    if (!state || list < 0 || list >= ListCount) return false;
    // The qualified name calls the base class's init even if the state's own class overrides it.
    state->BaseStableState::init(this);
    StateList& target = _lists[size_t(list)];
    // The terminator stays last.
    const std::size_t last = target.empty() ? 0 : target.size() - 1;
    // Positions past the end are pulled back to the terminator's index: the matched list starts
    // with ten states and a null, so position 99 becomes 10 and the new state lands just before
    // the null.
    target.insert(target.begin() + std::ptrdiff_t(std::min(position, last)), std::move(state));
    return true;
}

const StableStateMachine::StateList* StableStateMachine::getList(int list) const {
    return list >= 0 && list < ListCount ? &_lists[size_t(list)] : nullptr;
}
