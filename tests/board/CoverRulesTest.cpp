/*
 * Checks how a match or an explosion works its way through the layers of a cell, by calling the
 * rule functions on a hand-made board and reading the cell data, the score and the queued actions
 * they leave. The fixture puts a recording view in place of the board view. Many tests stop right
 * after the rule call, when the data has changed but the queued actions have not run; those that
 * care about the end of an action go on with drive(). The table tests send one cell through many
 * set-ups and empty the queues and the score between rows, so a row sees its own hit alone.
 */
#include "board/rules/MatchCoverLogic.h"
#include "board/rules/SpecialCoverLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "support/ScriptedBoardView.h"

#include "board/BoardLogicFixture.h"

namespace {

using Action = GameBoardActionDataSet;

// Hands out a stand-in tile view for every cell layer it is asked to take off
// and notes which layers were rebuilt; never draws.
class TokenView : public GameBoardView {
public:
    static TokenView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new TokenView(), [&](TokenView* v) { return v->initWithLogic(logic, nullptr); });
    }
    // The same token comes back for all cells and layers, so a test can tell by pointer that a
    // view was taken off and handed on to an action.
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        erased.push_back({c, layer});
        return token();
    }
    // Null means that no rebuilt view reaches the caller; what can be checked afterwards is the
    // cell and the layer in the record.
    BoardTile* refreshTile(const IntCoord& c, int layer) override {
        updated.push_back({c, layer});
        return nullptr;
    }
    // The address of a private byte gives a pointer that is not null and stays the same for the
    // life of the view. No tile stands behind it, so it may be stored and compared but never
    // dereferenced.
    BoardTile* token() const { return reinterpret_cast<BoardTile*>(const_cast<char*>(&_token)); }

    // Both lists keep the order of the calls, so back() is the latest one. fresh() leaves them
    // alone; they start empty again when rebuild() makes a new view.
    std::vector<std::pair<IntCoord, int>> erased;
    std::vector<std::pair<IntCoord, int>> updated;

private:
    char _token = 0;
};

using Prepare = std::function<void(GameItemData&)>;
using Check = std::function<void(const GameItemData&)>;

class CoverRulesTest : public boardtest::BoardLogicTest {
protected:
    // The centre of the five by five board, so that it has a neighbour on all four sides.
    // Coordinates read row first, then column.
    const IntCoord X{2, 2};

    void SetUp() override {
        BoardLogicTest::SetUp();
        rebuild();
    }

    // A new board (the old one goes), played by the token view.
    void rebuild(const testsupport::LevelBuilder& builder = board()) {
        // The scripted view was made from the old board's action array, so it has to go before
        // build() puts another board in place.
        player.reset();
        ASSERT_NE(build(builder), nullptr);
        // The view and the logic are parted from both ends here, before the token view takes over
        // as the view of this logic.
        view->forgetLogic();
        logic->boardView = nullptr;
        tokens = TokenView::create(logic);
        screen->addChild(tokens);
        player = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
        fresh();
    }

    void TearDown() override {
        // The same order as in rebuild(): the scripted view goes first, then the base class takes
        // down the board it was made from.
        player.reset();
        BoardLogicTest::TearDown();
    }

    // Five by five plain pieces, no two neighbours alike.
    static testsupport::LevelBuilder board() {
        // The cell at row r, column c has the second number (r + c) % 5 + 1, so X at {2, 2} gets
        // 5. Equal numbers lie along slanting lines and touch at corners only, which leaves no
        // match on the board but those a test lays.
        return testsupport::LevelBuilder(3).board(
            {"1:1 1:2 1:3 1:4 1:5", "1:2 1:3 1:4 1:5 1:1", "1:3 1:4 1:5 1:1 1:2", "1:4 1:5 1:1 1:2 1:3",
             "1:5 1:1 1:2 1:3 1:4"});
    }

    // Clears queues and counters but neither cells nor groups. A table test that relies on it has
    // to reset its cell by hand, and a loop that lays groups calls rebuild() instead.
    void fresh() {
        logic->actionArray.clear();
        logic->checkList.clear();
        logic->score = 0;
        logic->combo = 0;
        logic->needCheck = false;
    }

    GameItemData* at(const IntCoord& c) const { return logic->getCell(c); }

