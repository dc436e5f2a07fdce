/*
 * Puts a real board view over a real game logic built from small text levels, and checks its
 * geometry, scrolling, item views and the way queued actions end. A test pushes an action into the
 * logic's actionArray, and BoardViewAction::runAllAction turns it into requests on a tile or calls
 * on the form. The doubles keep the callbacks, so the test decides when a request ends and reads
 * the action's phase before and after. Each fixture test has to build its level before it uses the
 * logic, form or view. The neighbour mask functions are checked at the end, partly without a view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "boardview/BoardViewAction.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/SeamlessCorners.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "game/uiform/UIFormGame.h"
#include "support/LevelBuilder.h"
#include "support/TileKit.h"

namespace {

using Action = GameBoardActionDataSet;
using testsupport::LevelBuilder;

// A tile view that records its requests and ends each one when told.
class ScriptedTile : public TileSprite {
public:
    static ScriptedTile* create(TileConst kind = TileConst(1)) {
        return eng::finishCreate(new ScriptedTile(), [kind](ScriptedTile* t) { return t->initTile(kind, AnimalColorNone, {}); });
    }
    // None of these overrides reaches TileSprite's own version, so nothing plays and a request
    // stays open until endAll runs its callback.
    void show(const Animation& a) override { note("show", a); }
    void broken(const Animation& a) override { note("broken", a); }
    void bomb(const Animation& a) override { note("bomb", a); }
    void recover(const Animation& a) override { note("recover", a); }
    void active(const Animation& a) override { note("active", a); }
    void color(const Animation& a) override { note("color", a); }
    void destroy(const Animation& a) override { note("destroy", a); }
    void transform(const Animation& a) override { note("transform", a); }
    void move(const Animation& a) override { note("move", a); }

    // Ends every request held, in order, with the value.
    void endAll(int32_t value = 0) {
        std::vector<Animation> held;
        // The list is emptied before the first callback runs. A callback may make a new request on
        // this tile, and a push into the vector being walked would invalidate the loop; such a
        // request waits for the next endAll instead.
        held.swap(pending);
        for (Animation& a : held) a(value, true);
    }

    // Not cleared by endAll, so it is the tile's whole history; a size that stays the same after a
    // second run shows that nothing was restarted.
    std::vector<std::string> requests;
    // Copies of the requests still open, in the order they came.
    std::vector<Animation> pending;

private:
    void note(const char* what, const Animation& a) {
        requests.push_back(what);
        pending.push_back(a);
    }
};

// The in-level screen's calls the board view makes.
class RecordingForm : public vesk::UIFormGame {
public:
    static RecordingForm* create() {
        return eng::finishCreate(new RecordingForm(), [](RecordingForm* f) { return f->init(); });
    }
    // Counts the call and still does the real refresh, so done is handled by the base class,
    // unlike in the two flights below.
    void refreshScore(const Done& done) override {
        ++scoreRefreshes;
        UIFormGame::refreshScore(done);
    }
    // Keeps done instead of flying anything, which leaves the action waiting until the test calls
    // held. There is one slot for both kinds of flight, so a second flight replaces a callback
    // that has not been taken out yet.
    void playItemChangeFlyEffect(const std::vector<int32_t>&, const eng::Vec2&, eng::Node*, const Done& done) override {
        flights.push_back("item");
        held = done;
    }
    // The amount goes into the recorded text, so a test can check the number passed as well as the
    // call.
    void playAddMoveFlyEffect(const std::vector<int32_t>&, int32_t moves, const Done& done) override {
        flights.push_back("moves " + std::to_string(moves));
        held = done;
    }
    int scoreRefreshes = 0;
    std::vector<std::string> flights;
    Done held;
};

// Adds only a way to create the view from a given logic and form; no behaviour is overridden, so
// the tests exercise GameBoardView itself.
class TestBoardView : public GameBoardView {
public:
    static TestBoardView* create(GameBoardLogic* logic, vesk::UIFormGame* form) {
        return eng::finishCreate(new TestBoardView(), [&](TestBoardView* v) { return v->initWith(logic, form); });
    }
};

// Owns one logic at a time and lends it to a view. The form and view are plain pointers to nodes
// added to the scene, so they must not be used once the scene has let them go.
class BoardViewTest : public testsupport::TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        // The scales are static and outlive a view, so a value fitted by one test would otherwise
        // be there when the next one starts.
        GameBoardView::GameBoardView_ScaleX = GameBoardView::GameBoardView_ScaleY = 1.f;
    }
    void TearDown() override {
        // The view was made with a bare pointer to the logic, so it leaves the scene before the
        // logic is destroyed. It is null here if an assertion stopped build early.
        if (view) view->removeFromParent();
        view = nullptr;
        logic.reset();
        TileTest::TearDown();
    }

    // Order counts: the logic takes the level's address, and the view takes both the logic and the
    // form. A failed ASSERT returns from build only, not from the test that called it. onGameInit
    // is not called, so tests start from the board as loaded.
    void build(const LevelBuilder& builder) {
        level = builder.load();
        ASSERT_EQ(level.error, "");
        logic.reset(GameBoardLogic::create(&level, 0));
        ASSERT_TRUE(logic);
        form = RecordingForm::create();
        scene->addChild(form);
        view = TestBoardView::create(logic.get(), form);
        ASSERT_NE(view, nullptr);
        scene->addChild(view);
    }
    void build9() { build(LevelBuilder(1).board(nineRows()).colours(4).moves(10).seed(5).target("1_1", 10)); }
    // Only the number of rows varies; every row has nine cells, so nineRows(12) is a board 9 wide
    // and 12 high.
    static std::vector<std::string> nineRows(int rows = 9) {
        return std::vector<std::string>(size_t(rows), "1 1 1 1 1 1 1 1 1");
    }

    // The unlimited budget keeps time from ending the action, so its phase changes come from
    // callbacks. The array owns the action; the pointer returned is dead once the action is
    // erased.
    Action* queue(GameItemActionType type, const IntCoord& a, const IntCoord& b = IntCoord::NPOS) {
        return logic->actionArray.push(ActionListGeneral, Action::create(type, float(Action::UNLIMITED_BUDGET), a, b));
    }
    // Puts the scripted tile in the place of whatever the cell shows on that layer. It must be
    // there before the action runs, since the request goes to the tile found at that moment.
    ScriptedTile* scripted(const IntCoord& c, int layer, TileConst kind = TileConst(1)) {
        ScriptedTile* tile = ScriptedTile::create(kind);
        view->setTileSprite(c, layer, tile);
        return tile;
    }
    // Nodes the container holds that no item view holds, and item-view nodes
    // outside the container.
    int strayNodes() const {
        std::set<const eng::Node*> held;
        // Walks the whole page and not just the visible rows, so nodes held by cells that are
        // scrolled out of view count as held.
        for (GameItemData* cell : logic->itemBook.page.items) {
            const ItemView* item = cell ? view->getItemView(cell->coord) : nullptr;
            for (int layer = 0; item && layer < ItemView::kLayerCount; ++layer)
                if (const eng::Node* n = item->getNode(layer)) held.insert(n);
        }
        int stray = 0;
        // Only tile sprites can be strays here; a child of another type is passed over.
        for (const eng::Node* child : view->getContainer()->getChildren())
            if (dynamic_cast<const TileSprite*>(child) && !held.count(child)) ++stray;
        // The opposite fault: an item view still holds the node, but it is detached or sits under
        // another parent.
        for (const eng::Node* n : held)
            if (n->getParent() != view->getContainer()) ++stray;
        return stray;
    }

    // Declared before the logic, which points at it, so it is destroyed after it.
    Level level;
    std::unique_ptr<GameBoardLogic> logic;
    RecordingForm* form = nullptr;
    GameBoardView* view = nullptr;
};

TEST_F(BoardViewTest, FitsTheBoardToTheScreen) {
    struct Case {
        eng::Size screen;
        IntSize cells;
        bool banner;
        float scale;
        float y;
    };
    // 720 / 642 on both axes for 9 x 9; 7 occupied rows shrink sy by 0.81;
    // 10 rows enlarge it by 1.13.
    const Case cases[] = {
        {{720, 1280}, {9, 9}, false, 720.f / 642.f, 620.f},
        {{720, 1280}, {9, 9}, true, 720.f / 642.f, 665.f},
        {{1080, 1280}, {9, 7}, false, float(720.0 / 502.0 * 0.81), 0.f},
        {{1080, 1280}, {9, 10}, false, float(720.0 / 712.0 * 1.13), 0.f},
    };
    for (const Case& c : cases) {
        // The 642 is nine cells of 70 plus a margin of 6 on both sides. Seven rows give 7 * 70 +
        // 12 = 502, so 720 / 502 * 0.81 = 1.162. Those cases use a screen 1080 wide, where 1080 /
        // 642 = 1.68 across leaves the row figure as the expected one.
        const GameBoardView::Fit fit = GameBoardView::fitBoard(c.screen, c.cells, 642.f, c.banner);
        EXPECT_NEAR(fit.scale, c.scale, 1e-4) << c.cells.width << "x" << c.cells.height;
        // A y of 0 in the table means that the position is not checked for that case.
        if (c.y > 0.f) {
            EXPECT_NEAR(fit.y, c.y, 0.01f);
        }
    }

    // The frame size has to be set before the build, because the view is fitted to the screen as
    // it is created.
    eng::Director::instance()->getRenderView()->setFrameSizeForTests(eng::Size(720, 1280));
    build9();
    EXPECT_NEAR(GameBoardView::GameBoardView_ScaleX, 1.1215f, 1e-4);
    EXPECT_NEAR(GameBoardView::GameBoardView_ScaleY, 1.1215f, 1e-4);
    // The unscaled 642 times 720 / 642 fills the 720 exactly, in both directions on a square
    // board.
    EXPECT_NEAR(view->getViewSize().width, 720.f, 0.01f);
    EXPECT_NEAR(view->getViewSize().height, 720.f, 0.01f);
    EXPECT_NEAR(view->getPositionY(), 620.f, 0.01f);
}

TEST_F(BoardViewTest, ConvertsCellsAndPoints) {
    build(LevelBuilder(1).board(nineRows(10)).colours(4).moves(10).seed(5).target("1_1", 10));
    for (GameItemData* cell : logic->itemBook.page.items) {
        // Other loops skip empty entries of the page; on this full board an empty one is an error.
        ASSERT_TRUE(cell);
        EXPECT_EQ(view->toCoord(view->toWorldPosition(cell->coord)), cell->coord);
    }
    // The whole board's rows: row 0 is the top of ten.
    EXPECT_FLOAT_EQ(view->toPosition(IntCoord(0, 0, 0)).y, 6.f + 9.5f * 70.f);
    // The points are in the container's space and are converted to world space first. In the first
    // two, 3 lies inside the margin of 6 while 40 falls within a cell, so each point misses the
    // board on one axis only.
    eng::Node* box = view->getContainer();
    // The margin left of column 0, below the last row, and far away.
    for (const eng::Vec2& p : {eng::Vec2(3.f, 40.f), eng::Vec2(40.f, 3.f), eng::Vec2(-500.f, 9000.f)})
        EXPECT_TRUE(view->toCoord(box->convertToWorldSpace(p)).isnpos()) << p.x << "," << p.y;
    EXPECT_TRUE(view->getCoord(nullptr).isnpos());
}

TEST_F(BoardViewTest, UndoAndScrollRebuildOneViewPerCell) {
    // Ten rows are all in view; building every cell again leaves one view each.
    build(LevelBuilder(1).board(nineRows(10)).colours(4).moves(10).seed(5).target("1_1", 10));
    ASSERT_EQ(logic->itemBook.view.height(), 10);
    const size_t before = view->getContainer()->getChildren().size();
    EXPECT_EQ(strayNodes(), 0);
    view->initItemView(true);
    // An undo: every view goes, the visible page comes back.
    view->cleanItemView();
    // With all ten rows in view, the visible page is the whole board, so this must give the same
    // number of children as the first build.
    view->initItemView(false);
    EXPECT_EQ(strayNodes(), 0);
    EXPECT_EQ(view->getContainer()->getChildren().size(), before);
    int calls = 0;
    // No row is hidden, so there is nowhere to scroll to and the callback runs before scroll
    // returns, without a frame being stepped.
    view->scroll(1, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(strayNodes(), 0);
}

TEST_F(BoardViewTest, ScrollingIsClampedToTheLastRows) {
    build(LevelBuilder(1).board(nineRows(12)).colours(4).moves(10).seed(5).target("1_1", 10));
    ASSERT_EQ(logic->itemBook.view.height(), 9);
    int calls = 0;
    view->scroll(1, [&] { ++calls; });
    // Here there are hidden rows, so the scroll takes time and the callback must wait for its end.
    EXPECT_EQ(calls, 0);
    stepSeconds(1.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logic->itemBook.view.origin.row, 1);
    // Twelve rows less nine visible leave 3 as the last origin. From row 1, five more would be 6,
    // so the scroll stops at 3 and still calls back.
    view->scroll(5, [&] { ++calls; });
    stepSeconds(1.2f);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(logic->itemBook.view.origin.row, 3);
    // The top page has the smallest offset, and each row scrolled adds 70 scaled units: three
    // rows, three steps.
    EXPECT_NEAR(view->getContentOffset().y - view->minContainerOffset().y, 3 * 70.f * GameBoardView::GameBoardView_ScaleY,
                0.5f);
    view->scroll(0, [&] { ++calls; });
    EXPECT_EQ(calls, 3);
    view->initItemView(true);
    EXPECT_EQ(strayNodes(), 0);
}

// Request names and words each action type produces, the tile ending its
// requests when the test says so.
TEST_F(BoardViewTest, ActionsBecomeTileRequestsAndPhaseWords) {
    build9();
    const IntCoord a(4, 4, 0), b(4, 5, 0);
    struct Case {
        GameItemActionType type;
        int layer;  // the scripted tile's layer; -1: none
        std::vector<std::string> requests;
        std::string wordAtStart;
        std::string wordAtEnd;
    };
    // An empty word at the start means the action waits for a tile or a flight. Without a scripted
    // tile some types have nothing to wait for and write their word in the same run.
    const Case cases[] = {
        {BoardActionCrystalChange, TileZOrderItem, {"color"}, "", "over"},
        {BoardActionCrystalChange, -1, {}, "over", "over"},
        {BoardActionDyeFloor, TileZOrderDyeFloor, {"active"}, "", "over"},
        {BoardActionFlipFloor, TileZOrderFlipFloor, {"active"}, "", "over"},
        {BoardActionDandelionReplace, TileZOrderDandelion, {"bomb", "recover"}, "", "over"},
        {BoardActionBatteryBomb, TileZOrderItem, {"bomb"}, "", "over"},
        {BoardActionGunShot, TileZOrderItem, {"bomb"}, "bomb", "over"},
        {BoardActionGunRotation, TileZOrderItem, {"active"}, "", "over"},
        {BoardActionLift, TileZOrderFloor, {"move"}, "", "over"},
        {BoardActionBangerBurst, TileZOrderItem, {"bomb"}, "", "over"},
        {BoardActionCrownBreak, -1, {}, "over", "over"},
        {BoardActionUndo, -1, {}, "step", "step"},
        {BoardActionAddMoves, -1, {}, "", "over"},
        {BoardActionItemTransform, TileZOrderItem, {"transform"}, "step", "over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Removes the last case's tile as well as the real ones, so a case with layer -1 finds no
        // tile on the cell.
        view->cleanItemView();
        ScriptedTile* tile = c.layer >= 0 ? scripted(a, c.layer) : nullptr;
        Action* action = queue(c.type, a, b);
        // Tells whether the action still exists after the run; reading its state and phase below
        // would otherwise touch freed memory.
        const auto life = action->lifetime();
        BoardViewAction::runAllAction(view);
        ASSERT_FALSE(life.expired());
        EXPECT_EQ(action->state, ActionStateRunning);
        EXPECT_EQ(action->phase, c.wordAtStart);
        if (form->held) {
            // Taken out and cleared before the call, because a moved-from callable need not test
            // as empty and the next case looks at held again.
            auto done = std::move(form->held);
            form->held = nullptr;
            done();
        }
        if (tile) {
            EXPECT_EQ(tile->requests, c.requests);
            tile->endAll();
        }
        EXPECT_EQ(action->phase, c.wordAtEnd);
        // Seen again, nothing restarts.
        BoardViewAction::runAllAction(view);
        if (tile) {
            EXPECT_EQ(tile->requests.size(), c.requests.size());
        }
        // Erased last, since the checks above read the action; the next run then sees only its own
        // case.
        logic->actionArray.erase(action);
    }
    // The whole table asks for just two flights, in this order.
    EXPECT_EQ(form->flights, (std::vector<std::string>{"moves 0", "item"}));
}

TEST_F(BoardViewTest, WormHolesAndScoreAndScroll) {
    build9();
    const IntCoord a(4, 4, 0), b(2, 2, 0);
    ScriptedTile* first = scripted(a, TileZOrderWormHole);
    ScriptedTile* second = scripted(b, TileZOrderWormHole);
    Action* swap = queue(BoardActionWormHoleSwap, a, b);
    BoardViewAction::runAllAction(view);
    // One tile of the pair is not enough: the phase becomes "1", and "over" waits for the tile at
    // the other cell.
    second->endAll();
    EXPECT_EQ(swap->phase, "1");
    first->endAll();
    EXPECT_EQ(swap->phase, "over");

    // A score popup refreshes the display each frame it is seen once its budget is spent.
    Action* score = logic->actionArray.push(ActionListGeneral, Action::create(BoardActionScore, 0.f, a));
    BoardViewAction::runAllAction(view);
    EXPECT_EQ(score->state, ActionStateRunning);
    BoardViewAction::runAllAction(view);
    BoardViewAction::runAllAction(view);
    // Three runs give two refreshes, because the first one only starts the action.
    EXPECT_EQ(form->scoreRefreshes, 2);

    // A scroll by no rows still writes "over".
    Action* scroll = queue(BoardActionBoardScroll, a);
    // No row count is set on this action, so the scroll calls back at once and the word is there
    // without a frame being stepped.
    BoardViewAction::runAllAction(view);
    EXPECT_EQ(scroll->phase, "over");
}

TEST_F(BoardViewTest, AnActionErasedBeforeItsCallbackIsNotTouched) {
    build9();
    const IntCoord a(4, 4, 0);
    // Two layers of one cell, so two different actions have a callback open at the same time.
    ScriptedTile* floor = scripted(a, TileZOrderFlipFloor);
    ScriptedTile* piece = scripted(a, TileZOrderItem);
    Action* flip = queue(BoardActionFlipFloor, a);
    Action* colour = queue(BoardActionCrystalChange, a);
    BoardViewAction::runAllAction(view);
    // Without a request held by the tile, the late callback below would prove nothing.
    ASSERT_EQ(floor->pending.size(), 1u);
    // Frees both actions while the tiles still hold callbacks made for them.
    logic->actionArray.erase(flip);
    logic->actionArray.erase(colour);
    // Under ASan a write into either would fail here.
    floor->endAll();
    piece->endAll();
    EXPECT_EQ(logic->actionArray.size(), 0u);

}

// The streak box's show queues one action per reward unit, hides, and ends
// (writing "over") only when the last reward has completed.
TEST_F(BoardViewTest, AStreakBoxPlaysItsRewardsBeforeItsShowEnds) {
    build9();
    std::vector<GameItemData*> cells;
    for (int column : {1, 2, 3}) cells.push_back(logic->getCell(IntCoord(2, column, 0)));
    // Built by hand instead of through queue, because the rewards and cells must be filled in
    // before the array takes ownership.
    auto streak = Action::create(BoardActionStreakBonus, float(Action::UNLIMITED_BUDGET));
    streak->param = 1;
    // The first three entries are the piece units, 1 + 1 + 5 = 7. The last entry is not split: its
    // three units become one action with param 3.
    streak->intMap = {{10200, 1}, {10201, 1}, {10202, 5}, {10203, 3}};
    streak->cells = cells;
    Action* box = logic->actionArray.push(ActionListGeneral, std::move(streak));
    BoardViewAction::runAllAction(view);
    stepSeconds(0.1f);

    std::vector<Action*> rewards;
    // Collected in queue order, which the table below relies on.
    for (auto& a : logic->actionArray.general())
        if (a.get() != box) rewards.push_back(a.get());
    // Three cells for seven piece units: the last bombs find no cell.
    ASSERT_EQ(rewards.size(), 4u);
    // Cells are used from the back of the list, cells[2] first. The first reward may be either of
    // two kinds, so both are accepted.
    const struct {
        GameItemActionType type;
        IntCoord at;
        std::vector<TileConst> kinds;
    } expected[] = {{BoardActionItemTransform, cells[2]->coord, {Missile, MissileColumn}},
                    {BoardActionItemTransform, cells[1]->coord, {Wrap}},
                    {BoardActionItemTransform, cells[0]->coord, {Bird}},
                    {BoardActionAddMoves, IntCoord::NPOS, {None}}};
    for (size_t i = 0; i < rewards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rewards[i]->type, expected[i].type);
        EXPECT_EQ(rewards[i]->coord1, expected[i].at);
        EXPECT_NE(std::find(expected[i].kinds.begin(), expected[i].kinds.end(), rewards[i]->kind),
                  expected[i].kinds.end());
        // The pair is the reward's place and the total, from {0, 4} to {3, 4}.
        EXPECT_EQ(rewards[i]->ints, (std::vector<int32_t>{int32_t(i), 4}));
    }
    EXPECT_EQ(rewards[3]->param, 3);

    TileSprite* tile = nullptr;
    // The box's tile is a child of the scene and not of the board's container. It must still
    // exist, but hidden, while its rewards are running.
    for (eng::Node* child : scene->getChildren())
        if (auto* t = dynamic_cast<TileSprite*>(child); t && t->getKind() == TileConst(10043)) tile = t;
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->isVisible());
    for (Action* reward : rewards) {
        // Checked before each finish, so after three of the four rewards the box must still be
        // waiting.
        EXPECT_EQ(box->phase, "");
        GameBoardActionRunner::finishAction(logic.get(), reward);
    }
    EXPECT_EQ(box->phase, "over");
}

// A tile view leaving the scene with requests playing, queued and delayed
// runs each callback once, whichever caller takes it out.
TEST_F(BoardViewTest, ViewsLeavingWithRequestsCallBackOnce) {
    build9();
    const IntCoord a(4, 4, 0);
    enum Route { Undo, Hide, Remove, Replace };
    for (Route route : {Undo, Hide, Remove, Replace}) {
        SCOPED_TRACE(int(route));
        // Builds the views again, because the route before may have left the cell without one.
        view->initItemView(true);
        TileSprite* tile = TileSprite::create(TileConst(121), AnimalColorNone);
        view->setTileSprite(a, TileZOrderCollectFloor, tile);
        // One counter for each request: playing, queued behind it, and delayed. The callbacks
        // refer to this array, which lasts for one pass of the loop, so none may run after the
        // pass.
        int calls[3] = {0, 0, 0};
        tile->active(TileSprite::Animation().setCallback([&] { ++calls[0]; }));
        tile->bomb(TileSprite::Animation().setCallback([&] { ++calls[1]; }));
        // The delay is far longer than the half second stepped below, so a call by then can only
        // come from the tile leaving.
        tile->recover(TileSprite::Animation().setDelay(5.f).setCallback([&] { ++calls[2]; }));
        ItemView* item = view->getItemView(a);
        switch (route) {
        case Undo: view->cleanItemView(); break;
        // The one route that takes time; its 0.1 s are over well within the half second stepped
        // below.
        case Hide: item->hide(0.1f); break;
        case Remove: item->removeItemSprite(TileZOrderCollectFloor, true); break;
        case Replace: view->setTileSprite(a, TileZOrderCollectFloor, TileSprite::create(TileConst(121), AnimalColorNone)); break;
        }
        stepSeconds(0.5f);
        EXPECT_EQ(calls[0], 1);
        EXPECT_EQ(calls[1], 1);
        EXPECT_EQ(calls[2], 1);
        // Runs past the 5 s delay, where a timer left behind would call a second time.
        stepSeconds(6.f);
        EXPECT_EQ(calls[2], 1);
    }
}

TEST_F(BoardViewTest, ItemViewLayers) {
    build9();
    const IntCoord a(4, 4, 0);
    ItemView* item = view->getItemView(a);
    ASSERT_NE(item, nullptr);
    // Nothing is on this layer, and removing nothing reports false.
    EXPECT_FALSE(item->removeItemSprite(TileZOrderTarot, true));
    // Putting the view a layer already holds keeps it alive and in place.
    TileSprite* piece = item->getTileSprite(TileZOrderItem);
    ASSERT_NE(piece, nullptr);
    // If the old view were released before the new one was taken, this call would destroy the very
    // node it is given.
    view->setTileSprite(a, TileZOrderItem, piece);
    EXPECT_EQ(item->getTileSprite(TileZOrderItem), piece);
    EXPECT_EQ(piece->getParent(), view->getContainer());
    // replaceItemSprite hands back a node that lives to the end of the frame.
    eng::Node* old = item->replaceItemSprite(TileZOrderItem, nullptr, true);
    ASSERT_EQ(old, piece);
    // Already out of the container but still alive, as no frame has ended since the replacement.
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_GE(old->referenceCount(), 1u);
}

// Neighbour masks: bit 0 top-left, 1 top, 2 top-right, 3 left, 4 right,
// 5 bottom-left, 6 bottom, 7 bottom-right.
TEST(SeamlessCornersTest, CornerNumbersAndOutlineFramesFollowTheMask) {
    using Corners = std::array<int, seamless::kCornerCount>;
    using Strokes = std::array<int, seamless::kStrokeCount>;
    // Each mask has one bit per neighbour: 0x0a is 2 + 8, so top and left. The pieces in both
    // lists are numbered from 0, so piece 6 is the seventh entry of strokes.
    struct Case {
        uint8_t mask;
        Corners corners;
        Strokes strokes;
    };
    const Case cases[] = {
        {0x00, {19, 20, 21, 22}, {4, 1, 1, 4, 2, 2, 2, 2, 5, 3, 3, 5}},
        {0xff, {3, 4, 5, 6}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Only the cell above: nothing of the top row of pieces.
        {0x02, {11, 14, 21, 22}, {0, 0, 0, 0, 2, 2, 2, 2, 5, 3, 3, 5}},
        // Top and left without the diagonal: the inner corner piece stays out.
        {0x0a, {7, 14, 13, 22}, {0, 0, 0, 0, 0, 2, 0, 2, 0, 3, 3, 5}},
        // Only the bottom-left diagonal: piece 6 takes the replacement frame.
        {0x20, {19, 20, 21, 22}, {4, 1, 1, 4, 2, 2, 7, 2, 0, 0, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mask));
        EXPECT_EQ(seamless::cornerNumbers(c.mask), c.corners);
        EXPECT_EQ(seamless::strokeFrames(c.mask), c.strokes);
    }
    // Piece 6 (variant 2) with frame 7 plays "71", never "72".
    EXPECT_EQ(seamless::strokeAnimation(6, 7), "71");
    // The first digit is the frame and the second the piece's variant, so piece 1 with frame 1
    // plays "10" and piece 11 with frame 5 plays "51".
    EXPECT_EQ(seamless::strokeAnimation(1, 1), "10");
    EXPECT_EQ(seamless::strokeAnimation(11, 5), "51");
}

TEST_F(BoardViewTest, NeighbourMaskCountsJoinedAndListedCells) {
    // The dot makes (1, 2), the right neighbour of the centre, a place with no board cell.
    build(LevelBuilder(1).board({"1 1 1", "1 1 .", "1 1 1"}).colours(4).moves(10).seed(5).target("1_1", 10));
    const IntCoord centre(1, 1, 0);
    auto none = [](const IntCoord&) { return false; };
    auto above = [](const IntCoord& n) { return n.row == 0; };
    EXPECT_EQ(seamless::brotherStatusAtAround(*logic, centre, {}, false, none), 0);
    // The three cells of row 0 are bits 0, 1 and 2, so 1 + 2 + 4 = 0x07.
    EXPECT_EQ(seamless::brotherStatusAtAround(*logic, centre, {}, false, above), 0x07);
    // A listed cell joins whatever the view says; a cell that is no board cell never does.
    EXPECT_EQ(seamless::brotherStatusAtAround(*logic, centre, {IntCoord(2, 1, 0), IntCoord(1, 2, 0)}, false, none),
              0x40);
    // The predicate accepts everything, yet a corner has only three neighbours on the board: right
    // 0x10, below 0x40 and bottom-right 0x80.
    EXPECT_EQ(seamless::brotherStatusAtAround(*logic, IntCoord(0, 0, 0), {}, true, [](const IntCoord&) { return true; }),
              0x10 | 0x40 | 0x80);
}

}  // namespace
