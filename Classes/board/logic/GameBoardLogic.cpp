/*
 * Runs the play of one level: it builds the cells from the level data, steps the board frame by
 * frame until it rests, and moves the play status towards a win or a failure. Rule classes do the
 * work on the cells, while needCheck, stable and handled decide whether they run and when the
 * state machine hears that the board rests. After the board has settled, refreshComplete either
 * goes on with the turn or has the targets checked. While the player is idle, a timed sequence on
 * the view offers boosters.
 */
#include "board/logic/GameBoardLogic.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/hooks/BoardProfile.h"
#include "board/hooks/GameBoardDelegate.h"
#include "board/model/BoardMath.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/DestructionPlanLogic.h"
#include "board/rules/FallingItemLogic.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardEvent.h"
#include "board/rules/GameMapInitialLogic.h"
#include "board/logic/GameMode.h"
#include "board/logic/GenerateCondition.h"
#include "board/rules/ItemHalfStableCheckLogic.h"
#include "board/model/Level.h"
#include "board/rules/MatchItemLogic.h"
#include "board/rules/ScoreCountLogic.h"
#include "board/logic/StateMachine.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/teach/TeachManager.h"
#include "eng/Clock.h"
#include "eng/Log.h"

namespace {

// Set by the constructor, so the logic made last is the current one. It becomes null again when
// that one is destroyed, even if an older logic still lives.
GameBoardLogic* s_currentLogic = nullptr;

// Snapshots reserved up front; a file's move limit is not trusted further.
constexpr int32_t kMaxReservedSnapshots = 512;
// Keys of the logic's one-shot waits on its timer.
const char* const kWinKey = "GameBoardLogic.win";
const char* const kPassKey = "GameBoardLogic.pass";

// Pre-level booster kinds that act on plain pieces.
constexpr int32_t kPrevPropAny = 10020;
constexpr int32_t kPrevPropLineFirst = 10021;
constexpr int32_t kPrevPropLineLast = 10023;
constexpr int32_t kPrevPropTwoPieces = 10070;
constexpr int32_t kPrevPropElementFirst = 311000;
constexpr int32_t kPrevPropElementLast = 352213;

// Item ids of the boosters the suggestion prefers.
constexpr int32_t kItemHammer = 1;
constexpr int32_t kItemRowAndColumn = 2;

constexpr float kSuggestFirstWait = 0.5f;
constexpr float kSuggestStepWait = 1.5f;

const char* const kHintSound = "sounds/battle_hint.mp3";

} // namespace

// ---- creation and frame ----

GameBoardLogic* GameBoardLogic::create(Level* level, unsigned failures) {
    if (!level) {
        eng::logAt(eng::LogLevel::Warning, "qk", "GameBoardLogic::create: no level");
        return nullptr;
    }
    GameBoardLogic* logic = new GameBoardLogic();
    logic->initByConfig(level, failures);
    // Created after initByConfig, so the state machine starts on a logic whose cells, move limit
    // and mode are already set.
    logic->stateMachine = StateMachine::create(logic);
    return logic;
}

GameBoardLogic* GameBoardLogic::getCurrentLogic() { return s_currentLogic; }

GameBoardLogic::GameBoardLogic() : randomObject(RandomObject::create()) { s_currentLogic = this; }

GameBoardLogic::~GameBoardLogic() {
    // The waits capture this, so a pending one must not outlive the object. The same holds for the
    // suggestion sequence stopped on the view below.
    if (timer) {
        timer->cancel(kWinKey);
        timer->cancel(kPassKey);
    }
    if (boardView) {
        boardView->stopViewSequences(BoardViewHooks::kHintActionTag);
        boardView->stopViewSequences(BoardViewHooks::kSuggestActionTag);
        // The view may already belong to another logic, whose link must stay.
        if (boardView->getGameBoardLogic() == this) boardView->forgetLogic();
    }
    // Actions may hold callbacks into the board; they go before the cells.
    actionArray.clear();
    generateConditions.clear();
    stateMachine.reset();
    mode.reset();
    itemBook.clear();
    // A newer logic may already be current; only our own pointer is cleared.
    if (s_currentLogic == this) s_currentLogic = nullptr;
}