    // Every queued action but the score popups, by type, sorted.
    std::vector<int> queued() const {
        std::vector<int> out;
        for (int list = 0; list < ActionListCount; ++list)
            for (const auto& a : logic->actionArray.list(list))
                if (a->type != BoardActionScore) out.push_back(a->type);
        // Sorting loses the order of the actions and the list they stood in. Expected vectors must
        // therefore be written in ascending order of the action type, and a type queued twice must
        // appear twice.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives the first action of the type in list order, or null; list -1 searches all lists. The
    // queue keeps the ownership, so the pointer must not be used after fresh() or after a drive()
    // in which the action may end.
    Action* find(int type, int list = -1) const {
        for (int l = 0; l < ActionListCount; ++l) {
            if (list >= 0 && l != list) continue;
            for (const auto& a : logic->actionArray.list(l))
                if (a->type == type) return a.get();
        }
        return nullptr;
    }
    // A score added straight to the total leaves no popup. Comparing this list with logic->score
    // shows which of the two ways a rule has used.
    std::vector<int32_t> popups() const {
        std::vector<int32_t> out;
        for (const auto& a : logic->actionArray.general())
            if (a->type == BoardActionScore) out.push_back(a->param);
        return out;
    }
    bool checks(const IntCoord& c) const {
        return std::find(logic->checkList.begin(), logic->checkList.end(), c) != logic->checkList.end();
    }

    // Frames of the real order: the runner and the destroy step, then the view.
    void drive(int frames) {
        for (int i = 0; i < frames; ++i) {
            GameBoardActionRunner::runActionList(logic);
            DestroyItemLogic::update(logic);
            player->step();
        }
    }

    // A match pass whose groups were laid by hand: group g on the listed cells,
    // with its kind and, when given, its merge position.
    void group(int g, const std::vector<IntCoord>& cells, int kind = 1, IntCoord merge = IntCoord::NPOS,
               bool presetMerge = true) {
        for (const IntCoord& c : cells) at(c)->matchGroup = g;
        logic->groupKinds[g] = kind;
        // An entry of NPOS says that the group has no merge cell, and such a group pays no score
        // of its own. With presetMerge false no entry is made at all, and the signing step has to
        // settle the position.
        if (presetMerge) logic->mergePositions[g] = merge;
    }
    void matchStep() {
        // Signing comes first because it scores the groups with the combo as it stands. The effect
        // step then raises the combo by the number of groups, which would change those scores.
        MatchCoverLogic::signEffectByMatchHelpMap(logic);
        MatchCoverLogic::doEffectByMatchHelpMap(logic);
    }

    // The screen node holds the view as its child; this is a plain pointer that rebuild() moves on
    // to the new one.
    TokenView* tokens = nullptr;
    std::unique_ptr<testsupport::ScriptedBoardView> player;
};

// The kind carries the level: Chest - 1 is a broken chest of level 0, Chest has one level and
// Chest + 1 has two. It comes in as an int because the sum of an enumerator and a number is one,
// and the cast is made here once.
GameItem& withLayer(GameItemData& cell, TileConst layer, int kind) {
    GameItem& item = cell.insert(layer);
    item.kind = TileConst(kind);
    return item;
}

// Value 0 is a fresh furball, which an explosion hardens to 1. A hardened one takes nothing from a
// match or an explosion and shields what lies under it.
void greyFurball(GameItemData& cell, int value) {
    withLayer(cell, Furball, GreyFurball).values = {value};
}

// ---- a match next to a cell ----

struct AroundCase {
    const char* name;
    Prepare setup;
    // The number of matched sides that the rule is told about.
    int n;
    std::vector<int> queued;
    int points;
    // Looks at the cell after the hit; null when the queue and the score say enough.
    Check check;
};

TEST_F(CoverRulesTest, AMatchNextToACellHitsTheFirstElementThatTakesIt) {
    // The sides count differently from element to element. Snow and chests lose a level for each
    // side, while a gun, a banger or a coin block loses one level whatever the number. Rows that
    // stack two elements show which of them is asked first.
    const std::vector<AroundCase> cases = {
        {"dandelion rises by the matched sides, up to its top grade",
         [](GameItemData& c) { c.insert(Dandelion).level = 2; }, 3, {BoardActionDandelionHit}, 800,
         [](const GameItemData& c) { EXPECT_EQ(c.layer(Dandelion)->level, 4); }},
        {"a dandelion at its top grade shields what it covers",
         [](GameItemData& c) {
             // One hit would remove this coin block, so level 1 afterwards proves that the
             // dandelion stopped it. The top grade is 4: in the row before, grade 2 with three
             // sides would make 5 and is held at 4.
             c.set(Coin);
             c.insert(Dandelion).level = 4;
         },
         1, {}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"crystal bottle", [](GameItemData& c) { c.insert(CrystalBottle).level = 1; }, 1,
         {BoardActionCrystalBottleHit}, 400, [](const GameItemData& c) { EXPECT_EQ(c.layer(CrystalBottle)->level, 2); }},
        {"a chest of two levels next to three matched cells breaks", [](GameItemData& c) { withLayer(c, Chest, Chest + 1); },
         3, {BoardActionChestHit}, 20,
         [](const GameItemData& c) {
             // Three sides meet two levels, so the chest ends at 0 and not at -1, and the 20
             // points are 10 for each level really lost. The damaged status then keeps further
             // hits out of the cell.
             EXPECT_EQ(c.level(Chest), 0);
             EXPECT_EQ(c.status, ItemStatusDamaged);
         }},
        {"the other chest loses one level a side", [](GameItemData& c) { withLayer(c, ChestAlt, ChestAlt + 2); }, 1,
         {BoardActionChestHit}, 10, [](const GameItemData& c) { EXPECT_EQ(c.level(ChestAlt), 2); }},
        {"a broken chest lets the hit through to the snow inside",
         [](GameItemData& c) {
             // The chest layer is still in the cell, but at level 0 it no longer stops anything,
             // so the snow goes from level 2 to 1.
             c.set(Snow, TileConst(Snow + 1));
             withLayer(c, Chest, Chest - 1);
         },
         1, {BoardActionElementBreak}, 100, [](const GameItemData& c) { EXPECT_EQ(c.level(Snow), 1); }},
        {"a damaged cell takes nothing more",
         [](GameItemData& c) {
             // The snow would lose a level in any other state; the status alone turns the hit
             // away.
             c.set(Snow, TileConst(Snow + 1));
             c.status = ItemStatusDamaged;
         },
         1, {}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(Snow), 2); }},
        {"snow loses a level per matched side and goes at 0", [](GameItemData& c) { c.set(Snow, TileConst(Snow + 2)); },
         3, {BoardActionElementBreak}, 300, [](const GameItemData& c) { EXPECT_EQ(c.status, ItemStatusRemoved); }},
        {"poison", [](GameItemData& c) { c.set(Poison); }, 1, {BoardActionElementBreak}, 100,
         [](const GameItemData& c) { EXPECT_EQ(c.status, ItemStatusRemoved); }},
        {"gun loses one level and scores nothing", [](GameItemData& c) { c.set(Gun).level = 2; }, 2,
         {BoardActionElementBreak}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"a spent gun takes nothing", [](GameItemData& c) { c.set(Gun).level = 0; }, 1, {}, 0, nullptr},
        {"furball", [](GameItemData& c) { c.insert(Furball); }, 1, {BoardActionFurballRemoved}, 100,
         [](const GameItemData& c) { EXPECT_FALSE(c.has(Furball)); }},
        {"a fresh grey furball only notes the match", [](GameItemData& c) { greyFurball(c, 0); }, 1,
         {BoardActionGreyFurballMatch}, 0, [](const GameItemData& c) { EXPECT_TRUE(c.has(Furball)); }},
        {"a hardened grey furball shields what it covers",
         [](GameItemData& c) {
             // The coin block has one level and would be removed at once, so finding it at level 1
             // shows that the hit went no further than the furball.
             c.set(Coin);
             greyFurball(c, 1);
         },
         1, {}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"dig mineral", [](GameItemData& c) { c.set(DigMineral, TileConst(DigMineral + 1)); }, 1,
         {BoardActionDigMineral}, 1500, [](const GameItemData& c) { EXPECT_EQ(c.coveredKinds.count(DigMineral), 1u); }},
        {"a dig mineral already hit in this step",
         [](GameItemData& c) {
             // coveredKinds is the cell's memory of what was already hit. With the mineral noted
             // there, a second hit leaves it at level 2 and pays nothing.
             c.set(DigMineral, TileConst(DigMineral + 1));
             c.coveredKinds.insert(DigMineral);
         },
         1, {}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(), 2); }},
        {"a coin block's last level scores", [](GameItemData& c) { c.set(Coin); }, 1, {BoardActionElementBreak}, 100,
         [](const GameItemData& c) { EXPECT_EQ(c.status, ItemStatusRemoved); }},
        {"a coin block with levels left scores nothing", [](GameItemData& c) { c.set(CoinAlt, TileConst(CoinAlt + 1)); },
         3, {BoardActionElementBreak}, 0,
         [](const GameItemData& c) {
             EXPECT_EQ(c.level(), 1) << "one level per step, whatever the sides";
             EXPECT_EQ(c.status, ItemStatusIdle);
         }},
        {"a spider with a level left waits, damaged", [](GameItemData& c) { c.set(Spider).level = 2; }, 1,
         {BoardActionElementBreak}, 5,
         [](const GameItemData& c) {
             // One side takes one of the two levels, and the cell stays behind as damaged with the
             // hit noted. In the next row two sides take both levels at once and the spider is
             // removed, for the same 5 points.
             EXPECT_EQ(c.status, ItemStatusDamaged);
             EXPECT_EQ(c.coveredKinds.count(Spider), 1u);
         }},
        {"a spider next to two matched cells goes", [](GameItemData& c) { c.set(Spider).level = 2; }, 2,
         {BoardActionElementBreak}, 5, [](const GameItemData& c) { EXPECT_EQ(c.status, ItemStatusRemoved); }},
        {"honey jar hands its view to the break", [](GameItemData& c) { c.set(HoneyJar); }, 1, {BoardActionElementBreak},
         100, [](const GameItemData& c) { EXPECT_EQ(c.status, ItemStatusRemoved); }},
        {"banger loses one level", [](GameItemData& c) { c.set(Banger, TileConst(Banger + 1)); }, 2,
         {BoardActionElementBreak}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"a closed flip floor hides the cell",
         [](GameItemData& c) {
             // Snow of one level would be removed by this hit, so its unchanged level shows that
             // the closed floor hides the whole cell.
             c.set(Snow);
             c.insert(FlipFloor);
         },
         1, {}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(Snow), 1); }},
    };
    for (const AroundCase& k : cases) {
        SCOPED_TRACE(k.name);
        // One cell serves all rows, and fresh() does not touch cells, so piece data and layers are
        // wiped here. The background goes back in before the set-up because clearing the layers
        // took it away too.
        GameItemData& cell = *at(X);
        cell.cleanAnimalLikeData();
        cell.layers.clear();
        cell.insert(Background);
        k.setup(cell);
        fresh();
        // The side count is passed in directly, so no group has to lie on the board for these
        // rows.
        MatchCoverLogic::doEffectAtByMatchAround(logic, X, k.n);
        EXPECT_EQ(queued(), k.queued);
        EXPECT_EQ(logic->score, k.points);
        if (k.check) k.check(cell);
    }
}

