#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/rules/FallingItemLogic.h"
#include "eng/Log.h"
#include "support/GameDataBuilder.h"

#include "board/BoardLogicFixture.h"

using boardtest::str;
using testsupport::LevelBuilder;

namespace {

// Records the falling hooks of the board view.
class FallView : public GameBoardView {
public:
    static FallView* create(GameBoardLogic* logic, vesk::UIFormGame* screen) {
        return eng::finishCreate(new FallView(), [&](FallView* v) { return v->initWithLogic(logic, screen); });
    }

    void fallingDataIntoClipping(const IntCoord& c) override { calls.push_back("clip " + str(c)); }
    void takeClippingNodeToSprite(const IntCoord& c) override { calls.push_back("unclip " + str(c)); }
    void takeSpriteToClippingEnterNode(const IntCoord& e, const IntCoord& x) override {
        calls.push_back("portal " + str(e) + " " + str(x));
    }
    void cleanClipper(const IntCoord& c, TileZOrder clipper) override {
        calls.push_back("clean " + str(c) + " " + std::to_string(clipper));
    }
    void setTileSpritePosition(const IntCoord& c, int layer, const eng::Vec2& at) override {
        if (layer == TileZOrderItem) positions.push_back({c, at});
    }

    struct Placed {
        IntCoord cell;
        eng::Vec2 at;
    };
    std::vector<std::string> calls;
    std::vector<Placed> positions;
};

class FallingTest : public boardtest::BoardLogicTest {
protected:
    // Rows of the builder's notation: "1" piece, "6" empty cell, "." no cell,
    // "36" poison (blocks), "4+6" an empty cell under a spawner. Every piece
    // is then given the colour of its column + 1, so tests can follow it.
    void board(const std::vector<std::string>& rows) {
        ASSERT_NE(build(LevelBuilder(3).board(rows).colours(6)), nullptr);
        for (GameItemData* c : logic->itemBook.page.items) {
            c->status = ItemStatusIdle;
            c->offset = GameItemData::Offset();
            c->fallFrom = c->reservedFor = IntCoord::NPOS;
            c->displacement.clear();
            if (c->kind == Animal) c->item.color = AnimalTypeConfig(c->coord.column % 6 + 1);
        }
        logic->checkItemBlock();
        logic->isolatedBook.clear();
        // This view takes the fixture's place as the logic's board view.
        view->forgetLogic();
        fallView = FallView::create(logic, screen);
        screen->addChild(fallView);
    }

    IntCoord at(int row, int column) const { return IntCoord(row, column, 0); }

    void portal(const IntCoord& enter, const IntCoord& exit) {
        logic->getCell(enter)->insert(PortalEnter).offsets = {exit};
        logic->getCell(exit)->insert(PortalExit).offsets = {enter};
        logic->isolatedBook.clear();
    }

    void block(const IntCoord& c, TileConst kind) {
        logic->getCell(c)->set(kind);
        logic->checkItemBlock(c);
    }

    // Frames of falling as the board logic runs them, until nothing moves;
    // -1 when the limit is reached first.
    int fallToRest(int limit = 600, const std::function<void()>& eachFrame = {}) {
        for (int frame = 0; frame < limit; ++frame) {
            const bool started = FallingItemLogic::update(logic);
            const bool running = FallingItemLogic::run(logic);
            if (!started && !running) return frame;
            if (eachFrame) eachFrame();
        }
        return -1;
    }

    // The colour column of a board column, top row first ("-" empty).
    std::string column(int c, int rows) const {
        std::string out;
        for (int r = 0; r < rows; ++r) {
            const GameItemData* d = logic->getCell(at(r, c));
            out += d->kind == Animal ? char('0' + d->item.color) : d->kind == None ? '-' : '#';
        }
        return out;
    }