bool GameBoardLogic::initByConfig(Level* level, unsigned failures) {
    if (!level) return false;
    // A non-zero kGameFailureTimes replaces the caller's failure count.
    const unsigned forcedFailures = kGameFailureTimes;
    GameTileBook& tiles = level->getTiles();

    GameItemBook::CellPage& page = itemBook.page;
    page.items.reserve(tiles.tiles.size());
    for (size_t i = 0; i < tiles.tiles.size(); ++i) page.items.push_back(GameItemData::create());
    page.size = tiles.size;
    // Only a page 10 or 11 rows high changes the height of the view; with other sizes the view
    // keeps the height it had.
    if (page.size.height == 10 || page.size.height == 11) itemBook.view.size.height = page.size.height;

    itemBook.make_view(IntCoord::ZERO);
    itemBook.make_page();

    score = 0;
    levelNumber = level->number;

    // A level with a fixed seed gets the same random sequence each time it is played; a zero seed
    // takes the clock in whole seconds instead. Seeding comes before the map is set up, so draws
    // made there from randomObject follow the seed too.
    const uint32_t seed = level->randomSeed != 0 ? uint32_t(level->randomSeed)
                                                 : uint32_t(int64_t(eng::clock()->wallSeconds()));
    randomObject->randSeed(seed);

    GameMapInitialLogic::init(this, level, forcedFailures != 0 ? forcedFailures : failures);

    movesLeft = moveLimit = level->moveLimit;
    // This limits the reservation, not the number of snapshots: a move limit of 30 reserves 30,
    // one of 100000 reserves 512, and a negative one reserves none.
    snapshots.reserve(size_t(std::max(0, std::min(moveLimit, kMaxReservedSnapshots))));

    starScores.assign(level->getScores().begin(), level->getScores().end());
    // Resetting first destroys the old mode before the new one is made; the assignment alone would
    // do it the other way round.
    mode.reset();
    mode = GameMode::create(this, level->modeName);
    mode->initModeSpecial(level);

    roosts = level->roosts;
    ProductItemLogic::init(this, level);
    // Copied here, so the first move copies only the cells changed since.
    syncSnapshotBoard();
    return true;
}

void GameBoardLogic::onGameInit() {
    if (mode) mode->onGameInit();
}

void GameBoardLogic::updateGame(float dt) {
    // The state machine goes first, so the mode sees what this frame's step has left behind.
    if (stateMachine) stateMachine->update(dt);
    if (mode) mode->update(dt);
}

// One frame of the falling phase. Actions are stepped even when nothing needs checking; the rule
// passes run only while needCheck is set. If only the falling pass is busy, stable becomes false
// and needCheck stays true, so the next frame runs them again. If all four results are idle,
// needCheck drops and the rest is reported below.
void GameBoardLogic::fallingMatchUpdate(float) {
    GameBoardActionRunner::runActionList(this);
    if (needCheck) {
        const bool planBusy = DestructionPlanLogic::update(this);
        ItemHalfStableCheckLogic::checkAllMap(this);
        MatchItemLogic::checkPossibleMatch(this);
        const bool destroyBusy = DestroyItemLogic::update(this);
        bool fallBusy = false;
        bool runBusy = false;
        // While a colour bomb spreads nothing falls, and pending falls do not
        // keep the board from resting.
        if (!fallingPaused) {
            fallBusy = FallingItemLogic::update(this);
            runBusy = FallingItemLogic::run(this);
            ItemHalfStableCheckLogic::checkElasticAnimation(this);
        }
        // A round of passes makes a new report possible. Frames without one leave handled alone,
        // so a resting board is reported once and not every frame.
        handled = false;
        // The results were gathered in locals first, so a busy pass does not keep the later ones
        // from running. A pass that wants another round must report busy, because needCheck is
        // overwritten from these results.
        stable = !planBusy && !destroyBusy && !fallBusy && !runBusy;
        needCheck = !stable;
    }
    tryStableHandle();
}

