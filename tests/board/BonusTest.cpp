#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BangerState.h"
#include "board/settle/BaseStableState.h"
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
#include "board/settle/StableStateMachine.h"
#include "board/settle/TarotState.h"
#include "board/settle/WormHoleState.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/ParticleFixture.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using boardtest::CallLog;
using testsupport::AutoPlayer;
using testsupport::LevelBuilder;

namespace {

// The in-level screen's bonus calls, with the play status each came at; it
// can hold the stars' landings back.
class BonusScreen : public vesk::UIFormGame {
public:
    // The log belongs to the caller and has to outlive the screen, which only keeps the pointer.
    static BonusScreen* create(CallLog* log) {
        return eng::finishCreate(new BonusScreen(log), [](BonusScreen* s) { return s->init(); });
    }

    void passLevel(int32_t score) override { note("passLevel " + std::to_string(score)); }
    void showBonusTime(const std::function<void()>&) override { note("showBonusTime"); }
    void setMoveOrTimeCountCallback(int32_t moves) override { note("moves " + std::to_string(moves)); }
    void setMoveEffect() override { note("setMoveEffect"); }
    void removeMoveEffect() override { note("removeMoveEffect"); }
    eng::Vec2 getMoveCounterWorldPosition() const override { return counter; }
    void playBonusStepAnimation(const IntCoord& c, const std::function<void()>& landed) override {
        note("star " + boardtest::str(c));
        // The landing callback is what lets the conversion state finish. Holding it back shows
        // what that state does while stars are still in flight.
        if (holdLandings)
            held.push_back(landed);
        else
            landed();
    }

    // Lands the held stars, oldest first.
    void land(size_t n) {
        for (size_t i = 0; i < n && !held.empty(); ++i) {
            // The callback is copied and taken out of the queue before it runs, so the queue is
            // already in order if landing leads to further calls.
            std::function<void()> landed = held.front();
            held.erase(held.begin());
            landed();
        }
    }

    GameBoardLogic* logic = nullptr;
    eng::Vec2 counter;
    bool holdLandings = false;
    std::vector<std::function<void()>> held;

private:
    explicit BonusScreen(CallLog* log) : _log(log) {}
    void note(const std::string& s) {
        // The status is read when the call is made, so an entry such as "passLevel 0 @2" proves
        // that the stored status had not moved on yet. Without a logic the suffix is left out.
        _log->push_back(s + (logic ? " @" + std::to_string(int(logic->playStatus)) : std::string()));
    }
    CallLog* _log;
};

// Runs alone at a stable moment while told to.
class ReadyState : public BaseStableState {
public:
    void onEnter() override {
        BaseStableState::onEnter();
        ++entered;
    }
    // The machine asks this at a stable moment, and the test answers by setting the flag.
    bool isMatched() override { return ready; }
    bool ready = false;
    int entered = 0;
};

// The real rules and turn states; a screen only when asked for.
class BonusTest : public boardtest::BoardLogicTest {
public:
    void TearDown() override {
        // The logic goes first because its delegate points at the screen. Both pointers are then
        // cleared, so the base teardown finds nothing left over.
        delete logic;
        logic = nullptr;
        if (bonusScreen) bonusScreen->removeFromParent();
        bonusScreen = nullptr;
        BoardLogicTest::TearDown();
    }

    // Builds a level with the real rules and looks up its machines. On failure it returns null
    // before those pointers are renewed, so every caller has to stop there. The pointers lead into
    // the logic and are valid only until the next call.
    GameBoardLogic* buildReal(const LevelBuilder& builder, bool withScreen) {
        delete logic;
        logic = nullptr;
        if (bonusScreen) bonusScreen->removeFromParent();
        bonusScreen = nullptr;
        calls.clear();
        // The previous logic was created with the address of this level, so it must be gone before
        // the level is overwritten.
        level = builder.load();
        logic = GameBoardLogic::create(&level, 0);
        if (!logic) return nullptr;
        if (withScreen) {
            bonusScreen = BonusScreen::create(&calls);
            bonusScreen->logic = logic;
            scene->addChild(bonusScreen);
            // Set after the logic is created, so calls made during creation do not reach the
            // screen.
            logic->delegate = bonusScreen;
        }
        machine = logic->stateMachine.get();
        falling = machine->getFallingMatchState();
        settle = falling->getStableStateMachine();
        return logic;
    }