    FallView* fallView = nullptr;
};

// ---- straight falls ----

TEST_F(FallingTest, AColumnFallsTogetherLowestFirstAndNeverOvertakes) {
    board({"1 1", "1 6", "6 6", "6 6", "6 6"});
    logic->getCell(at(0, 0))->item.color = AnimalColor3;
    logic->getCell(at(1, 0))->item.color = AnimalColor4;
    logic->getCell(at(0, 1))->item.color = AnimalColor5;
    // The upper piece is already fast: unchecked, it would run into the lower one.
    logic->getCell(at(0, 0))->displacement = GameItemData::Displacement{4.f, 10, 1.f, 16.f};

    ASSERT_TRUE(FallingItemLogic::update(logic));
    std::vector<std::string> order;
    for (const auto& a : logic->actionArray.falling()) order.push_back(str(a->coord1) + ">" + str(a->coord2));
    EXPECT_EQ(order, (std::vector<std::string>{"1,0>2,0", "0,1>1,1", "0,0>1,0"}));

    // Drawn height of a piece of column 0, in points from the top row.
    auto height = [&](AnimalTypeConfig color) {
        for (int r = 0; r < 5; ++r) {
            const GameItemData* d = logic->getCell(at(r, 0));
            if (d->kind == Animal && d->item.color == color) return float(r) * 70.f - d->offset.y;
        }
        ADD_FAILURE() << "piece of colour " << color << " lost";
        return 0.f;
    };
    float closest = 1000.f;
    const int frames = fallToRest(600, [&]() {
        closest = std::min(closest, height(AnimalColor4) - height(AnimalColor3));
    });
    ASSERT_GT(frames, 0);
    // Unchecked, the fast piece would catch up a whole cell; only while the
    // lower one hands over to its next cell may they touch for a frame.
    EXPECT_GT(closest, 60.f);
    EXPECT_EQ(column(0, 5), "---34");
    EXPECT_EQ(column(1, 5), "----5");
    for (int r = 3; r < 5; ++r) {
        const GameItemData* d = logic->getCell(at(r, 0));
        EXPECT_EQ(d->status, ItemStatusLanded);
        EXPECT_TRUE(d->resting);
        EXPECT_TRUE(d->fallFrom.isnpos());
        EXPECT_FLOAT_EQ(d->offset.y, 0.f);
    }
    EXPECT_TRUE(logic->actionArray.falling().empty());
}

TEST_F(FallingTest, MovesTheItemViewsAlongAndLandsOnTheCellCentre) {
    board({"1", "6"});
    fallToRest();
    ASSERT_FALSE(fallView->positions.empty());
    const FallView::Placed& last = fallView->positions.back();
    EXPECT_EQ(last.cell, at(1, 0));
    const eng::Vec2 centre = fallView->toPosition(at(1, 0));
    EXPECT_FLOAT_EQ(last.at.x, centre.x);
    EXPECT_FLOAT_EQ(last.at.y, centre.y);
    // Starts one cell up, and only comes down.
    EXPECT_GT(fallView->positions.front().at.y, centre.y);
    for (size_t i = 1; i < fallView->positions.size(); ++i)
        EXPECT_LE(fallView->positions[i].at.y, fallView->positions[i - 1].at.y);
    EXPECT_EQ(fallView->calls, (std::vector<std::string>{"clip 1,0", "unclip 1,0"}));
}

TEST_F(FallingTest, APieceMatchedOnTheWayStopsWhereItIs) {
    board({"1", "6", "6"});
    clock->set(5000.0);
    ASSERT_TRUE(FallingItemLogic::update(logic));
    for (int i = 0; i < 3; ++i) FallingItemLogic::run(logic);
    GameItemData* moving = logic->getCell(at(1, 0));
    const float y = moving->offset.y;
    ASSERT_GT(y, 0.f);
    moving->status = ItemStatusMatched;
    FallingItemLogic::run(logic);
    EXPECT_TRUE(logic->actionArray.falling().empty());
    EXPECT_TRUE(moving->fallFrom.isnpos());
    EXPECT_FLOAT_EQ(moving->offset.y, y);
    EXPECT_EQ(moving->stopTime, 5000);
    EXPECT_EQ(moving->status, ItemStatusMatched);
    EXPECT_FALSE(FallingItemLogic::update(logic)) << "a matched piece does not fall on";
}

TEST_F(FallingTest, AMoveFinishedBeforeItsTimeLandsAtOnce) {
    board({"1", "6", "6"});
    ASSERT_TRUE(FallingItemLogic::update(logic));
    FallingItemLogic::run(logic);
    // The view (or a spent budget) ends the move while the piece is still high.
    logic->actionArray.falling().front()->state = ActionStateFinished;
    FallingItemLogic::run(logic);
    EXPECT_TRUE(logic->actionArray.falling().empty());
    const GameItemData* piece = logic->getCell(at(1, 0));
    EXPECT_FLOAT_EQ(piece->offset.y, 0.f);
    EXPECT_TRUE(piece->fallFrom.isnpos());
    EXPECT_EQ(piece->status, ItemStatusFalling) << "its way down is open: it goes on";
    ASSERT_GE(fallToRest(), 0);
    EXPECT_EQ(logic->getCell(at(2, 0))->kind, Animal);
}

TEST_F(FallingTest, APieceLeftFallingWithItsWayClosedLands) {
    board({"1", "1"});
    // Landed to go on, then the cell below filled up before it could.
    GameItemData* stranded = logic->getCell(at(0, 0));
    stranded->status = ItemStatusFalling;
    stranded->displacement = GameItemData::Displacement{4.f, 6, 1.f, 16.f};
    EXPECT_FALSE(FallingItemLogic::update(logic));
    EXPECT_EQ(stranded->status, ItemStatusLanded);
    EXPECT_EQ(stranded->displacement.frames, 0);
}

// ---- what stops a fall ----

TEST_F(FallingTest, BordersBlockersAndLampsStopFalls) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::function<void()> setup;
        IntCoord piece;  // where the piece must stay
    };
    const std::vector<Case> cases = {
        {"bottom wall of the source", {"1", "6"},
         [this]() { logic->getCell(at(0, 0))->insert(WallBottom); }, {0, 0, 0}},
        {"top fence of the target", {"1", "6"},
         [this]() { logic->getCell(at(1, 0))->insert(FenceTop); }, {0, 0, 0}},
        {"blocked cell between", {"1", "6", "6"}, [this]() { block(at(1, 0), Poison); }, {0, 0, 0}},
        {"magic lamp between", {"1", "6", "6"}, [this]() { block(at(1, 0), MagicLamp); }, {0, 0, 0}},
        // The slide from (0,0) into (1,1) crosses the corner of (1,0).
        {"left wall of the slide's target", {"1 .", "1 6"},
         [this]() { logic->getCell(at(1, 1))->insert(WallLeft); }, {0, 0, 0}},
        {"right wall beside the slide", {"1 .", "1 6"},
         [this]() { logic->getCell(at(1, 0))->insert(WallRight); }, {0, 0, 0}},
        {"top wall beside the slide", {"1 .", "1 6"},
         [this]() { logic->getCell(at(1, 0))->insert(WallTop); }, {0, 0, 0}},
        {"nothing in the way", {"1", "6", "6"}, []() {}, {2, 0, 0}},
        {"nothing in the slide's way", {"1 .", "1 6"}, []() {}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board(c.rows);
        c.setup();
        const AnimalTypeConfig color = logic->getCell(at(0, 0))->item.color;
        ASSERT_GE(fallToRest(), 0);
        EXPECT_EQ(logic->getCell(c.piece)->kind, Animal);
        EXPECT_EQ(logic->getCell(c.piece)->item.color, color);
        if (c.piece != at(0, 0)) {
            EXPECT_EQ(logic->getCell(at(0, 0))->kind, None);
        }
    }
}