void GameBoardLogic::tryStableHandle() {
    // While ingredients are in flight the report is only put off: stable stays true and handled
    // false, so a later frame sends it once none is left.
    if (ingredientsInFlight != 0 || !stable || handled) return;
    // Set before the call, so a report that leads back here is not sent twice.
    handled = true;
    if (stateMachine) stateMachine->onBoardStableBegan();
}

// With false this only asks for another round of passes. With true it also moves the state machine
// to the falling state, unless that is already current, so the state is not entered again in the
// middle of its work.
void GameBoardLogic::setNeedCheckFalling(bool switchState) {
    needCheck = true;
    if (!switchState || !stateMachine) return;
    GameState* falling = stateMachine->getFallingMatchState();
    if (stateMachine->getCurrentState() != falling) stateMachine->changeState(falling);
}

void GameBoardLogic::setup() {
    // The counts and the spawn counter are refreshed before the conditions are set up, so a
    // condition can start from the current board.
    updateElemCountsOnBoard();
    spawnCount = 0;
    for (auto& entry : generateConditions)
        for (const std::unique_ptr<GenerateCondition>& condition : entry.second)
            if (condition) condition->setup(this);
}

// ---- turn and level ----

void GameBoardLogic::swapedItemAndMatch(const std::vector<IntCoord>& coords) {
    swapCoords = coords;
    // Taken before the swap touches the cells and before the move is charged, so the snapshot
    // holds the state the turn began with.
    takeSnapshot();
    SwapItemLogic::SwapedItemAndMatch(this, coords);
    useMoves();
}

void GameBoardLogic::useMoves() {
    // A free move still counts as used and still advances the products; only the charge by the
    // mode is left out.
    movesUsed = clampedSum(movesUsed, 1);
    if (!freeMoves && mode) mode->useMove();
    ProductItemLogic::addStep(this);
    moveMade = true;
}

void GameBoardLogic::resetStepRecords() { moveMade = true; }

void GameBoardLogic::addMoves(int32_t n) {
    if (mode) mode->addSteps(n);
    // An undo after the moves were added keeps them.
    for (GameBoardSnapshot& snapshot : snapshots) snapshot.movesLeft = clampedSum(snapshot.movesLeft, n);
}

// The falling state must be current before it is switched to its booster step. The stable report
// is then made by hand, without waiting for fallingMatchUpdate to find the board at rest.
void GameBoardLogic::usePrevProps(const Callback& callback) {
    if (!stateMachine) return;
    FallingMatchState* falling = stateMachine->getFallingMatchState();
    stateMachine->changeState(falling);
    if (falling) falling->switchToPrevPropsState(callback);
    stateMachine->onBoardStableBegan();
}

void GameBoardLogic::resurrect(int32_t) {
    usePrevProps([this]() {
        // If no booster was used, the combo, the touch lock and the play status all stay as they
        // are.
        if (!propUsed) return;
        combo = 0;
        if (delegate) delegate->setAllTouchEnable(true);
        playStatus = GamePlayStatusPlaying;
    });
    // The profile flag is set along with the event, so only the first revival is tracked. For
    // level 12 the text is "level_12"; the longest int needs 17 characters, which the buffer
    // holds.
    if (profile && !profile->isFirstRevive()) {
        profile->setFirstRevive(true);
        char text[32];
        std::snprintf(text, sizeof(text), "level_%d", levelNumber);
        if (statistics) statistics->trackEvent("firstrevival_passlevels", text);
    }
}

