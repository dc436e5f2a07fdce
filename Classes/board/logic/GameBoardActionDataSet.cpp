/*
 * Builds board actions and keeps them in six owning lists. The create overloads all end in the one
 * taking a type and a budget, which sets the waiting state and turns the float budget into a whole
 * number; the coordinate forms then fill coord1 and coord2. An action belongs to the caller until
 * push or replace moves it into a list, after which others hold plain pointers that stay valid
 * until erase, replace or clear deletes it. Lists are searched by address, so a pointer to a
 * deleted action can be looked up but must not be read.
 */
#include "board/logic/GameBoardActionDataSet.h"

#include <cmath>
#include <utility>

#include "eng/Log.h"

const char* const GameBoardActionDataSet::PHASE_STEP = "step";
const char* const GameBoardActionDataSet::PHASE_OVER = "over";
const char* const GameBoardActionDataSet::PHASE_MOVE = "move";
const char* const GameBoardActionDataSet::PHASE_ATTACK = "attack";
const char* const GameBoardActionDataSet::PHASE_ACHIEVE = "achieve";
const char* const GameBoardActionDataSet::PHASE_STAND = "stand";
const char* const GameBoardActionDataSet::PHASE_ATTACK_MOVE = "attack_move";
const char* const GameBoardActionDataSet::PHASE_BOMB = "bomb";

// The action keeps the sole strong reference to this token and hands out weak ones, so they expire
// exactly when the action is destroyed. The char's value is never used.
GameBoardActionDataSet::GameBoardActionDataSet() : _life(std::make_shared<char>(0)) {}

GameBoardActionDataSet::~GameBoardActionDataSet() = default;

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type)
{
    return create(type, -1.f);
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type, float budget)
{
    auto action = std::make_unique<GameBoardActionDataSet>();
    action->type = type;
    action->state = ActionStateWaiting;
    if (!(budget >= 0.f)) {
        // Negative (and NaN): until the view finishes it.
        action->budget = UNLIMITED_BUDGET;
    } else {
        // Capped so the countdown can never overflow.
        action->budget = budget < float(MAX_BUDGET) ? int32_t(std::trunc(budget)) : MAX_BUDGET;
        // False for a budget so large that it counts as unlimited. A budget of 30.7 is stored as
        // 30 and is finite; passing 100000 explicitly is stored as it is but leaves the flag
        // false, the same as a negative budget.
        action->finiteBudget = budget + 1.f < float(UNLIMITED_BUDGET);
    }
    return action;
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type, float budget,
                                                                       const std::vector<IntCoord>& coords)
{
    if (coords.empty() || coords.size() > 2) {
        eng::logAt(eng::LogLevel::Warning, "qk", "board action %d: %zu coordinates", int(type), coords.size());
        return nullptr;
    }
    // A single coordinate leaves coord2 at NPOS, which handlers can test to tell the two forms
    // apart.
    return create(type, budget, coords[0], coords.size() > 1 ? coords[1] : IntCoord::NPOS);
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type, float budget,
                                                                       const IntCoord& first,
                                                                       const IntCoord& second)
{
    auto action = create(type, budget);
    action->coord1 = first;
    action->coord2 = second;
    return action;
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type, float budget,
                                                                       const std::vector<int32_t>& rowColumns)
{
    if (rowColumns.size() == 2) {
        return create(type, budget, IntCoord(rowColumns[0], rowColumns[1], 0));
    }
    if (rowColumns.size() == 4) {
        return create(type, budget, IntCoord(rowColumns[0], rowColumns[1], 0),
                      IntCoord(rowColumns[2], rowColumns[3], 0));
    }
    eng::logAt(eng::LogLevel::Warning, "qk", "board action %d: %zu coordinate values", int(type), rowColumns.size());
    return nullptr;
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type,
                                                                       const std::vector<IntCoord>& coords)
{
    return create(type, -1.f, coords);
}

std::unique_ptr<GameBoardActionDataSet> GameBoardActionDataSet::create(GameItemActionType type,
                                                                       const IntCoord& first,
                                                                       const IntCoord& second)
{
    return create(type, -1.f, first, second);
}

void GameBoardActionDataSet::runCallback()
{
    if (_callbackRan) {
        return;
    }
    // Set before the call, so a callback that leads back here finds the flag and does not run
    // twice.
    _callbackRan = true;
    // The local copy keeps the function and its captures alive even if the callback deletes this
    // action. For the same reason no member may be touched after done().
    std::function<void()> done = std::move(callback);
    callback = nullptr;
    if (done) {
        done();
    }
}

GameBoardActionList& GameBoardActionArray::list(int index)
{
    return index >= 0 && index < ActionListCount ? _lists[size_t(index)] : _lists[ActionListGeneral];
}

const GameBoardActionList& GameBoardActionArray::list(int index) const
{
    return index >= 0 && index < ActionListCount ? _lists[size_t(index)] : _lists[ActionListGeneral];
}

GameBoardActionDataSet* GameBoardActionArray::push(int index, std::unique_ptr<GameBoardActionDataSet> action)
{
    if (!action) {
        return nullptr;
    }
    // Moving the unique_ptr changes the owner, not the address, so this pointer stays good after
    // the push.
    GameBoardActionDataSet* raw = action.get();
    list(index).push_back(std::move(action));
    return raw;
}

bool GameBoardActionArray::erase(const GameBoardActionDataSet* action)
{
    if (!action) {
        return false;
    }
    for (auto& actions : _lists) {
        for (auto it = actions.begin(); it != actions.end(); ++it) {
            if (it->get() == action) {
                // Unlink before deleting, so a destructor never sees itself listed.
                std::unique_ptr<GameBoardActionDataSet> gone = std::move(*it);
                actions.erase(it);
                return true;
            }
        }
    }
    return false;
}

bool GameBoardActionArray::replace(const GameBoardActionDataSet* old,
                                   std::unique_ptr<GameBoardActionDataSet>&& fresh)
{
    // Putting an action in its own place is refused, as it would end up owned twice. On every
    // false return fresh is untouched and still belongs to the caller.
    if (!old || !fresh || fresh.get() == old) {
        return false;
    }
    for (auto& actions : _lists) {
        for (auto& slot : actions) {
            if (slot.get() == old) {
                // The old action dies at the end of this block, when the slot already holds the
                // new one, and the position in the list is kept.
                std::unique_ptr<GameBoardActionDataSet> gone = std::move(slot);
                slot = std::move(fresh);
                return true;
            }
        }
    }
    return false;
}

int GameBoardActionArray::find(const GameBoardActionDataSet* action) const
{
    if (!action) {
        return -1;
    }
    for (int i = 0; i < ActionListCount; ++i) {
        for (const auto& slot : _lists[size_t(i)]) {
            if (slot.get() == action) {
                return i;
            }
        }
    }
    return -1;
}

std::size_t GameBoardActionArray::size() const
{
    std::size_t total = 0;
    for (const auto& actions : _lists) {
        total += actions.size();
    }
    return total;
}

void GameBoardActionArray::clear()
{
    for (auto& actions : _lists) {
        // Take the list out first: nothing may see half-deleted actions.
        GameBoardActionList gone;
        gone.swap(actions);
    }
}