TEST_F(FallingTest, ACellALampLeavesLetsPiecesThroughAgain) {
    board({"1", "6", "6"});
    block(at(1, 0), MagicLamp);
    EXPECT_EQ(fallToRest(), 0);
    EXPECT_TRUE(FallingItemLogic::isolated(logic, at(0, 0), at(1, 0)));
    // The lamp is released without any block change.
    logic->getCell(at(1, 0))->cleanAnimalLikeData();
    ASSERT_GT(fallToRest(), 0);
    EXPECT_EQ(logic->getCell(at(2, 0))->kind, Animal);
}

// ---- portals ----

TEST_F(FallingTest, APiecePassesThroughAPortalAndFallsOn) {
    // Entrance at the foot of column 0, exit at the head of column 2.
    board({"6 . 6", "6 . 6", "1 . 6"});
    portal(at(2, 0), at(0, 2));
    const AnimalTypeConfig color = logic->getCell(at(2, 0))->item.color;
    ASSERT_TRUE(FallingItemLogic::update(logic));
    ASSERT_EQ(logic->actionArray.falling().size(), 1u);
    const auto& pass = *logic->actionArray.falling().front();
    EXPECT_EQ(pass.type, BoardActionPortalFall);
    EXPECT_EQ(pass.coord1, at(2, 0));
    EXPECT_EQ(pass.coord2, at(0, 2));
    EXPECT_EQ(logic->getCell(at(2, 0))->kind, None);
    EXPECT_EQ(logic->getCell(at(0, 2))->fallFrom, at(0, 2));

    ASSERT_GE(fallToRest(), 0);
    EXPECT_EQ(column(2, 3), std::string("--") + char('0' + color));
    EXPECT_EQ(column(0, 3), "---");
    EXPECT_EQ(fallView->calls.front(), "portal 2,0 0,2");
    EXPECT_NE(std::find(fallView->calls.begin(), fallView->calls.end(),
                        "clean 2,0 " + std::to_string(TileZOrderEnterClipping)),
              fallView->calls.end());
}