// Tells whether a pre-level booster would find something to act on. A kind of 10022 lies in the
// line range, so one swappable plain piece is enough, while 10070 needs two. Kinds not handled
// here give false.
bool GameBoardLogic::canUsePrevProps(GamePropsType kind) const {
    const int32_t k = kind;
    auto movable = [](const GameItemData* cell) { return cell && cell->canBeSwap() && cell->isNormalAnimal(); };
    if (k == kPrevPropAny) return true;
    if ((k >= kPrevPropLineFirst && k <= kPrevPropLineLast) || (k >= kPrevPropElementFirst && k <= kPrevPropElementLast))
        return itemBook.view.has(movable);
    if (k == kPrevPropTwoPieces) {
        int found = 0;
        for (const GameItemData* cell : itemBook.view)
            if (movable(cell) && ++found >= 2) return true;
        return false;
    }
    if (k == PropsSwap) {
        // Every unit asks the same question, so one ask per listed kind does;
        // a listed 0 would only ask this again.
        if (!runData) return false;
        // Leaving PropsSwap out of the nested question keeps the recursion one level deep.
        for (const GameProp& record : runData->prevPropBook())
            if (record.count > 0 && record.kind != PropsSwap && canUsePrevProps(record.kind)) return true;
        return false;
    }
    return false;
}

// Runs the effects of entering a status and stores the status last. Passed, for example, first
// enters Passing, which calls passLevel, and then ends as Passed, the value settle looks for.
void GameBoardLogic::setGamePlayStatus(GamePlayStatus status) {
    // Asking for the current status does nothing, so its effects, such as passLevel, are not
    // repeated.
    if (status == playStatus) return;
    switch (status) {
    case GamePlayStatusChecking:
        if (delegate) delegate->setAllTouchEnable(false);
        if (targetBook.finished(score)) {
            // Kept now because settle later turns the remaining moves into score and sets
            // movesLeft to zero.
            movesLeftAtWin = movesLeft;
            setGamePlayStatus(GamePlayStatusWinning);
        } else if (mode) {
            mode->afterFail();
        }
        break;
    case GamePlayStatusWinning:
        if (timer) timer->scheduleOnce(kWinKey, kWinDelay, [this]() { onWinDelay(); });
        break;
    case GamePlayStatusPassed:
        setGamePlayStatus(GamePlayStatusPassing);
        break;
    case GamePlayStatusPassing:
        if (delegate) delegate->passLevel(score);
        break;
    case GamePlayStatusFailed:
        if (mode) mode->afterFail();
        break;
    default:
        break;
    }
    if (status != GamePlayStatusPlaying) stopWaitingOperation();
    // A nested request stored its own value on the way; ours wins.
    playStatus = status;
}

// Chooses between a bonus phase and a plain wait. With no special piece on the board and no moves
// to turn into specials, the level passes after kPassDelay. One special piece, or one move left in
// a mode that can convert it, is enough to start the bonus phase.
void GameBoardLogic::onWinDelay() {
    if (delegate) delegate->showBonusTime(Callback());
    GameMapInitialLogic::initColorType(this, 5);
    const bool movesBecomeSpecials = mode && mode->canChangeMoveToStripe() && movesLeft >= 1;
    if (BombItemLogic::getNumSpecialBomb(this) < 1 && !movesBecomeSpecials) {
        if (timer) timer->scheduleOnce(kPassKey, kPassDelay, [this]() { setGamePlayStatus(GamePlayStatusPassed); });
        return;
    }
    // Set before the state machine is moved, so the states it enters already find the bonus phase
    // on.
    bonusPhase = true;
    combo = 0;
    if (runData) runData->disallowPause();
    if (stateMachine) {
        stateMachine->changeState(stateMachine->getFallingMatchState());
        stateMachine->onBoardStableBegan();
    }
}

void GameBoardLogic::refreshComplete() {
    moveMade = false;
    if (playStatus == GamePlayStatusPlaying) {
        // Once a booster was used, levelOver alone no longer ends the level; the mode's end
        // condition itself must hold. Without a mode the level never ends here.
        const bool ends = propUsed ? (mode && mode->reachEndCondition())
                                   : (mode && (mode->levelOver || mode->reachEndCondition()));
        if (ends) {
            if (stateMachine) stateMachine->afterRefreshStable();
            setGamePlayStatus(GamePlayStatusChecking);
        } else if (stateMachine) {
            stateMachine->onBoardStableEnded();
        }
    }
    ScoreCountLogic::endCombo(this);
}