TEST_F(CoverRulesTest, AroundHitsCarryTheLevelsTheyTookAndTheRemovedFlag) {
    // Three levels against two sides: param must say 2 and one level stays, so the action may not
    // claim that the snow is gone.
    at(X)->set(Snow, TileConst(Snow + 2));
    MatchCoverLogic::doEffectAtByMatchAround(logic, X, 2);
    Action* snow = find(BoardActionElementBreak);
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->param, 2);
    EXPECT_FALSE(snow->removed) << "one level is left";
    EXPECT_EQ(snow->kind, Snow);

    fresh();
    // A neighbour that has taken no hit yet, so that the state left on X cannot turn this one
    // away. Four sides against two levels must be reported as 2.
    withLayer(*at(X.left()), Chest, Chest + 1);
    MatchCoverLogic::doEffectAtByMatchAround(logic, X.left(), 4);
    Action* chest = find(BoardActionChestHit);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->param, 2) << "levels removed, not sides";
    EXPECT_TRUE(chest->removed);

    fresh();
    at(X.right())->set(HoneyJar);
    MatchCoverLogic::doEffectAtByMatchAround(logic, X.right(), 1);
    Action* jar = find(BoardActionElementBreak);
    ASSERT_NE(jar, nullptr);
    // The view of the jar leaves the board and travels with the action, which is why the last
    // record names the item layer of that very cell.
    EXPECT_EQ(jar->tileView, static_cast<BoardTile*>(tokens->token()));
    ASSERT_FALSE(tokens->erased.empty());
    EXPECT_EQ(tokens->erased.back(), std::make_pair(X.right(), int(TileZOrderItem)));
}

TEST_F(CoverRulesTest, AChameleonTakesTheColourOfTheFirstMatchedSide) {
    at(X)->set(Chameleon);
    at(X.left())->matchGroup = 2;
    at(X.bottom())->matchGroup = 1;
    at(X.right())->matchGroup = 3;
    // The colour is set on the bottom neighbour alone, so finding it in the action tells which
    // side was asked first. The cell above X is in no group and has no say here.
    at(X.bottom())->item.color = AnimalColor6;
    MatchCoverLogic::doEffectAtByMatchAround(logic, X, 3);
    Action* a = find(BoardActionElementBreak);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->color, AnimalColor6) << "bottom comes before left and right";
    EXPECT_TRUE(a->removed);
}

// ---- the matched cells ----

TEST_F(CoverRulesTest, ALockedMatchedCellLosesOnlyItsLock) {
    const IntCoord a{0, 0}, b{0, 1}, c{0, 2};
    // Ice lies under the locked piece and under the free piece at a. The free one loses a level,
    // from 2 to 1, while the ice below the lock has to stay as it is.
    at(b)->insert(Locker);
    withLayer(*at(b), Ice, Ice);
    withLayer(*at(a), Ice, Ice + 1);
    group(1, {a, b, c}, 1, a);
    matchStep();

    EXPECT_FALSE(at(b)->has(Locker));
    EXPECT_TRUE(at(b)->has(Ice)) << "the lock kept the floor under it";
    EXPECT_EQ(at(b)->kind, Animal);
    EXPECT_EQ(at(b)->status, ItemStatusIdle);
    EXPECT_EQ(at(a)->level(Ice), 1);
    EXPECT_EQ(queued(), (std::vector<int>{BoardActionIceHit, BoardActionLockHit}));
    Action* lock = find(BoardActionLockHit);
    EXPECT_EQ(lock->budget, Action::UNLIMITED_BUDGET);
    EXPECT_FALSE(lock->finiteBudget);

    // The lock's end looks at the cell again.
    drive(3);
    // Neither flag comes from the match call itself: the lock action has to run to its end first,
    // hence the few frames before this check.
    EXPECT_TRUE(checks(b));
    EXPECT_TRUE(logic->needCheck);
}

TEST_F(CoverRulesTest, MatchedPiecesThatAreElementsBreakAndAGoldGroupLaysGold) {
    const IntCoord a{0, 0}, b{0, 1}, c{0, 2}, d{0, 3};
    // A single floor makes the whole group a gold group. a has it already, so b, c and d take it,
    // and three actions are expected for four cells.
    at(a)->insert(GoldFloor);
    at(b)->set(Butterfly).color = AnimalColor2;
    // Two levels let the lamp outlive the match: it drops to 1 and its break carries removed as
    // false, while the butterfly beside it is gone at once.
    at(c)->set(MagicLamp).level = 2;
    at(c)->item.color = AnimalColor3;
    group(1, {a, b, c, d}, 1, IntCoord::NPOS);
    matchStep();

    for (const IntCoord& p : {b, c, d}) EXPECT_TRUE(at(p)->has(GoldFloor)) << p.toString();
    int gold = 0;
    for (const auto& act : logic->actionArray.general()) gold += act->type == BoardActionGoldFloor;
    EXPECT_EQ(gold, 3) << "one gold action for each cell that took the floor";

    EXPECT_EQ(at(b)->status, ItemStatusRemoved);
    EXPECT_EQ(at(c)->level(), 1);
    // Read straight from the destroy list, not through queued(), because the order counts here:
    // the butterfly in column 1 has to come before the lamp in column 2.
    std::vector<Action*> breaks;
    for (const auto& act : logic->actionArray.destroy())
        if (act->type == BoardActionElementBreak) breaks.push_back(act.get());
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0]->kind, Butterfly);
    EXPECT_TRUE(breaks[0]->removed);
    // The butterfly's cell had no gold before the match, so mode 1 shows that its break already
    // knows of the floor laid in the same step.
    EXPECT_EQ(breaks[0]->goldFloorMode, 1);
    EXPECT_EQ(breaks[1]->kind, MagicLamp);
    EXPECT_FALSE(breaks[1]->removed);
    EXPECT_EQ(breaks[1]->goldFloorMode, 1);
}

