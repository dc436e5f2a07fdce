/*
 * Checks how the settle states find the cells they can act on once a board has come to rest, and
 * what they queue for them. Most tests load a small board with buildSettle, fetch the live state
 * through listed, call isMatched and onEnter by hand and then inspect the general action list.
 * playOut steps a scripted view and the action runner together until that list is empty, after
 * which needCheck shows that another look at the board was asked for. isMatched comes before
 * onEnter because it gathers the cells that onEnter works on. The last two tests enter through the
 * settle machine and through a whole played turn instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/StateMachine.h"
#include "board/settle/BangerState.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/BatteryState.h"
#include "board/settle/CollectFloorState.h"
#include "board/settle/CrownState.h"
#include "board/settle/ExploreState.h"
#include "board/settle/GunBombState.h"
#include "board/settle/MagicLampState.h"
#include "board/settle/StableStateMachine.h"
#include "board/settle/TarotState.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/BoardFixture.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::AutoPlayer;
using testsupport::LevelBuilder;
using testsupport::ScriptedBoardView;
using Action = GameBoardActionDataSet;

namespace {

using testsupport::at;

// A tile view that notes the recover requests it gets.
class RecoverTile : public TileSprite {
public:
    // The tile is set up as a colourless battery whichever cell it is shown for.
    static RecoverTile* create() {
        return eng::finishCreate(new RecoverTile(), [](RecoverTile* t) { return t->initTile(Battery, AnimalColorNone, {}); });
    }
    // Notes the request first and then hands it on, so the ordinary recovery of the base class
    // still runs.
    void recover(const Animation& request) override {
        ++recovered;
        logicSeen = request.getLogic();
        TileSprite::recover(request);
    }
    int recovered = 0;
    // Taken from the latest request, so a test can tell that the request carried the board's own
    // logic.
    GameBoardLogic* logicSeen = nullptr;
};

// A board view that shows one tile view per cell given, in the item layer.
class TileView : public GameBoardView {
public:
    static TileView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new TileView(), [&](TileView* v) { return v->initWithLogic(logic, nullptr); });
    }
    // The tile becomes a child of this view, and the map is just a lookup by cell. Showing a
    // second tile for the same cell replaces the map entry but leaves the earlier child attached.
    RecoverTile* show(const IntCoord& c) {
        RecoverTile* tile = RecoverTile::create();
        addChild(tile);
        tiles[c] = tile;
        return tile;
    }
    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        // A lookup in another layer gets null even where a tile is shown, so callers must cope
        // with a missing tile.
        if (layer != TileZOrderItem) return nullptr;
        auto it = tiles.find(c);
        return it == tiles.end() ? nullptr : it->second;
    }
    std::map<IntCoord, TileSprite*> tiles;
};

// Fixture whose pointers refer to the board built last. A test that calls buildSettle in a loop
// has to fetch its states and cells again after each build, since the earlier ones belong to the
// earlier board.
class CollectableStatesTest : public BoardLogicTest {
protected:
    // The tile view was created on the fixture's logic, so it is detached before the base fixture
    // tears down.
    void TearDown() override {
        if (tileView) tileView->removeFromParent();
        tileView = nullptr;
        BoardLogicTest::TearDown();
    }

    // Real turn states, so that the settle machine is the game's own.
    void buildSettle(const LevelBuilder& builder) {
        // The screen of an earlier board takes its views along.
        tileView = nullptr;
        // The ASSERT macros return from the enclosing function, so this helper has to be void. A
        // failure here leaves the helper but not the test that called it.
        ASSERT_NE(build(builder), nullptr);
        machine = logic->stateMachine.get();
        // The real states go in before the falling state is fetched, because the settle machine is
        // reached through that state.
        ASSERT_TRUE(machine->installState(StateMachine::FallingMatch, std::make_unique<FallingMatchState>()));
        ASSERT_TRUE(machine->installState(StateMachine::Waiting, std::make_unique<WaitingState>()));
        falling = machine->getFallingMatchState();
        settle = falling->getStableStateMachine();
        ASSERT_NE(settle, nullptr);
        machine->changeState(falling);
        logic->playStatus = GamePlayStatusPlaying;
        // Entering the falling state may leave traces, so the queue, the check flag and the
        // recorded calls are wiped last. The tests can then count from zero.
        logic->actionArray.general().clear();
        logic->needCheck = false;
        calls.clear();
    }

    // The instance the machine asks at its stable moments.
    template <class T>
    T* listed() const {
        // Gives the first state of the wanted type, or null if the list has none. The list keeps
        // ownership, so repeated calls return the same instance with whatever it remembers from
        // earlier matches.
        for (const auto& s : *settle->getList(StableStateMachine::MatchedList))
            if (T* found = dynamic_cast<T*>(s.get())) return found;
        return nullptr;
    }

    // Keeps queue order, which some tests compare by index. The pointers are borrowed from the
    // list, so they have to be read before playOut empties it.
    std::vector<Action*> queued(int32_t type) const {
        std::vector<Action*> out;
        for (const auto& a : logic->actionArray.general())
            if (a->type == type) out.push_back(a.get());
        return out;
    }

    // The view and the runner until the general list is done.
    void playOut(ScriptedBoardView& scripted, int frameCap = 60) {
        // The cap stops an action that never finishes from hanging the test; what is left in the
        // list then fails the expectation below.
        for (int i = 0; i < frameCap && !logic->actionArray.general().empty(); ++i) {
            scripted.step();
            GameBoardActionRunner::runActionList(logic);
        }
        EXPECT_TRUE(logic->actionArray.general().empty());
    }

    // Puts a view with tile views in place of the recording one.
    TileView* useTileView() {
        // The recording view lets go of the logic first, because the new view is created on that
        // same logic.
        view->forgetLogic();
        tileView = TileView::create(logic);
        screen->addChild(tileView);
        return tileView;
    }

    // Borrowed from the logic, which owns the machine; the next two are reached through it. All
    // three are null until buildSettle has run.
    StateMachine* machine = nullptr;
    FallingMatchState* falling = nullptr;
    StableStateMachine* settle = nullptr;
    // Set by useTileView and null otherwise; the screen holds the view as a child.
    TileView* tileView = nullptr;
};

// Keeps the order of the cells, so a comparison checks the order of discovery as well as the set.
std::vector<IntCoord> coordsOf(const std::vector<GameItemData*>& cells) {
    std::vector<IntCoord> out;
    for (const GameItemData* c : cells) out.push_back(c->coord);
    return out;
}

} // namespace

// ---- tarot ----

TEST_F(CollectableStatesTest, TarotPartGoesOnlyWhenNoIceIsLeftInItsRectangle) {
    // 260 covers its own cell, 264 reaches one down and right (onto the ice),
    // 261 one down, off the board.
    buildSettle(LevelBuilder(3).board({"1+260 1+264 1", "1 1+90 1", "1+261 1 1"}).target("6_0", 0).seed(4));
    TarotState* tarot = listed<TarotState>();
    ASSERT_NE(tarot, nullptr);
    const GameTarget* cards = logic->targetBook.get(GameTargetKind(Tarot, AnimalColorNone));
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->total, 3);
    const int32_t score = logic->score;

    // The part at row 0, column 1 is left out because its rectangle includes the iced cell at row
    // 1, column 1.
    ASSERT_TRUE(tarot->isMatched());
    EXPECT_EQ(coordsOf(tarot->cells), (std::vector<IntCoord>{at(0, 0), at(2, 0)}));
    tarot->onEnter();
    // One for each area queued below; playing them out brings it back to 0.
    EXPECT_EQ(tarot->pending, 2);
    EXPECT_FALSE(cell(0, 0)->has(Tarot));
    EXPECT_FALSE(cell(2, 0)->has(Tarot));
    EXPECT_TRUE(cell(0, 1)->has(Tarot));
    EXPECT_EQ(cards->count, 2);
    // Two parts are taken for 40000 together, which comes to 20000 a part.
    EXPECT_EQ(logic->score, score + 40000);
    const std::vector<Action*> areas = queued(BoardActionDestroyArea);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->coord1, at(0, 0));
    EXPECT_EQ(areas[0]->coord2, at(0, 0));
    // The part stands in row 2 and reaches one down, so its far corner is row 3 on a three-row
    // board. The corner is passed on without being clipped.
    EXPECT_EQ(areas[1]->coord2, at(3, 0));
    EXPECT_EQ(areas[1]->budget, Action::UNLIMITED_BUDGET);

    ScriptedBoardView scripted(logic->actionArray);
    playOut(scripted);
    EXPECT_EQ(tarot->pending, 0);
    EXPECT_TRUE(logic->needCheck);
    // The two areas cover column 0 and miss the ice, so the remaining part is still blocked after
    // they have run.
    EXPECT_FALSE(tarot->isMatched()) << "the iced part waits";
}

// ---- collect floor ----

TEST_F(CollectableStatesTest, CollectFloorTakesAFurballOnAFloorOfItsPiecesColour) {
    struct Case {
        const char* cell;
        bool taken;
    };
    // The first case is the one that matches. The others change one thing each: 31 is missing, 124
    // stands in for 123 while the colour stays 3, or one further code, 7 or 107, is added.
    const Case cases[] = {
        {"1+123+31:3", true},     {"1+123:3", false},        {"1+124+31:3", false},
        {"1+123+31+7:3", false},  {"1+123+31+107:3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        buildSettle(LevelBuilder(3).board({std::string(c.cell) + " 1:1 1:2"}).seed(4));
        CollectFloorState* floor = listed<CollectFloorState>();
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->isMatched(), c.taken);
        // Entered even when nothing matched, so the zero count also shows that an empty find
        // queues nothing.
        floor->onEnter();
        EXPECT_EQ(queued(BoardActionCollectFloor).size(), c.taken ? 1u : 0u);
    }
}

TEST_F(CollectableStatesTest, CollectFloorTakesOneCatchOnceThoughTheFurballStays) {
    buildSettle(LevelBuilder(3).board({"1+123+31:3 1:1 1:2"}).seed(4));
    CollectFloorState* floor = listed<CollectFloorState>();
    ASSERT_TRUE(floor->isMatched());
    floor->onEnter();
    ScriptedBoardView scripted(logic->actionArray);
    playOut(scripted);
    EXPECT_TRUE(logic->needCheck);
    ASSERT_TRUE(cell(0, 0)->has(Furball)) << "the collect itself moves nothing";
    // The furball still lies on its floor, so the layout alone would match again; the state has to
    // remember that this catch was taken.
    EXPECT_FALSE(floor->isMatched());

    // The furball leaves and a new one is caught: a new catch.
    GameItem furball = *cell(0, 0)->layer(Furball);
    // The layer was copied before it is erased, so what comes back is equal to what left. The new
    // match therefore comes from the furball's absence and not from a changed furball.
    cell(0, 0)->layers.erase(Furball);
    EXPECT_FALSE(floor->isMatched());
    cell(0, 0)->layers[Furball] = furball;
    EXPECT_TRUE(floor->isMatched());
}

// ---- crown ----

TEST_F(CollectableStatesTest, CrownBreaksWhenFreeOfBottleAndChest) {
    buildSettle(LevelBuilder(3).board({"291 291 291", "1:1 1:2 1:3"}).seed(4));
    cell(0, 1)->insert(Chest);
    cell(0, 2)->insert(CrystalBottle);
    CrownState* crown = listed<CrownState>();
    ASSERT_NE(crown, nullptr);
    const int32_t score = logic->score;
    ASSERT_TRUE(crown->isMatched());
    // Three crowns stand in the row, but the chest on the second and the bottle on the third hold
    // those two back.
    ASSERT_EQ(crown->cells.size(), 1u);
    crown->onEnter();
    EXPECT_EQ(logic->score, score + 10);
    const std::vector<Action*> breaks = queued(BoardActionCrownBreak);
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0]->coord1, at(0, 0));

    ScriptedBoardView scripted(logic->actionArray);
    playOut(scripted);
    EXPECT_FALSE(cell(0, 0)->is(Crown));
    EXPECT_TRUE(logic->needCheck);
}

TEST_F(CollectableStatesTest, CrownWhoseBreakLeftItStandingIsNotTakenAgainUntilItIsFreedAgain) {
    buildSettle(LevelBuilder(3).board({"291 1:1 1:2"}).seed(4));
    CrownState* crown = listed<CrownState>();
    ScriptedBoardView scripted(logic->actionArray);
    // The view ends the break without its "over": the crown stays.
    scripted.setScript(BoardActionCrownBreak, ScriptedBoardView::Script::finish(1));
    ASSERT_TRUE(crown->isMatched());
    crown->onEnter();
    playOut(scripted);
    ASSERT_TRUE(cell(0, 0)->is(Crown));
    EXPECT_TRUE(logic->needCheck);
    // Without this refusal a crown that survives its break would be taken at each stable moment
    // and the turn could not end.
    EXPECT_FALSE(crown->isMatched());

    // Merely standing there does not make the crown ready again. Being covered and then freed
    // does, and the check while covered must still say no.
    cell(0, 0)->insert(Chest);
    EXPECT_FALSE(crown->isMatched());
    cell(0, 0)->layers.erase(Chest);
    EXPECT_TRUE(crown->isMatched());
}

// ---- explore ----

TEST_F(CollectableStatesTest, ExploreWalksHeroesOnlyWithGatheredPower) {
    buildSettle(LevelBuilder(3).board({"220 220 1:1", "1:2 1:3 1:4"}).seed(4));
    ExploreState* explore = listed<ExploreState>();
    ASSERT_NE(explore, nullptr);
    // Without power there is no match, although two heroes stand on the board.
    logic->explorePower = 0;
    EXPECT_FALSE(explore->isMatched());

    // The second hero has reached its goal.
    cell(0, 1)->coveredKinds.insert(ExploreHero);
    logic->explorePower = 3;
    ASSERT_TRUE(explore->isMatched());
    explore->onEnter();
    const std::vector<Action*> walks = queued(BoardActionExploreStep);
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0]->coord1, at(0, 0));
    // The whole gathered power goes into the walk as its parameter and the store drops to 0, which
    // is why the next check finds nothing.
    EXPECT_EQ(walks[0]->param, 3);
    EXPECT_EQ(logic->explorePower, 0);
    EXPECT_FALSE(explore->isMatched());

    ScriptedBoardView scripted(logic->actionArray);
    playOut(scripted);
    EXPECT_EQ(explore->pending, 0);
    EXPECT_TRUE(logic->needCheck);
}

// ---- charged elements ----

TEST_F(CollectableStatesTest, TwoChargedBatteriesFinishWithTheSecondCompletion) {
    buildSettle(LevelBuilder(3).board({"85 85 85", "1:1 1:2 1:3"}).gameData("chargeBombEnergy", "4").seed(4));
    BatteryState* battery = listed<BatteryState>();
    ASSERT_NE(battery, nullptr);
    // A value of 0 means fully charged. The middle battery keeps its charge to go, so three are
    // counted but two go off.
    cell(0, 0)->item.values = {0};
    cell(0, 2)->item.values = {0};
    ASSERT_TRUE(battery->isMatched());
    EXPECT_EQ(battery->counted, 3);
    battery->onEnter();
    EXPECT_EQ(battery->pending, 2);
    const std::vector<Action*> bombs = queued(BoardActionBatteryBomb);
    ASSERT_EQ(bombs.size(), 2u);
    EXPECT_FALSE(bombs[0]->finiteBudget);
    EXPECT_EQ(bombs[0]->budget, Action::UNLIMITED_BUDGET);

    // The callbacks are run by hand to look between them: pending starts at 2, and the board check
    // may be asked for only when the last bomb is done, not after the first.
    bombs[0]->runCallback();
    EXPECT_FALSE(logic->needCheck);
    bombs[1]->runCallback();
    EXPECT_TRUE(logic->needCheck);
    EXPECT_EQ(battery->pending, 0);
}

TEST_F(CollectableStatesTest, BatteriesAreCountedOnceAndNeverTakenOnABoardThatStartedWithout) {
    buildSettle(LevelBuilder(3).board({"1:1 1:2 1:3"}).seed(4));
    BatteryState* battery = listed<BatteryState>();
    EXPECT_FALSE(battery->isMatched());
    EXPECT_EQ(battery->counted, 0);
    // This battery is charged and would otherwise be ready. It is refused because the count was
    // fixed at 0 by the first check.
    cell(0, 0)->set(Battery).values = {0};
    EXPECT_FALSE(battery->isMatched());
}

TEST_F(CollectableStatesTest, ChargedElementGoesOffOncePerChainAndRearmsAtItsEnd) {
    struct Case {
        const char* name;
        const char* cell;
        TileConst kind;
        GameItemActionType action;
    };
    const Case cases[] = {
        {"battery", "85", Battery, BoardActionBatteryBomb},
        {"gun", "320", Gun, BoardActionGunShot},
        {"magic lamp", "81", MagicLamp, BoardActionMagicLampRelease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildSettle(LevelBuilder(3).board({std::string(c.cell) + " 1:1 1:2"}).gameData("chargeBombEnergy", "5").seed(4));
        GameItemData* element = cell(0, 0);
        BaseStableState* state = nullptr;
        RecoverTile* tile = nullptr;
        // A battery is ready when its value reaches 0, while the gun and the lamp are ready when
        // their level does. The tile view is needed for the battery alone, whose rearming is also
        // checked on its tile.
        if (c.kind == Battery) {
            state = listed<BatteryState>();
            EXPECT_FALSE(state->isMatched()) << "still charging";
            element->item.values = {0};
            tile = useTileView()->show(at(0, 0));
        } else {
            // The cast gives both arms of the conditional a common type, as the two state pointers
            // do not convert to each other.
            state = c.kind == Gun ? static_cast<BaseStableState*>(listed<GunBombState>()) : listed<MagicLampState>();
            EXPECT_FALSE(state->isMatched()) << "at its top level";
            element->item.level = 0;
        }
        ASSERT_TRUE(state->isMatched());
        state->onEnter();
        EXPECT_EQ(queued(c.action).size(), 1u);
        EXPECT_FALSE(state->isMatched()) << "not again before the chain ends";

        // Leaving the settle machine marks the end of the chain. It clears the fired flag and the
        // mark on the cell, which until then block a second firing.
        settle->onExit();
        EXPECT_EQ(element->coveredKinds.count(c.kind), 0u);
        if (c.kind == Battery) {
            // The charge returns to the chargeBombEnergy given to the level, here 5.
            EXPECT_EQ(element->item.value(0), 5);
            EXPECT_EQ(tile->recovered, 1);
            EXPECT_EQ(tile->logicSeen, logic);
            EXPECT_FALSE(static_cast<BatteryState*>(state)->fired);
        } else if (c.kind == Gun) {
            EXPECT_EQ(element->item.level, 3);
            EXPECT_FALSE(static_cast<GunBombState*>(state)->fired);
        } else {
            // Unlike the gun, which goes back to level 3, the lamp stays at level 0; just its flag
            // and mark are cleared.
            EXPECT_EQ(element->item.level, 0);
            EXPECT_FALSE(static_cast<MagicLampState*>(state)->fired);
        }
    }
}

// ---- banger ----

namespace {

// A route of type 3 along the row, both ways, with bangers between two pieces.
LevelBuilder bangerRow() {
    // Four offsets of one column from column 0 give the cells 0 to 4, so the route has a piece at
    // both ends and the bangers at columns 1 to 3.
    return LevelBuilder(3)
        .board({"1:1 286 286 286 1:2", "1:3 1:4 1:5 1:3 1:4"})
        .gameData("routes", R"({"1": {"type": 3, "step": 0, "interval": 0, "reverse": true,
            "originList": [{"row": 0, "col": 0}],
            "offsetList": [{"row": 0, "col": 1}, {"row": 0, "col": 1}, {"row": 0, "col": 1}, {"row": 0, "col": 1}]}})")
        .seed(4);
}

} // namespace

TEST_F(CollectableStatesTest, BangerChainListsEachBangerOnceWithItsShortestDepth) {
    buildSettle(bangerRow());
    BangerState* banger = listed<BangerState>();
    ASSERT_NE(banger, nullptr);
    ASSERT_EQ(cell(0, 0)->routeLinks.count(1), 1u);

    ASSERT_TRUE(banger->isMatched());
    std::vector<std::pair<IntCoord, int32_t>> found;
    // From the left the depths are 0, 1, 2 for columns 1 to 3; from the right they are 2, 1, 0.
    // The smaller one is kept, giving 0, 1, 0, and the order stays that of the first walk.
    for (const auto& e : banger->cells) found.emplace_back(e.first->coord, e.second);
    // Walked from the left end; the right end reaches the last one sooner.
    EXPECT_EQ(found, (std::vector<std::pair<IntCoord, int32_t>>{{at(0, 1), 0}, {at(0, 2), 1}, {at(0, 3), 0}}));
    // The check itself uses up the links at both ends, so it is not repeatable: call it once and
    // then enter.
    EXPECT_TRUE(cell(0, 0)->routeLinks.empty());
    EXPECT_TRUE(cell(0, 4)->routeLinks.empty());

    banger->onEnter();
    std::vector<int32_t> depths;
    for (const Action* a : queued(BoardActionBangerBurst)) depths.push_back(a->param);
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 0}));
    // Entering marks the banger as hit before its burst has played.
    EXPECT_EQ(cell(0, 2)->status, ItemStatusHit);
    EXPECT_FALSE(banger->isMatched()) << "the ends' links are used up";

    ScriptedBoardView scripted(logic->actionArray);
    playOut(scripted);
    for (int column = 1; column <= 3; ++column) EXPECT_FALSE(cell(0, column)->is(Banger));
    EXPECT_TRUE(logic->needCheck);
}

TEST_F(CollectableStatesTest, BangerWhoseBurstLeftItStandingIsNotSetOffAgain) {
    buildSettle(bangerRow());
    BangerState* banger = listed<BangerState>();
    ScriptedBoardView scripted(logic->actionArray);
    // The burst is ended without its "over", so the bangers stay on the board.
    scripted.setScript(BoardActionBangerBurst, ScriptedBoardView::Script::finish(1));
    ASSERT_TRUE(banger->isMatched());
    banger->onEnter();
    playOut(scripted);
    EXPECT_TRUE(logic->needCheck);
    for (int column = 1; column <= 3; ++column) {
        ASSERT_TRUE(cell(0, column)->is(Banger));
        EXPECT_EQ(cell(0, column)->status, ItemStatusIdle) << "a hit status left behind would keep the board busy";
    }

    // The first one goes some other way; its route cell reaches the others.
    cell(0, 1)->cleanAnimalLikeData();
    // The emptied cell still holds links when this check runs. They are used up without a match,
    // since the remaining bangers have already been set off once.
    EXPECT_FALSE(banger->isMatched());
    EXPECT_TRUE(cell(0, 1)->routeLinks.empty());
}

// ---- at the stable moment ----

TEST_F(CollectableStatesTest, OnlyTheFirstReadyStateRunsAtAStableMoment) {
    buildSettle(LevelBuilder(3).board({"1+260:1 291 1:2", "1:3 1:4 1:5"}).seed(4));
    ScriptedBoardView scripted(logic->actionArray);

    settle->onEnter();
    // Tarot and crown are both ready here, so a single queued area with no crown break shows that
    // the tarot state came first and ended the search.
    EXPECT_EQ(queued(BoardActionDestroyArea).size(), 1u);
    EXPECT_TRUE(queued(BoardActionCrownBreak).empty());
    EXPECT_EQ(settle->getCurrentState(), nullptr) << "a matched state runs without becoming current";
    playOut(scripted);

    // With the tarot part gone, the next stable moment reaches the crown.
    settle->onEnter();
    EXPECT_EQ(queued(BoardActionCrownBreak).size(), 1u);
}

TEST_F(CollectableStatesTest, TurnEndsWhenAnElementOutlivesItsAction) {
    struct Case {
        const char* name;
        const char* cell;
        GameItemActionType action;
    };
    // The crown's break is ended without its "over"; the collect never moves anything.
    const Case cases[] = {
        {"crown", "291", BoardActionCrownBreak},
        {"collect floor", "1+123+31:3", BoardActionCollectFloor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::random()->seedAllForTests(5);
        // This test needs spawners and full turns, so it replaces the fixture's logic directly
        // instead of using buildSettle. The new logic is given the address of level, which
        // therefore has to live as long as it does.
        delete logic;
        level = LevelBuilder(3)
                    .board({std::string("1 ") + c.cell + " 1", "1 1 1", "1 1 1"})
                    .spawnersOnTop()
                    .colours(4)
                    .seed(11)
                    .load();
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        ScriptedBoardView scripted(logic->actionArray);
        // Set for both cases, though it matters just for the crown; the collect runs with its
        // default script.
        scripted.setScript(BoardActionCrownBreak, ScriptedBoardView::Script::finish(1));
        AutoPlayer player(logic, scripted);
        // A state that kept matching the element left standing would start its action again and
        // again, and the turn would not come to its end.
        ASSERT_TRUE(player.start(3000));
        size_t started = 0;
        for (const std::string& what : scripted.eventsOf(c.action))
            if (what == "start") ++started;
        // Exactly one start: the action did run, and the surviving element did not set it off a
        // second time.
        EXPECT_EQ(started, 1u);
    }
}