    template <class T>
    T* stateOf(int list) const {
        // The list ends with a null entry. Casting null gives null, so that entry is passed over
        // without a check of its own.
        for (const auto& state : *settle->getList(list))
            if (auto* found = dynamic_cast<T*>(state.get())) return found;
        return nullptr;
    }

    // Frames of the settle machine alone, with nothing falling.
    void updates(int n) {
        for (int i = 0; i < n; ++i) settle->update(1.f / 60.f);
    }

    // The win sequence's hand-over to the bonus phase, as the board logic does it.
    void startBonus() {
        // The flag has to be set before the stable moment begins, since that is when the machine
        // chooses which list to run.
        logic->bonusPhase = true;
        machine->changeState(falling);
        machine->onBoardStableBegan();
    }

    int specials(AnimalTypeConfig kind) const {
        int n = 0;
        // Cells can be null where the level has none. Specials that have gone off no longer count,
        // as their kind or special has changed.
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->is(Animal) && cell->special == kind) ++n;
        return n;
    }

    // Three rows of plain pieces without a match.
    static LevelBuilder plainBoard(int moves) {
        return LevelBuilder(7).board({"1:1 1:2 1:1", "1:3 1:1 1:4", "1:2 1:3 1:4"}).moves(moves).seed(3);
    }
    // Six by six plain pieces under spawners, for the hint to play whole.
    static LevelBuilder wholeLevel(int moves, int wanted) {
        std::vector<std::string> rows(6, "1 1 1 1 1 1");
        rows[5] = "1:1 1 1 1 1 1";
        return LevelBuilder(4).board(rows).spawnersOnTop().colours(4).moves(moves).seed(21).target("1_1", wanted);
    }

    BonusScreen* bonusScreen = nullptr;
    StateMachine* machine = nullptr;
    FallingMatchState* falling = nullptr;
    StableStateMachine* settle = nullptr;
};

using SettleListsTest = BonusTest;

} // namespace

// ---- the lists ----

TEST_F(SettleListsTest, EveryStateStandsInItsListInOrder) {
    // The order is part of the rules, since a state hands over to the one behind it. A new state
    // has to be entered in this table at its place.
    ASSERT_NE(buildReal(plainBoard(5), false), nullptr);
    const std::vector<std::vector<std::type_index>> expected = {
        {typeid(TarotState), typeid(CollectFloorState), typeid(DandelionState), typeid(CrystalBottleState),
         typeid(CrownState), typeid(ExploreState), typeid(BatteryState), typeid(GunBombState), typeid(MagicLampState),
         typeid(BangerState)},
        {typeid(DyeFloorState), typeid(ConveyorFloorState), typeid(LiftState), typeid(SpiderState),
         typeid(FurballTransferState), typeid(InactiveBlockerState), typeid(CrystalState), typeid(GunRotateState),
         typeid(FlipFloorState), typeid(WormHoleState), typeid(MossState), typeid(PrevPropsState),
         typeid(BoardBoostState), typeid(NeedRefreshState)},
        {typeid(BonusAutoBombState), typeid(BonusStepToLineState), typeid(BonusLastBombState), typeid(GameOverState)},
    };
    for (int i = 0; i < StableStateMachine::ListCount; ++i) {
        SCOPED_TRACE(i);
        const StableStateMachine::StateList& list = *settle->getList(i);
        // One more than expected, for the null entry that marks the end of each list.
        ASSERT_EQ(list.size(), expected[size_t(i)].size() + 1);
        EXPECT_EQ(list.back(), nullptr);
        for (size_t k = 0; k < expected[size_t(i)].size(); ++k) {
            ASSERT_NE(list[k], nullptr);
            // The exact type is compared, so a class derived from the expected one would not pass.
            EXPECT_EQ(std::type_index(typeid(*list[k])), expected[size_t(i)][k]) << k;
            EXPECT_EQ(list[k]->machine, settle);
            EXPECT_EQ(list[k]->logic, logic);
        }
    }
    // The two direct getters must return the very objects that stand in the list, not copies
    // beside it.
    EXPECT_EQ(settle->getPrevPropsState(), stateOf<PrevPropsState>(StableStateMachine::AfterMoveList));
    EXPECT_EQ(settle->getBoardBoostState(), stateOf<BoardBoostState>(StableStateMachine::AfterMoveList));
}