TEST_F(CoverRulesTest, FloorsUnderMatchedCellsGoAndCountForTheGroup) {
    const IntCoord a{0, 0}, b{0, 1}, c{0, 2};
    withLayer(*at(a), Ice, Ice);
    at(a)->insert(HoneyPuddle);
    at(b)->insert(Moss);
    group(1, {a, b, c}, 1, b);
    // The signing step alone is run, since the floors are taken and the group is scored there; the
    // pieces themselves are still to be hit.
    MatchCoverLogic::signEffectByMatchHelpMap(logic);

    EXPECT_FALSE(at(a)->has(Ice));
    EXPECT_FALSE(at(a)->has(HoneyPuddle));
    EXPECT_FALSE(at(b)->has(Moss));
    EXPECT_TRUE(logic->mossDestroyed);
    Action* ice = find(BoardActionIceHit);
    ASSERT_NE(ice, nullptr);
    EXPECT_TRUE(ice->removed);
    // 100 a floor effect, 10 a piece for the first step of the combo.
    EXPECT_EQ(popups(), (std::vector<int32_t>{300 + 30}));
}

// ---- the group scores ----

TEST_F(CoverRulesTest, EachGroupScoresItsPiecesEffectsComboAndKindAtItsMergeCell) {
    // Starting from 2 keeps the combo apart from the step within this pass: the first group counts
    // as 3 and the second as 4.
    logic->combo = 2;
    // A plain three on row 0, ice under one piece.
    withLayer(*at({0, 0}), Ice, Ice);
    group(1, {{0, 0}, {0, 1}, {0, 2}}, 1, {0, 1});
    // A row-line four on row 2: a crystal, a wrap going off, the new special
    // already in its cell (group number negated), a piece over honey.
    at({2, 0})->set(Crystal).color = AnimalColor3;
    at({2, 1})->special = AnimalWrap;
    group(2, {{2, 0}, {2, 1}, {2, 3}}, AnimalRowLine, {2, 2});
    at({2, 2})->special = AnimalRowLine;
    // This cell is not in the list given to group(), so its number is set by hand. It can still be
    // the merge cell and take the score of its group.
    at({2, 2})->matchGroup = -2;
    at({2, 3})->insert(HoneyPuddle);
    // A three of locked pieces: no cell can take the score.
    for (int col = 0; col < 3; ++col) at({4, col})->insert(Locker);
    group(3, {{4, 0}, {4, 1}, {4, 2}}, 1, IntCoord::NPOS, false);

    MatchCoverLogic::signEffectByMatchHelpMap(logic);

    // 100 per floor, 10 per plain piece times (combo + step), plus the kind.
    const int32_t first = 100 * 1 + 10 * 3 * (2 + 1);
    // The terms come to 200 + 200 + 40 + 20 = 460. Of the four cells in the row just one counts as
    // a plain piece at 10 points; the first group gives 100 + 90 = 190.
    const int32_t second = 100 * (1 + 1) + 200 + 10 * 1 * (2 + 2) + 20;
    EXPECT_EQ(popups(), (std::vector<int32_t>{first, second}));
    EXPECT_EQ(logic->score, first + second);
    std::vector<IntCoord> where;
    for (const auto& act : logic->actionArray.general())
        if (act->type == BoardActionScore) where.push_back(act->coord1);
    EXPECT_EQ(where, (std::vector<IntCoord>{{0, 1}, {2, 2}}));
    // group() made no entry for the locked group, so this one comes from the signing step, which
    // found no cell for the score and noted that. No third popup appears.
    EXPECT_TRUE(logic->mergePositions.at(3).isnpos());

    // The locked group gets step 3 although it pays nothing, and so the combo rises by three
    // further down.
    EXPECT_EQ(logic->passGroupToSequence, (std::map<int32_t, int32_t>{{1, 1}, {2, 2}, {3, 3}}));
    // Members are marked whether they are plain, the new special with its negated number or
    // locked. {1, 1} lies between two groups but belongs to neither and stays unmarked.
    for (const IntCoord& c : std::vector<IntCoord>{{0, 0}, {2, 2}, {4, 1}}) EXPECT_TRUE(at(c)->specialRemoved);
    EXPECT_FALSE(at({1, 1})->specialRemoved);
    const auto& grid = logic->swapHelpGrid;
    // A matched cell holds -1; other cells hold the number of sides on which a match touches them.
    // {3, 1} lies between row 2 and the locked row 4 and counts row 2 alone, and {1, 4} has no
    // matched neighbour at all.
    EXPECT_EQ(grid[0][1], -1);
    EXPECT_EQ(grid[1][1], 2) << "touched by the group above and the group below";
    EXPECT_EQ(grid[3][1], 1) << "a locked match keeps its hit to itself";
    EXPECT_EQ(grid[1][4], 0);

    MatchCoverLogic::doEffectByMatchHelpMap(logic);
    EXPECT_EQ(logic->combo, 2 + 3);
    int locks = 0;
    // Having no place for a score does not protect the group: each of its three pieces still loses
    // its lock.
    for (const auto& act : logic->actionArray.destroy()) locks += act->type == BoardActionLockHit;
    EXPECT_EQ(locks, 3);
}

// ---- fences ----

struct FenceCase {
    const char* name;
    std::vector<IntCoord> matched;
    bool breaks;
    // Whether the fence pays its own 100 points. It pays when the match lies outside the fenced
    // cell, and not when that cell is itself matched.
    bool scored;
    bool chestHit;
};

TEST_F(CoverRulesTest, AFenceBreaksOnlyOnTheSideAMatchTouched) {
    // X has a fence on its left side and a chest; the match comes from one side.
    const std::vector<FenceCase> cases = {
        {"from the left: the fence takes the hit for the chest", {X.left()}, true, true, false},
        {"from above: the fence is not on that side", {X.top()}, false, false, true},
        {"the fenced cell matched itself: no fence score", {X}, true, false, false},
    };
    for (const FenceCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Groups, merge positions and fence levels outlive fresh(), so a row needs a whole new
        // board.
        rebuild();
        withLayer(*at(X), FenceLeft, FenceLeft);
        // The chest shows whether a hit from the side got past the fence. When X itself is matched
        // there is no such hit to follow, and the chest is left out.
        if (k.matched.front() != X) withLayer(*at(X), Chest, Chest + 1);
        group(1, k.matched, 1, IntCoord::NPOS);
        matchStep();

        Action* fence = find(BoardActionFence);
        EXPECT_EQ(fence != nullptr, k.breaks);
        if (fence) {
            EXPECT_EQ(fence->param, TileSideLeft);
            EXPECT_TRUE(fence->removed);
            EXPECT_EQ(at(X)->level(FenceLeft), 0);
        }
        const std::vector<int32_t> points = popups();
        // The group has no merge cell and pays nothing, and a chest level pays 10, so a popup of
        // exactly 100 can be the fence's alone.
        EXPECT_EQ(std::count(points.begin(), points.end(), 100), k.scored ? 1 : 0) << "the fence's own score";
        if (k.matched.front() != X) {
            EXPECT_EQ(find(BoardActionChestHit) != nullptr, k.chestHit);
        }
    }
}

