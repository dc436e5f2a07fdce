/*
 * Drives the states that move or spread blockers after a move: spiders, furballs, poison and moss.
 * Most tests build a small board, put one state first in a machine of its own, call onEnter or
 * play, and read the queued actions as text. runActions then lets the scripted view and the runner
 * finish them, after which the state must name a successor. The last test uses the board's own
 * chain and a real swap. Random picks are checked by seeding the source a state draws from, which
 * is either the shared hub or the board's own generator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/FurballTransferState.h"
#include "board/settle/InactiveBlockerState.h"
#include "board/settle/MossState.h"
#include "board/settle/SpiderState.h"
#include "board/settle/StableStateMachine.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/BoardFixture.h"
#include "support/ScriptedBoardView.h"
#include "veskCore/component/RandomObject.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::AutoPlayer;
using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// Hands out a fake tile (never dereferenced) for every tile view taken out
// of a cell, and notes where it was taken from.
class TileHandingView : public GameBoardView {
public:
    static TileHandingView* create(GameBoardLogic* logic, vesk::UIFormGame* screen) {
        return eng::finishCreate(new TileHandingView(),
                                 [&](TileHandingView* v) { return v->initWithLogic(logic, screen); });
    }
    // Records cell and layer for the test and gives out the address of a plain int. Every tile
    // gets the same address, so a test can tell that a tile came from here, but only the list says
    // from where.
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        erased.emplace_back(c, layer);
        return reinterpret_cast<BoardTile*>(&handle);
    }
    BoardTile* tile() { return reinterpret_cast<BoardTile*>(&handle); }

    std::vector<std::pair<IntCoord, int>> erased;
    int handle = 0;
};

class BlockerStatesTest : public BoardLogicTest {
protected:
    // The tile view and the state machine both refer to the logic, so they go before the base
    // tears down.
    void TearDown() override {
        dropTileView();
        settle.reset();
        BoardLogicTest::TearDown();
    }

    // The tile view belongs to the board that is about to be replaced, so it is dropped first.
    void buildBoard(const LevelBuilder& builder) {
        dropTileView();
        ASSERT_NE(build(builder), nullptr);
    }
    void buildBoard(std::initializer_list<std::string> rows) { buildBoard(LevelBuilder(7).board(rows).seed(3)); }

    // A state of the after-move chain, first in its own machine, so that its
    // end shows as a successor.
    template <class T>
    T* makeState() {
        // Replaces the machine of an earlier call, and the states it owned go with it. A pointer
        // returned before is dead after the next makeState, and the new one stays owned by the
        // machine.
        settle = StableStateMachine::create(logic);
        std::unique_ptr<T> made = BaseStableState::create<T>(settle.get());
        T* state = made.get();
        EXPECT_TRUE(settle->insertState(StableStateMachine::AfterMoveList, 0, std::move(made)));
        return state;
    }

    // The view plays the general list, the runner applies it.
    void runActions(int frameCap = 10) {
        // Each round lets the view play a step and then the runner apply it. The cap keeps an
        // action that never finishes from hanging the test; the check at the end reports it
        // instead.
        testsupport::ScriptedBoardView scripted(logic->actionArray);
        for (int i = 0; i < frameCap && !logic->actionArray.general().empty(); ++i) {
            scripted.step();
            GameBoardActionRunner::runActionList(logic);
        }
        EXPECT_TRUE(logic->actionArray.general().empty());
    }

    // "type r,c>r,c" for every queued action of the general list.
    std::vector<std::string> queued() const {
        // An action without a second cell has only the first part: "51 0,0" is a spider growing in
        // place, "51 1,1>1,2" one that jumps.
        std::vector<std::string> out;
        for (const auto& a : logic->actionArray.general()) {
            std::string s = std::to_string(a->type) + " " + boardtest::str(a->coord1);
            if (!a->coord2.isnpos()) s += ">" + boardtest::str(a->coord2);
            out.push_back(s);
        }
        return out;
    }

    // A cell counts once, whether the kind is its main item or one of its layers.
    int countOnBoard(TileConst k) const {
        int n = 0;
        for (const GameItemData* c : logic->itemBook.page)
            if (c && (c->kind == k || c->has(k))) ++n;
        return n;
    }

    TileHandingView* useTileView() {
        tileView = TileHandingView::create(logic, screen);
        screen->addChild(tileView);
        return tileView;
    }
    void dropTileView() {
        if (!tileView) return;
        // The logic gets the fixture's own view back before the tile view lets go of the logic and
        // leaves the screen, so neither is left pointing at the other.
        if (logic) logic->boardView = view;
        tileView->forgetLogic();
        tileView->removeFromParent();
        tileView = nullptr;
    }

    std::unique_ptr<StableStateMachine> settle;
    TileHandingView* tileView = nullptr;
};

} // namespace

// ---- spiders ----

TEST_F(BlockerStatesTest, SpidersGrowThenJumpPlainPiecesFirst) {
    // One plain piece (1,2); the rest special pieces and plain crystals.
    buildBoard({"33 54:1 34:2", "56:3 33 1:4", "34:1 57 55:2"});
    // Level 1 makes this spider a small one that has to grow first, while the one at (1,1) can
    // already jump.
    cell(0, 0)->item.level = 1;
    auto* spiders = makeState<SpiderState>();
    logic->needCheck = false;

    spiders->onEnter();
    EXPECT_EQ(queued(), (std::vector<std::string>{"51 0,0", "51 1,1>1,2"}));
    // Two actions are under way, one for growing and one for jumping, and the state names no
    // successor until both are done.
    EXPECT_EQ(spiders->pending, 2);
    for (const auto& a : logic->actionArray.general()) EXPECT_EQ(a->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
    EXPECT_EQ(spiders->next, nullptr);

    runActions();
    EXPECT_EQ(cell(0, 0)->item.level, 2);
    EXPECT_TRUE(cell(1, 2)->is(Spider));
    EXPECT_EQ(cell(1, 2)->item.level, 2);
    // A jump moves the spider: the cell it left is empty, and the plain piece at (1,2) is gone.
    EXPECT_EQ(cell(1, 1)->kind, None);
    EXPECT_NE(spiders->next, nullptr) << "the chain goes on after the last step";
    EXPECT_TRUE(logic->needCheck);

    // Both grown now: plain crystals go before any special piece.
    spiders->onEnter();
    // The crystals are at (0,2) and (2,0), and neither touches the spider at (0,0), so a target
    // need not be a neighbour. A set is used because it does not matter which spider takes which
    // crystal.
    std::set<std::string> taken;
    for (const auto& a : logic->actionArray.general()) taken.insert(boardtest::str(a->coord2));
    EXPECT_EQ(taken, (std::set<std::string>{"0,2", "2,0"}));
}

// With two grown spiders and one piece, the spider that comes first on the board takes it and the
// other does nothing. play returns the number of actions it queued.
TEST_F(BlockerStatesTest, GrownSpidersShareTargetsInBoardOrder) {
    buildBoard({"33 1:1 33"});
    auto* spiders = makeState<SpiderState>();
    EXPECT_EQ(spiders->play(), 1);
    EXPECT_EQ(queued(), (std::vector<std::string>{"51 0,0>0,1"}));
}

TEST_F(BlockerStatesTest, SpiderHitDuringTheMoveWaitsUntilTheChainEnds) {
    buildBoard({"33 1:1 1:2"});
    // This entry marks the spider as hit in the current move. It keeps the spider still until
    // onSleep removes the mark, after which the same state finds it ready.
    cell(0, 0)->coveredKinds.insert(Spider);
    auto* spiders = makeState<SpiderState>();
    spiders->onEnter();
    EXPECT_TRUE(queued().empty());
    EXPECT_NE(spiders->next, nullptr) << "nothing to do: the chain goes straight on";

    spiders->onSleep();
    EXPECT_EQ(cell(0, 0)->coveredKinds.count(Spider), 0u);
    EXPECT_EQ(spiders->play(), 1);
}

TEST_F(BlockerStatesTest, SpiderTakesOnlyFreePiecesAndCrystals) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int actions;
    };
    // Thirty-five crystals of equal rank surround one spider; it still queues a single action,
    // with one of them as its target.
    const std::vector<std::string> crowd(6, "34:1 34:2 34:3 34:4 34:5 34:1");
    std::vector<std::string> crowdWithSpider = crowd;
    crowdWithSpider[3] = "34:1 34:2 33 34:4 34:5 34:1";
    const Case cases[] = {
        {"plain piece", {"33 1:1"}, 1},
        {"locked piece", {"33 1+7:1"}, 0},
        {"piece under a furball", {"33 1+31:1"}, 0},
        {"piece in a chest", {"33 1+281:1"}, 0},
        {"piece in a dandelion", {"33 1+107:1"}, 0},
        {"empty cell", {"33 6"}, 0},
        {"another spider", {"33 33"}, 0},
        {"locked spider", {"33+7 1:1"}, 0},
        {"a crowd of equal crystals", crowdWithSpider, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildBoard(LevelBuilder(7).board(c.rows).seed(3));
        auto* spiders = makeState<SpiderState>();
        EXPECT_EQ(spiders->play(), c.actions);
        // The pick can be random, so only the kind of the target is checked, not its cell.
        for (const auto& a : logic->actionArray.general()) {
            const GameItemData* target = logic->getCell(a->coord2);
            ASSERT_NE(target, nullptr);
            EXPECT_TRUE(target->is(Animal) || target->is(Crystal));
        }
    }
}

// Twelve seeds, each played twice: the two runs must agree, and over all seeds both pieces have to
// be chosen at least once.
TEST_F(BlockerStatesTest, SpiderPickAmongEqualTargetsReplaysWithThePinnedHub) {
    std::set<std::string> seen;
    // Seeds as far apart as clock ticks: a small seed's first draw is small.
    for (uint64_t seed = 123456789; seed < 123456789ull * 13; seed += 123456789) {
        std::string first;
        for (int run = 0; run < 2; ++run) {
            buildBoard({"1:1 33 1:2"});
            // Seeded after the build, so draws made while building cannot shift the pick.
            eng::random()->seedAllForTests(seed);
            auto* spiders = makeState<SpiderState>();
            ASSERT_EQ(spiders->play(), 1);
            const std::string target = queued().front();
            if (run == 0) first = target;
            EXPECT_EQ(target, first) << "seed " << seed;
            seen.insert(target);
        }
    }
    EXPECT_EQ(seen.size(), 2u) << "the shuffle never picked one of the two pieces";
}

// ---- furballs ----

TEST_F(BlockerStatesTest, FurballCrawlsOntoItsFreeNeighbourWithItsTile) {
    // A wall below the furball leaves only the piece on its right.
    buildBoard({"1+31+26:1 1:2", "1:3 1:4"});
    TileHandingView* tiles = useTileView();
    auto* furballs = makeState<FurballTransferState>();
    logic->needCheck = false;

    furballs->onEnter();
    EXPECT_EQ(queued(), (std::vector<std::string>{"43 0,0>0,1"}));
    // The furball changes cells in the data as soon as the action is queued, before anything is
    // played. The tile is taken from its old cell and travels with the action.
    EXPECT_FALSE(cell(0, 0)->has(Furball));
    EXPECT_TRUE(cell(0, 1)->has(Furball));
    ASSERT_EQ(tiles->erased.size(), 1u);
    EXPECT_EQ(tiles->erased[0].first, at(0, 0));
    EXPECT_EQ(tiles->erased[0].second, int(TileZOrderFurball));
    EXPECT_EQ(logic->actionArray.general().front()->tileView, static_cast<BoardTile*>(tiles->tile()));

    runActions();
    EXPECT_NE(furballs->next, nullptr);
    EXPECT_TRUE(logic->needCheck);
}

// A furball moves only to a free neighbour, and every move made changes what is free for the
// others. The cases cover walls on either side, rivals, and a follower that moves into a cell just
// left.
TEST_F(BlockerStatesTest, FurballsTakeTurnsForFreeCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> moves;
        std::vector<IntCoord> furballsAfter;
    };
    const Case cases[] = {
        // Both want (0,1): the first entry takes it, the second stays.
        {"one piece, two furballs", {"1+31:1 1:2 1+31:3"}, {"43 0,0>0,1"}, {at(0, 1), at(0, 2)}},
        // (0,0) can only follow into the cell (0,1) leaves.
        {"follower", {"1+31:1 1+31:2 1:3"}, {"43 0,1>0,2", "43 0,0>0,1"}, {at(0, 1), at(0, 2)}},
        {"only furballs around", {"1+31:1 1+31:2"}, {}, {at(0, 0), at(0, 1)}},
        {"wall between", {"1+31+28:1 1:2"}, {}, {at(0, 0)}},
        {"wall on the piece's side", {"1+31:1 1+27:2"}, {}, {at(0, 0)}},
        {"neighbour is poison", {"1+31:1 36"}, {}, {at(0, 0)}},
        {"neighbour is locked", {"1+31:1 1+7:2"}, {}, {at(0, 0)}},
        {"furball in a chest", {"1+31+281:1 1:2"}, {}, {at(0, 0)}},
        {"onto a crystal", {"1+31:1 34:2"}, {"43 0,0>0,1"}, {at(0, 1)}},
        // (0,4) takes (0,3); (0,2) is then left with (0,1) alone and takes it
        // before (0,0), whose other side holds a furball that cannot move.
        {"a taken side narrows the choice",
         {"1+31:1 1:2 1+31:3 1:4 1+31:5", "1+31+335:2 6 6 6 6"},
         {"43 0,4>0,3", "43 0,2>0,1"},
         {at(0, 0), at(0, 1), at(0, 3), at(1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildBoard(LevelBuilder(7).board(c.rows).seed(3));
        // A known seed is needed for the check at the end of the loop, which looks at whether the
        // generator was used.
        logic->randomObject->randSeed(7);
        auto* furballs = makeState<FurballTransferState>();
        EXPECT_EQ(furballs->play(), int32_t(c.moves.size()));
        EXPECT_EQ(queued(), c.moves);
        // The cells are collected in the order of the board's page, and the expected lists follow
        // the same order.
        std::vector<IntCoord> after;
        for (const GameItemData* cellData : logic->itemBook.page)
            if (cellData->has(Furball)) after.push_back(cellData->coord);
        EXPECT_EQ(after, c.furballsAfter);
        // A forced move draws nothing from the board's seed.
        RandomObject untouched;
        // A fresh generator with the same seed yields its first number. If the board's generator
        // yields the same one, play has drawn nothing from it.
        untouched.randSeed(7);
        EXPECT_EQ(logic->randomObject->rand(), untouched.rand());
    }
}

TEST_F(BlockerStatesTest, GreyFurballCrawlsOnlyOnceLoosened) {
    for (int loosened : {0, 1}) {
        SCOPED_TRACE(loosened);
        buildBoard({"1+31:1 1:2"});
        GameItem* furball = cell(0, 0)->layer(Furball);
        ASSERT_NE(furball, nullptr);
        // The layer is turned into the grey kind by hand. Its value decides: with 0 it stays, with
        // 1 it moves like a plain furball, so the expected count equals the value.
        furball->kind = GreyFurball;
        furball->values = {loosened};
        auto* furballs = makeState<FurballTransferState>();
        EXPECT_EQ(furballs->play(), loosened);
    }
}

// Predicts the pick with a second generator on the same seed: an even first number means below, an
// odd one means right. One draw more, or candidates in another order, would break the match.
TEST_F(BlockerStatesTest, FurballWithTwoFreeSidesDrawsFromTheBoardSeed) {
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        buildBoard({"1+31:1 1:2", "1:3 1:4"});
        logic->randomObject->randSeed(seed);
        RandomObject expected;
        expected.randSeed(seed);
        // Candidates in side order: below, then right.
        const std::string pick = expected.rand() % 2 == 0 ? "43 0,0>1,0" : "43 0,0>0,1";
        auto* furballs = makeState<FurballTransferState>();
        ASSERT_EQ(furballs->play(), 1);
        EXPECT_EQ(queued().front(), pick) << "seed " << seed;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// ---- poison ----

TEST_F(BlockerStatesTest, PoisonSpreadsOntoAPieceUnlessPoisonWasDestroyed) {
    buildBoard({"36 1:1"});
    auto* poison = makeState<InactiveBlockerState>();

    // Destroying poison during the move makes the state skip its turn once. onEnter clears the
    // flag itself, so the second call on the same board spreads.
    logic->venomDestroyed = true;
    poison->onEnter();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(logic->venomDestroyed) << "the rest lasts one move";
    EXPECT_NE(poison->next, nullptr);

    logic->needCheck = false;
    poison->onEnter();
    EXPECT_EQ(queued(), (std::vector<std::string>{"42 0,0>0,1"}));
    EXPECT_EQ(logic->actionArray.general().front()->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
    // With an action waiting there is no successor yet; the one from the first round has been
    // cleared.
    EXPECT_EQ(poison->next, nullptr);
    runActions();
    EXPECT_TRUE(cell(0, 1)->is(Poison));
    EXPECT_TRUE(cell(0, 1)->blocked);
    EXPECT_NE(poison->next, nullptr);
    EXPECT_TRUE(logic->needCheck);
}

// Each row puts the poison on the left and its only possible target on the right. It has to be
// free itself: under a lock or a furball it does not spread. A wall between the two cells stops it
// whichever of the cells holds it.
TEST_F(BlockerStatesTest, PoisonTakesOverPieceKindsOnly) {
    struct Case {
        const char* row;
        bool spreads;
    };
    // Special pieces count by the piece kind they show: row lines, wraps and
    // colour bombs are on the list, column lines are not.
    const Case cases[] = {
        {"36 1:2", true},        {"36 54:2", true},      {"36 55:2", false},   {"36 56:2", true},
        {"36 57", true},         {"36 34:2", true},      {"36 23:2", true},    {"36 24:2", true},
        {"36 65:2", true},       {"51 1:2", true},       {"36 33", false},     {"36 320", false},
        {"36 36", false},        {"36 6", false},        {"36 1+7:2", false},  {"36 1+31:2", false},
        {"36 1+107:2", false},   {"36 1+281:2", false},  {"36+7 1:2", false},  {"36+31 1:2", false},
        {"36+28 1:2", false},    {"36 1+27:2", false},   {"36+25+26+27+28 1:2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        buildBoard(LevelBuilder(7).board({c.row}).seed(3));
        auto* poison = makeState<InactiveBlockerState>();
        EXPECT_EQ(poison->play(), c.spreads ? 1 : 0);
        EXPECT_EQ(queued(), c.spreads ? std::vector<std::string>{"42 0,0>0,1"} : std::vector<std::string>{});
    }
}

TEST_F(BlockerStatesTest, PoisonPickDrawsFromThePinnedHub) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        buildBoard({"1:1 36 1:2"});
        eng::random()->seedAllForTests(seed);
        // Makes the same draw the state is expected to make, with 0 for the left piece and 1 for
        // the right. That draw moves the hub on, so it is seeded again before the state runs.
        const std::string pick = eng::random()->randomInt(0, 1) == 0 ? "42 0,1>0,0" : "42 0,1>0,2";
        eng::random()->seedAllForTests(seed);
        auto* poison = makeState<InactiveBlockerState>();
        ASSERT_EQ(poison->play(), 1);
        EXPECT_EQ(queued().front(), pick) << "seed " << seed;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 2u);
}

// ---- moss ----

TEST_F(BlockerStatesTest, MossInvadesOneNeighbourUnlessMossWasHit) {
    buildBoard({"1:1 1:2 1:3", "1:4 1+301:5 1:1", "1:2 1:3 1:4"});
    auto* moss = makeState<MossState>();

    // Works like the poison flag: moss hit in the move skips one turn, and onEnter clears the
    // flag.
    logic->mossDestroyed = true;
    moss->onEnter();
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(logic->mossDestroyed);
    EXPECT_NE(moss->next, nullptr);

    // Below, above, left, right; one drawn with the board's seed.
    logic->randomObject->randSeed(17);
    RandomObject expected;
    expected.randSeed(17);
    const IntCoord targets[] = {at(2, 1), at(0, 1), at(1, 0), at(1, 2)};
    const IntCoord target = targets[expected.rand() % 4];
    logic->needCheck = false;
    moss->onEnter();
    // The list holds a pair of source and target for every cell the moss could take. Its order has
    // to be fixed, because the drawn number modulo 4 is the index into it.
    ASSERT_EQ(moss->pairs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(moss->pairs[i].second, targets[i]);
    EXPECT_EQ(queued(), (std::vector<std::string>{"74 1,1>" + boardtest::str(target)}));
    EXPECT_EQ(moss->pending, 1);

    runActions();
    EXPECT_TRUE(logic->getCell(target)->has(Moss));
    // Moss spreads rather than moves, so the old patch stays and the count goes from one to two.
    EXPECT_EQ(countOnBoard(Moss), 2);
    EXPECT_NE(moss->next, nullptr);
    EXPECT_TRUE(logic->needCheck);
}

// isMatched tells whether there is anything to grow onto without queueing an action. An empty cell
// and poison accept moss, while a cell that is not there or already has moss does not.
TEST_F(BlockerStatesTest, MossGrowsOnlyWhereItMay) {
    struct Case {
        const char* row;
        bool grows;
    };
    const Case cases[] = {
        {"1+301:1 1:2", true},      {"1+301:1 6", true},        {"1+301:1 36", true},
        {"1+301:1 .", false},       {"1+301:1 1+301:2", false}, {"1+301:1 1+107:2", false},
        {"1+301:1 51", false},      {"1+301:1 320", false},     {"1+301:1 85:2", false},
        {"1+301:1 1+103:2", false}, {"1+301:1 1+111:2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        buildBoard(LevelBuilder(7).board({c.row}).seed(3));
        auto* moss = makeState<MossState>();
        EXPECT_EQ(moss->isMatched(), c.grows);
    }

    // The row under the view is out of reach.
    std::vector<std::string> rows(12, "6");
    // The board is one column wide, so only the cells above and below the moss in row 8 come into
    // question. Row 7 is accepted and row 9 is not, which leaves exactly one pair.
    rows[8] = "1+301:1";
    buildBoard(LevelBuilder(7).board(rows).seed(3));
    auto* moss = makeState<MossState>();
    ASSERT_TRUE(moss->isMatched());
    ASSERT_EQ(moss->pairs.size(), 1u);
    EXPECT_EQ(moss->pairs[0].second, at(7, 0));
}

// ---- after a real move ----

namespace {

// The state of that kind in the board's own after-move chain; put in front
// of the chain when the chain does not hold one.
template <class T>
T* chainState(GameBoardLogic* logic) {
    // Looks in the machine the board really uses, so that a state found here runs as part of a
    // normal turn.
    StableStateMachine* settle = logic->stateMachine->getFallingMatchState()->getStableStateMachine();
    for (const auto& s : *settle->getList(StableStateMachine::AfterMoveList))
        if (auto* found = dynamic_cast<T*>(s.get())) return found;
    std::unique_ptr<T> made = BaseStableState::create<T>(settle);
    T* state = made.get();
    // Ownership moves to the machine. If it refuses the state, the object may be gone, so the raw
    // pointer is not returned.
    return settle->insertState(StableStateMachine::AfterMoveList, 0, std::move(made)) ? state : nullptr;
}

} // namespace

// Every case starts with two blockers. If the match hits one, it is destroyed and the other stays
// quiet, which leaves 1. If it hits none, both stay and one new blocker appears, which makes 3.
TEST_F(BlockerStatesTest, AMoveThatHitsTheBlockerKeepsItFromSpreading) {
    // Swapping (1,1) with (2,1) lines up colour 1 in row 2, columns 0 to 2.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        TileConst kind;
        int after;
    };
    const Case cases[] = {
        {"poison beside the match", {"1:2 1:3 1:4 1:2 36", "1:3 1:1 1:4 1:3 1:5", "1:1 1:4 1:1 36 1:2"}, Poison, 1},
        {"poison away from it", {"1:2 1:3 1:4 1:2 36", "1:3 1:1 1:4 1:3 36", "1:1 1:4 1:1 1:2 1:2"}, Poison, 3},
        {"moss under the match",
         {"1:2 1:3 1:4 1:2 1:5", "1:3 1:1 1:4 1:3 1:1", "1+301:1 1:4 1:1 1:2 1+301:3"}, Moss, 1},
        {"moss away from it", {"1+301:2 1:3 1:4 1:2 1:5", "1:3 1:1 1:4 1:3 1:1", "1:1 1:4 1:1 1:2 1+301:3"}, Moss, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without the fixture's helper because these levels need moves and a target. The old
        // logic goes first, since it keeps the address of the level being replaced.
        delete logic;
        level = LevelBuilder(7).board(c.rows).moves(10).seed(3).target("1_1", 30).load();
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        // Makes sure that both states are in the chain before the player starts, so the turn
        // passes through them.
        ASSERT_NE(chainState<InactiveBlockerState>(logic), nullptr);
        ASSERT_NE(chainState<MossState>(logic), nullptr);
        testsupport::ScriptedBoardView scripted(logic->actionArray);
        AutoPlayer player(logic, scripted);
        ASSERT_TRUE(player.start());
        // Settling the board at the start must not have changed the count, or the numbers after
        // the turn would prove nothing.
        ASSERT_EQ(countOnBoard(c.kind), 2);

        // The answer is SwapResultNoMatch although the swap lines up three pieces; the case is
        // judged by the blockers left when the turn has ended.
        ASSERT_EQ(AutoPlayer::swap(logic, at(1, 1), at(2, 1)), SwapResultNoMatch);
        player.frame();
        ASSERT_GE(player.runUntilTurnEnds(), 0);
        EXPECT_EQ(countOnBoard(c.kind), c.after);
        // The chain has used up both flags by the end of the turn, so the next move starts without
        // a pause left over.
        EXPECT_FALSE(logic->venomDestroyed);
        EXPECT_FALSE(logic->mossDestroyed);
    }
}
