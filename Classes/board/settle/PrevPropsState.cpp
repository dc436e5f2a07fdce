/*
 * Applies the boosters chosen before the level to the fresh board. Suitable plain pieces are
 * gathered and shuffled, and each booster that needs a piece takes one from the end of that shared
 * list, so no two get the same cell. A streak reward is handled first and pushed at once, while
 * the other boosters collect their actions and are pushed together. The state moves on when all of
 * them have completed, or at once if there are none.
 */
#include "board/settle/PrevPropsState.h"

#include <algorithm>
#include <array>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/hooks/BoardProfile.h"
#include "board/logic/GameBoardLogic.h"
#include "eng/Random.h"

namespace {

constexpr int32_t kAddFiveMoves = 10003;
constexpr int32_t kAddTenMoves = 10008;
constexpr int32_t kAddThreeMoves = 10020;
constexpr int32_t kLineSpecial = 10021;
constexpr int32_t kColorBomb = 10022;
constexpr int32_t kWrapSpecial = 10023;
constexpr int32_t kLineAndWrap = 10070;
// Keys of the streak action's reward table: lines, wraps, colour bombs, moves.
constexpr int32_t kStreakRewardBase = 10200;
constexpr int kStreakCounts = 4;
// Units of one record applied at most; the book may come from storage.
constexpr int32_t kMaxUnits = 99;

} // namespace

void PrevPropsState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    pending = play();
    // With no action queued no completion would arrive, so the chain has to move on from here.
    if (pending == 0) finish();
}

void PrevPropsState::onComplete() {
    BaseStableState::onComplete();
    if (pending != 0) return;
    finish();
    if (logic) logic->setNeedCheckFalling(false);
}

// Reached from both the empty entry and the last completion. The next state is chosen before the
// callback runs.
void PrevPropsState::finish() {
    nextState();
    if (callback) {
        // Cleared first: the callback may start another run.
        std::function<void()> run = std::move(callback);
        callback = nullptr;
        run();
    }
}

int32_t PrevPropsState::play() {
    candidates.clear();
    pendingActions.clear();
    if (!logic) return 0;
    // Boosters wait while a tutorial runs, unless it is the level's own unseen one of type 1.
    if (GameBoardLogic::tutorialRunning() && !logic->hasTeacher(1)) return 0;
    // Every cell of the board: on a tall one a booster may land off screen.
    for (GameItemData* cell : logic->itemBook.page)
        if (cell && !cell->none() && cell->canBeSwap() && cell->isNormalAnimal()) candidates.push_back(cell);
    GameBoardLogic::shuffle(candidates);

    // Consuming changes the real book, so the walk goes over a copy.
    std::vector<GameProp> props;
    if (logic->runData) {
        const GamePropBook& book = logic->runData->prevPropBook();
        props.assign(book.begin(), book.end());
    }

    int32_t streaks = 0;
    // Only the first record in the streak range is played. Other streak kinds match no case in
    // usePrevProps and stay unspent.
    auto streak = std::find_if(props.begin(), props.end(),
                               [](const GameProp& p) { return p.kind >= kStreakFirst && p.kind <= kStreakLast; });
    if (streak != props.end()) {
        const int32_t units = std::min(streak->count, kMaxUnits);
        for (int32_t i = 0; i < units; ++i)
            if (useStreakProps(*streak)) ++streaks;
        // Clears the count in the copy only, so the loop below skips this record. The real book
        // was already charged for each unit that worked.
        streak->count = 0;
    }
    for (const GameProp& prop : props) {
        // A count of 250 gives 99 tries, and a zero or negative count gives none.
        const int32_t units = std::min(prop.count, kMaxUnits);
        for (int32_t i = 0; i < units; ++i) usePrevProps(prop);
    }

    // Queued together, each knowing its place among them.
    const int32_t n = int32_t(pendingActions.size());
    for (int32_t i = 0; i < n; ++i) {
        std::unique_ptr<GameBoardActionDataSet>& action = pendingActions[size_t(i)];
        // Each action gets its index and the total: three actions carry {0, 3}, {1, 3} and {2, 3}.
        // That is why they are held back until all are known.
        action->ints = {i, n};
        logic->actionArray.push(ActionListGeneral, std::move(action));
    }
    pendingActions.clear();
    candidates.clear();
    // Streak actions were pushed directly and are not part of n, but their completions are awaited
    // too.
    return streaks + n;
}

