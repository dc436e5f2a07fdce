/*
 * Checks how the board notices that no swap can match, how it deals its movable pieces anew, and
 * how the automatic attack picks a swap. A reshuffle has two steps that belong together:
 * tryRefresh() exchanges the pieces and leaves in each cell's coord the place its piece came from,
 * then runRefreshAction() queues one flight per moved cell and sets the coords back. Between the
 * two, a cell's coord is not its position, so the tests find it by its index in the page. The
 * tests compare snapshots taken by value before and after.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/BoardConstants.h"
#include "board/rules/AutoAttackLogic.h"
#include "board/rules/RefreshItemLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Create.h"
#include "eng/Random.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"

using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// What a cell shows: its piece and every layer.
struct Look {
    TileConst kind = None;
    AnimalTypeConfig color = AnimalColorNone;
    AnimalTypeConfig special = AnimalColorNone;
    std::map<TileConst, TileConst> layers;

    bool operator==(const Look& o) const {
        return kind == o.kind && color == o.color && special == o.special && layers == o.layers;
    }
    // Leaves out the special and the layers, because a piece travels without the layers of its
    // cell. Comparing these pairs shows whether the same pieces are still there after a reshuffle.
    std::pair<TileConst, AnimalTypeConfig> piece() const { return {kind, color}; }
};

// Copies the values out of the cell, so a snapshot stays as it was while the board changes. Of
// each layer only the kind is kept.
Look lookOf(const GameItemData* c) {
    Look l{c->kind, c->item.color, c->special, {}};
    for (const auto& layer : c->layers) l.layers[layer.first] = layer.second.kind;
    return l;
}

// States which pieces the tests expect a reshuffle to move: those that can be swapped and are
// either plain animals or an AddStep. Specials and locked pieces must stay where they are.
bool movable(const GameItemData* c) { return c->canBeSwap() && (c->isNormalAnimal() || c->is(AddStep)); }

// Records the uses the interaction controller would complete.
class UseRecordingView : public GameBoardView {
public:
    static UseRecordingView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new UseRecordingView(),
                                 [&](UseRecordingView* v) { return v->initWithLogic(logic, nullptr); });
    }
    // Overrides the end of a use so that it is written down and not carried out. The board stays
    // untouched, and the test can see exactly what was asked for.
    void onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) override {
        uses.emplace_back(kind, coords);
    }
    std::vector<std::pair<GamePropsType, std::vector<IntCoord>>> uses;
};

class RefreshTest : public boardtest::BoardLogicTest {
protected:
    // Keys each snapshot by the cell's own coord, which is its position only while no reshuffle is
    // under way. Between tryRefresh() and runRefreshAction() the keys would be the places the
    // pieces came from.
    std::map<IntCoord, Look> looks() const {
        std::map<IntCoord, Look> out;
        for (const GameItemData* c : logic->itemBook.page.items) out[c->coord] = lookOf(c);
        return out;
    }
    // A second view on the logic; the fixture's own view takes over again
    // before the logic goes, so neither outlives it holding its pointer.
    UseRecordingView* attachRecorder() {
        UseRecordingView* recorder = UseRecordingView::create(logic);
        screen->addChild(recorder);
        return recorder;
    }
    // Has to run before the next build() replaces the logic: the recorder drops its pointer, and
    // the logic gets the fixture's own view back.
    void detachRecorder(UseRecordingView* recorder) {
        recorder->forgetLogic();
        logic->boardView = view;
    }

    // Compares each cell's coord with the one that follows from its index in the page. It fails
    // while a reshuffle is half done and holds again once the flights are queued.
    bool allCellsAtHome() const {
        const auto& page = logic->itemBook.page;
        for (size_t i = 0; i < page.items.size(); ++i)
            if (page.items[i]->coord != page.coord(int(i))) return false;
        return true;
    }
};

TEST_F(RefreshTest, NeedRefreshOnlyWithoutAnyMatchingSwap) {
    // Swapping any neighbours in 1 2 1 2 gives 2 1 1 2, 1 1 2 2 or 1 2 2 1, none with three in a
    // row. In the board after it, 1 1 2 1, swapping the last two gives 1 1 1 2, a match.
    build(LevelBuilder(5).board({"1:1 1:2 1:1 1:2"}));
    EXPECT_TRUE(RefreshItemLogic::checkNeedRefresh(logic));

    build(LevelBuilder(5).board({"1:1 1:1 1:2 1:1"}));
    EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic));
    // The listed cells are tried with their lower and right neighbours only.
    EXPECT_TRUE(RefreshItemLogic::checkNeedRefresh(logic, std::set<GameItemData*>{cell(0, 0), cell(0, 3)}));
    EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic, std::set<GameItemData*>{cell(0, 2)}));
    EXPECT_TRUE(RefreshItemLogic::checkNeedRefresh(logic, std::vector<GameItemData*>{cell(0, 1)}));
    EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic, std::vector<GameItemData*>{cell(0, 1), cell(0, 2)}));
    EXPECT_TRUE(RefreshItemLogic::checkNeedRefresh(logic, std::vector<GameItemData*>{}));
}

TEST_F(RefreshTest, NeedRefreshSearchesTheVisiblePageAsTheMoveSearchDoes) {
    // One move, swapping the last two pieces of "1:1 1:1 1:2 1:1" laid along
    // a row or a column, on a board larger than the 9 by 9 view.
    struct Case {
        const char* name;
        int width;
        int height;
        int row;
        int column;  // of the first piece
        bool down;
        bool needRefresh;
    };
    // The swap joins the third and fourth piece of the strip. Starting at column 6 these sit in
    // columns 8 and 9, and column 9 is already outside the view, so the move does not count. The
    // vertical strip starting at row 6 fails in the same way at rows 8 and 9.
    const Case cases[] = {
        {"inside the view", 12, 9, 0, 0, false, false},
        {"right of the view", 12, 9, 0, 8, false, true},
        {"across the view's right edge", 12, 9, 0, 6, false, true},
        {"below the view", 9, 12, 11, 0, false, true},
        {"across the view's bottom edge", 9, 12, 6, 3, true, true},
    };
    const std::vector<std::string> pieces = {"1:1", "1:1", "1:2", "1:1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows;
        for (int r = 0; r < c.height; ++r) {
            std::string row;
            for (int col = 0; col < c.width; ++col) {
                // k is the cell's place along the strip. Cells off the strip or outside 0 to 3 are
                // written as a dot, so no other pieces can add a move.
                const int k = c.down ? r - c.row : col - c.column;
                const bool on = c.down ? col == c.column : r == c.row;
                row += (col ? " " : "") + (on && k >= 0 && k < 4 ? pieces[size_t(k)] : std::string("."));
            }
            rows.push_back(row);
        }
        build(LevelBuilder(5).board(rows));
        ASSERT_EQ(logic->itemBook.page.size, IntSize(c.width, c.height));
        ASSERT_EQ(logic->itemBook.view.size, IntSize(9, 9));
        EXPECT_EQ(RefreshItemLogic::checkNeedRefresh(logic), c.needRefresh);
        SwapItemInfo best;
        EXPECT_EQ(SwapItemLogic::mostSwap(logic, best), !c.needRefresh) << "the hint sees the same moves";
    }
}

TEST_F(RefreshTest, ReshuffleMovesOnlyPiecesAndQueuesOneFlightPerMovedCell) {
    build(LevelBuilder(5).board({"1 1+90 1 1 1", "1 1 1+7:3 1 1", "54:1 1 1 1+90 1", "1 65 1 1 1", "1 1 1 1 1"}));
    const auto before = looks();
    std::multiset<std::pair<TileConst, AnimalTypeConfig>> pieces;
    for (const GameItemData* c : logic->itemBook.page.items)
        if (movable(c)) pieces.insert(lookOf(c).piece());
    // Of the 25 cells, the locked 1+7:3 and the line special 54:1 stay put, which leaves 23 pieces
    // to deal.
    ASSERT_EQ(pieces.size(), 23u);

    ASSERT_TRUE(RefreshItemLogic::tryRefresh(logic));
    const auto& page = logic->itemBook.page;
    std::multiset<std::pair<TileConst, AnimalTypeConfig>> after;
    size_t moved = 0;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const GameItemData* c = page.items[i];
        // The page index gives the real position, since c->coord now names where the piece came
        // from. Looking up that coord in the old snapshot must show the same piece.
        const IntCoord home = page.coord(int(i));
        const Look& was = before.at(home);
        EXPECT_EQ(lookOf(c).layers, was.layers) << "layers stay in their cells";
        if (!movable(c)) {
            EXPECT_EQ(lookOf(c), was) << home.toString();
            continue;
        }
        after.insert(lookOf(c).piece());
        // The new deal may not contain a finished match, or the board would start clearing by
        // itself without a move from the player.
        EXPECT_FALSE(logic->checkMatchQuick(home, c->item.color)) << home.toString();
        if (c->coord != home) {
            ++moved;
            EXPECT_EQ(lookOf(c).piece(), before.at(c->coord).piece()) << "the cell knows where its piece came from";
        }
    }
    EXPECT_EQ(after, pieces);
    EXPECT_GE(moved, pieces.size() - 1) << "at most one piece stays";

    int completed = 0;
    // Returns the number of flights queued, one for each cell whose piece came from elsewhere. The
    // callback is attached to each flight, so it runs once per flight and not once for the whole
    // reshuffle.
    EXPECT_EQ(RefreshItemLogic::runRefreshAction(logic, false, [&completed] { ++completed; }), int(moved));
    EXPECT_TRUE(allCellsAtHome());
    EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic));
    const GameBoardActionList& general = logic->actionArray.general();
    ASSERT_EQ(general.size(), moved);
    for (const auto& a : general) {
        EXPECT_EQ(a->type, BoardActionRefreshFlying);
        EXPECT_EQ(a->budget, GameBoardActionDataSet::UNLIMITED_BUDGET);
        // A flight goes from coord1, the old place, to coord2, the new one. The piece already
        // stands in its target cell when the action is queued; the flight only shows the way
        // there.
        EXPECT_NE(a->coord1, a->coord2);
        EXPECT_EQ(lookOf(logic->getCell(a->coord2)).piece(), before.at(a->coord1).piece());
        a->runCallback();
    }
    EXPECT_EQ(completed, int(moved));

    // The booster's reshuffle goes to its own list and its state ends it.
    ASSERT_TRUE(RefreshItemLogic::tryRefresh(logic));
    // The flag sends the flights to the booster list and leaves the callback off them. The earlier
    // flights remain in the general list, whose size must not change, and 22 is again all 23
    // pieces less the one that may stay.
    const int flights = RefreshItemLogic::runRefreshAction(logic, true, [&completed] { ++completed; });
    EXPECT_GE(flights, 22);
    EXPECT_EQ(logic->actionArray.booster().size(), size_t(flights));
    for (const auto& a : logic->actionArray.booster()) EXPECT_FALSE(a->callback);
    EXPECT_EQ(logic->actionArray.general().size(), moved);
}

TEST_F(RefreshTest, ReshuffleFailsAndChangesNothingWhenItCannotWork) {
    const std::vector<std::string> boards = {
        "1:1 1:2 18",      // two movable pieces
        "1:1 1:2 1+7:3",   // the third is locked
        "1:1 1:1 1:1",     // three, but every order lines up
        "1:1 1:2 1:3",     // three, but no order has a move
    };
    for (const std::string& board : boards) {
        SCOPED_TRACE(board);
        build(LevelBuilder(5).board({board}));
        const auto before = looks();
        // A failed try must put back everything it dealt while searching. Since each cell is at
        // home again, runRefreshAction() afterwards finds nothing moved and queues nothing, even
        // with no callback given.
        EXPECT_FALSE(RefreshItemLogic::tryRefresh(logic));
        EXPECT_EQ(looks(), before);
        EXPECT_TRUE(allCellsAtHome());
        EXPECT_EQ(RefreshItemLogic::runRefreshAction(logic, false, nullptr), 0);
        EXPECT_EQ(logic->actionArray.size(), 0u);
    }
}

TEST_F(RefreshTest, AutoAttackPlaysTheBestSwapAsAFinishedUse) {
    build(LevelBuilder(5).board({"1:1 1:1 1:2 1:1", "1:3 1:4 1:3 1:4"}));
    UseRecordingView* recorder = attachRecorder();
    EXPECT_TRUE(AutoAttackLogic::attack(logic));
    ASSERT_EQ(recorder->uses.size(), 1u);
    EXPECT_EQ(recorder->uses[0].first, PropsSwap);
    const std::vector<IntCoord>& pair = recorder->uses[0].second;
    // Compared as a set because the order of the two cells does not matter. Swapping them lines up
    // three 1:1 pieces in the top row.
    EXPECT_EQ(std::set<IntCoord>(pair.begin(), pair.end()), (std::set<IntCoord>{at(0, 2), at(0, 3)}));
    EXPECT_EQ(cell(0, 2)->item.color, AnimalColor2) << "the view plays the swap, not the search";
    detachRecorder(recorder);

    build(LevelBuilder(5).board({"1:1 1:2 1:1 1:2"}));
    // The old recorder belonged to the previous logic, so a new one is attached after each build.
    // With no matching swap the attack returns false and reports no use.
    recorder = attachRecorder();
    EXPECT_FALSE(AutoAttackLogic::attack(logic));
    EXPECT_TRUE(recorder->uses.empty());
    detachRecorder(recorder);

    build(LevelBuilder(5).board({"1:1 1:1 1:2 1:1"}));
    // This board does have a matching swap, so the refusal comes from the missing view alone. The
    // pointer is put back afterwards so the fixture ends with its view in place.
    logic->boardView = nullptr;
    EXPECT_FALSE(AutoAttackLogic::attack(logic));
    logic->boardView = view;
}

} // namespace