TEST_F(CoverRulesTest, AFenceOfTwoLevelsLosesOneAndTheCellBehindItIsSpared) {
    withLayer(*at(X), FenceLeft, FenceLeft + 1);
    // The fence belongs to X and parts it from this chest, with the match on the inner side.
    // Losing one of its two levels is enough to use up the hit, although the fence still stands.
    withLayer(*at(X.left()), Chest, Chest);
    group(1, {X}, 1, IntCoord::NPOS);
    matchStep();
    Action* fence = find(BoardActionFence);
    ASSERT_NE(fence, nullptr);
    EXPECT_FALSE(fence->removed);
    EXPECT_EQ(at(X)->level(FenceLeft), 1);
    EXPECT_EQ(find(BoardActionChestHit), nullptr) << "the chest behind the fence is not hit";
    EXPECT_EQ(at(X.left())->level(Chest), 1);
}

TEST_F(CoverRulesTest, AnExplosionBreaksItsCellsFencesAndWithASideMaskItsNeighbours) {
    for (int mask : {0, 2}) {
        SCOPED_TRACE(mask);
        rebuild();
        withLayer(*at(X), FenceTop, FenceTop);
        withLayer(*at(X.right()), FenceLeft, FenceLeft);
        // Three levels, to show that one blast takes just one of them. The first fence belongs to
        // X itself; the other two belong to neighbours and stand on the borders they share with X.
        withLayer(*at(X.bottom()), FenceTop, FenceTop + 2);
        // All four sides are marked as reached before the hit, so the difference between the two
        // runs comes from the mask and not from the direction of the blast.
        logic->addItemEffectSide(X.row, X.column, TileSideAll, true);
        SpecialCoverLogic::specialCoverAtPos(logic, X, mask, 2.f, false, false, nullptr);

        EXPECT_EQ(at(X)->level(FenceTop), 0);
        EXPECT_EQ(at(X.right())->level(FenceLeft), mask == 0 ? 1 : 0);
        EXPECT_EQ(at(X.bottom())->level(FenceTop), mask == 0 ? 3 : 2);
        const int broken = mask == 0 ? 1 : 3;
        // A fence pays 100, times the scale of 2. Mask 0 breaks the one on X for 200; mask 2
        // reaches the neighbours' two as well and gives 600.
        EXPECT_EQ(logic->score, 200 * broken) << "scaled, to the total";
        EXPECT_TRUE(popups().empty());
        int fences = 0;
        for (const auto& act : logic->actionArray.destroy()) fences += act->type == BoardActionFence;
        EXPECT_EQ(fences, broken);
    }
}

// ---- rafflesia ----

TEST_F(CoverRulesTest, ARafflesiaLosesOneLevelPerNeighbouringGroupInAMatch) {
    rebuild(testsupport::LevelBuilder(3).board(
        {"1:1 1:2 1:3 1:4 1:5", "1:2 213 1:4 1:5 1:1", "1:3 1:4 1:5 1:1 1:2", "1:4 1:5 1:1 1:2 1:3",
         "1:5 1:1 1:2 1:3 1:4"}));
    // The flower covers two by two cells from this upper left one, so {1, 2}, {2, 1} and {2, 2}
    // belong to it too. Its level is read at the anchor.
    const IntCoord anchor{1, 1};
    ASSERT_EQ(at(anchor)->level(), 3);
    ASSERT_TRUE(at({2, 2})->is(Rafflesia));
    // One group under both lower cells, another beside the upper right cell.
    group(1, {{3, 1}, {3, 2}, {3, 3}}, 1, IntCoord::NPOS);
    // The group below touches two cells of the flower and still takes a single level. Two groups
    // therefore bring it from 3 to 1, whatever the number of touching sides.
    group(2, {{0, 3}, {1, 3}, {2, 3}}, 1, IntCoord::NPOS);
    matchStep();

    EXPECT_EQ(at(anchor)->level(), 1);
    std::vector<Action*> hits;
    for (const auto& act : logic->actionArray.destroy())
        if (act->type == BoardActionRafflesia) hits.push_back(act.get());
    ASSERT_EQ(hits.size(), 2u);
    for (Action* h : hits) {
        // The touched cells are others than the anchor, but the action has to name the anchor,
        // where the level is kept.
        EXPECT_EQ(h->coord1, anchor);
        EXPECT_EQ(h->budget, 12);
        EXPECT_EQ(h->param, 1);
        EXPECT_FALSE(h->removed) << "a level is left";
    }
    // Both groups were laid without a merge cell and pay nothing, so this is 500 for each of the
    // two levels taken.
    EXPECT_EQ(logic->score, 1000);
}

TEST_F(CoverRulesTest, AnExplosionWaveTakesOneRafflesiaLevelHoweverManyCellsItHits) {
    rebuild(testsupport::LevelBuilder(3).board(
        {"1:1 1:2 1:3 1:4 1:5", "1:2 211 1:4 1:5 1:1", "1:3 1:4 1:5 1:1 1:2", "1:4 1:5 1:1 1:2 1:3",
         "1:5 1:1 1:2 1:3 1:4"}));
    const IntCoord anchor{1, 1};
    // One map stands for one wave and has to be passed to all calls of it. The call through {2, 2}
    // notes the flower, and the calls on its other three cells then answer false.
    std::map<IntCoord, bool> wave;
    int ran = 0;
    EXPECT_TRUE(SpecialCoverLogic::doEffectRafflesia(logic, {2, 2}, wave, [&ran] { ++ran; }));
    for (const IntCoord& c : std::vector<IntCoord>{{1, 1}, {1, 2}, {2, 1}})
        EXPECT_FALSE(SpecialCoverLogic::doEffectRafflesia(logic, c, wave, [&ran] { ++ran; }));
    EXPECT_EQ(ran, 0) << "a rafflesia that did not react leaves the callback to the caller";
    EXPECT_EQ(at(anchor)->status, ItemStatusRemoved);
    Action* hit = find(BoardActionRafflesia);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->removed) << "its last level";
    EXPECT_EQ(logic->score, 500);

    // An empty map rules out the memory of the wave as the reason for the refusal; what is left is
    // the removed status at the anchor.
    std::map<IntCoord, bool> next;
    EXPECT_FALSE(SpecialCoverLogic::doEffectRafflesia(logic, {1, 2}, next, nullptr)) << "a removed one is left alone";

    drive(20);
    // Four calls were given the callback, but the action holds the one from the call that reacted,
    // so it runs once.
    EXPECT_EQ(ran, 1);
    // The hit marks the anchor as removed, and the cells are emptied later by the action. A cell
    // away from the anchor shows that the whole area is cleared.
    EXPECT_TRUE(at({2, 2})->empty());
}

// ---- explosion hits on blockers ----

struct BlockerCase {
    const char* name;
    Prepare setup;
    // Asks for a hit without points. Snow, a chest and a lock obey it; the coin block row sets it
    // and still gets its 100.
    bool noScore;
    // Asks for a gold floor to be laid in the cell that is hit.
    bool gold;
    std::vector<int> queued;
    int points;
    Check check;
};

