/*
 * Paints small boards of digit pieces and checks what the match rules make of them: group numbers,
 * cell states, queued actions, calls on the view and published drop effects. A test first calls
 * board(), which builds a level, puts a recording view in place and paints the cells. It then runs
 * either scan(), which leaves the bookkeeping for inspection, or pass(), which runs the full match
 * pass and clears it. Results are read back through helpers that turn cells and actions into short
 * strings. The later tests go past the match itself to landing checks, the whole-board pass and
 * colour queries. State shared by these steps lives in the fixture's logic object, so check list,
 * swapped cells and stop times must be set after board() and before the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/logic/GameBoardEvent.h"
#include "board/model/BoardConstants.h"
#include "board/rules/ColorLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/ItemHalfStableCheckLogic.h"
#include "board/rules/MatchItemLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/AudioEngine.h"
#include "eng/Create.h"
#include "eng/Random.h"

#include "board/BoardLogicFixture.h"
#include "support/BoardFixture.h"

using testsupport::LevelBuilder;

namespace {

using testsupport::at;

// The init step handed to finishCreate only returns true, so a tile can be made without loading
// any picture.
class BlankTile : public TileSprite {
public:
    static BlankTile* create() {
        return eng::finishCreate(new BlankTile(), [](BlankTile*) { return true; });
    }
};

// Records what the match rules ask of the view; every cell shows a piece.
class MatchView : public GameBoardView {
public:
    static MatchView* create(GameBoardLogic* logic, vesk::UIFormGame* screen) {
        return eng::finishCreate(new MatchView(), [&](MatchView* v) { return v->initWithLogic(logic, screen); });
    }

    // Only the item layer has tiles here; a query for another layer gets null, as if that layer
    // were empty.
    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        return layer == TileZOrderItem ? tileAt(c) : nullptr;
    }
    // Logs cell and layer, so a refresh of (0,2) on layer 18 reads "update 0,2 18". Unlike tileAt
    // with a layer, it hands back a tile whatever the layer is, so the caller has something to
    // show.
    BoardTile* refreshTile(const IntCoord& c, int layer) override {
        calls.push_back("update " + boardtest::str(c) + " " + std::to_string(layer));
        return tileAt(c);
    }
    // The rules pass only a tile pointer to these two calls, so where() turns it back into the
    // cell that the expected strings name.
    void showTile(BoardTile* tile) override { calls.push_back("show " + boardtest::str(where(tile))); }
    void reboundTile(BoardTile* tile) override { calls.push_back("rebound " + boardtest::str(where(tile))); }

    std::vector<std::string> calls;

private:
    // Makes the tile on first request and returns the same one afterwards. That stable pointer is
    // what lets where() identify a cell. The const_cast is needed because the public query is
    // const while this lookup may add a child and a map entry.
    TileSprite* tileAt(const IntCoord& c) const {
        auto* self = const_cast<MatchView*>(this);
        auto found = self->_tiles.find(c);
        if (found != self->_tiles.end()) return found->second;
        BlankTile* tile = BlankTile::create();
        self->addChild(tile);
        self->_tiles[c] = tile;
        return tile;
    }
    // Reverse search by pointer identity; a tile this view did not make gives NPOS. The cast
    // brings the stored TileSprite to the base type of the argument before comparing.
    IntCoord where(const BoardTile* tile) const {
        for (const auto& t : _tiles)
            if (static_cast<const BoardTile*>(t.second) == tile) return t.first;
        return IntCoord::NPOS;
    }
    // One tile for each cell asked about so far. The tiles are also added as children of the view.
    std::map<IntCoord, TileSprite*> _tiles;
};

} // namespace

// Boards are painted over a 6 by 6 level: a digit is a plain piece of that
// colour, "r", "c", "w" after it a row line, column line or wrap of that
// colour, "B" a colour bomb, "L" after a digit a locked piece, "." a hole.
// Cells not given keep a 4/5 checker that never lines up.
class MatchTest : public boardtest::BoardLogicTest {
protected:
    // Audio state and its journal outlast a single test, so both are reset before each one.
    void SetUp() override {
        BoardLogicTest::SetUp();
        eng::AudioEngine::resetForTests();
        eng::test::clearAudioJournal();
    }
    // The listener set up by listen() captures this fixture and writes into its vector, so it has
    // to be cancelled before the fixture goes away.
    void TearDown() override {
        GameBoardEvent::cancel(GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS);
        BoardLogicTest::TearDown();
    }

    // May be called again within one test, as the case loops do: each call builds a fresh level
    // and recording view, so pointers to cells or calls taken earlier must not be kept. An ASSERT
    // that fails in here leaves only this helper, not the test that called it.
    void board(const std::vector<std::string>& rows, int height = 6) {
        std::vector<std::string> level(size_t(height), "1 1 1 1 1 1");
        ASSERT_NE(build(LevelBuilder(3).board(level)), nullptr);
        // The recording view takes over; the fixture's view lets go of the logic.
        view->forgetLogic();
        matchView = MatchView::create(logic, screen);
        screen->addChild(matchView);
        // The filler depends on whether row plus column is odd: (0,0) gets 4, (0,1) and (1,0) get
        // 5. Side neighbours therefore always differ, and a line can only come from painted
        // tokens.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < 6; ++c) paint(at(r, c), (r + c) % 2 ? "5" : "4");
        // Tokens fill a row from the left, so "1 1 1" sets columns 0 to 2 and leaves 3 to 5 on the
        // filler. An empty string skips its row entirely.
        for (size_t r = 0; r < rows.size(); ++r) {
            std::istringstream in(rows[r]);
            std::string token;
            for (int c = 0; in >> token; ++c) paint(at(int(r), c), token);
        }
    }

    // Resets lock, status, rest flag and special before reading the token, so repainting a cell
    // drops what was there. A test that wants another status must set it after painting.
    void paint(const IntCoord& c, const std::string& token) {
        GameItemData* cell = logic->getCell(c);
        ASSERT_NE(cell, nullptr);
        cell->layers.erase(Locker);
        cell->status = ItemStatusIdle;
        cell->resting = true;
        cell->special = AnimalColorNone;
        if (token == ".") {
            cell->kind = None;
            cell->item = GameItem();
            return;
        }
        cell->set(Animal);
        // The bomb is handled before the digit arithmetic below, since "B" carries no colour
        // digit.
        if (token == "B") {
            cell->changeItemType(AnimalColorNone, AnimalBird);
            return;
        }
        // The first character gives the colour number: in "1r", '1' - '0' is 1, and the second
        // character then adds the row line.
        cell->item.color = AnimalTypeConfig(token[0] - '0');
        if (token.size() < 2) return;
        switch (token[1]) {
        case 'r': cell->special = AnimalRowLine; break;
        case 'c': cell->special = AnimalColumnLine; break;
        case 'w': cell->special = AnimalWrap; break;
        case 'L': cell->insert(Locker); break;
        default: ADD_FAILURE() << "token " << token;
        }
    }

    // One scan pass over the origins, bookkeeping left in place.
    bool scan(const std::vector<IntCoord>& origins) {
        MatchItemLogic::cleanSwapHelpMap(logic);
        bool found = false;
        // The call stands to the left of the "or" on purpose: with found first, a hit would
        // short-circuit the rest and later origins would never be scanned. Each origin is scanned
        // for the colour it holds itself.
        for (const IntCoord& o : origins)
            found = MatchItemLogic::checkMatchStep1(logic, o, cell(o.row, o.column)->item.color) || found;
        return found;
    }

    // The group numbers of the top rows, "." where none.
    std::vector<std::string> groups(int rows) const {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < 6; ++c) {
                // Group 0 means the cell belongs to no group, so it prints as a dot; a three at
                // the left edge gives "1 1 1 . . .".
                const int g = cell(r, c)->matchGroup;
                line += (c ? " " : "") + (g == 0 ? std::string(".") : std::to_string(g));
            }
            out.push_back(line);
        }
        return out;
    }

    // Runs the match pass over the check list.
    bool pass(const std::vector<IntCoord>& checks, const std::vector<IntCoord>& swapped = {}) {
        // Both lists are replaced, not added to. Leaving out the swapped cells stands for a
        // cascade, where no player move decides the special's place.
        logic->checkList = checks;
        logic->swapCoords = swapped;
        return MatchItemLogic::checkPossibleMatch(logic);
    }

    // The special-made actions queued, as "row,col kind".
    std::vector<std::string> made() const {
        std::vector<std::string> out;
        // For these actions noPiece holds the number of the special's kind, so a column line made
        // at (0,2) reads "0,2 8".
        for (const auto& a : logic->actionArray.general())
            if (a->type == BoardActionSpecialMade)
                out.push_back(boardtest::str(a->coord1) + " " + std::to_string(a->noPiece));
        return out;
    }

    // Returns the first such action, or null if none is queued. The queue keeps ownership, so the
    // pointer is good only while the action stays in it.
    const GameBoardActionDataSet* madeAction() const {
        for (const auto& a : logic->actionArray.general())
            if (a->type == BoardActionSpecialMade) return a.get();
        return nullptr;
    }

    // Copies of an event's values and positions, as the event object is not kept after the
    // callback.
    struct Heard {
        std::vector<int32_t> values;
        std::vector<IntCoord> positions;
    };
    // Call this before the pass whose events are wanted. The returned reference is to the live
    // list, so events published later show up in it.
    std::vector<Heard>& listen() {
        GameBoardEvent::regist(GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS,
                               [this](GameBoardEvent* e) { heard.push_back({e->values, e->positions}); });
        return heard;
    }

    // Null until board() runs, and replaced each time it runs again.
    MatchView* matchView = nullptr;
    std::vector<Heard> heard;
};

// ---- shapes ----

TEST_F(MatchTest, ShapesMakeTheirGroupsAndKinds) {
    // The groups field lists only the top rows a case cares about, and kinds maps a group number
    // to what that group makes. A plain three is recorded with kind 1.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<IntCoord> origins;
        std::vector<std::string> groups;
        std::map<int32_t, int32_t> kinds;
    };
    // Four in a column make a row line and four in a row a column line, so the special clears
    // across the match. Two crossing lines make a wrap, but a straight run of five or more makes
    // the bomb even with a crossing arm. The cases with two origins show that neither the result
    // nor the single group number depends on which end is scanned first.
    const std::vector<Case> cases = {
        {"three", {"1 1 1"}, {at(0, 1)}, {"1 1 1 . . .", ". . . . . ."}, {{1, 1}}},
        {"four down", {"1", "1", "1", "1"}, {at(0, 0)}, {"1 . . . . .", "1 . . . . .", "1 . . . . .", "1 . . . . ."},
         {{1, AnimalRowLine}}},
        {"four across", {"1 1 1 1"}, {at(0, 3)}, {"1 1 1 1 . ."}, {{1, AnimalColumnLine}}},
        {"five", {"2 1 1 1 1 1"}, {at(0, 1)}, {". 1 1 1 1 1"}, {{1, AnimalBird}}},
        {"six", {"1 1 1 1 1 1"}, {at(0, 0)}, {"1 1 1 1 1 1"}, {{1, AnimalBird}}},
        {"L", {"1 1 1", "1", "1"}, {at(0, 0)}, {"1 1 1 . . .", "1 . . . . .", "1 . . . . ."}, {{1, AnimalWrap}}},
        {"L from two landings",
         {"1 1 1", "1", "1"},
         {at(0, 2), at(2, 0)},
         {"1 1 1 . . .", "1 . . . . .", "1 . . . . ."},
         {{1, AnimalWrap}}},
        {"T", {"1 1 1", "4 1", "5 1"}, {at(0, 1)}, {"1 1 1 . . .", ". 1 . . . .", ". 1 . . . ."}, {{1, AnimalWrap}}},
        {"cross", {"4 1", "1 1 1", "4 1"}, {at(1, 1)}, {". 1 . . . .", "1 1 1 . . .", ". 1 . . . ."},
         {{1, AnimalWrap}}},
        {"T with five", {"1 1 1 1 1", "4 5 1", "5 4 1"}, {at(0, 2)},
         {"1 1 1 1 1 .", ". . 1 . . .", ". . 1 . . ."}, {{1, AnimalBird}}},
        {"T with five from two landings", {"1 1 1 1 1", "4 5 1", "5 4 1"}, {at(2, 2), at(0, 0)},
         {"1 1 1 1 1 .", ". . 1 . . .", ". . 1 . . ."}, {{1, AnimalBird}}},
        {"T with five, the five first", {"1 1 1 1 1", "4 5 1", "5 4 1"}, {at(0, 0), at(2, 2)},
         {"1 1 1 1 1 .", ". . 1 . . .", ". . 1 . . ."}, {{1, AnimalBird}}},
        {"two lines", {"1 1 1", "", "", "2 2 2"}, {at(0, 0), at(3, 2)},
         {"1 1 1 . . .", ". . . . . .", ". . . . . .", "2 2 2 . . ."}, {{1, 1}, {2, 1}}},
        {"colour bomb breaks the line", {"1 1 B 1 1"}, {at(0, 0), at(0, 4)}, {". . . . . ."}, {}},
        {"hole breaks the line", {"1 1 . 1 1"}, {at(0, 0), at(0, 4)}, {". . . . . ."}, {}},
        {"locked piece completes it", {"1 1L 1"}, {at(0, 0)}, {"1 1 1 . . ."}, {{1, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        board(k.rows);
        // A case with no expected kinds is one where the scan must report nothing found.
        EXPECT_EQ(scan(k.origins), !k.kinds.empty());
        EXPECT_EQ(groups(int(k.groups.size())), k.groups);
        EXPECT_EQ(logic->groupKinds, k.kinds);
    }
}

TEST_F(MatchTest, ScanStopsAtPiecesStillMovingIn) {
    struct Case {
        const char* name;
        GameItemStatusType status;
        IntCoord reserved;
        bool resting;
        bool line;
    };
    // Four ones are painted, and (0,2) is the piece under test. If it does not count, the run from
    // (0,0) ends after two cells and the one at (0,3) cannot help. A falling piece counts only
    // when it already has a cell reserved; a landed one counts at once, but a piece not at rest or
    // already matched does not.
    const std::vector<Case> cases = {
        {"falling, nothing held", ItemStatusFalling, IntCoord::NPOS, true, false},
        {"falling into a held cell", ItemStatusFalling, at(0, 2), true, true},
        {"just landed", ItemStatusLanded, IntCoord::NPOS, true, true},
        {"not at rest", ItemStatusIdle, IntCoord::NPOS, false, false},
        {"matched already", ItemStatusMatched, IntCoord::NPOS, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        board({"1 1 1 1"});
        GameItemData* moving = cell(0, 2);
        moving->status = k.status;
        moving->reservedFor = k.reserved;
        moving->resting = k.resting;
        // The line through (0,0) needs (0,2) for its third piece.
        EXPECT_EQ(scan({at(0, 0)}), k.line);
    }
}

TEST_F(MatchTest, ALineIsRecordedOnce) {
    board({"1 1 1", "", "", "1 1 1"});
    EXPECT_TRUE(scan({at(0, 0)}));
    // The cell at (0,2) already carries the group number from the first scan, so starting there
    // finds nothing new and adds no second entry.
    EXPECT_FALSE(MatchItemLogic::checkMatchStep1(logic, at(0, 2), AnimalColor1));
    EXPECT_EQ(logic->groupKinds.size(), 1u);
    // Another line of the same colour elsewhere is a group of its own.
    EXPECT_TRUE(MatchItemLogic::checkMatchStep1(logic, at(3, 1), AnimalColor1));
    EXPECT_EQ(logic->groupKinds.size(), 2u);
    // A colour of 0 or a cell off the visible board finds nothing.
    EXPECT_FALSE(MatchItemLogic::checkMatchStep1(logic, at(3, 1), AnimalColorNone));
    EXPECT_FALSE(MatchItemLogic::checkMatchStep1(logic, at(40, 1), AnimalColor1));
}

// ---- special creation ----

TEST_F(MatchTest, PassMakesTheSpecialAndFlagsTheRest) {
    board({"1 1 1 1"});
    logic->checkList = {at(0, 0)};
    // Only (0,2) lies in the matched row; (1,2), the other half of the swap, is outside it. The
    // column line must therefore appear at (0,2).
    logic->swapCoords = {at(0, 2), at(1, 2)};
    EXPECT_TRUE(MatchItemLogic::checkPossibleMatch(logic));

    GameItemData* special = cell(0, 2);
    EXPECT_EQ(special->kind, Animal);
    EXPECT_EQ(special->special, AnimalColumnLine);
    EXPECT_EQ(special->item.color, AnimalColor1);
    EXPECT_EQ(special->status, ItemStatusIdle);
    // The other three cells of the row are flagged as matched, while the cell that became the
    // special stays idle and so is not removed with them.
    for (int c : {0, 1, 3}) {
        EXPECT_EQ(cell(0, c)->status, ItemStatusMatched) << c;
        EXPECT_TRUE(cell(0, c)->fallFrom.isnpos());
    }
    EXPECT_EQ(made(), (std::vector<std::string>{"0,2 8"}));
    const GameBoardActionDataSet* action = madeAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->budget, 12);
    // Compared as sets, so the order in which the action lists its cells does not matter; the
    // special's own cell is among them.
    EXPECT_EQ(std::set<IntCoord>(action->coords1.begin(), action->coords1.end()),
              (std::set<IntCoord>{at(0, 0), at(0, 1), at(0, 2), at(0, 3)}));
    EXPECT_EQ(matchView->calls, (std::vector<std::string>{"update 0,2 18", "show 0,2"}));

    // The pass leaves no bookkeeping behind.
    EXPECT_TRUE(logic->checkList.empty());
    EXPECT_TRUE(logic->swapCoords.empty());
    EXPECT_TRUE(logic->groupKinds.empty());
    EXPECT_TRUE(logic->mergePositions.empty());
    EXPECT_EQ(special->matchGroup, 0);
}

// A pass clears the group numbers it and any scan before it gave, and only
// those: the rest of the board is never numbered.
TEST_F(MatchTest, APassClearsEveryGroupNumberGiven) {
    board({"1 1 1", "", "2", "2", "2 3 3 3"});
    // This scan numbers the row of ones and the column of twos in rows 2 to 4, and leaves the
    // numbers standing. The pass below checks only the threes, yet must clear these as well.
    EXPECT_TRUE(scan({at(0, 0), at(2, 0)}));
    ASSERT_EQ(groups(4)[0], "1 1 1 . . .");
    logic->checkList = {at(4, 1)};
    EXPECT_TRUE(MatchItemLogic::checkPossibleMatch(logic));
    // Goes through the whole page and not just the visible part, so a number left off screen would
    // be noticed too.
    for (const GameItemData* c : logic->itemBook.page.items) EXPECT_EQ(c->matchGroup, 0) << boardtest::str(c->coord);
    EXPECT_TRUE(logic->matchMarked.empty());
}

TEST_F(MatchTest, ColourBombHasNoColourAndPlainMatchMakesNothing) {
    board({"3 3 3 3 3", "", "", "2 2 2"});
    EXPECT_TRUE(pass({at(0, 0), at(3, 0)}, {at(0, 4)}));
    EXPECT_EQ(cell(0, 4)->special, AnimalBird);
    EXPECT_EQ(cell(0, 4)->item.color, AnimalColorNone);
    // A single entry proves that the three twos, matched in the same pass, made no special.
    EXPECT_EQ(made(), (std::vector<std::string>{"0,4 10"}));
    for (int c : {0, 1, 2}) EXPECT_EQ(cell(3, c)->status, ItemStatusMatched);
    // Nothing on the check list: a pass finds nothing and changes nothing.
    EXPECT_FALSE(pass({}));
    // The corner cell holds a filler piece with no line through it, so being on the check list
    // alone is not enough.
    EXPECT_FALSE(pass({at(5, 5)}));
}

TEST_F(MatchTest, MergePositions) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<IntCoord> checks;
        std::vector<IntCoord> swapped;
        // NPOS marks the case where the swap does not fix the cell, so the loop checks only that
        // the locked cell was passed over.
        IntCoord special;
        AnimalTypeConfig kind;
    };
    // With two swapped cells in one group the later one wins: (0,3) then (0,1) gives (0,1).
    // Without a swap, a wrap goes to the cell with the smallest sum of row and column steps to the
    // others. In the upside-down T, (2,1) has 2+1+1+1 = 5 against 6 for (1,1). In the L with the
    // longer arm, (0,0) and (1,0) both come to 9, and (0,0) is first in board order.
    const std::vector<Case> cases = {
        {"swapped cell", {"1 1 1 1"}, {at(0, 0)}, {at(1, 1), at(0, 1)}, at(0, 1), AnimalColumnLine},
        {"second swapped cell of one group", {"1 1 1 1 1"}, {at(0, 0)}, {at(0, 3), at(0, 1)}, at(0, 1), AnimalBird},
        {"a locked swapped cell cannot take it", {"1 1L 1 1"}, {at(0, 0)}, {at(0, 1)}, IntCoord::NPOS,
         AnimalColumnLine},
        {"wrap at the smallest distance sum", {"4 1", "5 1", "1 1 1"}, {at(2, 1)}, {}, at(2, 1), AnimalWrap},
        {"wrap at the corner of an L", {"1 1 1", "1", "1"}, {at(0, 0)}, {}, at(0, 0), AnimalWrap},
        {"wrap tie goes to board order", {"1 1 1", "1", "1", "1"}, {at(0, 0)}, {}, at(0, 0), AnimalWrap},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        board(k.rows);
        EXPECT_TRUE(pass(k.checks, k.swapped));
        if (k.special.isnpos()) {
            // Not on the locked cell, and nowhere off the swap: in the cascade rule instead.
            EXPECT_EQ(cell(0, 1)->special, AnimalColorNone);
            EXPECT_EQ(cell(0, 1)->status, ItemStatusIdle);
            EXPECT_EQ(made().size(), 1u);
            continue;
        }
        EXPECT_EQ(cell(k.special.row, k.special.column)->special, k.kind);
        EXPECT_EQ(made(), (std::vector<std::string>{boardtest::str(k.special) + " " + std::to_string(k.kind)}));
    }
}

TEST_F(MatchTest, CascadeLineGoesToAPieceThatLandedLast) {
    // Builds the board anew for each run and seeds the random source last, right before the pass,
    // so draws made while building cannot shift the result. Returns the column that received the
    // line, or -1 if none did.
    auto runWithSeed = [this](uint64_t seed, const std::vector<int32_t>& stops) {
        board({"1 1 1 1"});
        for (int c = 0; c < 4; ++c) cell(0, c)->stopTime = stops[size_t(c)];
        eng::random()->seedAllForTests(seed);
        EXPECT_TRUE(pass({at(0, 0)}));
        for (int c = 0; c < 4; ++c)
            if (cell(0, c)->special == AnimalColumnLine) return c;
        return -1;
    };
    // One latest piece takes it whatever the draw.
    for (uint64_t seed : {1u, 2u, 3u}) EXPECT_EQ(runWithSeed(seed, {10, 11, 13, 12}), 2);

    std::set<int> chosen;
    // Columns 1 and 3 share the latest stop time, 12. Across sixteen fixed seeds both must turn up
    // and no other column may.
    for (uint64_t seed = 1; seed <= 16; ++seed) chosen.insert(runWithSeed(seed, {10, 12, 11, 12}));
    EXPECT_EQ(chosen, (std::set<int>{1, 3})) << "only the pieces of the latest second, each of them";
    // Pinned sources give the same cell again.
    EXPECT_EQ(runWithSeed(5, {10, 12, 11, 12}), runWithSeed(5, {10, 12, 11, 12}));
}

TEST_F(MatchTest, MergePositionIsComputedOncePerPass) {
    board({"1 1 1 1"});
    EXPECT_TRUE(scan({at(0, 0)}));
    logic->swapCoords = {at(0, 3)};
    // The first answer is kept for the group: after the swapped cells change to (0,0), the second
    // call still returns (0,3). Swapped cells thus have to be set before the first query.
    EXPECT_EQ(MatchItemLogic::calculateSpecialMergePos(logic, 1), at(0, 3));
    logic->swapCoords = {at(0, 0)};
    EXPECT_EQ(MatchItemLogic::calculateSpecialMergePos(logic, 1), at(0, 3));
    EXPECT_EQ(MatchItemLogic::calculateSpecialMergePos(logic, 7), IntCoord::NPOS) << "no such group";
}

TEST_F(MatchTest, SpecialInAMakingGroupFiresBeforeItIsReplaced) {
    // A T with its row line at the crossing, which is also the swapped cell, so the old special
    // and the new wrap compete for the same place.
    board({"1 1r 1", "4 1", "5 1"});
    EXPECT_TRUE(pass({at(0, 1)}, {at(0, 1)}));
    // The row line went off where it stood, and a wrap took its place.
    std::vector<std::string> plans;
    for (const auto& a : logic->actionArray.plan())
        plans.push_back(boardtest::str(a->coord1) + " " + std::to_string(a->type));
    EXPECT_EQ(plans, (std::vector<std::string>{"0,1 " + std::to_string(BoardActionRowLine)}));
    EXPECT_EQ(cell(0, 1)->special, AnimalWrap);
    // The mark left by the row line going off must not carry over to the wrap that replaces it.
    EXPECT_FALSE(cell(0, 1)->specialHit);
    EXPECT_EQ(made(), (std::vector<std::string>{"0,1 9"}));
}

// The pieces of the group are scored by the match; the special it makes is
// not, and scores its own 200 when it goes off.
TEST_F(MatchTest, AMadeSpecialScoresWhenItGoesOff) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        IntCoord swapped;
        AnimalTypeConfig special;
    };
    const std::vector<Case> cases = {
        {"row line", {"1", "1", "1", "1"}, at(1, 0), AnimalRowLine},
        {"column line", {"1 1 1 1"}, at(0, 2), AnimalColumnLine},
        {"wrap", {"1 1 1", "4 1", "5 1"}, at(0, 1), AnimalWrap},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        board(k.rows);
        // Both origins are given for all shapes; where (0,1) is a filler piece, as in the column
        // case, it simply adds nothing.
        ASSERT_TRUE(pass({at(0, 0), at(0, 1)}, {k.swapped}));
        GameItemData* special = cell(k.swapped.row, k.swapped.column);
        ASSERT_EQ(special->special, k.special);
        for (const GameItemData* c : logic->itemBook.view.items) {
            if (c->status != ItemStatusMatched) continue;
            EXPECT_TRUE(c->specialRemoved) << boardtest::str(c->coord);
        }

        // Score and queue length are taken after the match, so the checks below see only what the
        // special itself adds.
        const int32_t before = logic->score;
        const size_t queued = logic->actionArray.general().size();
        // Marking the special as hit stands in for whatever would set it off, and the destroy step
        // then acts on it.
        special->status = ItemStatusHit;
        DestroyItemLogic::_destroyDecision(logic);
        EXPECT_EQ(logic->score - before, 200);
        int scored = 0;
        const auto& general = logic->actionArray.general();
        // Starts at the first action queued after the snapshot; score actions from the match come
        // earlier and are left out of the count.
        for (auto a = std::next(general.begin(), std::ptrdiff_t(queued)); a != general.end(); ++a) {
            if ((*a)->type != BoardActionScore) continue;
            ++scored;
            EXPECT_EQ((*a)->coord1, k.swapped);
            EXPECT_EQ((*a)->param, 200);
        }
        EXPECT_EQ(scored, 1);
    }
}

TEST_F(MatchTest, SpecialInAPlainGroupOnGoldClaimsTheGold) {
    board({"1 1w 1"});
    // The gold lies under one end of the line and not under the wrap, so the claim has to come
    // from the group as a whole. A plain three makes no new special, which leaves the wrap as an
    // ordinary matched piece.
    cell(0, 2)->insert(GoldFloor);
    EXPECT_TRUE(pass({at(0, 0)}));
    EXPECT_EQ(cell(0, 1)->status, ItemStatusMatched);
    EXPECT_TRUE(cell(0, 1)->claimedBy.count(GoldFloor));
    EXPECT_FALSE(cell(0, 0)->claimedBy.count(GoldFloor)) << "plain pieces carry nothing";
    EXPECT_TRUE(logic->actionArray.plan().empty()) << "the destroy step sets it off, not the match";
}

TEST_F(MatchTest, LockedPieceCompletesTheLineAndStays) {
    board({"2 2L 2"});
    EXPECT_TRUE(pass({at(0, 0)}));
    EXPECT_EQ(cell(0, 0)->status, ItemStatusMatched);
    EXPECT_EQ(cell(0, 2)->status, ItemStatusMatched);
    // The lock lets the piece count towards the three but keeps it from being matched, so its
    // neighbours go and it stays with its colour.
    EXPECT_EQ(cell(0, 1)->status, ItemStatusIdle);
    EXPECT_EQ(cell(0, 1)->kind, Animal);
    EXPECT_EQ(cell(0, 1)->item.color, AnimalColor2);
}

// ---- drop effects ----

TEST_F(MatchTest, DropEffectsForGroupsMadeWithoutTheSwap) {
    board({"1 1 1", "", "", "2 2 2 2", "", "3 3 3"});
    // The stop times make (0,1), with 9, the latest piece of the plain row, and that is the cell
    // its effect must name.
    cell(0, 0)->stopTime = 5;
    cell(0, 1)->stopTime = 9;
    cell(0, 2)->stopTime = 7;
    std::vector<Heard>& events = listen();
    // The row of threes is the player's own.
    EXPECT_TRUE(pass({at(0, 0), at(3, 0), at(5, 0)}, {at(5, 1), at(4, 1)}));

    // Turns a cell into the rounded x and y that the event carries after its first value.
    auto world = [this](const IntCoord& c) {
        const eng::Vec2 p = logic->getGameItemWorldPosInView(c);
        return std::vector<int32_t>{int32_t(std::lround(p.x)), int32_t(std::lround(p.y))};
    };
    const GameBoardActionDataSet* line = madeAction();
    ASSERT_NE(line, nullptr);
    // Three groups match but only two events come: the row of threes contains the swapped cell
    // (5,1) and is left out. A negated group number sorts below 1, which puts the special's event
    // first.
    ASSERT_EQ(events.size(), 2u);
    // Key order: the special's record (negated group) first, then plain group 1.
    EXPECT_EQ(events[0].positions, std::vector<IntCoord>{line->coord1});
    EXPECT_EQ(events[0].values.front(), MissileColumn);
    EXPECT_EQ(events[1].positions, std::vector<IntCoord>{at(0, 1)}) << "the latest landed piece";
    std::vector<int32_t> expected{Animal};
    for (int32_t v : world(at(0, 1))) expected.push_back(v);
    EXPECT_EQ(events[1].values, expected);
}

// ---- landed pieces and the whole-board pass ----

TEST_F(MatchTest, CheckAllMapQueuesLandedVisiblePieces) {
    // Twelve rows are built but only nine are visible, so row 10 is on the board yet off screen.
    board({}, 12);
    ASSERT_EQ(logic->itemBook.view.height(), 9);
    cell(1, 1)->status = ItemStatusLanded;
    cell(10, 2)->status = ItemStatusLanded;
    cell(2, 2)->status = ItemStatusFalling;
    EXPECT_TRUE(ItemHalfStableCheckLogic::checkAllMap(logic));
    EXPECT_EQ(logic->checkList, std::vector<IntCoord>{at(1, 1)});
    EXPECT_EQ(cell(1, 1)->status, ItemStatusIdle);
    EXPECT_EQ(cell(10, 2)->status, ItemStatusIdle) << "settled though off screen";
    EXPECT_EQ(cell(2, 2)->status, ItemStatusFalling);

    // With only an off-screen landing the check reports false and queues nothing. The list is
    // emptied first, so entries of the earlier call cannot hide a wrong one.
    cell(10, 2)->status = ItemStatusLanded;
    logic->checkList.clear();
    EXPECT_FALSE(ItemHalfStableCheckLogic::checkAllMap(logic));
    EXPECT_TRUE(logic->checkList.empty());

    // Three that landed together are matched by the next pass.
    for (int c = 0; c < 3; ++c) {
        // Painting sets the piece idle, so the landed status has to follow it.
        paint(at(4, c), "2");
        cell(4, c)->status = ItemStatusLanded;
    }
    EXPECT_TRUE(ItemHalfStableCheckLogic::checkAllMap(logic));
    EXPECT_TRUE(MatchItemLogic::checkPossibleMatch(logic));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(4, c)->status, ItemStatusMatched);
}

TEST_F(MatchTest, ElasticAnimationBouncesEachLandedPiece) {
    board({});
    cell(0, 1)->status = ItemStatusLanded;
    cell(3, 4)->status = ItemStatusLanded;
    logic->combo = 9;
    // Cleared after the board is built, so only sounds from the call below are counted.
    eng::test::clearAudioJournal();
    ItemHalfStableCheckLogic::checkElasticAnimation(logic);
    EXPECT_EQ(matchView->calls, (std::vector<std::string>{"rebound 0,1", "rebound 3,4"}));
    std::vector<std::string> sounds;
    for (const auto& e : eng::test::audioJournal())
        if (e.operation == "play2d") sounds.push_back(e.path);
    // One sound for each landed piece; at a combo of 9 it is the fifth landing sound.
    EXPECT_EQ(sounds, std::vector<std::string>(2, "sounds/battle_normal_land5.mp3"));
    EXPECT_EQ(cell(0, 1)->status, ItemStatusLanded) << "the landing check settles them";
}

TEST_F(MatchTest, WholeBoardPassMatchesEveryLine) {
    // Seven rows are needed for the column of twos in rows 4 to 6. No check list is set: this pass
    // has to find its own origins.
    board({"1 1 1", "", "", "", "2", "2", "2"}, 7);
    std::vector<Heard>& events = listen();
    EXPECT_TRUE(ItemHalfStableCheckLogic::checkAllMapWithNoMove(logic));
    for (const IntCoord& c : {at(0, 0), at(0, 1), at(0, 2), at(4, 0), at(5, 0), at(6, 0)})
        EXPECT_EQ(cell(c.row, c.column)->status, ItemStatusMatched) << boardtest::str(c);
    EXPECT_EQ(cell(1, 0)->status, ItemStatusIdle);
    // No swapped cells are set, so both lines count as made without the player and each publishes
    // an effect.
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(logic->groupKinds.empty());
    EXPECT_EQ(cell(0, 0)->matchGroup, 0);

    // The bare filler has no line, so the pass must report false and leave the visible pieces
    // idle.
    board({});
    EXPECT_FALSE(ItemHalfStableCheckLogic::checkAllMapWithNoMove(logic));
    for (const GameItemData* c : logic->itemBook.view) {
        if (c->none()) continue;
        EXPECT_EQ(c->status, ItemStatusIdle);
    }
}

// ---- queries ----

TEST_F(MatchTest, MatchCoordsListsTheLinesThroughACell) {
    // The query asks what would line up if the hole at (1,1) were colour 3. The asked cell itself
    // is not in the answer, and the column's cells come before the row's. At (3,1) only one
    // matching piece stands above before the hole, one short of a line.
    board({"4 3", "3 . 3 3", "5 3", "4 2"});
    EXPECT_EQ(MatchItemLogic::matchCoords(logic, at(1, 1), AnimalColor3),
              (std::vector<IntCoord>{at(0, 1), at(2, 1), at(1, 0), at(1, 2), at(1, 3)}));
    // Holes and other colours cut the runs; one neighbour alone is not a line.
    EXPECT_EQ(MatchItemLogic::matchCoords(logic, at(1, 0), AnimalColor3), std::vector<IntCoord>{});
    EXPECT_EQ(MatchItemLogic::matchCoords(logic, at(3, 1), AnimalColor3), std::vector<IntCoord>{});
    EXPECT_EQ(MatchItemLogic::matchCoords(logic, at(1, 1), AnimalColorNone), std::vector<IntCoord>{});
}

TEST_F(MatchTest, ColourBoosterPicksTheColourThatLinesUp) {
    // Turning (3,0) into a one would complete the bottom row, which makes the locked piece a real
    // test: it still answers with its own colour, 2.
    board({"1 2 3", "1 3 2", "4 2 5", "2L 1 1"});
    // Two ones above: a three in a column once it turns 1.
    EXPECT_EQ(MatchItemLogic::checkMostNeedOfColor(logic, at(2, 0)), AnimalColor1);
    // The locked piece cannot be swapped, so it keeps its own colour.
    EXPECT_EQ(MatchItemLogic::checkMostNeedOfColor(logic, at(3, 0)), AnimalColor2);
    // The key's first part is the rank, so the first group must not rank above the last. The
    // locked cell must be in none of the groups.
    const auto groups = MatchItemLogic::groupMostNeedOfColor(logic, false);
    for (const auto& g : groups)
        for (const IntCoord& c : g.second) EXPECT_NE(c, at(3, 0));
    ASSERT_FALSE(groups.empty());
    EXPECT_LE(groups.begin()->first.first, groups.rbegin()->first.first) << "ordered by rank";
}

TEST_F(MatchTest, ColorLogicCandidates) {
    board({"1 1 2 1", "2 3 1 2", "1 2 3 1"});
    EXPECT_TRUE(ColorLogic::match(logic, at(0, 2), AnimalColor1, false)) << "two of four across";
    EXPECT_TRUE(ColorLogic::match(logic, at(1, 0), AnimalColor1, false)) << "one above, one below";
    // The four neighbours of (1,1) are 1, 2, 2 and 1, so a three there lines up with nothing.
    EXPECT_FALSE(ColorLogic::match(logic, at(1, 1), AnimalColor3, false));
    // The colours offered as candidates are drawn from this set, so it has to be filled before
    // tryColor runs.
    logic->mapColors = {AnimalColor1, AnimalColor2, AnimalColor3};
    // The null entry is skipped and leaves no record, so the second record belongs to (1,0). Each
    // cell loses colour 1 as a candidate because it would complete a line, while its present
    // colour stays allowed. The cell at (0,2) is left without a colour, and the record's original
    // field keeps the 2 it had.
    const auto records = ColorLogic::tryColor(logic, {cell(0, 2), nullptr, cell(1, 0)});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].original, AnimalColor2);
    EXPECT_EQ(cell(0, 2)->item.color, AnimalColorNone);
    EXPECT_EQ(records[0].candidates, (std::vector<AnimalTypeConfig>{AnimalColor2, AnimalColor3}));
    EXPECT_EQ(records[1].candidates, (std::vector<AnimalTypeConfig>{AnimalColor2, AnimalColor3}));
}
