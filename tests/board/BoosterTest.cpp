/*
 * Drives the booster state through whole turns on a small loaded level: a test queues booster
 * actions, switches the state machine to the booster state, then steps frames by hand and checks
 * cells, queued plans and the next state. Without a board view a booster ends on its frame budget
 * or almost at once. With BoosterView attached, effects and piece moves are recorded and their
 * callbacks fire only when a test calls them, which shows what the state waits for. Within a test
 * the order is start(), then an optional attachView(), then use() or queue() with enterBooster(),
 * then runBooster(), and finally finishTurn().
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/rules/RefreshItemLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "support/AutoPlayer.h"
#include "support/BoardFixture.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

using testsupport::LevelBuilder;
using Action = GameBoardActionDataSet;

namespace {

using testsupport::at;

// Gives "row,column", the form in which hits(), the view's log and the piece names are compared
// with literals.
std::string text(const IntCoord& c) { return std::to_string(c.row) + "," + std::to_string(c.column); }

// A board view that draws: it keeps every effect it is asked to play and
// every piece move, and calls back only when the test says so.
class BoosterView : public GameBoardView {
public:
    // Values are copied out of the tile, so a test can check them after the state has moved on.
    // The callback is kept for the test to fire as the end of the effect.
    struct Play {
        TileConst kind;
        int z;
        eng::Vec2 position;
        bool cleanup;
        std::function<void(int)> callback;
    };
    struct Move {
        std::string tile;
        eng::Vec2 to;
        float seconds;
        std::function<void()> done;
    };

    static BoosterView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new BoosterView(), [&](BoosterView* v) { return v->initWithLogic(logic, nullptr); });
    }

    // Fake piece handles, never dereferenced.
    void showPiece(const IntCoord& c) { pieces[c] = "piece " + text(c); }
    // The handle is the address of the name string inside the map. std::map never moves its nodes,
    // so a handle stays valid while further pieces are shown, and moveTile() casts it back to read
    // the name. A cell that was not shown, or another layer, gives null.
    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        if (layer != TileZOrderItem) return nullptr;
        auto it = pieces.find(c);
        return it == pieces.end() ? nullptr : reinterpret_cast<BoardTile*>(const_cast<std::string*>(&it->second));
    }
    // Effect tiles are real tile views made by the board view.
    bool playTile(BoardTile* tile, const TileAnimation& request) override {
        // The request is recorded even when drawing is false. In that case the caller learns from
        // the return value alone that nothing plays, since this view never calls the callback
        // itself.
        const TileSprite* sprite = static_cast<TileSprite*>(tile);
        plays.push_back({tile->getKind(), sprite->getLocalZOrder(), sprite->getPosition(), request.cleanup,
                         request.callback});
        return drawing;
    }
    void moveTile(BoardTile* tile, const eng::Vec2& to, float seconds,
                        const std::function<void()>& done) override {
        moves.push_back({*reinterpret_cast<std::string*>(tile), to, seconds, done});
    }
    // Only logs the call. The pieces map stays as it was, so a handle keeps the name of the cell
    // where the piece was first shown.
    void swapItemSprite(const IntCoord& a, const IntCoord& b, int layer) override {
        log.push_back("swap " + text(a) + " " + text(b) + " " + std::to_string(layer));
    }

    bool drawing = true;
    std::map<IntCoord, std::string> pieces;
    std::vector<Play> plays;
    std::vector<Move> moves;
    std::vector<std::string> log;
};

// Adds to the board fixture a level without refills, ways to queue and run boosters, and text
// summaries of the board that compare easily with literals.
class BoosterTest : public boardtest::BoardLogicTest {
protected:
    // Goes into the level and is compared again at the end of a turn, so a booster that spent a
    // move would show up as a lower movesLeft.
    static constexpr int kMoves = 20;

    // The scripted view was built on the logic's action array, so it is dropped before the base
    // fixture tears down, in the same order as in start().
    void TearDown() override {
        scripted.reset();
        BoardLogicTest::TearDown();
    }

    // Five colours without a line; swapping (0,2) with (1,2) lines up colour 1
    // in row 0, and nothing refills.
    static LevelBuilder smallBoard() {
        // Colour 1 lies on six cells, colours 2, 4 and 5 on five each and colour 3 on four. Tests
        // rely on this layout: (2,2) is colour 2, and colour 1 is the single commonest. Changing a
        // row means checking the expected strings and counts below again.
        return LevelBuilder(9)
            .board({"1:1 1:1 1:5 1:2 1:4", "1:2 1:4 1:1 1:3 1:5", "1:3 1:5 1:2 1:4 1:1", "1:4 1:1 1:3 1:5 1:2",
                    "1:5 1:2 1:4 1:1 1:3"})
            .colours(5)
            .moves(kMoves)
            .seed(11)
            .target("1_1", 50);
    }

    // A real board with no screen, settled and waiting for the player; the
    // scripted view plays every list but the booster list, which is the
    // booster state's own.
    void start(const LevelBuilder& builder = smallBoard()) {
        // Can be called again in the same test: the old scripted view goes first, then the logic
        // it was built on, and only then is the level replaced, because the logic was created with
        // the address of that member.
        scripted.reset();
        delete logic;
        logic = nullptr;
        level = builder.load();
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        scripted = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
        for (int list : {ActionListPlan, ActionListDestroy, ActionListFalling}) scripted->playList(list);
        logic->onGameInit();
        // The machine is set up here only if onGameInit() left it without a current state.
        if (!machine()->getCurrentState()) machine()->initState();
        logic->playStatus = GamePlayStatusPlaying;
        ASSERT_TRUE(finishTurn());
        // The flag has to be down before a booster runs, otherwise the later checks that a booster
        // raised it would prove nothing.
        ASSERT_FALSE(logic->needCheck);
    }

    // Call it after start(), since the view is made for the current logic and start() replaces
    // that logic. Each round of a loop therefore attaches its own view.
    BoosterView* attachView() {
        BoosterView* v = BoosterView::create(logic);
        scene->addChild(v);
        return v;
    }

    StateMachine* machine() const { return logic->stateMachine.get(); }
    UsePropState* booster() const { return machine()->getUsePropState(); }
    GameItemData* cellAt(int row, int column) const { return logic->getCell(at(row, column)); }

    // The logic goes first, so actions it puts on the scripted lists during an update are already
    // there when the scripted view steps in the same frame.
    void frame() {
        logic->updateGame(testsupport::AutoPlayer::kFrameTime);
        scripted->step();
    }

    // Puts an action straight on the booster list, which then owns it; the returned pointer is
    // only borrowed. Returns null if the action cannot be created. A budget of -1 means no frame
    // count.
    Action* queue(GameItemActionType type, int budget, const IntCoord& a, const IntCoord& b = IntCoord::NPOS,
                  int32_t param = 0) {
        auto action = Action::create(type, float(budget), a, b);
        if (!action) return nullptr;
        action->param = param;
        return logic->actionArray.push(ActionListBooster, std::move(action));
    }

    // Fill the booster list first: with an empty list the state asks to leave on its first frame.
    void enterBooster() {
        logic->propUsed = true;
        machine()->changeState(booster());
    }

    // Queues what the booster interaction queues for one use on the board
    // and turns to the booster state.
    bool use(int32_t kind, const IntCoord& a = IntCoord::NPOS, const IntCoord& b = IntCoord::NPOS) {
        // An unknown kind, or a reshuffle that yields no flights, returns false and leaves the
        // state machine where it was, so tests assert the result before stepping frames.
        bool queued = true;
        if (kind == PropsHammer) {
            // Kinds with a frame constant are ended by that count, even if their effect ends
            // sooner. Kinds queued with -1 wait for their effect or piece moves when a view draws
            // them, and otherwise end at once.
            queue(BoardActionHammer, UsePropState::kHammerFrames, a);
        } else if (kind == PropsForceSwap) {
            queue(BoardActionPropSwap, -1, a, b);
        } else if (kind == PropsRowAndColumn) {
            queue(BoardActionRowAndColumn, UsePropState::kRowAndColumnFrames, a);
        } else if (kind == PropsAreaBlast) {
            queue(BoardActionWrapBomb, UsePropState::kWrapBombFrames, a);
        } else if (kind == PropsColorBlast) {
            queue(BoardActionBirdBomb, UsePropState::kColorBombFrames, a);
        } else if (kind >= UsePropState::kRandomLineFirst && kind <= UsePropState::kRandomLineLast) {
            // The random kinds for lines and wraps carry no cell; the kind itself travels in
            // param.
            queue(BoardActionRandomLine, -1, IntCoord::NPOS, IntCoord::NPOS, kind);
        } else if (kind >= UsePropState::kRandomWrapFirst && kind <= UsePropState::kRandomWrapLast) {
            queue(BoardActionRandomWrap, -1, IntCoord::NPOS, IntCoord::NPOS, kind);
        } else if (kind >= UsePropState::kRandomCrossFirst && kind <= UsePropState::kRandomCrossLast) {
            queue(BoardActionRandomCrossHammer, -1, a, IntCoord::NPOS, kind);
        } else if (kind >= UsePropState::kCrossFirst && kind <= UsePropState::kCrossLast) {
            // Turns the kind into a number counted from 1: the first cross kind gives 1, the next
            // gives 2. The random cross above passes its kind unchanged instead.
            queue(BoardActionCrossHammer, -1, a, IntCoord::NPOS, kind - (UsePropState::kCrossFirst - 1));
        } else if (kind == UsePropState::kBigHammer) {
            queue(BoardActionBigHammer, -1, a);
        } else if (kind == PropsRefresh) {
            // The reshuffle is run only if tryRefresh() succeeds, and it must produce at least one
            // flight. The flights land on the booster list without going through queue().
            queued = RefreshItemLogic::tryRefresh(logic) && RefreshItemLogic::runRefreshAction(logic, true, nullptr) > 0;
        } else {
            queued = false;
        }
        if (queued) enterBooster();
        return queued;
    }

    // Frames until the booster state has asked to leave (its effect is on
    // the board, the next state not entered yet); -1 at the cap.
    int runBooster(int cap = 400) {
        // Counting starts at 1, so the result includes the frame in which nextState was set. A
        // later call carries on from the current frame: a booster of 62 frames that has already
        // run 2 returns 60.
        for (int i = 1; i <= cap; ++i) {
            frame();
            if (machine()->getCurrentState() != booster() || booster()->nextState) return i;
        }
        return -1;
    }

    bool waiting() const { return machine()->getCurrentState() == machine()->getWaitingState(); }

    bool finishTurn(int cap = 5000) {
        // Runs no frame if the machine is already waiting. After runBooster() the booster state is
        // still current with only its next state set, so the frames here carry out the change and
        // play the rest of the turn.
        for (int i = 0; i < cap && !waiting(); ++i) frame();
        return waiting();
    }

    // The cells a blast has hit, in board order.
    std::string hits() const {
        // Tests read this between runBooster() and finishTurn(), while the blast is marked on the
        // cells but the rest of the turn has not run.
        std::string out;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->status == ItemStatusHit) out += (out.empty() ? "" : " ") + text(cell->coord);
        return out;
    }

    // Writes each planned action as type, colour, kind, score scale, budget and param, joined by "
    // | ". The scale is cut to three characters, so 4.500000 reads "s4.5"; a scale of ten or more
    // would lose its decimals.
    std::string plans() const {
        std::string out;
        for (const auto& a : logic->actionArray.plan()) {
            if (!out.empty()) out += " | ";
            out += std::to_string(a->type) + " c" + std::to_string(a->color) + " k" + std::to_string(a->kind) +
                   " s" + std::to_string(a->scoreScale).substr(0, 3) + " b" + std::to_string(a->budget) + " p" +
                   std::to_string(a->param);
        }
        return out;
    }

    int countSpecial(AnimalTypeConfig special) const {
        int n = 0;
        for (const GameItemData* cell : logic->itemBook.page)
            if (cell && cell->kind == Animal && cell->special == special) ++n;
        return n;
    }

    // Board cells of the small board left without a piece.
    int emptyCells() const {
        // Walks rows and columns 0 to 4 directly, so it fits only a level that has all those
        // cells.
        int n = 0;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (cellAt(r, c)->kind == None) ++n;
        return n;
    }

    // The turn after a booster: back to waiting, no move used.
    void expectTurnEndedWithoutAMove() {
        // The turn has to be played out first, because the move counters and the booster list are
        // judged in the waiting state.
        EXPECT_TRUE(finishTurn());
        EXPECT_EQ(logic->movesLeft, kMoves);
        EXPECT_EQ(logic->movesUsed, 0);
        EXPECT_TRUE(logic->actionArray.booster().empty());
    }

    // Belongs to the current logic's action array and is rebuilt by each start().
    std::unique_ptr<testsupport::ScriptedBoardView> scripted;
};

} // namespace

// ---- every booster, no board view ----

TEST_F(BoosterTest, EachBoosterHandsTheTurnOnAfterItsBudgetOrAtOnceAndUsesNoMove) {
    struct Case {
        int32_t kind;
        int frames;  // booster-state frames up to the hand-over
    };
    // A counted budget of n runs n + 2 frames; the rest finish at once with
    // nothing to draw.
    const Case cases[] = {
        {PropsHammer, 62}, {PropsRowAndColumn, 62}, {PropsAreaBlast, 112}, {PropsColorBlast, 3},
        {PropsForceSwap, 2}, {10050, 2}, {10040, 2}, {10080, 2}, {10092, 2}, {10100, 2},
    };
    // Each case starts on a fresh board, so nothing left by one booster can change the frame count
    // of the next. For the hammer, 62 frames are a budget of 60 plus 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        ASSERT_TRUE(use(c.kind, at(2, 2), at(2, 3)));
        EXPECT_EQ(runBooster(), c.frames);
        EXPECT_EQ(booster()->nextState, machine()->getFallingMatchState());
        EXPECT_TRUE(logic->needCheck);
        expectTurnEndedWithoutAMove();
    }
}

TEST_F(BoosterTest, HammersHitTheirShapeOfCells) {
    struct Case {
        int32_t kind;
        const char* hit;
    };
    // All are aimed at (2,2), the middle of the 5 by 5 board, so no shape is cut off at an edge.
    // 10090 hits the cell alone, 10082 and 10092 add its four direct neighbours, and the big
    // hammer takes the whole 3 by 3 block.
    const Case cases[] = {
        {PropsHammer, "2,2"},
        {10090, "2,2"},
        {10092, "1,2 2,1 2,2 2,3 3,2"},
        {10082, "1,2 2,1 2,2 2,3 3,2"},
        {UsePropState::kBigHammer, "1,1 1,2 1,3 2,1 2,2 2,3 3,1 3,2 3,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        ASSERT_TRUE(use(c.kind, at(2, 2)));
        ASSERT_GT(runBooster(), 0);
        EXPECT_EQ(hits(), c.hit);
        expectTurnEndedWithoutAMove();
    }
}

TEST_F(BoosterTest, HammerOutsideTheVisiblePageHitsNothingButStillEndsTheTurn) {
    // Twelve rows: some are off the page the screen shows.
    std::vector<std::string> rows;
    // Colours 1 and 2 alternate like a checkerboard, so no two neighbours match and the board
    // starts without a line.
    for (int r = 0; r < 12; ++r) rows.push_back(r % 2 ? "1:2 1:1 1:2" : "1:1 1:2 1:1");
    start(smallBoard().board(rows));
    // The loop does not stop at the first match, so this ends up as the last off-page plain piece.
    // The assertion below fails if the level fits on the page and the test would have no subject.
    IntCoord hidden = IntCoord::NPOS;
    for (const GameItemData* cell : logic->itemBook.page)
        if (cell && cell->isNormalAnimal() && !logic->isGridVisible(cell->coord)) hidden = cell->coord;
    ASSERT_FALSE(hidden.isnpos());

    ASSERT_TRUE(use(PropsHammer, hidden));
    // The full hammer budget still runs although no cell is hit.
    EXPECT_EQ(runBooster(), 62);
    EXPECT_EQ(hits(), "");
    EXPECT_TRUE(logic->getCell(hidden)->swapEffects.isnone());
    EXPECT_TRUE(logic->needCheck);
    EXPECT_EQ(booster()->nextState, machine()->getFallingMatchState());
    expectTurnEndedWithoutAMove();
    EXPECT_TRUE(logic->getCell(hidden)->isNormalAnimal());
}

TEST_F(BoosterTest, BoosterSwapTradesThePiecesWithOrWithoutAMatch) {
    struct Case {
        IntCoord a, b;
        bool match;
        int emptiedAfterTurn;
    };
    // Swapping colour 5 at (0,2) with colour 1 at (1,2) makes row 0 read 1 1 1 2 4, and without
    // refills the three removed pieces leave three empty cells. Swapping colours 5 and 2 at (3,3)
    // and (3,4) makes no line, so the board stays full.
    const Case cases[] = {{at(0, 2), at(1, 2), true, 3}, {at(3, 3), at(3, 4), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        start();
        // Both colours are read before the booster runs, as afterwards the cells hold each other's
        // pieces.
        const AnimalTypeConfig first = logic->getCell(c.a)->item.color;
        const AnimalTypeConfig second = logic->getCell(c.b)->item.color;
        ASSERT_TRUE(use(PropsForceSwap, c.a, c.b));
        EXPECT_EQ(runBooster(), 2);
        EXPECT_EQ(logic->getCell(c.a)->item.color, second);
        EXPECT_EQ(logic->getCell(c.b)->item.color, first);
        // The swapped cells are noted only when the trade made a match; without one the list stays
        // empty, yet the pieces remain traded.
        EXPECT_EQ(logic->swapCoords, c.match ? std::vector<IntCoord>({c.a, c.b}) : std::vector<IntCoord>());
        expectTurnEndedWithoutAMove();
        EXPECT_EQ(emptyCells(), c.emptiedAfterTurn);
    }
}

TEST_F(BoosterTest, RowAndColumnAndWrapBombQueueTheirExplosionsAtTheCell) {
    struct Case {
        int32_t kind;
        const char* plans;
    };
    // The row and column booster queues two plans, types 19 and 20, while the area blast queues
    // one of type 21. The colour is 2 because that is the piece at (2,2).
    const Case cases[] = {
        {PropsRowAndColumn, "19 c2 k0 s1.0 b100000 p0 | 20 c2 k0 s1.0 b100000 p0"},
        {PropsAreaBlast, "21 c2 k0 s1.0 b100000 p0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        ASSERT_TRUE(use(c.kind, at(2, 2)));
        ASSERT_GT(runBooster(), 0);
        EXPECT_EQ(plans(), c.plans);
        for (const auto& plan : logic->actionArray.plan()) EXPECT_EQ(plan->coord1, at(2, 2));
        expectTurnEndedWithoutAMove();
    }
}

TEST_F(BoosterTest, ColourBombSpreadsByThePieceItLandsOn) {
    struct Case {
        const char* name;
        std::function<void(GameItemData*)> prepare;
        const char* plans;
    };
    // A piece without a colour gives the bomb none to use, so the plan takes colour 1, which lies
    // on six cells. The other three cases keep the cell's own colour 2 and differ in type, kind
    // and score scale; the wrap also has a shorter budget and a param equal to its kind.
    const Case cases[] = {
        // Colour 1 is the commonest colour on the board.
        {"colourless plain", [](GameItemData* cell) { cell->item.color = AnimalColorNone; },
         "22 c1 k1 s1.0 b100000 p0"},
        {"row line", [](GameItemData* cell) { cell->special = AnimalRowLine; }, "24 c2 k54 s4.0 b100000 p0"},
        {"wrap", [](GameItemData* cell) { cell->special = AnimalWrap; }, "25 c2 k56 s4.5 b3000 p56"},
        {"butterfly",
         [](GameItemData* cell) {
             // The kind is held both by the cell and by its item, so both are set to keep them in
             // step.
             cell->kind = Butterfly;
             cell->item.kind = Butterfly;
         },
         "57 c2 k23 s4.5 b100000 p0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        GameItemData* cell = cellAt(2, 2);
        c.prepare(cell);
        // Worked out before the booster runs, because the bomb then overwrites the cell's kind and
        // special.
        const bool plain = cell->kind == Animal && cell->special == AnimalColorNone;
        ASSERT_TRUE(use(PropsColorBlast, at(2, 2)));
        EXPECT_EQ(runBooster(), 3);
        EXPECT_EQ(plans(), c.plans);
        // Whatever the piece was, the cell ends as a colourless colour bomb. The fired status is
        // checked for the plain case only.
        EXPECT_EQ(cell->kind, Animal);
        EXPECT_EQ(cell->special, AnimalBird);
        EXPECT_EQ(cell->item.color, AnimalColorNone);
        if (plain) {
            EXPECT_EQ(cell->status, ItemStatusBirdFired);
        }
    }
}

TEST_F(BoosterTest, PieceChangeTurnsPlainPiecesIntoTheAskedSpecials) {
    start();
    // Queues one action per requested piece and does not change state, so the test enters the
    // booster state itself.
    ASSERT_TRUE(logic->usePropsChangeAnimal({Missile, MissileColumn, Wrap, Bird}, 4));
    ASSERT_EQ(logic->actionArray.booster().size(), 4u);
    enterBooster();
    EXPECT_EQ(runBooster(), 2);
    for (AnimalTypeConfig special : {AnimalRowLine, AnimalColumnLine, AnimalWrap, AnimalBird})
        EXPECT_EQ(countSpecial(special), 1) << special;
    // The new specials must not have gone off by being created, and the colour bomb gives up its
    // colour.
    for (const GameItemData* cell : logic->itemBook.page) {
        if (cell->special == AnimalColorNone) continue;
        EXPECT_FALSE(cell->specialHit) << text(cell->coord);
        if (cell->special == AnimalBird) {
            EXPECT_EQ(cell->item.color, AnimalColorNone);
        }
    }
    expectTurnEndedWithoutAMove();
}

TEST_F(BoosterTest, RandomSpecialsGoToPlainPiecesOnlyAndNoMoreThanThereAre) {
    struct Case {
        int32_t kind;
        bool twoPlainLeft;
        AnimalTypeConfig made;
        int expected;
    };
    // With two plain pieces left, 10053 makes just two line pieces; on a board full of plain
    // pieces, 10042 makes three wraps.
    const Case cases[] = {{10053, true, AnimalRowLine, 2}, {10042, false, AnimalWrap, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        // Leaving just two plain cells pins down where the random choice can land, so the exact
        // cells can be checked. The colour check shows that a piece made into a line keeps its
        // colour.
        if (c.twoPlainLeft) {
            // Every piece but two is a colour bomb already.
            for (GameItemData* cell : logic->itemBook.page)
                if (cell->coord != at(0, 0) && cell->coord != at(4, 4)) cell->changeItemType(AnimalColorNone, AnimalBird);
        }
        ASSERT_TRUE(use(c.kind));
        EXPECT_EQ(runBooster(), 2);
        EXPECT_EQ(countSpecial(c.made), c.expected);
        if (c.twoPlainLeft) {
            EXPECT_EQ(cellAt(0, 0)->special, AnimalRowLine);
            EXPECT_EQ(cellAt(4, 4)->special, AnimalRowLine);
            EXPECT_EQ(cellAt(0, 0)->item.color, AnimalColor1);
        }
    }
}

TEST_F(BoosterTest, ReshuffleFlightsLandAndTheTurnGoesStraightBackToWaiting) {
    start();
    ASSERT_TRUE(use(PropsRefresh));
    int called = 0;
    const size_t flights = logic->actionArray.booster().size();
    ASSERT_GT(flights, 0u);
    // The booster state is already current, but no frame has run yet, so the flights are still
    // queued and can be given callbacks. The counter is captured by reference and has to outlive
    // the frames below.
    for (const auto& flight : logic->actionArray.booster()) {
        EXPECT_EQ(flight->type, BoardActionRefreshFlying);
        flight->callback = [&called]() { ++called; };
    }
    EXPECT_EQ(runBooster(), 2);
    EXPECT_EQ(called, int(flights));
    // Unlike the other boosters, a reshuffle skips the falling and matching state. The single
    // frame that follows is what enters the waiting state.
    EXPECT_EQ(booster()->nextState, machine()->getWaitingState());
    frame();
    EXPECT_TRUE(waiting());
    EXPECT_EQ(logic->movesLeft, kMoves);
}

// ---- the queue ----

TEST_F(BoosterTest, TheStateLeavesOnlyOnceEveryQueuedBoosterHasEnded) {
    start();
    // Pairs a counted booster with one that ends in two frames, to show that actions on the list
    // end independently of each other.
    queue(BoardActionHammer, UsePropState::kHammerFrames, at(4, 4));
    ASSERT_TRUE(logic->usePropsChangeAnimal(Wrap, 1));
    enterBooster();
    frame();
    frame();
    // The piece change is done, the hammer still plays.
    EXPECT_EQ(countSpecial(AnimalWrap), 1);
    EXPECT_EQ(logic->actionArray.booster().size(), 1u);
    EXPECT_EQ(booster()->nextState, nullptr);
    // The two frames stepped above count towards the hammer's 62, which leaves 60.
    EXPECT_EQ(runBooster(), 60);
    EXPECT_EQ(hits(), "4,4");
    expectTurnEndedWithoutAMove();
}

TEST_F(BoosterTest, AnEmptyListOrAStrayActionDoesNotHoldTheTurn) {
    // The first round enters with an empty list, the second with an action that is no booster.
    // Both leave after one frame, and only the second logs a message.
    for (bool stray : {false, true}) {
        SCOPED_TRACE(stray);
        start();
        // Set up before the action is queued, so messages from the whole round are caught.
        eng::test::LogCapture logs;
        if (stray) queue(BoardActionItemColor, -1, at(1, 1));
        enterBooster();
        EXPECT_EQ(runBooster(), 1);
        EXPECT_EQ(booster()->nextState, machine()->getFallingMatchState());
        EXPECT_EQ(logs.contains("not a booster"), stray);
        expectTurnEndedWithoutAMove();
    }
}

// ---- with a board view ----

TEST_F(BoosterTest, EffectViewsShowAtTheCellAndFinishOnlyTheBoostersTheBudgetDoesNot) {
    struct Case {
        int32_t kind;
        TileConst effect;
        bool centred;
        int budgetFrames;  // 0: the end of the effect finishes it
    };
    // The first five kinds have no counted budget and wait for their effect's callback; the last
    // four wait out their frames. The two centred ones are the random kinds, which queue no cell.
    const Case cases[] = {
        {UsePropState::kBigHammer, TileConst(10019), false, 0},
        {10093, TileConst(10019), false, 0},
        {10081, TileConst(10029), false, 0},
        {10051, TileConst(10030), true, 0},
        {10041, TileConst(10031), true, 0},
        {PropsHammer, TileConst(10019), false, 62},
        {PropsRowAndColumn, TileConst(10020), false, 62},
        {PropsAreaBlast, TileConst(10022), false, 112},
        {PropsColorBlast, TileConst(10021), false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        start();
        BoosterView* v = attachView();
        // The cell lies away from the board's middle at (2,2), which helps tell an effect placed
        // at the cell from a centred one.
        ASSERT_TRUE(use(c.kind, at(1, 3)));
        frame();
        ASSERT_EQ(v->plays.size(), 1u);
        const BoosterView::Play& play = v->plays[0];
        EXPECT_EQ(play.kind, c.effect);
        EXPECT_EQ(play.z, int(TileZOrderTouched));
        EXPECT_TRUE(play.cleanup);
        const eng::Size screen = eng::Director::instance()->getVisibleSize();
        const eng::Vec2 origin = eng::Director::instance()->getVisibleOrigin();
        const eng::Vec2 middle(origin.x + screen.width / 2, origin.y + screen.height / 2);
        // Effect positions are in the view's own coordinates, so the middle of the screen has to
        // be converted before the two are compared.
        const eng::Vec2 expected = c.centred ? v->convertToNodeSpace(middle) : v->toPosition(at(1, 3));
        EXPECT_EQ(play.position, expected);
        if (c.budgetFrames) {
            // Its effect may end early; the budget still decides.
            play.callback(1);
            // One frame has already run to start the effect, so the hammer has 61 of its 62 left.
            EXPECT_EQ(runBooster(), c.budgetFrames - 1);
        } else {
            // Two hundred frames without a hand-over show that the state really waits for the
            // callback. It is then called twice, so a repeated call has to be harmless, and the
            // state leaves on the next frame.
            EXPECT_EQ(runBooster(200), -1);
            play.callback(1);
            play.callback(2);
            EXPECT_EQ(runBooster(), 1);
        }
        EXPECT_EQ(v->plays.size(), 1u);
    }
}

TEST_F(BoosterTest, BoosterSwapMovesThePieceViewsAndFinishesWhenBothHaveArrived) {
    for (bool bothShown : {true, false}) {
        SCOPED_TRACE(bothShown);
        start();
        BoosterView* v = attachView();
        v->showPiece(at(2, 2));
        if (bothShown) v->showPiece(at(2, 3));
        const AnimalTypeConfig first = cellAt(2, 2)->item.color;
        ASSERT_TRUE(use(PropsForceSwap, at(2, 2), at(2, 3)));
        frame();
        ASSERT_EQ(v->plays.size(), 1u);
        EXPECT_EQ(v->plays[0].kind, TileConst(10026));
        EXPECT_EQ(v->plays[0].position, v->toPosition(at(2, 2)));
        // Pieces do not move until the effect at the first cell has reported its end.
        EXPECT_TRUE(v->moves.empty());

        // This one call both swaps the item sprites and starts the moves. A move is requested only
        // for a piece that has a view, so with just (2,2) shown there is one.
        v->plays[0].callback(1);
        EXPECT_EQ(v->log, std::vector<std::string>({"swap 2,2 2,3 18"}));
        ASSERT_EQ(v->moves.size(), bothShown ? 2u : 1u);
        EXPECT_EQ(v->moves[0].tile, "piece 2,2");
        EXPECT_EQ(v->moves[0].to, v->toPosition(at(2, 3)));
        EXPECT_FLOAT_EQ(v->moves[0].seconds, 0.1f);
        if (bothShown) {
            EXPECT_EQ(v->moves[1].tile, "piece 2,3");
            EXPECT_EQ(v->moves[1].to, v->toPosition(at(2, 2)));
            // Still moving: nothing is traded on the board yet.
            EXPECT_EQ(runBooster(100), -1);
            EXPECT_EQ(cellAt(2, 2)->item.color, first);
            v->moves[1].done();
        }
        // A missing piece view has nothing to wait for.
        EXPECT_EQ(runBooster(), 1);
        EXPECT_EQ(cellAt(2, 3)->item.color, first);
        EXPECT_EQ(v->plays.size(), 1u);
    }
}

TEST_F(BoosterTest, WithNothingDrawnAndNoPieceViewsEveryBoosterStillEnds) {
    // Zero stands for the piece change, which goes through usePropsChangeAnimal() instead of
    // use().
    const int32_t kinds[] = {PropsForceSwap, UsePropState::kBigHammer, 10052, 10094, 0};
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        start();
        BoosterView* v = attachView();
        // Has to be set before the first frame, when the state asks the view to play.
        v->drawing = false;
        const AnimalTypeConfig first = cellAt(2, 2)->item.color;
        if (kind == 0) {
            ASSERT_TRUE(logic->usePropsChangeAnimal(MissileColumn, 2));
            enterBooster();
        } else {
            ASSERT_TRUE(use(kind, at(2, 2), at(2, 3)));
        }
        // Two frames, the same as without any view: a refused effect or a missing piece view
        // leaves nothing to wait for.
        EXPECT_EQ(runBooster(), 2);
        // The effect view that could not play is gone again.
        EXPECT_EQ(v->getChildrenCount(), 0u);
        // The booster's result still has to reach the board when nothing could be drawn.
        if (kind == PropsForceSwap) {
            EXPECT_EQ(cellAt(2, 3)->item.color, first);
        }
        if (kind == 0) {
            EXPECT_EQ(countSpecial(AnimalColumnLine), 2);
        }
        EXPECT_TRUE(logic->actionArray.booster().empty());
    }
}