TEST_F(CoverRulesTest, AnExplosionHitsTheFirstElementThatTakesItThenMaybeLaysGold) {
    // The scale does not reach all rewards. Snow, poison and furballs pay 100 times 2, a dig
    // mineral 1500 times 2, but butterfly, coin block and honey jar stay at 100 and the spider at
    // 5.
    const float s = 2.f;
    const auto status = [](GameItemStatusType want) {
        // The wanted status is captured by value because the returned check runs long after this
        // call has ended.
        return [want](const GameItemData& c) { EXPECT_EQ(c.status, want); };
    };
    // Gold goes down where the hit passes by, as with a falling butterfly or a spent lamp. A full
    // dandelion, a spent gun, an empty battery or a poison bottle does not react and keeps the
    // gold away as well.
    const auto goldLaid = [](const GameItemData& c) { EXPECT_TRUE(c.has(GoldFloor)); };
    const std::vector<BlockerCase> cases = {
        {"lock", [](GameItemData& c) { c.insert(Locker); }, false, true, {BoardActionLockHit}, 200,
         [](const GameItemData& c) {
             EXPECT_FALSE(c.has(Locker));
             EXPECT_FALSE(c.has(GoldFloor)) << "the lock ends the hit";
             EXPECT_EQ(c.status, ItemStatusIdle) << "the piece stays";
         }},
        {"dandelion", [](GameItemData& c) { c.insert(Dandelion).level = 1; }, false, false, {BoardActionDandelionHit},
         400, [](const GameItemData& c) { EXPECT_EQ(c.layer(Dandelion)->level, 2); }},
        {"a full dandelion takes nothing, gold neither", [](GameItemData& c) { c.insert(Dandelion).level = 4; }, false,
         true, {}, 0, nullptr},
        {"crystal bottle", [](GameItemData& c) { c.insert(CrystalBottle).level = 3; }, false, false,
         {BoardActionCrystalBottleHit}, 400, nullptr},
        {"chest", [](GameItemData& c) { withLayer(c, Chest, Chest); }, false, false, {BoardActionChestHit}, 20,
         status(ItemStatusDamaged)},
        {"chest without score", [](GameItemData& c) { withLayer(c, ChestAlt, ChestAlt + 1); }, true, false,
         {BoardActionChestHit}, 0, [](const GameItemData& c) { EXPECT_EQ(c.level(ChestAlt), 1); }},
        {"a broken chest lets the hit through",
         [](GameItemData& c) {
             c.set(Snow);
             withLayer(c, Chest, Chest - 1);
         },
         false, false, {BoardActionElementBreak}, 200, status(ItemStatusRemoved)},
        {"furball", [](GameItemData& c) { c.insert(Furball); }, false, false, {BoardActionFurballRemoved}, 200,
         [](const GameItemData& c) { EXPECT_FALSE(c.has(Furball)); }},
        {"a fresh grey furball hardens", [](GameItemData& c) { greyFurball(c, 0); }, false, false,
         {BoardActionGreyFurballBomb}, 200, [](const GameItemData& c) { EXPECT_EQ(c.layer(Furball)->value(0), 1); }},
        {"a hardened grey furball takes nothing", [](GameItemData& c) { greyFurball(c, 1); }, false, true, {}, 0,
         [](const GameItemData& c) { EXPECT_FALSE(c.has(GoldFloor)); }},
        {"butterfly", [](GameItemData& c) { c.set(Butterfly).color = AnimalColor2; }, false, false,
         {BoardActionElementBreak}, 100, status(ItemStatusRemoved)},
        {"a falling butterfly only gets the gold",
         [](GameItemData& c) {
             // A butterfly in mid-fall is not broken, but it does not stand in the way either, and
             // the cell still gets its gold.
             c.set(Butterfly).color = AnimalColor2;
             c.status = ItemStatusFalling;
         },
         false, true, {BoardActionGoldFloor}, 0, goldLaid},
        {"add-move piece with gold: the break and the gold", [](GameItemData& c) { c.set(AddStep); }, false, true,
         {BoardActionGoldFloor, BoardActionElementBreak}, 100, goldLaid},
        {"magic lamp", [](GameItemData& c) { c.set(MagicLamp).level = 2; }, false, false, {BoardActionElementBreak}, 0,
         [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"a spent magic lamp only gets the gold", [](GameItemData& c) { c.set(MagicLamp).level = 0; }, false, true,
         {BoardActionGoldFloor}, 0, goldLaid},
        {"snow", [](GameItemData& c) { c.set(Snow, TileConst(Snow + 1)); }, false, false, {BoardActionElementBreak}, 200,
         [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"snow without score", [](GameItemData& c) { c.set(Snow); }, true, false, {BoardActionElementBreak}, 0,
         status(ItemStatusRemoved)},
        {"poison", [](GameItemData& c) { c.set(Poison); }, false, false, {BoardActionElementBreak}, 200,
         status(ItemStatusRemoved)},
        {"falling poison takes nothing",
         [](GameItemData& c) {
             // Unlike the falling butterfly, falling poison swallows the hit completely: the gold
             // asked for is not laid.
             c.set(Poison);
             c.status = ItemStatusFalling;
         },
         false, true, {}, 0, status(ItemStatusFalling)},
        {"a spent gun takes nothing, gold neither", [](GameItemData& c) { c.set(Gun).level = 0; }, false, true, {}, 0,
         nullptr},
        {"dig mineral, scaled", [](GameItemData& c) { c.set(DigMineral); }, false, false, {BoardActionDigMineral}, 3000,
         status(ItemStatusRemoved)},
        {"a dig mineral hit a moment ago",
         [](GameItemData& c) {
             // One level would be removed by this hit; the note in coveredKinds alone prevents it,
             // and the gold is refused with it.
             c.set(DigMineral);
             c.coveredKinds.insert(DigMineral);
         },
         false, true, {}, 0, nullptr},
        {"coin block", [](GameItemData& c) { c.set(Coin); }, true, false, {BoardActionElementBreak}, 100,
         status(ItemStatusRemoved)},
        {"a damaged coin block takes nothing",
         [](GameItemData& c) {
             c.set(Coin);
             c.status = ItemStatusDamaged;
         },
         false, false, {}, 0, nullptr},
        {"spider", [](GameItemData& c) { c.set(Spider).level = 2; }, false, false, {BoardActionElementBreak}, 5,
         [](const GameItemData& c) {
             // An explosion leaves a spider that has a level left in the hit status, where a match
             // on one side leaves it damaged.
             EXPECT_EQ(c.status, ItemStatusHit);
             EXPECT_EQ(c.coveredKinds.count(Spider), 1u);
         }},
        {"honey jar", [](GameItemData& c) { c.set(HoneyJar); }, false, false, {BoardActionElementBreak}, 100,
         status(ItemStatusRemoved)},
        {"poison bottle takes nothing, gold neither", [](GameItemData& c) { c.set(PoisonBottle); }, false, true, {}, 0,
         nullptr},
        {"chameleon", [](GameItemData& c) { c.set(Chameleon); }, false, false, {BoardActionElementBreak}, 0,
         status(ItemStatusRemoved)},
        {"battery", [](GameItemData& c) { c.set(Battery).values = {2}; }, false, false, {BoardActionElementBreak}, 0,
         [](const GameItemData& c) { EXPECT_EQ(c.level(), 1); }},
        {"an empty battery takes nothing", [](GameItemData& c) { c.set(Battery).values = {0}; }, false, true, {}, 0,
         nullptr},
        {"plain piece is hit, then the gold", [](GameItemData& c) { c.set(Animal).color = AnimalColor1; }, false, true,
         {BoardActionGoldFloor}, 0, status(ItemStatusHit)},
        {"a removed piece is not brought back",
         [](GameItemData& c) {
             // A struck plain piece is set to the hit status. Doing that to a removed one would
             // turn it back into a piece that is still there.
             c.set(Animal).color = AnimalColor1;
             c.status = ItemStatusRemoved;
         },
         false, false, {}, 0, status(ItemStatusRemoved)},
        {"banger", [](GameItemData& c) { c.set(Banger); }, false, false, {BoardActionElementBreak}, 0,
         status(ItemStatusRemoved)},
        {"anything else only gets the gold", [](GameItemData& c) { c.set(Crown); }, false, true, {BoardActionGoldFloor},
         0, goldLaid},
    };
    for (const BlockerCase& k : cases) {
        SCOPED_TRACE(k.name);
        GameItemData& cell = *at(X);
        cell.cleanAnimalLikeData();
        cell.layers.clear();
        cell.insert(Background);
        k.setup(cell);
        fresh();
        // This goes straight to the blocker rule and not through specialCoverAtPos, so no fence
        // and no neighbour takes part and the score belongs to this one element.
        SpecialCoverLogic::effectBlockerAt(logic, X, s, k.noScore, k.gold, nullptr);
        EXPECT_EQ(queued(), k.queued);
        EXPECT_EQ(logic->score, k.points);
        if (k.check) k.check(cell);
    }
}

TEST_F(CoverRulesTest, ALockRemovedWithoutItsActionStillFreesTheCell) {
    for (bool noScore : {false, true}) {
        SCOPED_TRACE(noScore ? "no score: no lock action" : "with its lock action");
        rebuild();
        at(X)->insert(Locker);
        // The blocked flag is worked out here while the lock is in place. Without this step the
        // cell would start unblocked, and the check at the end would prove nothing.
        logic->checkItemBlock(X);
        ASSERT_TRUE(at(X)->blocked);

        SpecialCoverLogic::effectBlockerAt(logic, X, 1.f, noScore, false, nullptr);
        EXPECT_FALSE(at(X)->has(Locker));
        EXPECT_EQ(queued().empty(), noScore);
        EXPECT_EQ(logic->score, noScore ? 0 : 100);
        // With its action, the lock frees the cell when the action ends, which takes some frames.
        // Without score there is no action to wait for, so the hit itself has to unblock the cell,
        // ask for the check and refresh the lock view.
        if (!noScore) drive(3);

        EXPECT_FALSE(at(X)->blocked);
        EXPECT_TRUE(checks(X));
        EXPECT_TRUE(logic->needCheck);
        if (noScore) {
            ASSERT_EQ(tokens->updated.size(), 1u);
            EXPECT_EQ(tokens->updated[0], std::make_pair(X, int(TileZOrderLocker))) << "the lock view goes too";
        }
    }
}

// ---- floors under an explosion ----

struct FloorCase {
    const char* name;
    Prepare setup;
    // Lights the floors even under an element that would otherwise keep them dark.
    bool force;
    std::vector<int> queued;
    int points;
    Check check;
};

TEST_F(CoverRulesTest, AnExplosionLightsTheFloorsUnderAFreeCell) {
    // The scale of 1.5 applies to all floors: ice and honey go from 100 to 150, moss from 10 to
    // 15.
    const std::vector<FloorCase> cases = {
        {"ice loses a level", [](GameItemData& c) { withLayer(c, Ice, Ice + 1); }, false, {BoardActionIceHit}, 150,
         [](const GameItemData& c) { EXPECT_EQ(c.level(Ice), 1); }},
        {"honey puddle", [](GameItemData& c) { c.insert(HoneyPuddle); }, false, {BoardActionHoney}, 150,
         [](const GameItemData& c) { EXPECT_FALSE(c.has(HoneyPuddle)); }},
        {"moss scores a tenth", [](GameItemData& c) { c.insert(Moss); }, false, {BoardActionMossHit}, 15, nullptr},
        {"all three at once",
         [](GameItemData& c) {
             // The floors do not shield one another. A single call takes all three, and 150 + 150
             // + 15 makes 315.
             withLayer(c, Ice, Ice);
             c.insert(HoneyPuddle);
             c.insert(Moss);
         },
         false, {BoardActionIceHit, BoardActionHoney, BoardActionMossHit}, 315, nullptr},
        {"a honey jar keeps its puddle",
         [](GameItemData& c) {
             // The queue stays empty because this function deals with floors alone; the jar on top
             // is not broken by it.
             c.set(HoneyJar);
             c.insert(HoneyPuddle);
         },
         false, {}, 0, [](const GameItemData& c) { EXPECT_TRUE(c.has(HoneyPuddle)); }},
        {"a coin block's cell stays dark",
         [](GameItemData& c) {
             c.set(Coin);
             withLayer(c, Ice, Ice);
         },
         false, {}, 0, nullptr},
        {"unless forced",
         [](GameItemData& c) {
             // The same cell as in the row before, so the flag by itself makes the difference
             // between dark and lit.
             c.set(Coin);
             withLayer(c, Ice, Ice);
         },
         true, {BoardActionIceHit}, 150, [](const GameItemData& c) { EXPECT_FALSE(c.has(Ice)); }},
        {"a lock shields the floor",
         [](GameItemData& c) {
             // The coloured piece of the reset is still here and would let the light through, so
             // the lock is what stops it.
             c.insert(Locker);
             withLayer(c, Ice, Ice);
         },
         false, {}, 0, nullptr},
    };
    for (const FloorCase& k : cases) {
        SCOPED_TRACE(k.name);
        GameItemData& cell = *at(X);
        cell.cleanAnimalLikeData();
        cell.layers.clear();
        cell.insert(Background);
        // An ordinary piece goes in before the set-up, so a row that adds floors alone tests an
        // occupied cell. A row that calls set() puts its own element there instead.
        cell.set(Animal).color = AnimalColor2;
        k.setup(cell);
        fresh();
        SpecialCoverLogic::specialCoverLightUpAtPos(logic, X, 1.5f, k.force);
        EXPECT_EQ(queued(), k.queued);
        EXPECT_EQ(logic->score, k.points);
        EXPECT_TRUE(popups().empty()) << "floor scores go to the total";
        if (k.check) k.check(cell);
    }
    // The table does not look at the removed flag, so a single level of ice is lit once more, in a
    // cell the rows have not used.
    withLayer(*at(X.left()), Ice, Ice);
    fresh();
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, X.left(), 1.f, false);
    Action* ice = find(BoardActionIceHit);
    ASSERT_NE(ice, nullptr);
    EXPECT_TRUE(ice->removed) << "its last level";
}

// ---- the neighbours of a hit ----

TEST_F(CoverRulesTest, ASideMaskCarriesTheHitToTheBlockersAroundAColouredPiece) {
    struct MaskCase {
        // 1 carries the hit to the snow beside the piece and 2 to the chest, so 3 does both and 0
        // neither. The value 2 also reaches the neighbours' fences, as the explosion test above
        // shows.
        int mask;
        bool locked;
        bool snowHit;
        bool chestHit;
    };
    const std::vector<MaskCase> cases = {
        {0, false, false, false}, {1, false, true, false}, {2, false, false, true},
        {3, false, true, true},   {3, true, false, false},
    };
    for (const MaskCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.mask) + (k.locked ? " locked" : ""));
        rebuild();
        at(X.top())->set(Snow, TileConst(Snow + 1));
        withLayer(*at(X.right()), Chest, Chest + 1);
        // The last row uses the full mask, so the lock alone must keep the neighbours out: the hit
        // ends in X and is not passed on.
        if (k.locked) at(X)->insert(Locker);
        SpecialCoverLogic::specialCoverAtPos(logic, X, k.mask, 1.f, true, false, nullptr);
        EXPECT_EQ(at(X.top())->level(), k.snowHit ? 1 : 2);
        EXPECT_EQ(at(X.right())->level(Chest), k.chestHit ? 1 : 2);
        EXPECT_EQ(popups().empty(), true) << "the neighbours carry the no-score flag";
    }
}