TEST_F(FallingTest, PortalCyclesAnswerWithoutRunningAway) {
    // Column 0 feeds itself: the entrance at its foot leads to the exit at its head.
    board({"6", "6", "6"});
    portal(at(2, 0), at(0, 0));
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) EXPECT_FALSE(FallingItemLogic::can(logic, at(s, 0), at(r, 0), s % 2 == 0));
        EXPECT_TRUE(FallingItemLogic::stable(logic, at(r, 0)));
    }
    EXPECT_FALSE(FallingItemLogic::will(logic, at(2, 0), at(0, 0)));
    EXPECT_FALSE(FallingItemLogic::update(logic));

    // Two exits feeding each other's columns.
    board({"6 6", "6 6"});
    portal(at(1, 0), at(0, 1));
    portal(at(1, 1), at(0, 0));
    EXPECT_FALSE(FallingItemLogic::can(logic, at(1, 1), at(0, 0), false));
    EXPECT_TRUE(FallingItemLogic::stable(logic, at(0, 0)));
    EXPECT_EQ(fallToRest(), 0);
}

TEST_F(FallingTest, AnExitWhoseEntranceCanStillSendWaitsForIt) {
    // Column 0 leads through the entrance at its foot to the exit at (1,2),
    // which has no cell above it. The piece of column 0 has colour 1.
    const IntCoord exit = at(1, 2);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // (0,1), colour 2, sits on poison and could slide into the exit.
        {"a piece beside the exit", {"1 1 .", "6 36 6", "6 . 6"}},
        {"a spawner on the exit", {"1 . .", "6 . 4+6", "6 . 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board(c.rows);
        portal(at(2, 0), exit);
        const bool spawner = logic->getCell(exit)->hasProducer();

        // Whether a piece can come below the exit is asked back through the entrance.
        EXPECT_TRUE(FallingItemLogic::can(logic, exit, exit.bottom(), true));
        EXPECT_TRUE(FallingItemLogic::can(logic, exit, exit.bottom(), false));
        if (spawner) {
            EXPECT_FALSE(FallingItemLogic::will(logic, exit, exit)) << "the spawner waits";
        } else {
            EXPECT_FALSE(FallingItemLogic::can(logic, at(0, 1), exit, false)) << "no slide into the exit";
            EXPECT_FALSE(FallingItemLogic::will(logic, at(0, 1), exit));
            EXPECT_FALSE(FallingItemLogic::trySlant(logic, exit));
        }

        // The first piece into the exit is the one from the entrance.
        std::vector<const GameBoardActionDataSet*> seen;
        std::vector<GameItemActionType> into;
        logic->spawnCount = 0;
        int spawnedAfter = -1;
        ASSERT_GE(fallToRest(600,
                             [&]() {
                                 for (const auto& a : logic->actionArray.falling()) {
                                     if (a->coord2 != exit) continue;
                                     if (std::find(seen.begin(), seen.end(), a.get()) != seen.end()) continue;
                                     seen.push_back(a.get());
                                     into.push_back(a->type);
                                 }
                                 if (spawnedAfter < 0 && logic->spawnCount > 0) spawnedAfter = int(into.size());
                             }),
                  0);
        ASSERT_FALSE(into.empty());
        EXPECT_EQ(into.front(), BoardActionPortalFall);
        EXPECT_EQ(logic->getCell(exit.bottom())->item.color, AnimalColor1);
        EXPECT_EQ(column(0, 3), "---");
        if (spawner) {
            EXPECT_EQ(spawnedAfter, 2) << "the spawner fills the exit once the sent piece has gone on";
            EXPECT_EQ(logic->getCell(exit)->kind, Animal);
        }
    }
}

// ---- diagonal slides ----

TEST_F(FallingTest, ASlideOpenOnBothSidesPicksWithTheEngineDraw) {
    // The poison keeps (1,1) from being filled from above; both shoulders can slide in.
    std::set<int> sides;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        board({"1 1 1", "1 36 1", "1 6 1"});
        logic->checkItemBlock();
        eng::random()->seedAllForTests(seed);
        const bool left = eng::random()->randomInt(0, 1) % 2 == 0;
        eng::random()->seedAllForTests(seed);
        ASSERT_TRUE(FallingItemLogic::trySlant(logic, at(2, 1)));
        const IntCoord from = logic->actionArray.falling().back()->coord1;
        EXPECT_EQ(from, left ? at(1, 0) : at(1, 2)) << "seed " << seed;
        sides.insert(from.column);
    }
    EXPECT_EQ(sides.size(), 2u) << "both sides come up";
}

