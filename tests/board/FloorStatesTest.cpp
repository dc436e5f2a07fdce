/*
 * Checks the floor states that run after a used move while the board settles: dye, conveyor, lift,
 * gun, flip floor and worm hole. buildSettle() loads a level and finds the settle machine, state()
 * picks one state from its chain, and onEnter() or play() then queues actions in
 * logic->actionArray. playActions() lets a scripted view end those actions and the runner apply
 * them, after which the state names its successor and asks for a new settle. Tests that only
 * inspect actions clear the queue themselves. The last test leaves these helpers aside and plays
 * whole moves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/ConveyorFloorState.h"
#include "board/settle/DyeFloorState.h"
#include "board/settle/FlipFloorState.h"
#include "board/settle/GunRotateState.h"
#include "board/settle/LiftState.h"
#include "board/settle/StableStateMachine.h"
#include "board/settle/WormHoleState.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/BoardFixture.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// One moving route from an origin, as the level file writes it.
std::string route(int id, int row, int column, const std::vector<std::pair<int, int>>& steps, int interval = 0) {
    // Each step is relative to the cell before it, not to the origin: {0,1}, {1,0}, {0,-1}, {-1,0}
    // from (0,0) visits (0,1), (1,1), (1,0) and comes back to (0,0).
    std::string offsets;
    for (const auto& s : steps) {
        if (!offsets.empty()) offsets += ", ";
        offsets += "{\"row\": " + std::to_string(s.first) + ", \"col\": " + std::to_string(s.second) + "}";
    }
    // The id is the key of the outer object, so one call describes one route. A level with two
    // routes has to write its text out by hand.
    return "{\"" + std::to_string(id) + "\": {\"type\": 3, \"step\": 1, \"interval\": " + std::to_string(interval) +
           ", \"reverse\": false, \"originList\": [{\"row\": " + std::to_string(row) +
           ", \"col\": " + std::to_string(column) + "}], \"offsetList\": [" + offsets + "]}}";
}

// The members are public because the case tables call them from lambdas through a
// FloorStatesTest&; a TEST_F body is a derived class and could not reach protected members that
// way. buildSettle() must run before the other helpers, since it sets settle.
class FloorStatesTest : public BoardLogicTest {
public:
    void buildSettle(const LevelBuilder& builder) {
        ASSERT_NE(build(builder), nullptr);
        StateMachine* machine = logic->stateMachine.get();
        ASSERT_TRUE(machine->installState(StateMachine::FallingMatch, std::make_unique<FallingMatchState>()));
        ASSERT_TRUE(machine->installState(StateMachine::Waiting, std::make_unique<WaitingState>()));
        // The settle machine is handed out by the falling state, so it can be fetched only once
        // that state is installed.
        settle = machine->getFallingMatchState()->getStableStateMachine();
        ASSERT_NE(settle, nullptr);
        logic->playStatus = GamePlayStatusPlaying;
        // Start with no check asked for and none listed, so that whatever a test later finds in
        // needCheck or checkList was put there by the state it ran.
        logic->needCheck = false;
        logic->checkList.clear();
    }

    // The machine's own state of that class; one is put at the head of the
    // chain when the machine does not list it.
    template <class T>
    T* state() {
        // A second call finds the same object again, including one inserted below on the first
        // call. Counters such as counted therefore live on between calls within one board.
        for (const auto& s : *settle->getList(StableStateMachine::AfterMoveList))
            if (auto* found = dynamic_cast<T*>(s.get())) return found;
        std::unique_ptr<T> made = BaseStableState::create<T>(settle);
        // Take the raw pointer before the move, because made is null afterwards and the chain owns
        // the state. At the head of the list the state has the rest of the chain behind it, which
        // enterAndFinish() needs for its successor.
        T* state = made.get();
        EXPECT_TRUE(settle->insertState(StableStateMachine::AfterMoveList, 0, std::move(made)));
        return state;
    }

    // Gives the actions in queue order. The pointers are borrowed from actionArray, so ask again
    // after playActions() or a clear() instead of keeping them.
    std::vector<GameBoardActionDataSet*> queued() const {
        std::vector<GameBoardActionDataSet*> out;
        for (const auto& a : logic->actionArray.general()) out.push_back(a.get());
        return out;
    }

    // The view ends every queued action and the runner applies it.
    void playActions() {
        testsupport::ScriptedBoardView view(logic->actionArray);
        // The ten rounds are a bound: an action that does not end makes the expectation below fail
        // instead of hanging the test.
        for (int i = 0; i < 10 && !logic->actionArray.general().empty(); ++i) {
            view.step();
            GameBoardActionRunner::runActionList(logic);
        }
        EXPECT_TRUE(logic->actionArray.general().empty());
    }

    // Enters the state, plays its actions and checks that it hands on to its
    // successor once, with the board asked to settle again.
    void enterAndFinish(BaseStableState* s, size_t actions, GameItemActionType type) {
        // onEnter() queues the actions and sets pending to their number; each completion takes it
        // down, and only at 0 may next be set. With no actions the state hands on inside onEnter()
        // itself and leaves needCheck alone, as nothing on the board has changed.
        s->onEnter();
        ASSERT_EQ(queued().size(), actions);
        EXPECT_EQ(s->pending, int32_t(actions));
        for (GameBoardActionDataSet* a : queued()) {
            EXPECT_EQ(a->type, type);
            // Without a budget to run out, it is left to the view to end the action, a part that
            // playActions() plays.
            EXPECT_EQ(a->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
        }
        BaseStableState* successor = settle->getNextState(s);
        ASSERT_NE(successor, nullptr);
        if (actions > 0) {
            EXPECT_EQ(s->next, nullptr) << "waits for its actions";
            playActions();
            EXPECT_TRUE(logic->needCheck);
        } else {
            EXPECT_FALSE(logic->needCheck);
        }
        EXPECT_EQ(s->pending, 0);
        EXPECT_EQ(s->next, successor);
        // A stray completion afterwards finishes nothing again.
        logic->needCheck = false;
        // pending is already 0 here, so one more completion must not count as the last one again
        // and ask for another settle.
        s->onComplete();
        EXPECT_FALSE(logic->needCheck);
    }

    StableStateMachine* settle = nullptr;
};

} // namespace

// ---- finishing ----

TEST_F(FloorStatesTest, StatesWithNothingToDoHandOnAtOnce) {
    // The table holds functions rather than state pointers because each row gets a freshly built
    // board, and the state has to come from that board's machine.
    const std::vector<std::pair<const char*, std::function<BaseStableState*(FloorStatesTest&)>>> states = {
        {"dye", [](FloorStatesTest& t) { return t.state<DyeFloorState>(); }},
        {"conveyor", [](FloorStatesTest& t) { return t.state<ConveyorFloorState>(); }},
        {"lift", [](FloorStatesTest& t) { return t.state<LiftState>(); }},
        {"gun", [](FloorStatesTest& t) { return t.state<GunRotateState>(); }},
        {"flip", [](FloorStatesTest& t) { return t.state<FlipFloorState>(); }},
        {"worm hole", [](FloorStatesTest& t) { return t.state<WormHoleState>(); }},
    };
    for (const auto& entry : states) {
        SCOPED_TRACE(entry.first);
        buildSettle(defaultLevel());
        // The action type is a dummy: with 0 actions the loop that compares it has nothing to
        // visit.
        enterAndFinish(entry.second(*this), 0, GameItemActionType(0));
    }
}

// ---- dye floor ----

TEST_F(FloorStatesTest, DyeFloorTakesOnlyPiecesItCanReachReadAsPieceKinds) {
    struct Case {
        const char* name;
        std::function<void(GameItemData*)> make;
        bool dyed;
    };
    // Each case alters only (0,0), the one cell with a dye floor. Specials are not treated alike:
    // a row line and a wrap are dyed, a column line and a colour bomb are not, so a single test
    // for "has a special" would fail this table.
    const std::vector<Case> cases = {
        {"plain piece", [](GameItemData*) {}, true},
        {"row line", [](GameItemData* c) { c->special = AnimalRowLine; }, true},
        {"column line", [](GameItemData* c) { c->special = AnimalColumnLine; }, false},
        {"wrap", [](GameItemData* c) { c->special = AnimalWrap; }, true},
        {"colour bomb", [](GameItemData* c) { c->special = AnimalBird; }, false},
        {"crystal", [](GameItemData* c) { c->set(Crystal).color = AnimalColor1; }, true},
        {"butterfly", [](GameItemData* c) { c->set(Butterfly).color = AnimalColor1; }, true},
        {"explore power", [](GameItemData* c) { c->set(ExplorePower).color = AnimalColor1; }, true},
        {"spider", [](GameItemData* c) { c->set(Spider); }, false},
        {"no piece", [](GameItemData* c) { c->cleanAnimalLikeData(); }, false},
        {"chain lock", [](GameItemData* c) { c->insert(Locker); }, false},
        {"furball", [](GameItemData* c) { c->insert(Furball); }, false},
        {"chest", [](GameItemData* c) { c->insert(Chest); }, false},
        {"closed flip floor", [](GameItemData* c) { c->insert(FlipFloor).kind = FlipFloor; }, false},
        {"open flip floor", [](GameItemData* c) { c->insert(FlipFloor).kind = TileConst(FlipFloor + 1); }, true},
        {"floor variant out of range", [](GameItemData* c) { c->layer(DyeFloor)->kind = TileConst(DyeFloor + 6); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSettle(LevelBuilder(7).board({"1+113:1 1:2 1:1", "1:4 1:5 1:4"}));
        c.make(cell(0, 0));
        auto* dye = state<DyeFloorState>();
        ASSERT_EQ(dye->isMatched(), c.dyed);
        // Where isMatched() says no there is no action to look at, so the case ends here.
        if (!c.dyed) continue;
        ASSERT_EQ(dye->play(), 1);
        const GameBoardActionDataSet* a = queued().front();
        EXPECT_EQ(a->type, BoardActionDyeFloor);
        EXPECT_EQ(a->coord1, at(0, 0));
        // The colour to apply comes from the floor's kind and travels in param: floor 113 gives
        // colour 3, while the piece on it started with colour 1.
        EXPECT_EQ(a->param, AnimalColor3);
    }
}

TEST_F(FloorStatesTest, DyeFloorColoursThePiecesAndHandsOn) {
    // Floors 113, 116 and 111 dye to colours 3, 6 and 1. The piece at (0,1) has no floor under it
    // and keeps colour 2.
    buildSettle(LevelBuilder(7).board({"1+113:1 1:2 1+116:1", "1:4 1+111:5 1:4"}));
    enterAndFinish(state<DyeFloorState>(), 3, BoardActionDyeFloor);
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor3);
    EXPECT_EQ(cell(0, 2)->item.color, AnimalColor6);
    EXPECT_EQ(cell(1, 1)->item.color, AnimalColor1);
    EXPECT_EQ(cell(0, 1)->item.color, AnimalColor2);
    // Only the dyed cells are listed for checking, row by row, each once.
    EXPECT_EQ(logic->checkList, (std::vector<IntCoord>{at(0, 0), at(0, 2), at(1, 1)}));
}

// ---- conveyor floor ----

TEST_F(FloorStatesTest, ConveyorTurnsClosedBeltsOnly) {
    struct Case {
        const char* name;
        LevelBuilder level;
        std::vector<IntCoord> from;  // queued sources, board order
        std::vector<IntCoord> to;
    };
    // The loop runs (0,0), (0,1), (1,1), (1,0). Sources are queued in board order instead, so
    // (1,0), the last cell of the route, comes third and is paired with (0,0).
    const std::string square = route(1, 0, 0, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}});
    // transPortals gives the column first: [2, 0] is cell (0,2), the end of the second belt, which
    // the portal joins to (0,0). In the fourth case the route goes from (0,1) to (0,2), then to
    // column 3, which has no belt, and only then back to (0,0); one such gap keeps the whole belt
    // still.
    const std::vector<Case> cases = {
        {"a route that closes on itself",
         LevelBuilder(7).board({"1+130:1 1+130:2 1:3", "1+130:4 1+130:5 1:6"}).colours(6).gameData("routes", square),
         {at(0, 0), at(0, 1), at(1, 0), at(1, 1)},
         {at(0, 1), at(1, 1), at(0, 0), at(1, 0)}},
        {"a belt closed by a conveyor portal",
         LevelBuilder(7)
             .board({"1+130+53:1 1+130:2 1+130+52:3", "1:4 1:5 1:6"})
             .colours(6)
             .gameData("routes", route(1, 0, 0, {{0, 1}, {0, 1}}))
             .gameData("transPortals", "[[[2, 0], [0, 0]]]"),
         {at(0, 0), at(0, 1), at(0, 2)},
         {at(0, 1), at(0, 2), at(0, 0)}},
        {"an open belt", LevelBuilder(7).board({"1+130:1 1+130:2 1+130:3", "1:4 1:5 1:6"}).colours(6).gameData(
                             "routes", route(1, 0, 0, {{0, 1}, {0, 1}})),
         {}, {}},
        {"a route that leaves the belt and comes back",
         LevelBuilder(7).board({"1+130:1 1+130:2 1+130:3", "1:4 1:5 1:6"}).colours(6).gameData(
             "routes", route(1, 0, 1, {{0, 1}, {0, 1}, {0, -3}})),
         {}, {}},
        {"conveyor floors without a route", LevelBuilder(7).board({"1+130:1 1+130:2 1:3", "1:4 1:5 1:6"}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSettle(c.level);
        auto* conveyor = state<ConveyorFloorState>();
        ASSERT_EQ(conveyor->play(), int32_t(c.from.size()));
        std::vector<IntCoord> from, to;
        for (const GameBoardActionDataSet* a : queued()) {
            from.push_back(a->coord1);
            to.push_back(a->coord2);
            // On a closed belt every target is also a source. An action must bring along what it
            // moves, because by the time it is applied an earlier one may have filled its source
            // cell with another piece.
            ASSERT_NE(a->carried, nullptr);
            EXPECT_EQ(a->carried->coord, a->coord1);
        }
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}

TEST_F(FloorStatesTest, ConveyorCarriesPiecesAndTheirCoversRoundTheLoop) {
    buildSettle(LevelBuilder(7)
                    .board({"1+130:1 1+130+7:2 1:3", "1+130:4 1+130:5 1:6"})
                    .colours(6)
                    .gameData("routes", route(1, 0, 0, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}})));
    // The wrap is set by hand to show that special moves together with the colour.
    cell(0, 0)->special = AnimalWrap;
    enterAndFinish(state<ConveyorFloorState>(), 4, BoardActionConveyorFloor);
    EXPECT_EQ(cell(0, 1)->item.color, AnimalColor1);
    EXPECT_EQ(cell(0, 1)->special, AnimalWrap);
    EXPECT_FALSE(cell(0, 1)->has(Locker));
    EXPECT_EQ(cell(1, 1)->item.color, AnimalColor2);
    EXPECT_TRUE(cell(1, 1)->has(Locker)) << "the lock rides with its piece";
    // The blocked flag has to follow the lock into its new cell, or falling and matching would go
    // by the old layout.
    EXPECT_TRUE(cell(1, 1)->blocked);
    EXPECT_EQ(cell(1, 0)->item.color, AnimalColor5);
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor4);
    // The piece that arrives from (1,0) is plain, so the wrap that stood here must be gone;
    // AnimalColorNone is the value of special for a plain piece.
    EXPECT_EQ(cell(0, 0)->special, AnimalColorNone);
    EXPECT_EQ(cell(0, 2)->item.color, AnimalColor3);
    for (const IntCoord& c : {at(0, 0), at(0, 1), at(1, 0), at(1, 1)})
        EXPECT_TRUE(logic->getCell(c)->has(ConveyorFloor)) << "the floors stay where they are";
}

// ---- lift ----

TEST_F(FloorStatesTest, LiftWaitsItsIntervalBetweenMoves) {
    buildSettle(LevelBuilder(7)
                    .board({"1+16:1 1:2 1:3", "1:4 1:5 1:1"})
                    .gameData("routes", route(4, 0, 0, {{0, 1}, {0, 1}}, 2)));
    auto* lift = state<LiftState>();
    std::vector<int32_t> moved;
    for (int move = 0; move < 7; ++move) {
        moved.push_back(lift->play());
        // Nothing is applied, so the lift layer stays at (0,0) and can be read there after the
        // loop.
        logic->actionArray.clear();
    }
    // With an interval of 2, seven plays go wait, wait, move, wait, wait, move, wait. The second
    // value ends at 1, which agrees with the single wait since the last move.
    EXPECT_EQ(moved, (std::vector<int32_t>{0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(cell(0, 0)->layer(Lift)->values, (std::vector<int32_t>{1, 1}));
}

TEST_F(FloorStatesTest, LiftMovesWhenDueAndStaysWhenItsRouteLeftTheBoard) {
    buildSettle(LevelBuilder(7)
                    .board({"1+16:1 1:2 1:3 1:4 1:5 1:1 1:2 1:3 1+16:4", "1:4 1:5 1:1 1:2 1:3 1:4 1:5 1:1 1:2"})
                    .gameData("routes", "{\"1\": {\"type\": 3, \"step\": 1, \"interval\": 0, \"originList\": "
                                        "[{\"row\": 0, \"col\": 0}], \"offsetList\": [{\"row\": 1, \"col\": 0}]},"
                                        " \"2\": {\"type\": 3, \"step\": 1, \"interval\": 0, \"originList\": "
                                        "[{\"row\": 0, \"col\": 8}], \"offsetList\": [{\"row\": 0, \"col\": 1}]}}"));
    // The second route's first step leaves the board: no link at its origin.
    ASSERT_EQ(cell(0, 8)->layer(Lift)->tag, 2);
    ASSERT_TRUE(cell(0, 8)->routeLinks.empty());
    auto* lift = state<LiftState>();
    for (int move = 0; move < 2; ++move) {
        SCOPED_TRACE(move);
        logic->needCheck = false;
        // The state is entered twice with no onExit() between, so the second round also shows that
        // onEnter() clears the successor left by the first. The lift at (0,8) adds no action in
        // either round.
        enterAndFinish(lift, 1, BoardActionLift);
        EXPECT_EQ(queued().size(), 0u);
        EXPECT_EQ(lift->cells, std::vector<GameItemData*>{cell(0, 0)});
    }
    EXPECT_TRUE(cell(0, 8)->routeLinks.empty()) << "no link is made up for the stranded lift";
    EXPECT_EQ(cell(0, 8)->layer(Lift)->values, (std::vector<int32_t>{1, 0}));
}

TEST_F(FloorStatesTest, LiftArrivalLinksEveryPortalEntryToTheExitWithItsNumber) {
    buildSettle(LevelBuilder(7)
                    .board({"1+16+11:1 1+12:2 1+58:3", "1+16:4 1:5 1+59:1", "1+11:2 1:3 1+12:4"})
                    .gameData("routes", route(1, 0, 0, {{1, 0}}))
                    .gameData("portals", "[[[0, 0], [1, 0]]]")
                    .gameData("hidePortals", "[[[2, 0], [2, 1]]]"));
    // Numbering runs on from portals to hidePortals, so the tags 1 and 2 are unique across both
    // kinds. The lists give the column first: [[0, 0], [1, 0]] pairs the entry at (0,0) with the
    // exit at (0,1).
    ASSERT_EQ(cell(0, 0)->layer(PortalEnter)->tag, 1);
    ASSERT_EQ(cell(0, 2)->layer(HidePortalEnter)->tag, 2);
    // The lift carried both portal ends on: the entry down a row, the exit
    // of the hidden pair across.
    cell(0, 0)->swap(*cell(1, 0), PortalEnter);
    cell(1, 2)->swap(*cell(1, 1), HidePortalExit);
    // A remembered answer is planted so that the empty book at the end proves something: answers
    // worked out with the old portal links must be dropped once the ends have moved.
    logic->isolatedBook.insert(at(0, 0), at(1, 0), true);

    enterAndFinish(state<LiftState>(), 1, BoardActionLift);
    // The ends are matched by tag, not by their old offsets. Entry 1 now stands at (1,0) and its
    // exit at (0,1), so each must name the other's present cell; the hidden pair does the same
    // with (0,2) and (1,1).
    EXPECT_EQ(cell(1, 0)->layer(PortalEnter)->offsets, std::vector<IntCoord>{at(0, 1)});
    EXPECT_EQ(cell(0, 1)->layer(PortalExit)->offsets, std::vector<IntCoord>{at(1, 0)});
    EXPECT_EQ(cell(0, 2)->layer(HidePortalEnter)->offsets, std::vector<IntCoord>{at(1, 1)});
    EXPECT_EQ(cell(1, 1)->layer(HidePortalExit)->offsets, std::vector<IntCoord>{at(0, 2)});
    // The pair the level never numbered stays unpaired.
    EXPECT_TRUE(cell(2, 0)->layer(PortalEnter)->offsets.empty());
    EXPECT_TRUE(cell(2, 2)->layer(PortalExit)->offsets.empty());
    EXPECT_TRUE(logic->isolatedBook.empty());
}

// ---- gun ----

TEST_F(FloorStatesTest, GunRotateTurnsEveryGun) {
    buildSettle(LevelBuilder(7).board({"320 1:2 323", "1:4 325 1:1"}));
    logic->gunRotation = 2;
    enterAndFinish(state<GunRotateState>(), 3, BoardActionGunRotation);
    // Adding one to the kind would not do: 320 ends at Gun + 1, but 323 wraps round to Gun and 325
    // ends at Gun + 4.
    EXPECT_EQ(cell(0, 0)->item.kind, TileConst(Gun + 1));
    EXPECT_EQ(cell(0, 2)->item.kind, Gun);
    EXPECT_EQ(cell(1, 1)->item.kind, TileConst(Gun + 4));
}

// ---- flip floor and worm hole: counted once per level ----

TEST_F(FloorStatesTest, FlipFloorsTurnOverEveryThirdUsedMove) {
    buildSettle(LevelBuilder(7).board({"1+150:1 1:2 1+151:3", "1:4 1:5 1:1"}));
    auto* flip = state<FlipFloorState>();
    std::vector<std::pair<TileConst, TileConst>> kinds;
    for (int move = 0; move < 6; ++move) {
        ASSERT_EQ(flip->play(), 2) << "one action per floor, turned or not";
        EXPECT_EQ(queued().front()->coord1, at(0, 0));
        // The kinds are read before any action is applied, because play() itself turns the floor;
        // the action only has the cell looked at again.
        kinds.emplace_back(cell(0, 0)->layer(FlipFloor)->kind, cell(0, 2)->layer(FlipFloor)->kind);
        logic->actionArray.clear();
    }
    const TileConst closed = FlipFloor, open = TileConst(FlipFloor + 1);
    // The third play turns both floors and the sixth turns them back. The two start opposite and
    // so stay opposite.
    EXPECT_EQ(kinds, (std::vector<std::pair<TileConst, TileConst>>{
                         {closed, open}, {closed, open}, {open, closed}, {open, closed}, {open, closed},
                         {closed, open}}));
    EXPECT_EQ(flip->counted, 2);
    EXPECT_FALSE(cell(0, 0)->isAvailable());
}

TEST_F(FloorStatesTest, FlipFloorActionRechecksTheCell) {
    buildSettle(LevelBuilder(7).board({"1+150:1 1:2 1:3", "1:4 1:5 1:1"}));
    // Level counts the used moves since the last turn. Starting at 2 makes the next play the third
    // one, so a single entry is enough to open the floor.
    cell(0, 0)->layer(FlipFloor)->level = 2;
    enterAndFinish(state<FlipFloorState>(), 1, BoardActionFlipFloor);
    EXPECT_TRUE(cell(0, 0)->isAvailable());
    EXPECT_FALSE(cell(0, 0)->blocked);
    // The opened cell must be checked again, since its piece was unavailable while the floor was
    // closed.
    EXPECT_EQ(logic->checkList, std::vector<IntCoord>{at(0, 0)});
}

TEST_F(FloorStatesTest, FloorCountsAreTakenOnceAtTheFirstPlay) {
    struct Case {
        const char* name;
        LevelBuilder level;
        TileConst layer;
        std::function<int32_t(FloorStatesTest&)> play;
        std::function<int32_t(FloorStatesTest&)> counted;
    };
    // Calling state() each time is fine because it returns the state already in the chain; a new
    // one would start again at -1 and hide what is tested here.
    auto flipPlay = [](FloorStatesTest& t) { return t.state<FlipFloorState>()->play(); };
    auto flipCount = [](FloorStatesTest& t) { return t.state<FlipFloorState>()->counted; };
    auto holePlay = [](FloorStatesTest& t) { return t.state<WormHoleState>()->play(); };
    auto holeCount = [](FloorStatesTest& t) { return t.state<WormHoleState>()->counted; };
    const LevelBuilder plain = LevelBuilder(7).board({"1:1 1:2 1:3", "1:4 1:5 1:1"});
    const LevelBuilder floors = LevelBuilder(7).board({"1+150:1 1:2 1+151:3", "1:4 1:5 1:1"});
    const LevelBuilder holes =
        LevelBuilder(7).board({"1+86:1 1:2 1+87:3", "1:4 1:5 1:1"}).gameData("wormHoles", "[[[0, 0], [2, 0]]]");
    const std::vector<Case> cases = {
        {"flip floors", floors, FlipFloor, flipPlay, flipCount},
        {"worm holes", holes, WormHole, holePlay, holeCount},
        {"no flip floor", plain, FlipFloor, flipPlay, flipCount},
        {"no worm hole", plain, WormHole, holePlay, holeCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSettle(c.level);
        const bool had = cell(0, 0)->has(c.layer);
        // -1 stands for "not counted yet" and differs from 0, which means the level was counted
        // and has none.
        EXPECT_EQ(c.counted(*this), -1);
        EXPECT_EQ(c.play(*this) > 0, had);
        // Both flip floors are counted, open or closed, but a worm hole counts once for its entry
        // and not again for its far end.
        EXPECT_EQ(c.counted(*this), had ? (c.layer == FlipFloor ? 2 : 1) : 0);
        logic->actionArray.clear();
        if (had) {
            // Gone later: still counted, but nothing left to act on.
            for (GameItemData* cell : logic->itemBook.page) cell->layers.erase(c.layer);
        } else {
            // Appearing later: the level was counted without one.
            cell(0, 0)->insert(c.layer);
        }
        // Both cases give 0 for different reasons: with a count above 0 the state looks and finds
        // no layer left, and with a count of 0 the layer now at (0,0) must not bring it into play.
        EXPECT_EQ(c.play(*this), 0);
        EXPECT_TRUE(logic->actionArray.general().empty());
        EXPECT_EQ(c.counted(*this), had ? (c.layer == FlipFloor ? 2 : 1) : 0);
    }
}

TEST_F(FloorStatesTest, WormHoleExchangesWhatStandsAtItsEnds) {
    buildSettle(LevelBuilder(7)
                    .board({"1+86+7:1 1:2 1+87:3", "1+86:4 1:5 1:1"})
                    .gameData("wormHoles", "[[[0, 0], [2, 0]]]"));
    // The second entry was never paired: nothing to exchange with.
    ASSERT_TRUE(cell(1, 0)->layer(WormHole)->offsets.empty());
    auto* hole = state<WormHoleState>();
    hole->onEnter();
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued().front()->coord1, at(0, 0));
    EXPECT_EQ(queued().front()->coord2, at(0, 2));
    // This first entry only inspects the action, which is dropped unapplied, so the pieces have
    // not changed places yet. onExit() closes the entry before enterAndFinish() enters again and
    // expects exactly one pending action.
    logic->actionArray.clear();
    hole->onExit();

    enterAndFinish(hole, 1, BoardActionWormHoleSwap);
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor3);
    EXPECT_EQ(cell(0, 2)->item.color, AnimalColor1);
    EXPECT_TRUE(cell(0, 2)->has(Locker)) << "the lock goes through with its piece";
    EXPECT_FALSE(cell(0, 0)->has(Locker));
    // The worm hole belongs to the cell and stays behind while the piece and its lock go through,
    // so the next move can use it again.
    EXPECT_TRUE(cell(0, 0)->has(WormHole));
}

// ---- in play ----

TEST_F(FloorStatesTest, EveryUsedMoveRunsTheFloorsAndTheTurnComesBack) {
    std::vector<std::string> rows(6, "1 1 1 1 1 1");
    // The worm hole joins (2,0) and (2,5), written column first as [0, 2] and [5, 2]. The belt
    // loops through (3,0), (3,1), (4,1) and (4,0), and the flip floors at (5,0) and (5,5) start
    // closed and open.
    rows[2] = "1+86 1 1 1 1 1+87";
    rows[3] = "1+130 1+130 1 1 1+113 1";
    rows[4] = "1+130 1+130 1 1 1 1";
    rows[5] = "1+150 1 1 1 1 1+151";
    // A target of 200 and 30 moves leave the level undecided through the six moves played here,
    // which the loop relies on when it asserts that the board is still playing.
    const LevelBuilder builder = LevelBuilder(4)
                                     .board(rows)
                                     .spawnersOnTop()
                                     .colours(4)
                                     .moves(30)
                                     .seed(21)
                                     .target("1_1", 200)
                                     .gameData("routes", route(1, 3, 0, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}}))
                                     .gameData("wormHoles", "[[[0, 2], [5, 2]]]");
    eng::random()->seedAllForTests(5);
    // The board is built anew from this level without installing any state by hand. create() takes
    // the address of level, so level is loaded first, and the view comes after create() because it
    // works on the new logic's actionArray.
    delete logic;
    level = builder.load();
    logic = GameBoardLogic::create(&level, 0);
    ASSERT_NE(logic, nullptr);
    testsupport::ScriptedBoardView view(logic->actionArray);
    testsupport::AutoPlayer player(logic, view);
    ASSERT_TRUE(player.start());
    const TileConst closed = FlipFloor, open = TileConst(FlipFloor + 1);
    for (int move = 1; move <= 6; ++move) {
        SCOPED_TRACE(move);
        ASSERT_EQ(player.playMove(), testsupport::AutoPlayer::MovePlayed);
        ASSERT_EQ(logic->playStatus, GamePlayStatusPlaying);
        // Moves 3, 4 and 5 show the floors turned, and move 6 turns them back. This holds only if
        // a move counts once, however often the board settles during it.
        const bool turned = move >= 3 && move < 6;
        EXPECT_EQ(cell(5, 0)->layer(FlipFloor)->kind, turned ? open : closed);
        EXPECT_EQ(cell(5, 5)->layer(FlipFloor)->kind, turned ? closed : open);
        for (const IntCoord& c : {at(3, 0), at(3, 1), at(4, 0), at(4, 1)}) {
            EXPECT_TRUE(logic->getCell(c)->has(ConveyorFloor));
            EXPECT_NE(logic->getCell(c)->kind, None) << "the belt turned whole";
        }
        EXPECT_TRUE(logic->actionArray.general().empty());
    }
}