// Skips the rest of the bonus phase: the remaining moves and the pieces on the board are paid as
// score at once, and the level is passed.
void GameBoardLogic::settle() {
    // Sent before the payout, because the listeners get the moves still left as the first value,
    // along with the cells of butterflies and special pieces.
    GameBoardEvent event(GameBoardEvent::EVENT_BONUS_SKIP_SPECIAL_EFFECTS);
    event.values.push_back(movesLeft);
    for (const GameItemData* cell : itemBook.view) {
        if (!cell || cell->none() || cell->empty()) continue;
        const bool special = cell->kind == Animal && isSpecialKind(cell->special);
        if (cell->kind == Butterfly || special) event.positions.push_back(cell->coord);
    }
    event.dispatch();

    // Without moves left, the pieces bring nothing either.
    if (movesLeft > 0) {
        // Summed in 64 bits and capped at INT_MAX before it is added. With 4 moves, two plain
        // pieces and one bird, the bonus is 4 times kSkipBonusPerMove, plus twice kSkipBonusPlain,
        // plus kSkipBonusBird.
        int64_t bonus = int64_t(movesLeft) * kSkipBonusPerMove;
        for (const GameItemData* cell : itemBook.view) {
            if (!cell || cell->none() || cell->empty() || cell->kind != Animal) continue;
            // The tiers rely on the order of the special constants: values below AnimalRowLine are
            // plain, and those from there up to AnimalWrap earn the line bonus. A value above
            // AnimalWrap other than the bird adds nothing.
            if (cell->special == AnimalColorNone || cell->special < AnimalRowLine)
                bonus += kSkipBonusPlain;
            else if (cell->special == AnimalBird)
                bonus += kSkipBonusBird;
            else if (cell->special <= AnimalWrap)
                bonus += kSkipBonusLine;
        }
        movesLeft = 0;
        score = clampedSum(score, bonus > INT_MAX ? INT_MAX : bonus);
    }

    bonusPhase = false;
    // A status of Passed means passLevel was already called on the way there, so the guard keeps
    // it from being called again.
    if (playStatus != GamePlayStatusPassed) setGamePlayStatus(GamePlayStatusPassing);
    if (stateMachine) {
        stateMachine->changeState(stateMachine->getFallingMatchState());
        stateMachine->onBoardStableEnded();
    }
}

// ---- waiting and advice ----

void GameBoardLogic::startWaitingOperation() {
    // showSuggest refuses while this is false, so the timed steps depend on it.
    waiting = true;
    startAIPropAdvise();
    propUsed = false;
    // Callbacks queued while these run wait for the next time.
    std::vector<Callback> callbacks;
    // The swap empties the shared list, so each callback runs once, and adding to that list from a
    // callback cannot disturb the loop.
    callbacks.swap(waitingCallbacks);
    for (Callback& callback : callbacks)
        if (callback) callback();
}

void GameBoardLogic::stopWaitingOperation() {
    waiting = false;
    stopAIPropAdvise();
    if (boardView) boardView->hideSuggest();
}

// An index of 0 already counts as running; only a negative one means no tutorial.
bool GameBoardLogic::tutorialRunning() { return qk::TeachManager::getInstance()->teachIndex >= 0; }

// Queues three tries on the view, at 0.5, 2.0 and 3.5 seconds of waiting. A try that shows
// something stops the sequence by its tag, so the later ones do not run.
void GameBoardLogic::startAIPropAdvise() {
    if (!boardView || tutorialRunning()) return;
    auto first = eng::CallFunc::create([this]() {
        if (kInteractionSuggestEnableLastBlood)
            showSuggest({SuggestLastBlood}, {PropsHammer, PropsRowAndColumn, PropsColorBlast, PropsAreaBlast});
    });
    auto second = eng::CallFunc::create([this]() {
        // The swap is tried only when the first offer was not shown. If the view answers
        // PropsSwap, that counts as nothing shown, and the third step still comes.
        if (!showSuggest({SuggestUnreachableTarget}, {bestPropsTypeForSuggest()}))
            showSuggest({SuggestSwapForTarget}, {PropsSwap});
    });
    auto third = eng::CallFunc::create([this]() {
        if (kInteractionSuggestEnableSpecial && showSuggest({SuggestSpecialForTarget}, {bestPropsTypeForSuggest()}))
            return;
        showSuggest({SuggestBestSwap}, {PropsHammer, PropsColorChange, PropsForceSwap, PropsSwap});
    });
    eng::Sequence* sequence =
        eng::Sequence::create(eng::DelayTime::create(kSuggestFirstWait), first, eng::DelayTime::create(kSuggestStepWait),
                              second, eng::DelayTime::create(kSuggestStepWait), third);
    sequence->setTag(BoardViewHooks::kSuggestActionTag);
    boardView->runViewSequence(sequence);
}