TEST_F(FallingTest, ADiagonalPieceKeepsItsDirection) {
    // (0,0) slides into (1,1), lands with both lower corners open and goes
    // on to the right, whatever the draw says.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        board({"1 . .", "36 6 36", "6 1 6"});
        eng::random()->seedAllForTests(seed);
        const AnimalTypeConfig color = logic->getCell(at(0, 0))->item.color;
        ASSERT_GE(fallToRest(), 0);
        EXPECT_EQ(logic->getCell(at(2, 2))->kind, Animal) << "seed " << seed;
        EXPECT_EQ(logic->getCell(at(2, 2))->item.color, color);
        EXPECT_EQ(logic->getCell(at(2, 0))->kind, None);
        EXPECT_TRUE(logic->getCell(at(2, 2))->reservedFor.isnpos());
    }
}

TEST_F(FallingTest, ASlideWaitsUntilEverythingBelowHasSettled) {
    board({"1 .", "6 6", "6 1"});
    // (0,0) must not slide into (1,1) while (1,0) below it is still falling in.
    logic->getCell(at(1, 0))->status = ItemStatusFalling;
    EXPECT_FALSE(FallingItemLogic::stable(logic, at(0, 0)));
    EXPECT_FALSE(FallingItemLogic::will(logic, at(0, 0), at(1, 1)));
    logic->getCell(at(1, 0))->status = ItemStatusIdle;
    EXPECT_TRUE(FallingItemLogic::stable(logic, at(0, 0)));
}

// ---- spawners ----

TEST_F(FallingTest, ASpawnerProducesOnlyWhenNothingCanComeFromAbove) {
    board({"1", "4+6", "6"});
    const AnimalTypeConfig color = logic->getCell(at(0, 0))->item.color;
    logic->spawnCount = 0;
    int spawnedAt = -1;
    int frame = 0;
    fallToRest(600, [&]() {
        ++frame;
        if (spawnedAt < 0 && logic->spawnCount > 0) {
            spawnedAt = frame;
            EXPECT_EQ(logic->getCell(at(0, 0))->kind, None) << "the piece above went first";
        }
    });
    ASSERT_GT(spawnedAt, 0);
    EXPECT_EQ(logic->getCell(at(2, 0))->item.color, color);
    EXPECT_EQ(logic->getCell(at(1, 0))->kind, Animal);
    EXPECT_EQ(logic->getCell(at(0, 0))->kind, None);
    EXPECT_EQ(logic->spawnCount, 1) << "the spawner fills its own cell and stops";
    EXPECT_FALSE(FallingItemLogic::will(logic, at(1, 0), at(1, 0)));
}