TEST_F(CoverRulesTest, ACellHitAnswersWhetherItReactedOrGoldWasAskedFor) {
    // A plain piece has nothing to react with here and no gold is wanted, so the answer is false
    // and nothing is queued.
    EXPECT_FALSE(SpecialCoverLogic::specialCoverAtPos(logic, X, 0, 1.f, false, false, nullptr));
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(SpecialCoverLogic::specialCoverAtPos(logic, X, 0, 1.f, false, true, nullptr));
    EXPECT_TRUE(at(X)->has(GoldFloor));
    EXPECT_EQ(queued(), (std::vector<int>{BoardActionGoldFloor}));
    Action* gold = find(BoardActionGoldFloor, ActionListGeneral);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->budget, 10000);
    EXPECT_TRUE(SpecialCoverLogic::specialCoverAtPos(logic, X, 0, 1.f, false, true, nullptr))
        << "asked for, even where the floor is there already";
    // The second request is answered with true as well but finds the floor in place, so the count
    // stays at the one action from the first.
    EXPECT_EQ(queued().size(), 1u);
    at(X.left())->insert(Dandelion).level = 4;
    EXPECT_TRUE(SpecialCoverLogic::specialCoverAtPos(logic, X.left(), 0, 1.f, false, false, nullptr))
        << "a cell that can react, even when this hit changes nothing";
    // This position is off the board. Asking for gold gives true for a plain cell, but here there
    // is no cell to lay it in.
    EXPECT_FALSE(SpecialCoverLogic::specialCoverAtPos(logic, {9, 9}, 0, 1.f, false, true, nullptr));
}