void GameBoardLogic::stopAIPropAdvise() {
    if (!boardView) return;
    boardView->stopViewSequences(BoardViewHooks::kHintActionTag);
    boardView->stopViewSequences(BoardViewHooks::kSuggestActionTag);
}

bool GameBoardLogic::showSuggest(const std::vector<InteractionSuggestType>& kinds,
                                 const std::vector<GamePropsType>& props) {
    // Stands in for a shown suggestion, so nothing further is tried.
    if (tutorialRunning()) return true;
    // Checked when the step fires, since the player may have touched the board or the waiting may
    // have ended after the sequence was queued.
    if (!boardView || !boardView->isTouchEnable() || boardView->isInTouch() || !waiting) return false;
    const GamePropsType shown = boardView->showSuggest(kinds, props);
    // PropsSwap stands for no booster here: the delegate is not told and the sequence goes on.
    if (shown == PropsSwap) return false;
    if (delegate) delegate->onShowSuggest(shown);
    boardView->stopViewSequences(BoardViewHooks::kSuggestActionTag);
    return true;
}

void GameBoardLogic::showEliminateAdvise() {
    const size_t n = hintMove.coords.size();
    for (size_t i = 0; i < n && boardView; ++i) {
        const IntCoord& c = hintMove.coords[i];
        // The last cell is shown moving along the hint's direction and the others against it. With
        // three cells and a direction of row 0, column 1, the third gets column 1 and the first
        // two get column -1. Only one axis is turned round, the row if it is not zero.
        if (i + 1 == n) {
            boardView->showAdviseEffect(c, hintMove.direction, true);
        } else {
            IntCoord back = hintMove.direction;
            if (back.row != 0)
                back.row = -back.row;
            else
                back.column = -back.column;
            boardView->showAdviseEffect(c, back, false);
        }
    }
    qk::SoundManager::getInstance()->playSound(kHintSound);
}

void GameBoardLogic::hideEliminateAdvise() {
    if (boardView)
        for (const IntCoord& c : hintMove.coords) boardView->stopAdviseEffect(c);
    // Cleared last, because the loop above needs the cells to know which effects to stop.
    hintMove.clear();
}

GamePropsType GameBoardLogic::bestPropsTypeForSuggest() const {
    // The hammer is the default, also without a profile. With no hammer and two row-and-column
    // boosters the latter is chosen; with none of either it is the hammer again.
    if (profile && profile->getUserPropNumber(kItemRowAndColumn) != 0 && profile->getUserPropNumber(kItemHammer) == 0)
        return PropsRowAndColumn;
    return PropsHammer;
}

GamePropsType GameBoardLogic::hasPropTeacher() const {
    const vesk::RDTeachData* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
    const vesk::Teach* teach = table ? table->getTeachData(levelNumber) : nullptr;
    // PropsSwap is the answer for no booster tutorial: the level has none, it was already taught,
    // or its type is not one of the three below.
    if (!teach || (profile && profile->isTeached(teach->teachId))) return PropsSwap;
    switch (teach->type) {
    case PropsHammer:
    case PropsRowAndColumn:
    case PropsColorBlast:
        return GamePropsType(teach->type);
    default:
        return PropsSwap;
    }
}

bool GameBoardLogic::hasTeacher(int32_t teachType) const {
    const vesk::RDTeachData* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
    const vesk::Teach* teach = table ? table->getTeachData(levelNumber) : nullptr;
    // Without a profile nothing counts as taught, so the type alone decides.
    return teach && !(profile && profile->isTeached(teach->teachId)) && teach->type == teachType;
}