// One update starts moves one after another; each later question sees the
// board as the earlier moves left it, not as it was when the update began.
TEST_F(FallingTest, QuestionsInOneUpdateSeeTheMovesItStarted) {
    // (0,1) could slide down to (1,0) and on to the spawner cell (2,0), so the
    // spawner waits at first; once (0,1) has fallen straight into (1,1),
    // nothing can come and the spawner fills its cell in the same update.
    board({"6 1", "6 6", "4+6 1", "1 1"});
    logic->spawnCount = 0;
    ASSERT_TRUE(FallingItemLogic::update(logic));
    EXPECT_EQ(logic->getCell(at(1, 1))->fallFrom, at(0, 1));
    EXPECT_EQ(logic->spawnCount, 1);
    EXPECT_EQ(logic->getCell(at(2, 0))->fallFrom, at(2, 0));
    EXPECT_EQ(logic->actionArray.falling().size(), 2u);
}

// The falling rules copy the isolated book's answers; a block change that
// makes the book forget a pair makes them work it out again.
TEST_F(FallingTest, ABrokenBlockerLetsPiecesThroughAgain) {
    board({"1", "6", "6"});
    block(at(1, 0), Rock);
    EXPECT_EQ(fallToRest(), 0);
    EXPECT_TRUE(FallingItemLogic::isolated(logic, at(0, 0), at(1, 0)));
    logic->getCell(at(1, 0))->cleanAnimalLikeData();
    logic->checkItemBlock(at(1, 0));
    EXPECT_FALSE(FallingItemLogic::isolated(logic, at(0, 0), at(1, 0)));
    ASSERT_GT(fallToRest(), 0);
    EXPECT_EQ(logic->getCell(at(2, 0))->kind, Animal);
}

TEST_F(FallingTest, ASpawnedPieceComesInThroughTheClipping) {
    board({"4+6"});
    ASSERT_TRUE(FallingItemLogic::update(logic));
    ASSERT_EQ(logic->actionArray.falling().size(), 1u);
    EXPECT_EQ(logic->actionArray.falling().front()->type, BoardActionStraightFall);
    const GameItemData* spawned = logic->getCell(at(0, 0));
    EXPECT_EQ(spawned->kind, Animal);
    EXPECT_NE(spawned->item.color, AnimalColorNone);
    EXPECT_FLOAT_EQ(spawned->offset.y, 70.f);
    EXPECT_FALSE(spawned->resting);
    ASSERT_GE(fallToRest(), 0);
    EXPECT_EQ(fallView->calls, (std::vector<std::string>{"clip 0,0", "unclip 0,0"}));
    EXPECT_EQ(spawned->status, ItemStatusLanded);
}

// ---- speeds ----

TEST_F(FallingTest, FallSpeedsComeFromTheTableAndBadOnesAreReplaced) {
    using B = testsupport::GameDataBuilder;
    struct Case {
        std::vector<int32_t> hundredths;
        FallingItemLogic::Speeds expected;
    };
    const FallingItemLogic::Speeds defaults;
    const std::vector<Case> cases = {
        {{250, 35, 1200, 500}, {2.5f, 0.35f, 12.f, 5.f}},
        {{0, 0, 0, 0}, {defaults.initial, 0.f, defaults.top, defaults.portal}},
        {{-400, -100, -1600, -600}, {defaults.initial, 0.f, defaults.top, defaults.portal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths[0]);
        vesk::RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        B data;
        data.table(3, "iiiii").row(3, {B::num(c.hundredths[0]), B::num(c.hundredths[1]), B::num(c.hundredths[2]),
                                       B::num(c.hundredths[3]), B::num(0)});
        ASSERT_TRUE(data.load());
        {
            eng::test::LogCapture quiet;
            vesk::RunDataManager::getInstance()->initDatas();
        }
        const FallingItemLogic::Speeds s = FallingItemLogic::speeds();
        EXPECT_FLOAT_EQ(s.initial, c.expected.initial);
        EXPECT_FLOAT_EQ(s.acceleration, c.expected.acceleration);
        EXPECT_FLOAT_EQ(s.top, c.expected.top);
        EXPECT_FLOAT_EQ(s.portal, c.expected.portal);

        // Whatever the table says, a piece comes down.
        board({"1", "6", "6"});
        EXPECT_GE(fallToRest(200), 0);
        EXPECT_EQ(logic->getCell(at(2, 0))->kind, Animal);
    }
    qk::EditorDataManager::destroyInstance();
}

} // namespace
