/*
 * Drives two kinds of board state against real board logic: sources that copy their piece onto
 * other cells once grown, and crystals that pick a new colour. A test paints a small board, makes
 * a state bound to the current settle machine, and asks it to match or play, which queues actions
 * on the logic's general list. Draining that list alternates the action runner with a scripted
 * view until it is empty, and only then are end effects such as released claims and new crystal
 * colours checked. For a spread, isMatched must come before onEnter, because it fills the source
 * and target lists that onEnter plays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/RefreshItemLogic.h"
#include "board/settle/BaseStableState.h"
#include "board/settle/CrystalBottleState.h"
#include "board/settle/CrystalState.h"
#include "board/settle/DandelionState.h"
#include "board/settle/StableStateMachine.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

namespace {

using Action = GameBoardActionDataSet;
using Script = testsupport::ScriptedBoardView::Script;

class BottleCrystalStates : public boardtest::BoardLogicTest {
protected:
    // The states were created from the settle machine and the player was built on the logic's
    // action array, so they go before the base class tears the board down.
    void TearDown() override {
        states.clear();
        player.reset();
        settle.reset();
        BoardLogicTest::TearDown();
    }

    // A board painted cell by cell, one text per row, cells parted by blanks:
    // "N" a plain piece of colour N, "cN" a crystal of colour N, "." no cell;
    // "+K" adds layer K. The palette is what the search may draw.
    void paint(const std::vector<std::string>& rows, const std::vector<AnimalTypeConfig>& palette) {
        // A test may paint several times. Dropping the old states here, before the board is
        // rebuilt, means that a state pointer handed out before a paint must not be used after it.
        states.clear();
        player.reset();
        settle.reset();
        std::vector<std::string> plain;
        for (const std::string& r : rows) {
            std::string line;
            // One plain "1" per token, counted as blanks plus one: "2 1 3 4" has three blanks and
            // gives "1 1 1 1". A doubled blank would therefore add a column that the painting loop
            // never reaches.
            for (size_t n = std::count(r.begin(), r.end(), ' ') + 1; n > 0; --n) line += n > 1 ? "1 " : "1";
            plain.push_back(line);
        }
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on with a board that is not painted.
        ASSERT_NE(build(testsupport::LevelBuilder(5).board(plain).moves(20)), nullptr);
        for (size_t row = 0; row < rows.size(); ++row) {
            std::istringstream in(rows[row]);
            std::string token;
            for (int column = 0; in >> token; ++column) {
                GameItemData* c = cell(int(row), column);
                ASSERT_NE(c, nullptr) << row << "," << column;
                // What the level loader put on the cell is wiped first, so the token alone decides
                // its layers and special.
                c->layers.clear();
                c->special = AnimalColorNone;
                // Without a "+" the find gives npos and the head is the whole token; "3+108" gives
                // "3".
                const std::string head = token.substr(0, token.find('+'));
                if (head == ".") {
                    c->kind = None;
                    c->item = GameItem();
                } else if (head[0] == 'c') {
                    c->set(Crystal).color = AnimalTypeConfig(std::stoi(head.substr(1)));
                } else {
                    c->set(Animal).color = AnimalTypeConfig(std::stoi(head));
                }
                // Several layers may be chained. In "1+7+31" the first stoi reads "7+31" and stops
                // at the plus, giving 7, and the next round gives 31.
                for (size_t plus = token.find('+'); plus != std::string::npos; plus = token.find('+', plus + 1))
                    c->insert(TileConst(std::stoi(token.substr(plus + 1))));
            }
        }
        logic->mapColors = palette;
        // Actions queued while the level was built would otherwise be counted by queued and played
        // by drain.
        logic->actionArray.clear();
        logic->checkItemBlock();
        // Cleared so that a later true can only come from what the test itself ran.
        logic->needCheck = false;
        settle = StableStateMachine::create(logic);
        player = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
    }

    SpreadPieceState* spreadState(TileConst own) {
        if (own == Dandelion) return make<DandelionState>();
        return make<CrystalBottleState>();
    }

    template <class T>
    T* make() {
        // The fixture keeps ownership; the raw pointer returned lives until the next paint or
        // TearDown.
        std::unique_ptr<T> made = BaseStableState::create<T>(settle.get());
        T* state = made.get();
        states.push_back(std::move(made));
        return state;
    }

    // Frames of the runner and the view until the general list is empty.
    void drain(int cap = 200) {
        // The cap keeps an action that never ends from hanging the run. Reaching it is not
        // reported here, so tests check pending or the colours afterwards.
        for (int i = 0; i < cap && !logic->actionArray.general().empty(); ++i) {
            GameBoardActionRunner::runActionList(logic);
            player->step();
        }
    }

    // Gives pointers in list order that the action list still owns, so they are to be read before
    // drain lets the actions end and leave the list.
    std::vector<Action*> queued(int type) const {
        std::vector<Action*> out;
        for (const auto& a : logic->actionArray.general())
            if (a->type == type) out.push_back(a.get());
        return out;
    }

    std::unique_ptr<StableStateMachine> settle;
    std::unique_ptr<testsupport::ScriptedBoardView> player;
    std::vector<std::unique_ptr<BaseStableState>> states;
};

// ---- dandelion and crystal bottle ----

struct SpreadKinds {
    const char* name;
    TileConst own;
    // The layer this element looks for first when it picks targets; otherAim belongs to the other
    // element and must earn a cell no preference.
    TileConst aim;
    TileConst otherAim;
    int action;
};
const SpreadKinds kSpreadKinds[] = {
    {"dandelion", Dandelion, DandelionAim, CrystalBottleAim, BoardActionDandelionReplace},
    {"crystal bottle", CrystalBottle, CrystalBottleAim, DandelionAim, BoardActionCrystalBottleReplace},
};

// Four by four: a colour-2 source at 0,0 and the other cells of colours 1 to 4.
const std::vector<std::string> kSpreadBoard = {"2 1 3 4", "1 2 4 3", "3 4 2 1", "4 3 1 2"};

// Covers one spread from growth to landing. The colour, the claims and the source's level change
// as soon as onEnter runs; pending, needCheck and the release of the claims wait for the action to
// end.
TEST_F(BottleCrystalStates, FullGrownSourceCopiesItsPieceOntoOtherColoursAndDropsToLevelOne) {
    for (const SpreadKinds& k : kSpreadKinds) {
        SCOPED_TRACE(k.name);
        paint(kSpreadBoard, {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4});
        GameItemData* source = cell(0, 0);
        // One level short of full growth, to show that 4 is the level at which the state first
        // matches.
        source->insert(k.own).level = 3;
        SpreadPieceState* state = spreadState(k.own);
        EXPECT_FALSE(state->isMatched());

        source->layer(k.own)->level = 4;
        ASSERT_TRUE(state->isMatched());
        ASSERT_EQ(state->spreads.size(), 1u);
        // Taken as a copy, because isMatched is asked again below and rebuilds the list, while the
        // targets are still needed after the drain.
        const std::vector<GameItemData*> targets = state->spreads[0].second;
        ASSERT_EQ(targets.size(), 3u);
        for (GameItemData* t : targets) {
            EXPECT_NE(t, source);
            // Cells 1,1, 2,2 and 3,3 already have colour 2, so copying a plain colour-2 piece
            // there would change nothing.
            EXPECT_NE(t->item.color, AnimalColor2);
        }

        state->onEnter();
        EXPECT_EQ(state->pending, 1);
        EXPECT_EQ(source->layer(k.own)->level, 1);
        for (GameItemData* t : targets) {
            EXPECT_TRUE(t->is(Animal));
            EXPECT_EQ(t->item.color, AnimalColor2);
            EXPECT_EQ(t->claimedBy.count(k.own), 1u);
        }
        const std::vector<Action*> actions = queued(k.action);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0]->coord1, source->coord);
        EXPECT_EQ(actions[0]->budget, Action::UNLIMITED_BUDGET);
        ASSERT_EQ(actions[0]->coords1.size(), 3u);
        // The action lists its targets in the order in which the state picked them.
        for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(actions[0]->coords1[i], targets[i]->coord);

        // It does not go off again while its seeds are still flying.
        EXPECT_FALSE(state->isMatched());
        drain();
        EXPECT_EQ(state->pending, 0);
        EXPECT_TRUE(logic->needCheck);
        for (GameItemData* t : targets) EXPECT_EQ(t->claimedBy.count(k.own), 0u);
    }
}

// Checks the ranking: the cells at 0,2 and 2,1 with the own aim layer come first, then the
// colour-4 piece at 1,2, then any others needed to reach the count. A same-coloured piece is worth
// taking here because the source is a line, which the target gains.
TEST_F(BottleCrystalStates, LineSourcePrefersItsOwnAimLayerAndItsColourThenFillsUp) {
    for (const SpreadKinds& k : kSpreadKinds) {
        SCOPED_TRACE(k.name);
        // Two own-aim cells, one piece of the source's colour 4, one cell on
        // the other element's aim layer.
        paint({"4 1 3+" + std::to_string(k.aim), "1 2+" + std::to_string(k.otherAim) + " 4",
               "3 1+" + std::to_string(k.aim) + " 2"},
              {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4});
        GameItemData* source = cell(0, 0);
        source->special = AnimalRowLine;
        source->insert(k.own).level = 4;
        SpreadPieceState* state = spreadState(k.own);
        // The count is 3 with roosts at 0 and 5 with roosts at 5. The second round asks again
        // without having played the first, so it also needs the first round's claims to be
        // dropped.
        for (int roosts : {0, 5}) {
            SCOPED_TRACE(roosts);
            logic->roosts = roosts;
            ASSERT_TRUE(state->isMatched());
            const std::vector<GameItemData*> targets = state->spreads.at(0).second;
            ASSERT_EQ(targets.size(), roosts == 0 ? 3u : 5u);
            EXPECT_TRUE(targets[0]->has(k.aim));
            EXPECT_TRUE(targets[1]->has(k.aim));
            EXPECT_EQ(targets[2], cell(1, 2));
        }
        // Plays the pass of five targets. Cell 1,2 keeps its colour 4 and takes over the row line.
        state->onEnter();
        EXPECT_EQ(cell(1, 2)->special, AnimalRowLine);
        EXPECT_EQ(cell(1, 2)->item.color, AnimalColor4);
    }
}

TEST_F(BottleCrystalStates, SourcesOfOnePassShareNoTargetAndColourBombsTakeAnyPiece) {
    // Two full-grown colour bombs and three plain pieces free: the first in
    // board order takes all three, aim cells first; the second finds none.
    paint({"1 2 3+108", "5 . 4"}, {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4});
    for (GameItemData* source : {cell(1, 0), cell(1, 2)}) {
        source->special = AnimalBird;
        source->insert(Dandelion).level = 4;
    }
    cell(1, 2)->item.color = AnimalColor1;
    SpreadPieceState* state = spreadState(Dandelion);
    ASSERT_TRUE(state->isMatched());
    // A source that finds no target gets no entry at all, rather than an entry with an empty list.
    ASSERT_EQ(state->spreads.size(), 1u);
    EXPECT_EQ(state->spreads[0].first, cell(1, 0));
    const std::vector<GameItemData*> targets = state->spreads[0].second;
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], cell(0, 2));
    // Only the aim cell's place at the front is fixed; the other two may come in either order,
    // hence the sets.
    EXPECT_EQ(std::set<GameItemData*>(targets.begin(), targets.end()),
              (std::set<GameItemData*>{cell(0, 0), cell(0, 1), cell(0, 2)}));

    // Asked again without playing: the claims of the unplayed pass go.
    ASSERT_TRUE(state->isMatched());
    EXPECT_EQ(state->spreads.size(), 1u);

    // Nothing plain left for anyone: not matched.
    paint({"1+7 2+31", "5 5"}, {AnimalColor1, AnimalColor5});
    cell(1, 0)->insert(Dandelion).level = 4;
    // Painting destroyed the earlier state, so a new one is made for the new board.
    state = spreadState(Dandelion);
    // The only cell without an extra layer is 1,1, and it already has the plain source's colour 5.
    EXPECT_FALSE(state->isMatched());

    // Nor does an element with no piece under it.
    paint({"1 2", ".+107 3"}, {AnimalColor1, AnimalColor2, AnimalColor3});
    cell(1, 0)->layer(Dandelion)->level = 4;
    EXPECT_FALSE(spreadState(Dandelion)->isMatched());
}

// Goes through the machine's own list of states instead of a state made by the test, which shows
// that one stable moment starts at most one of the two spreads.
TEST_F(BottleCrystalStates, AStableMomentSpreadsOnceForOneFullGrowth) {
    paint(kSpreadBoard, {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4});
    cell(0, 0)->insert(Dandelion).level = 4;
    cell(3, 3)->insert(CrystalBottle).level = 4;
    settle->onEnter();
    // The earlier list entry goes alone; the bottle waits for the next moment.
    EXPECT_EQ(queued(BoardActionDandelionReplace).size(), 1u);
    EXPECT_TRUE(queued(BoardActionCrystalBottleReplace).empty());
    EXPECT_EQ(settle->getCurrentState(), nullptr);
    drain();
    settle->onEnter();
    EXPECT_EQ(queued(BoardActionCrystalBottleReplace).size(), 1u);
    drain();
    // Both sources fell back to level one when they went off, so a third moment has nothing to
    // spread.
    settle->onEnter();
    EXPECT_TRUE(queued(BoardActionDandelionReplace).empty());
    EXPECT_TRUE(queued(BoardActionCrystalBottleReplace).empty());
}

TEST_F(BottleCrystalStates, ClaimsGoWhenTheViewEndsASpreadWithoutItsEndWord) {
    paint(kSpreadBoard, {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4});
    cell(0, 0)->insert(CrystalBottle).level = 4;
    SpreadPieceState* state = spreadState(CrystalBottle);
    ASSERT_TRUE(state->isMatched());
    const std::vector<GameItemData*> targets = state->spreads[0].second;
    state->onEnter();
    // The script has to be in place before drain, since the view reads it while playing the queued
    // action.
    player->setScript(BoardActionCrystalBottleReplace, Script::finish(2));
    drain();
    EXPECT_EQ(state->pending, 0);
    // Claims are released by the action ending, whichever way the view ends it, so that these
    // cells are open to later spreads.
    for (GameItemData* t : targets) EXPECT_TRUE(t->claimedBy.empty());
}

// ---- crystals ----

// Colours 5 and 6 in a chequer: no line anywhere, moves everywhere.
std::vector<std::string> chequer(int rows, int columns) {
    // Neighbours along a row or column always differ: an even row plus column gives 5, an odd one
    // 6, so row 0 of five columns reads "5 6 5 6 5".
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) line += std::string(c ? " " : "") + ((r + c) % 2 ? "6" : "5");
        out.push_back(line);
    }
    return out;
}

// Takes the row apart and joins it again with single blanks, which paint relies on when it counts
// columns. The column must already exist, as the index is not checked.
void put(std::vector<std::string>& rows, int row, int column, const std::string& token) {
    std::istringstream in(rows[size_t(row)]);
    std::vector<std::string> cells;
    for (std::string t; in >> t;) cells.push_back(t);
    cells[size_t(column)] = token;
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? " " : "") + cells[i];
    rows[size_t(row)] = line;
}

TEST_F(BottleCrystalStates, CrystalAvoidsMatchingColoursAndItsOldOneWhileAnotherIsLeft) {
    struct Case {
        const char* name;
        std::vector<AnimalTypeConfig> palette;
        std::set<int> allowed;
    };
    // Colour 2 would line up with the pair on its left, 3 with the pair on
    // its right, 6 with the chequer above and below.
    const Case cases[] = {
        {"one other colour", {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4}, {4}},
        {"two other colours", {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor4, AnimalColor5}, {4, 5}},
        {"only its own", {AnimalColor1, AnimalColor2, AnimalColor3, AnimalColor6}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> seen;
        // One run shows only one draw. Over twelve seeds, the colours seen must equal the allowed
        // set, so a forbidden colour fails and so does an allowed one that never comes up.
        for (int seed = 1; seed <= 12; ++seed) {
            eng::random()->seedAllForTests(uint64_t(seed));
            std::vector<std::string> rows = chequer(5, 5);
            // The crystal at 2,2 has colour 6 directly above and below it, so 6 would make a
            // column of three, while 5 would not.
            rows[2] = "2 2 c1 3 3";
            paint(rows, c.palette);
            CrystalState* state = make<CrystalState>();
            state->onEnter();
            ASSERT_EQ(state->pending, 1);
            const std::vector<Action*> actions = queued(BoardActionCrystalChange);
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0]->budget, CrystalState::kChangeFrames);
            const int colour = actions[0]->param;
            EXPECT_EQ(c.allowed.count(colour), 1u) << colour;
            seen.insert(colour);
            // Announced only: the cell keeps its colour until the action ends.
            EXPECT_EQ(cell(2, 2)->item.color, AnimalColor1);
            drain();
            EXPECT_EQ(cell(2, 2)->item.color, colour);
            EXPECT_EQ(state->pending, 0);
            EXPECT_TRUE(logic->needCheck);
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

// The second crystal has no way out: 1 lines up with the two cells above it, 2 with the pair on
// its left and 3 with the pair on its right. The first crystal has free choices, but a colouring
// counts only if it suits both.
TEST_F(BottleCrystalStates, NoColourForTheLastCrystalBacksUpAndFailsToOldColours) {
    std::vector<std::string> rows = chequer(5, 5);
    put(rows, 0, 0, "c2");
    put(rows, 2, 0, "2");
    put(rows, 2, 1, "2");
    put(rows, 2, 2, "c1");
    put(rows, 2, 3, "3");
    put(rows, 2, 4, "3");
    put(rows, 0, 2, "1");
    put(rows, 1, 2, "1");
    paint(rows, {AnimalColor1, AnimalColor2, AnimalColor3});
    CrystalState* state = make<CrystalState>();
    EXPECT_EQ(state->play(), 2);
    std::vector<int> colours;
    for (Action* a : queued(BoardActionCrystalChange)) colours.push_back(a->param);
    // Both crystals are still announced, in board order, each with the colour it already had.
    EXPECT_EQ(colours, (std::vector<int>{2, 1}));
    // Every colour of the first crystal was tried against the second.
    EXPECT_GE(state->spent, 3 * 3);
    // Nothing has been drained, so this shows that the search itself leaves the cells as it found
    // them.
    EXPECT_EQ(cell(0, 0)->item.color, AnimalColor2);
    EXPECT_EQ(cell(2, 2)->item.color, AnimalColor1);
}

TEST_F(BottleCrystalStates, ManyCrystalsEndWithinTheBudgetAndKeepTheirColours) {
    // Twenty free crystals ahead of one that no colour suits: an unbounded
    // search would try every colouring of the twenty.
    std::vector<std::string> rows = chequer(9, 9);
    std::vector<IntCoord> crystals;
    for (int r = 0; r < 5; ++r)
        for (int c = (r % 2); c < 9 && crystals.size() < 20; c += 2) {
            // Fills the even cells row by row with colours 1, 2, 3, 1 and so on: five, four, five
            // and four crystals in rows 0 to 3, then two in row 4.
            put(rows, r, c, "c" + std::to_string(1 + int(crystals.size()) % 3));
            crystals.push_back(IntCoord(r, c, 0));
        }
    // Shuts in the crystal at 7,4 from the left, the right and above, so each palette colour
    // matches. It is last in board order, so the search meets it only after colouring the twenty,
    // which allow 3 to the 20th, about 3.5 thousand million, colourings.
    put(rows, 7, 2, "2");
    put(rows, 7, 3, "2");
    put(rows, 7, 4, "c1");
    put(rows, 7, 5, "3");
    put(rows, 7, 6, "3");
    put(rows, 5, 4, "1");
    put(rows, 6, 4, "1");
    crystals.push_back(IntCoord(7, 4, 0));
    for (int64_t budget : {CrystalState::kSearchBudget, int64_t(300)}) {
        SCOPED_TRACE(budget);
        paint(rows, {AnimalColor1, AnimalColor2, AnimalColor3});
        std::vector<AnimalTypeConfig> before;
        for (const IntCoord& c : crystals) before.push_back(logic->getCell(c)->item.color);
        CrystalState* state = make<CrystalState>();
        // Set on this one state before play; the second round's 300 shows that the limit is read
        // from here and not from the constant.
        state->searchBudget = budget;
        eng::test::LogCapture logs;
        EXPECT_EQ(state->play(), 21);
        EXPECT_EQ(logs.count("keep theirs"), 1u);
        // Stopped by the budget, not by running out of colourings.
        EXPECT_EQ(state->spent, budget);
        const std::vector<Action*> actions = queued(BoardActionCrystalChange);
        ASSERT_EQ(actions.size(), crystals.size());
        for (size_t i = 0; i < crystals.size(); ++i) {
            // The coordinates were collected row by row, the same order in which the actions are
            // queued.
            EXPECT_EQ(actions[i]->coord1, crystals[i]);
            EXPECT_EQ(actions[i]->param, before[i]);
            EXPECT_EQ(logic->getCell(crystals[i])->item.color, before[i]);
        }
    }
}

TEST_F(BottleCrystalStates, CrystalsAreColouredSoThatAMoveIsLeft) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<AnimalTypeConfig> palette;
        int expected;
    };
    // In the second case 1 is the crystal's own colour and gives way while another is left, and 2
    // would match at once, which leaves 3.
    const Case cases[] = {
        // Swapping 1,2 with 0,2 lines up 1,0 to 1,2 only when the crystal is 2.
        {"no move left", {". . 2", "c3 2 5"}, {AnimalColor2, AnimalColor3, AnimalColor4}, AnimalColor2},
        // The one move moves the crystal away; 2 would match where it is.
        {"every move moves a crystal", {"2 2 c1 2"}, {AnimalColor1, AnimalColor2, AnimalColor3}, AnimalColor3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just one colour fits each case, so the answer must not vary with the seed.
        for (int seed = 1; seed <= 8; ++seed) {
            eng::random()->seedAllForTests(uint64_t(seed));
            paint(c.rows, c.palette);
            CrystalState* state = make<CrystalState>();
            EXPECT_EQ(state->play(), 1);
            const std::vector<Action*> actions = queued(BoardActionCrystalChange);
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0]->param, c.expected);
            drain();
            // Asked after the drain, because until the action ends the cell still has its old
            // colour and the check would judge the wrong board.
            EXPECT_FALSE(RefreshItemLogic::checkNeedRefresh(logic));
        }
    }
}

} // namespace