// Applies one unit as a single action, or returns false and leaves the book as it was when pieces
// run short.
bool PrevPropsState::useStreakProps(const GameProp& prop) {
    if (!logic) return false;
    // 31abcd: streak 1, then a lines, b wraps, c colour bombs and d moves.
    int64_t number = prop.kind;
    std::vector<int32_t> taken;
    // Takes the digits off from the right until the leading pair is left. For 311203 it collects
    // 3, 0, 2, 1, reversed to 1 line, 2 wraps, 0 colour bombs and 3 moves; the remaining 31 gives
    // param 1.
    while (number > 100) {
        taken.push_back(int32_t(number % 10));
        number /= 10;
    }
    std::reverse(taken.begin(), taken.end());
    std::array<int32_t, kStreakCounts> counts{};
    for (size_t i = 0; i < counts.size() && i < taken.size(); ++i) counts[i] = taken[i];
    const size_t pieces = size_t(counts[0]) + size_t(counts[1]) + size_t(counts[2]);
    // Checked before any cell is taken, so a reward is placed whole or not at all. Moves need no
    // piece and are left out of the sum.
    if (candidates.size() < pieces) return false;

    auto action = GameBoardActionDataSet::create(BoardActionStreakBonus);
    if (!action) return false;
    action->param = int32_t(number % 10);
    for (int i = 0; i < kStreakCounts; ++i) {
        if (counts[size_t(i)] == 0) continue;
        action->intMap[kStreakRewardBase + i] = counts[size_t(i)];
        // Moves have no cells. The others add theirs in table order, so 1 line and 2 wraps give
        // the line's cell first, then the two for the wraps.
        if (i >= 3) continue;
        for (int32_t k = 0; k < counts[size_t(i)]; ++k) {
            action->cells.push_back(candidates.back());
            candidates.pop_back();
        }
    }
    action->callback = [this]() { onComplete(); };
    logic->actionArray.push(ActionListGeneral, std::move(action));
    if (logic->runData) logic->runData->prevPropBook().consume(prop.kind, prop.source);
    logic->propUsed = true;
    if (logic->statistics) logic->statistics->usePropInLevel(prop.kind);
    return true;
}

bool PrevPropsState::usePrevProps(const GameProp& prop) {
    if (!logic) return false;
    // Chooses between the row and column line special by an even or odd random number.
    auto line = []() { return eng::random()->lrand48() % 2 == 0 ? Missile : MissileColumn; };
    bool done = false;
    switch (int32_t(prop.kind)) {
    case kAddFiveMoves:
        usePropsAddStep(5);
        done = true;
        break;
    case kAddTenMoves:
        usePropsAddStep(10);
        done = true;
        break;
    case kAddThreeMoves:
        usePropsAddStep(3);
        done = true;
        break;
    case kLineSpecial:
        done = usePropsChangeAnimal(line());
        break;
    case kColorBomb:
        done = usePropsChangeAnimal(Bird);
        break;
    case kWrapSpecial:
        done = usePropsChangeAnimal(Wrap);
        break;
    case kLineAndWrap:
        // Two pieces must be left before the first is taken, so a shortage cannot place the line
        // without the wrap.
        done = candidates.size() >= 2 && usePropsChangeAnimal(line()) && usePropsChangeAnimal(Wrap);
        break;
    default:
        break;
    }
    // A unit that could not be applied, or has an unknown kind, is not consumed and does not mark
    // the level as played with props.
    if (!done) return false;

    GameBoardEvent event(GameBoardEvent::EVENT_PREV_PROPS);
    event.values = {int32_t(prop.kind), int32_t(prop.source)};
    event.dispatch();
    if (logic->runData) logic->runData->prevPropBook().consume(prop.kind, prop.source);
    logic->propUsed = true;
    if (logic->statistics) logic->statistics->usePropInLevel(prop.kind);
    return true;
}

void PrevPropsState::usePropsAddStep(int32_t moves) {
    auto action = GameBoardActionDataSet::create(BoardActionAddMoves, float(GameBoardActionDataSet::UNLIMITED_BUDGET));
    if (!action) return;
    action->param = moves;
    action->callback = [this]() { onComplete(); };
    pendingActions.push_back(std::move(action));
}

// The cell is taken off the list only after its action exists, so a failed creation leaves it for
// the next booster. The piece itself is not changed here; the action carries the new kind.
bool PrevPropsState::usePropsChangeAnimal(TileConst kind) {
    if (candidates.empty()) return false;
    GameItemData* cell = candidates.back();
    auto action = GameBoardActionDataSet::create(BoardActionItemTransform,
                                                 float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
    if (!action) return false;
    action->kind = kind;
    action->callback = [this]() { onComplete(); };
    pendingActions.push_back(std::move(action));
    candidates.pop_back();
    return true;
}