// Nothing on this board gives an after-move state any work, so each passes on at once and the
// chain ends within the call. The target of 30 is far from met, so the turn goes back to waiting
// for a move.
TEST_F(SettleListsTest, AChainAfterAUsedMovePassesThroughTheWholeListAtOnce) {
    ASSERT_NE(buildReal(plainBoard(5).target("1_1", 30), false), nullptr);
    machine->changeState(falling);
    logic->playStatus = GamePlayStatusPlaying;
    logic->moveMade = true;
    falling->onBoardStableBegan();
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    EXPECT_FALSE(logic->moveMade) << "the reshuffle check ended the chain";
    EXPECT_EQ(falling->nextState, machine->getWaitingState());
    EXPECT_TRUE(logic->actionArray.general().empty());
}

// ---- bonus states ----

TEST_F(BonusTest, BonusStatesWaitTheirUpdatesBeforeActing) {
    // The states count updates before they act. Each row is run to one update short of its number,
    // where nothing may have happened, and then one further.
    struct Case {
        const char* name;
        int updates;  // the update at which the state acts
        std::function<BaseStableState*(BonusTest*)> state;
    };
    const Case cases[] = {
        {"auto bomb", 129, [](BonusTest* t) { return t->stateOf<BonusAutoBombState>(2); }},
        {"last bomb", 31, [](BonusTest* t) { return t->stateOf<BonusLastBombState>(2); }},
        {"game over", 31, [](BonusTest* t) { return t->stateOf<GameOverState>(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without moves or specials on the board there is nothing to convert or set off, which
        // leaves only the waiting to be measured.
        ASSERT_NE(buildReal(plainBoard(0), true), nullptr);
        logic->playStatus = GamePlayStatusChecking;
        BaseStableState* state = c.state(this);
        // Still moving: a finished bomb state waits for the next stable moment.
        logic->stable = false;
        // Changing to the state directly skips the rest of the chain, so the count starts at 0
        // here.
        settle->change(state);
        updates(c.updates - 1);
        EXPECT_EQ(settle->getCurrentState(), state);
        EXPECT_EQ(state->next, nullptr);
        updates(1);
        if (dynamic_cast<GameOverState*>(state)) {
            EXPECT_EQ(settle->getCurrentState(), nullptr);
            EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
            EXPECT_EQ(calls, (CallLog{"passLevel 0 @2"}));
        } else {
            // The bomb states have chosen their successor but stay current, because the board is
            // marked as not stable. Game over does not wait for that and ends at once.
            EXPECT_EQ(settle->getCurrentState(), state);
            EXPECT_EQ(state->next, settle->getNextState(state)) << "nothing left to set off";
        }
    }
}

TEST_F(BonusTest, AutoBombSetsOffOneSpecialPerAttemptAndGoesOnAtOnceOnARestingBoard) {
    ASSERT_NE(buildReal(LevelBuilder(7).board({"1:1 56:2 1:1", "1:3 1:1 1:4"}).moves(0).seed(3), false), nullptr);
    // The board holds one wrap, at (0,1). With the board already at rest, the state does not have
    // to wait for another stable moment after its last attempt.
    auto* bomb = stateOf<BonusAutoBombState>(StableStateMachine::BonusList);
    logic->stable = true;
    logic->handled = true;
    settle->change(bomb);
    updates(129);
    // The first attempt marks the wrap as hit but does not end the state, as a later attempt might
    // find another special.
    EXPECT_EQ(logic->getCell(IntCoord(0, 1, 0))->status, ItemStatusHit);
    EXPECT_EQ(settle->getCurrentState(), bomb);
    // The wrap is still going off: nothing more to set off at the next attempt,
    // and the board at rest lets the chain go on now (no moves: to the last bombs).
    updates(10);
    EXPECT_EQ(settle->getCurrentState(), stateOf<BonusLastBombState>(StableStateMachine::BonusList));
}

TEST_F(BonusTest, HeldStateCountsAgainOnceNothingRunsAloneOrWhenEnteredAgain) {
    ASSERT_NE(buildReal(plainBoard(0), false), nullptr);
    auto* ready = new ReadyState();
    // Placed at the front of the matched list, it is asked before the real states. The machine
    // owns it from here on, and the raw pointer is only for switching it and reading its count.
    ASSERT_TRUE(settle->insertState(StableStateMachine::MatchedList, 0, std::unique_ptr<BaseStableState>(ready)));
    logic->stable = false;
    for (BaseStableState* state : {static_cast<BaseStableState*>(stateOf<BonusAutoBombState>(2)),
                                   static_cast<BaseStableState*>(stateOf<BonusLastBombState>(2))}) {
        settle->change(state);
        ready->ready = true;
        // While a state that runs alone is ready, the bonus state is not replaced but stopped, and
        // it stays the current one.
        settle->onEnter();
        EXPECT_TRUE(state->stopped);
        EXPECT_EQ(settle->getCurrentState(), state);
        // Far more than either state needs, so a count that went on while held would show up.
        updates(500);
        EXPECT_EQ(state->next, nullptr) << "no frame counted while held";

        // A stable moment at which nothing runs alone lets it go on.
        ready->ready = false;
        settle->onEnter();
        EXPECT_FALSE(state->stopped);
        // Long enough for both: the auto bomb acts at update 129, the last bomb already at 31.
        updates(129);
        EXPECT_NE(state->next, nullptr);

        // A hold left from an earlier chain is gone when the state starts again.
        state->stopUpdate();
        settle->onExit();
        settle->change(state);
        // Entering clears the stop. If it did not, a state held at the end of one chain would
        // never count in the next.
        EXPECT_FALSE(state->stopped);
        settle->onExit();
    }
    // One entry for each of the two states, since it was ready only once per round.
    EXPECT_EQ(ready->entered, 2);
}

// Each step spends one move and turns one plain piece into a row or column special. When the
// pieces run out first, the step that finds none drops the rest: five moves and three pieces show
// 4, 3, 2 and then 0.
TEST_F(BonusTest, MovesBecomeLineSpecialsUntilMovesOrPiecesRunOut) {
    struct Case {
        const char* name;
        LevelBuilder level;
        int moves;
        int conversions;
        CallLog shown;
    };
    // Three plain pieces; ten plain pieces.
    const LevelBuilder three = LevelBuilder(7).board({"1:1 1:2 1:3", "6 6 6"}).seed(3);
    const LevelBuilder ten = LevelBuilder(7).board({"1:1 1:2 1:1 1:2 1:1", "1:3 1:4 1:3 1:4 1:3"}).seed(3);
    const Case cases[] = {
        {"pieces run out first", three, 5, 3, {"moves 4 @2", "moves 3 @2", "moves 2 @2", "moves 0 @2"}},
        {"moves run out first", ten, 2, 2, {"moves 1 @2", "moves 0 @2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(buildReal(LevelBuilder(c.level).moves(c.moves), true), nullptr);
        logic->playStatus = GamePlayStatusChecking;
        // Held stars keep the phase open, so conversion and landing can be checked apart.
        bonusScreen->holdLandings = true;
        auto* step = stateOf<BonusStepToLineState>(StableStateMachine::BonusList);
        settle->change(step);
        ASSERT_EQ(settle->getCurrentState(), step);
        EXPECT_EQ(calls, (CallLog{"setMoveEffect @2"}));
        calls.clear();

        // A step every ninth update; one more step finds nothing to convert.
        updates(9 * (c.conversions + 1));
        EXPECT_EQ(bonusScreen->held.size(), size_t(c.conversions));
        EXPECT_EQ(logic->movesLeft, 0);
        CallLog shown;
        for (const std::string& call : calls)
            if (call.rfind("moves", 0) == 0) shown.push_back(call);
        EXPECT_EQ(shown, c.shown);
        // The direction is left to chance, so the two kinds are added together.
        EXPECT_EQ(specials(AnimalRowLine) + specials(AnimalColumnLine), c.conversions);

        // The phase ends with the last landing, not before.
        bonusScreen->land(size_t(c.conversions - 1));
        EXPECT_EQ(settle->getCurrentState(), step);
        calls.clear();
        bonusScreen->land(1);
        // A converted move is worth 1500 points, so three give 4500 and two give 3000.
        EXPECT_EQ(logic->score, 1500 * c.conversions);
        EXPECT_EQ(calls, (CallLog{"removeMoveEffect @2"}));
        EXPECT_EQ(settle->getCurrentState(), stateOf<BonusLastBombState>(StableStateMachine::BonusList));
    }
}

// The effect is a child of the screen and has to go when the state exits, not when the last move
// is converted. Two held stars keep those moments apart.
TEST_F(BonusTest, MoveVicShowsAtTheMoveCounterUntilTheStateExits) {
    testsupport::ParticleFixture particles;
    particles.group("move_vic", {{"glow", testsupport::ParticleFixture::emitter("", 1, 4, 0.5f)}});
    ASSERT_TRUE(particles.load());
    ASSERT_NE(buildReal(plainBoard(2), true), nullptr);
    bonusScreen->setPosition(eng::Vec2(100, 50));
    bonusScreen->counter = eng::Vec2(400, 300);
    logic->playStatus = GamePlayStatusChecking;
    auto* step = stateOf<BonusStepToLineState>(StableStateMachine::BonusList);
    auto movesVic = [&] {
        std::vector<qk::ParticleGroup*> found;
        for (eng::Node* child : bonusScreen->getChildren())
            if (auto* g = dynamic_cast<qk::ParticleGroup*>(child); g && g->getGroupName() == "move_vic")
                found.push_back(g);
        return found;
    };
    bonusScreen->holdLandings = true;
    settle->change(step);
    ASSERT_EQ(movesVic().size(), 1u);
    qk::ParticleGroup* shown = movesVic()[0];
    EXPECT_EQ(step->getMoveParticle(), shown);
    EXPECT_EQ(shown->getLocalZOrder(), BonusStepToLineState::kMoveParticleZ);
    // The counter is given in world coordinates and the effect needs the screen's own: (400,300)
    // less the screen's (100,50) is (300,250).
    EXPECT_EQ(shown->getPosition(), eng::Vec2(300, 250));

    // Two conversions and the step that finds nothing, 3 * 9 = 27 updates. The effect stays up
    // because no star has landed.
    updates(27);
    EXPECT_EQ(movesVic().size(), 1u);
    bonusScreen->land(2);
    ASSERT_EQ(settle->getCurrentState(), stateOf<BonusLastBombState>(StableStateMachine::BonusList));
    EXPECT_TRUE(movesVic().empty());
    EXPECT_EQ(step->getMoveParticle(), nullptr);
    // Drops the loaded particle data, so the second half runs without the group.
    qk::ExtendParticleDataManager::destroyInstance();

    // Without the group there is nothing to show, and nothing breaks.
    ASSERT_NE(buildReal(plainBoard(2), true), nullptr);
    logic->playStatus = GamePlayStatusChecking;
    settle->change(stateOf<BonusStepToLineState>(StableStateMachine::BonusList));
    EXPECT_TRUE(movesVic().empty());
    // The screen's own move effect is still asked for, as it does not depend on the particle
    // group.
    EXPECT_EQ(calls.front(), "setMoveEffect @2");
}

// Any one of the three reasons is enough to pass the state by. This happens on entry, before a
// single update, and the screen sees no sign of it.
TEST_F(BonusTest, ConversionIsSkippedWhenMovesCannotBecomeSpecials) {
    struct Case {
        const char* name;
        int moves;
        bool freeMoves;
        bool modeRefuses;
    };
    const Case cases[] = {
        {"free moves", 5, true, false}, {"mode refuses", 5, false, true}, {"no move left", 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(buildReal(plainBoard(c.moves), true), nullptr);
        logic->freeMoves = c.freeMoves;
        if (c.modeRefuses) {
            auto* refusing = new boardtest::RecordingMode(logic, &calls);
            // The mode is asked whether moves may become specials, and this one refuses. It shares
            // the call list, so the empty list below also means that it recorded nothing.
            logic->mode.reset(refusing);
        }
        settle->change(stateOf<BonusStepToLineState>(StableStateMachine::BonusList));
        EXPECT_EQ(settle->getCurrentState(), stateOf<BonusLastBombState>(StableStateMachine::BonusList));
        // Skipping does not spend the moves, unlike a conversion that runs out of pieces.
        EXPECT_EQ(logic->movesLeft, c.moves);
        EXPECT_EQ(specials(AnimalRowLine) + specials(AnimalColumnLine), 0);
        EXPECT_TRUE(calls.empty());
    }
}

// The cells to convert are chosen when the state is entered, but each is converted later. In
// between a cell can change, so it has to be checked again when its turn comes.
TEST_F(BonusTest, AConvertedCellMustStillHoldAPlainPiece) {
    struct Case {
        const char* name;
        std::function<void(GameItemData*)> change;
    };
    const Case cases[] = {
        {"became a wrap", [](GameItemData* cell) { cell->changeItemType(cell->item.color, AnimalWrap); }},
        {"piece gone", [](GameItemData* cell) { cell->cleanAnimalLikeData(); }},
        {"piece going off", [](GameItemData* cell) { cell->status = ItemStatusHit; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(buildReal(LevelBuilder(7).board({"1:1 1:2"}).moves(2).seed(3), false), nullptr);
        logic->playStatus = GamePlayStatusChecking;
        auto* step = stateOf<BonusStepToLineState>(StableStateMachine::BonusList);
        settle->change(step);
        // Two moves and two pieces put both cells on the list, so the changed one is certain to
        // come up.
        ASSERT_EQ(logic->bonusChangeList.size(), 2u);
        GameItemData* changed = logic->getCell(IntCoord(0, 1, 0));
        c.change(changed);
        // A full copy is taken after the change, so the comparison shows that the step itself left
        // the cell alone.
        const GameItemData before(*changed);
        // Two steps of nine updates, one for each cell on the list.
        updates(18);
        EXPECT_EQ(changed->special, before.special);
        EXPECT_EQ(changed->kind, before.kind);
        const GameItemData* other = logic->getCell(IntCoord(0, 0, 0));
        EXPECT_TRUE(other->special == AnimalRowLine || other->special == AnimalColumnLine);
        // Only the converted piece scores. With no screen there is no star to wait for, and the
        // state has already ended.
        EXPECT_EQ(logic->score, 1500);
        EXPECT_EQ(settle->getCurrentState(), stateOf<BonusLastBombState>(StableStateMachine::BonusList));
    }
}

// A star keeps its callback after the bonus phase has been skipped. When it lands late it must
// neither add points nor start the chain again.
TEST_F(BonusTest, LandingAfterTheSkipChangesNothing) {
    ASSERT_NE(buildReal(plainBoard(3), true), nullptr);
    logic->playStatus = GamePlayStatusChecking;
    bonusScreen->holdLandings = true;
    startBonus();
    settle->change(stateOf<BonusStepToLineState>(StableStateMachine::BonusList));
    updates(9);
    ASSERT_EQ(bonusScreen->held.size(), 1u);
    // Skipping ends the current state at once and moves the play status on, with one star still in
    // flight.
    logic->settle();
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    const int32_t score = logic->score;
    bonusScreen->land(1);
    EXPECT_EQ(logic->score, score);
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassing);
}

// Effects and stars are the screen's part, but the phase must not depend on their callbacks to
// end.
TEST_F(BonusTest, BonusPhaseWithoutAScreenStillEnds) {
    // A line special to set off, a wrap, and moves to convert.
    ASSERT_NE(buildReal(LevelBuilder(7)
                            .board({"1:1 1:2 1:3 1:4", "1:2 54:3 1:4 1:1", "1:3 1:4 56:1 1:2", "1:4 1:1 1:2 1:3"})
                            .spawnersOnTop()
                            .colours(4)
                            .moves(3)
                            .seed(8),
                        false),
              nullptr);
    // A fixed seed makes the whole run repeatable, including the choice of pieces and directions.
    eng::random()->seedAllForTests(6);
    testsupport::ScriptedBoardView view(logic->actionArray);
    AutoPlayer player(logic, view);
    logic->playStatus = GamePlayStatusChecking;
    startBonus();
    int frames = 0;
    // The cap turns a phase that never ends into a failure instead of an endless loop. The frame
    // count is added to the message.
    for (; frames < AutoPlayer::kFrameCap && logic->playStatus != GamePlayStatusPassed; ++frames) player.frame();
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassed) << frames << " frames";
    EXPECT_EQ(logic->movesLeft, 0);
    // Three moves at 1500 points make 4500. The specials going off may add more, so this is only a
    // lower limit.
    EXPECT_GE(logic->score, 3 * 1500);
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    EXPECT_EQ(specials(AnimalRowLine) + specials(AnimalColumnLine) + specials(AnimalWrap), 0)
        << "every special went off";
}

// ---- whole levels ----

TEST_F(BonusTest, AutoPlayerWinsThroughTheBonusPhaseAndLoses) {
    // Both levels share a layout and differ only in numbers: 12 pieces in 40 moves can be done
    // early, 500 in 3 moves cannot be done at all.
    struct Case {
        const char* name;
        int moves;
        int wanted;
        bool wins;
    };
    const Case cases[] = {{"win", 40, 12, true}, {"loss", 3, 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::random()->seedAllForTests(5);
        ASSERT_NE(buildReal(wholeLevel(c.moves, c.wanted), true), nullptr);
        testsupport::ScriptedBoardView view(logic->actionArray);
        AutoPlayer player(logic, view);
        ASSERT_TRUE(player.start());
        player.playToEnd(200);
        // The last thing the player did must be a move. Any other result would mean that it
        // stopped for a reason that is not the end of the level.
        ASSERT_EQ(player.lastResult, AutoPlayer::MovePlayed);
        // The calls made during play are dropped, so the list starts with the end of the level.
        calls.clear();

        // The win sequence waits on the board's timer: engine frames too.
        std::vector<int> statuses{int(logic->playStatus)};
        // A lost level never reaches the passed status, so it would use up the whole cap. 300
        // frames are enough to see that nothing starts.
        const int cap = c.wins ? AutoPlayer::kFrameCap : 300;
        for (int i = 0; i < cap && logic->playStatus != GamePlayStatusPassed; ++i) {
            player.frame();
            eng::Director::instance()->runFrame(AutoPlayer::kFrameTime);
            // Only changes are stored, so the list stays short and shows the path of the status
            // rather than its length.
            if (statuses.back() != int(logic->playStatus)) statuses.push_back(int(logic->playStatus));
        }
        if (!c.wins) {
            EXPECT_FALSE(logic->targetBook.finished(logic->score));
            EXPECT_FALSE(logic->bonusPhase);
            // After a loss the screen hears nothing of a bonus phase or a pass.
            EXPECT_TRUE(calls.empty()) << calls.size();
            continue;
        }
        // The bonus phase spends the moves down to 0, so the number at the win has to be read from
        // its own field.
        const int movesAtWin = logic->movesLeftAtWin;
        ASSERT_GT(movesAtWin, 0);
        EXPECT_EQ(statuses, (std::vector<int>{GamePlayStatusChecking, GamePlayStatusPassed}));
        EXPECT_EQ(logic->movesLeft, 0);
        ASSERT_FALSE(calls.empty());
        // Win sequence (status 3) first, the stars next, then the pass (5)
        // while the stored status is still 2; 4 is stored last.
        EXPECT_EQ(calls.front(), "showBonusTime @2");
        // The score is read after everything has ended, so the screen must have been given the
        // final one with all bonus points in it.
        EXPECT_EQ(calls.back(), "passLevel " + std::to_string(logic->score) + " @2");
        int stars = 0;
        for (const std::string& call : calls)
            if (call.rfind("star", 0) == 0) ++stars;
        EXPECT_GE(stars, 1);
        // There is at most one star for each move left. There can be fewer, because the plain
        // pieces may run out first.
        EXPECT_LE(stars, movesAtWin);
        EXPECT_NE(std::find(calls.begin(), calls.end(), "removeMoveEffect @2"), calls.end());
        EXPECT_EQ(settle->getCurrentState(), nullptr);
    }
}

TEST_F(BonusTest, AutoPlayerWinsALevelWithoutAScreenToPassed) {
    struct Case {
        const char* name;
        int moves;
        int wanted;
        bool movesLeft;
    };
    // Moves left make a bonus phase; none left go straight to the pass wait.
    const Case cases[] = {{"moves left", 40, 12, true}, {"every move used", 8, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::random()->seedAllForTests(5);
        ASSERT_NE(buildReal(wholeLevel(c.moves, c.wanted), false), nullptr);
        testsupport::ScriptedBoardView view(logic->actionArray);
        AutoPlayer player(logic, view);
        ASSERT_TRUE(player.start());
        player.playToEnd(200);
        ASSERT_EQ(player.lastResult, AutoPlayer::MovePlayed);
        // Confirms that each row really takes its intended path. In the second the target is met
        // with the last move, so nothing remains to convert.
        EXPECT_EQ(logic->movesLeft > 0, c.movesLeft);
        for (int i = 0; i < AutoPlayer::kFrameCap && logic->playStatus != GamePlayStatusPassed; ++i) {
            player.frame();
            // As with a screen, the end of the level waits on a timer that only engine frames
            // advance. Running the player's frames alone would not get there.
            eng::Director::instance()->runFrame(AutoPlayer::kFrameTime);
        }
        EXPECT_EQ(logic->playStatus, GamePlayStatusPassed);
        EXPECT_EQ(logic->movesLeft, 0);
    }
}