// ---- callbacks ----

TEST_F(CoverRulesTest, AHitsCallbackRunsOnceWhenItsOwnActionEndsOrAtOnce) {
    struct CallbackCase {
        const char* name;
        Prepare setup;
        std::function<void(const SpecialCoverLogic::Callback&)> hit;
        // True when the callback must have run by the time the hit returns; otherwise it waits for
        // the end of an action.
        bool atOnce;
        int carrier;  // the action holding the callback; 0 when none
    };
    const IntCoord c = X;
    // Both makers fix the no-score flag q and the gold flag g when the row is written and take the
    // callback when it runs. The inner function copies the flags because the parameters of the
    // outer one are gone by then.
    const auto cover = [this, c](bool q, bool g) {
        return [this, c, q, g](const SpecialCoverLogic::Callback& cb) {
            SpecialCoverLogic::specialCoverAtPos(logic, c, 0, 1.f, q, g, cb);
        };
    };
    const auto blocker = [this, c](bool q, bool g) {
        return [this, c, q, g](const SpecialCoverLogic::Callback& cb) {
            SpecialCoverLogic::effectBlockerAt(logic, c, 1.f, q, g, cb);
        };
    };
    const std::vector<CallbackCase> cases = {
        {"a bare piece", nullptr, cover(false, false), true, 0},
        {"a plain piece: no action of its own", [](GameItemData& d) { d.set(Animal).color = AnimalColor1; },
         blocker(false, false), true, 0},
        {"a lock", [](GameItemData& d) { d.insert(Locker); }, cover(false, false), false, BoardActionLockHit},
        {"a lock without its action", [](GameItemData& d) { d.insert(Locker); }, blocker(true, false), true, 0},
        {"gold on a bare piece", nullptr, cover(false, true), false, BoardActionGoldFloor},
        {"a butterfly and its gold: the last one", [](GameItemData& d) { d.set(Butterfly).color = AnimalColor1; },
         blocker(false, true), false, BoardActionGoldFloor},
        {"a dig mineral", [](GameItemData& d) { d.set(DigMineral); }, cover(false, false), false,
         BoardActionDigMineral},
        {"a full dandelion", [](GameItemData& d) { d.insert(Dandelion).level = 4; }, cover(false, false), true, 0},
    };
    for (const CallbackCase& k : cases) {
        SCOPED_TRACE(k.name);
        rebuild();
        // A row without a set-up hits the piece that the fresh board has at this cell.
        if (k.setup) k.setup(*at(c));
        int ran = 0;
        k.hit([&ran] { ++ran; });
        EXPECT_EQ(ran, k.atOnce ? 1 : 0);
        int carrying = 0;
        for (int list = 0; list < ActionListCount; ++list) {
            // A hit may queue several actions, but one at most may hold the callback, or it would
            // run more than once. The butterfly with gold queues a break and a gold action, and
            // the gold action has it.
            for (const auto& a : logic->actionArray.list(list)) {
                if (!a->callback) continue;
                ++carrying;
                EXPECT_EQ(a->type, k.carrier);
            }
        }
        EXPECT_EQ(carrying, k.carrier ? 1 : 0);
        // The number of frames is a roomy limit and no exact timing. For rows that ran the
        // callback at once, the count of 1 afterwards shows that it did not run again.
        drive(60);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(logic->actionArray.size(), 0u) << "everything the hit queued has ended";
    }
}

// ---- a special made in an add-move piece ----

TEST_F(CoverRulesTest, ASpecialMadeInAnAddMovePieceBreaksItWithItsView) {
    at(X)->set(AddStep).color = AnimalColor5;
    // The floor is there before the break, which is what the gold mode of the action has to
    // report.
    at(X)->insert(GoldFloor);
    MatchCoverLogic::doEffect(logic, X);
    Action* a = find(BoardActionElementBreak);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, AddStep);
    EXPECT_TRUE(a->removed);
    EXPECT_EQ(a->goldFloorMode, 1);
    // The new special takes over this cell, so the view of the old piece has to leave with the
    // action that breaks it.
    EXPECT_EQ(a->tileView, tokens->token());

    fresh();
    MatchCoverLogic::doEffect(logic, X.left());
    EXPECT_TRUE(queued().empty()) << "a plain piece is left alone";
}

TEST_F(CoverRulesTest, AnAddMovePieceTurnedIntoASpecialStillAddsItsMoves) {
    // The kind carries the number of moves in the way it carries levels elsewhere: AddStep + 2 is
    // worth 3 moves.
    at(X)->set(AddStep).kind = TileConst(AddStep + 2);
    const int32_t before = logic->movesLeft;
    MatchCoverLogic::doEffect(logic, X);
    // The match makes its special in the same cell before the break ends.
    at(X)->set(Animal).color = AnimalColor2;
    // By the time the break ends, the cell no longer says anything about an add-move piece. The 3
    // moves can come only from what the action took along when it was queued.
    at(X)->special = AnimalWrap;
    drive(20);
    EXPECT_EQ(find(BoardActionElementBreak), nullptr);
    EXPECT_EQ(logic->movesLeft, before + 3);
}

} // namespace
