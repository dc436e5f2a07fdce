#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ClippingNode.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Event.h"
#include "eng/RenderView.h"
#include "game/uiform/UIFormGame.h"
#include "support/LevelBuilder.h"
#include "support/TileKit.h"

namespace {

using testsupport::LevelBuilder;

class EffectsForm : public vesk::UIFormGame {
public:
    static EffectsForm* create() {
        return eng::finishCreate(new EffectsForm(), [](EffectsForm* f) { return f->init(); });
    }
    void playAddMoveFlyEffect(const eng::Vec2& from, int32_t moves, const Done& done) override {
        flights.push_back({from, moves});
        UIFormGame::playAddMoveFlyEffect(from, moves, done);
    }
    void showPropTip(GamePropsType type) override { tips.push_back(int(type)); }
    std::vector<std::pair<eng::Vec2, int32_t>> flights;
    std::vector<int> tips;
};

class EffectsView : public GameBoardView {
public:
    static EffectsView* create(GameBoardLogic* logic, vesk::UIFormGame* form) {
        return eng::finishCreate(new EffectsView(), [&](EffectsView* v) { return v->initWith(logic, form); });
    }
};

class BoardViewEffectsTest : public testsupport::TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        GameBoardView::GameBoardView_ScaleX = GameBoardView::GameBoardView_ScaleY = 1.f;
        addSkeletonFile("switch", {"switch"});
        addSkeletonFile("general_exit", {"show_9"});
    }
    void TearDown() override {
        if (view) view->removeFromParent();
        view = nullptr;
        logic.reset();
        TileTest::TearDown();
    }

    // Seven columns by `rows`, every cell a plain piece.
    void build(int rows = 9) {
        level = LevelBuilder(1)
                    .board(std::vector<std::string>(size_t(rows), "1 1 1 1 1 1 1"))
                    .colours(4)
                    .moves(10)
                    .seed(5)
                    .target("1_1", 10)
                    .load();
        ASSERT_EQ(level.error, "");
        logic.reset(GameBoardLogic::create(&level, 0));
        ASSERT_TRUE(logic);
        form = EffectsForm::create();
        scene->addChild(form);
        view = EffectsView::create(logic.get(), form);
        ASSERT_NE(view, nullptr);
        scene->addChild(view);
        // Colours the pieces; the turn machine is left unstarted, so no
        // hint moves a piece.
        logic->onGameInit();
    }

    // Frames until the callback of an effect started now; -1 after `limit` s.
    int framesUntil(const std::function<void(const std::function<void()>&)>& start, float limit = 6.f) {
        bool called = false;
        start([&] { called = true; });
        int frames = 0;
        while (!called && frames < int(limit * 60.f)) {
            step();
            ++frames;
        }
        return called ? frames : -1;
    }

    // The board cells of the visible page (the page is 9 wide).
    std::vector<GameItemData*> cells() const {
        std::vector<GameItemData*> out;
        for (GameItemData* cell : logic->itemBook.view.items)
            if (cell && !cell->none()) out.push_back(cell);
        return out;
    }

    // The lowest opacity of the floor and main views of the visible cells.
    int dimmest() const {
        int least = 255;
        for (GameItemData* cell : cells()) {
            const ItemView* item = view->getItemView(cell->coord);
            for (int layer : {int(TileZOrderFloor), int(TileZOrderItem)})
                if (const eng::Node* n = item ? item->getNode(layer) : nullptr) least = std::min(least, int(n->getOpacity()));
        }
        return least;
    }

    Level level;
    std::unique_ptr<GameBoardLogic> logic;
    EffectsForm* form = nullptr;
    GameBoardView* view = nullptr;
};

// The occupied board is 7 x 9, so max(w, h) x 0.08 s = 0.72 s. Each style
// ends when its table says, turns touch on only then, and leaves every
// floor and piece fully shown.
TEST_F(BoardViewEffectsTest, OpeningStylesEndOnTimeAndShowTheBoard) {
    struct Case {
        int style;
        int rows;
        float seconds;
    };
    const Case cases[] = {
        {0, 9, 0.f},         {1, 9, 0.5f},        {1, 12, 1.5f},       {2, 9, 0.72f},
        {3, 9, 0.72f},       {4, 9, 0.8f + 0.72f}, {5, 9, 3.f + 0.72f}, {6, 9, 0.5f + 0.72f},
        {7, 9, 0.72f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + ", rows " + std::to_string(c.rows));
        build(c.rows);
        EXPECT_EQ(dimmest(), 0);
        bool touchBefore = true;
        float offsetAtEnd = 0.f;
        const int frames = framesUntil([&](const std::function<void()>& done) {
            view->showOpening(c.style, [&, done] {
                touchBefore = false;
                EXPECT_TRUE(view->isTouchEnabled());
                offsetAtEnd = view->getContentOffset().y;
                done();
            });
            touchBefore = view->isTouchEnabled();
        });
        EXPECT_NEAR(frames, c.seconds * 60.f, 2.f);
        EXPECT_FALSE(touchBefore && c.style != 0);
        stepSeconds(1.5f);
        EXPECT_EQ(dimmest(), 255);
        for (GameItemData* cell : cells()) {
            EXPECT_FALSE(cell->has(GoldFloor));
            const TileSprite* piece = view->getTileSprite(cell->coord, TileZOrderItem);
            ASSERT_NE(piece, nullptr);
            EXPECT_FLOAT_EQ(piece->getScale(), 1.f);
            EXPECT_EQ(piece->getPosition(), view->toPosition(cell->coord));
            EXPECT_EQ(view->getTileSprite(cell->coord, TileZOrderGoldFloor), nullptr);
        }
        if (c.style == 1 && c.rows > 9) {
            // From the bottom rows to the top ones, where the visible page is.
            EXPECT_NEAR(offsetAtEnd, view->minContainerOffset().y, 0.5f);
            // The rows below the visible page, shown on the way, are cleared.
            for (GameItemData* cell : logic->itemBook.page.items) {
                if (cell && !logic->itemBook.view.has(cell)) {
                    EXPECT_FALSE(view->getItemView(cell->coord)->hasAnyNode());
                }
            }
        }
        EXPECT_FALSE(view->isWholeBoard());
        view->removeFromParent();
        view = nullptr;
    }
}

// Styles 1 and 2 count the occupied rows (9), 3 and 4 the columns (7), 5 to
// 8 the larger; style 9 waits for the sweep of column 0 of the page's 9;
// unknown styles
// run as style 0 at once.
TEST_F(BoardViewEffectsTest, ClosingStylesEndOnTimeAndClearTheBoard) {
    struct Case {
        int style;
        float seconds;
    };
    const Case cases[] = {
        {0, 0.f},   {1, 0.9f},  {2, 0.9f},  {3, 0.78f}, {4, 0.78f}, {5, 0.9f},
        {6, 0.9f},  {7, 0.9f},  {8, 0.9f},  {9, 0.3f + 9 * 0.08f}, {10, 0.f}, {-1, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        build();
        view->showOpening(0, nullptr);
        // A tile view no item view holds, standing on a cell, goes with it.
        eng::RefPtr<eng::Node> loose = dynamic_cast<eng::Node*>(
            view->addEffectTile(TileConst(1), AnimalTypeConfig(2), view->toPosition(IntCoord(2, 2, 0)), 30));
        ASSERT_TRUE(loose);
        const int frames = framesUntil([&](const std::function<void()>& done) { view->showClosing(c.style, done); });
        EXPECT_NEAR(frames, c.seconds * 60.f, 2.f);
        stepSeconds(1.f);
        const int least = dimmest();
        if (c.style >= 1 && c.style <= 8) {
            int most = 0;
            for (GameItemData* cell : cells())
                for (int layer : {int(TileZOrderFloor), int(TileZOrderItem)})
                    most = std::max(most, int(view->getItemView(cell->coord)->getNode(layer)->getOpacity()));
            EXPECT_EQ(most, 0);
            EXPECT_EQ(loose->getOpacity(), 0);
        } else if (c.style == 9) {
            const IntCoord corner(0, 0, 0);
            const TileSprite* piece = view->getTileSprite(corner, TileZOrderItem);
            EXPECT_FLOAT_EQ(piece->getScale(), 0.8f);
            // Column 0 moves right by the screen's width.
            const float W = eng::Director::instance()->getVisibleSize().width;
            EXPECT_NEAR(piece->getPositionX() - view->toPosition(corner).x, W, 1.f);
        } else {
            EXPECT_EQ(least, 255);
        }
        view->removeFromParent();
        view = nullptr;
    }
}

TEST_F(BoardViewEffectsTest, TheCurtainIsCountedAndShowsCellsThrough) {
    build();
    view->showOpening(0, nullptr);
    view->showCurtain();
    view->showCurtain(0.5f);  // already shown: no fade starts
    EXPECT_EQ(view->curtainOpacity(), 255);
    EXPECT_EQ(view->curtainCount(), 2);
    view->hideCurtain();
    EXPECT_EQ(view->curtainOpacity(), 255);
    view->hideCurtain(0.5f);
    stepSeconds(0.25f);
    EXPECT_GT(view->curtainOpacity(), 0);
    stepSeconds(0.35f);
    EXPECT_EQ(view->curtainOpacity(), 0);
    // Nothing below zero: one show is enough to bring it back.
    view->hideCurtain();
    view->hideCurtain(0.5f);
    EXPECT_EQ(view->curtainCount(), 0);
    view->showCurtain({IntCoord(1, 1, 0), IntCoord(2, 3, 0)});
    EXPECT_EQ(view->curtainOpacity(), 255);
    ASSERT_NE(view->getCurtain(), nullptr);
    EXPECT_TRUE(view->getCurtain()->isInverted());
    EXPECT_EQ(view->getCurtain()->getLocalZOrder(), 36);
    const eng::Node* holes = view->getCurtain()->getStencil();
    ASSERT_NE(holes, nullptr);
    ASSERT_EQ(holes->getChildren().size(), 2u);
    EXPECT_EQ(holes->getChildren()[1]->getPosition(), view->toPosition(IntCoord(2, 3, 0)));
    view->showCurtain(std::vector<IntCoord>{});
    EXPECT_EQ(view->getCurtain()->getStencil(), nullptr);
    // No time given: at once both ways.
    view->hideCurtain();
    view->hideCurtain();
    view->showCurtain(0.f);
    EXPECT_EQ(view->curtainOpacity(), 255);
    view->hideCurtain(0.f);
    EXPECT_EQ(view->curtainOpacity(), 0);
}

// The piece nudges towards its neighbour and ends where it started; the
// arrow sits beside it, turned that way, and leaves after the fifth wiggle.
TEST_F(BoardViewEffectsTest, TheHintWigglesTowardsTheNeighbourAndEndsInPlace) {
    build();
    view->showOpening(0, nullptr);
    struct Case {
        IntCoord direction;
        eng::Vec2 unit;
        float degrees;
    };
    const Case cases[] = {
        {IntCoord(-1, 0, 0), eng::Vec2(0, 1), 270.f},
        {IntCoord(1, 0, 0), eng::Vec2(0, -1), 90.f},
        {IntCoord(0, 1, 0), eng::Vec2(1, 0), 0.f},
        {IntCoord(0, -1, 0), eng::Vec2(-1, 0), 180.f},
    };
    const IntCoord c(4, 3, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.direction.row) + "," + std::to_string(k.direction.column));
        const TileSprite* piece = view->getTileSprite(c, TileZOrderItem);
        const eng::Vec2 centre = view->toPosition(c);
        view->showAdviseEffect(c, k.direction, true);
        const eng::Node* arrow = view->getContainer()->getChildByTag(ItemView::kAdviseArrowTag);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->getPosition(), centre + k.unit * 35.f);
        EXPECT_FLOAT_EQ(arrow->getRotation(), k.degrees);
        stepSeconds(0.15f);
        EXPECT_NEAR((piece->getPosition() - centre).dot(k.unit), -2.f, 0.2f);
        stepSeconds(5 * 0.49f + 0.4f);
        EXPECT_NEAR(piece->getPosition().distance(centre), 0.f, 0.01f);
        EXPECT_EQ(view->getContainer()->getChildByTag(ItemView::kAdviseArrowTag), nullptr);
        view->stopAdviseEffect(c);
    }
    // Stopped halfway: the piece is back at once and the arrow gone.
    view->showAdviseEffect(c, IntCoord(0, 1, 0), true);
    stepSeconds(0.1f);
    view->stopAdviseEffect(c);
    EXPECT_EQ(view->getTileSprite(c, TileZOrderItem)->getPosition(), view->toPosition(c));
    EXPECT_EQ(view->getContainer()->getChildByTag(ItemView::kAdviseArrowTag), nullptr);
}

// The undo offer: a curtain over the board with the two cells' holes
// shrinking into place and their hint; the first of a touch on the layer or
// the end of its second answers "no", once.
TEST_F(BoardViewEffectsTest, TheOfferLayerDimsHintsAndAnswersOnce) {
    build();
    view->showOpening(0, nullptr);
    const IntCoord a(4, 3, 0), b(4, 4, 0);
    std::vector<int> answers;
    auto offer = [&] {
        view->showPropsLayer(PropsUndo, [&](GamePropsType t) {
            answers.push_back(int(t));
            view->hidePropsLayer();
        }, {a, b});
    };
    offer();
    view->showPropsLayer(PropsUndo, [&](GamePropsType t) { answers.push_back(100 + int(t)); }, {a});
    eng::Node* layer = scene->getChildByTag(int(PropsUndo));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 100);
    ASSERT_EQ(layer->getChildren().size(), 1u);
    auto* clip = dynamic_cast<eng::ClippingNode*>(layer->getChildren()[0]);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->getStencil(), nullptr);
    ASSERT_EQ(clip->getStencil()->getChildren().size(), 2u);
    const eng::Node* hole = clip->getStencil()->getChildren()[0];
    EXPECT_FLOAT_EQ(hole->getScale(), 10.f);
    // The holes lie over the cells on screen.
    EXPECT_NEAR(clip->convertToWorldSpace(hole->getPosition()).distance(view->toWorldPosition(a)), 0.f, 0.5f);
    EXPECT_TRUE(view->isAdvised(a));
    EXPECT_TRUE(view->isAdvised(b));
    stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(hole->getScale(), 1.f);
    eng::RenderView* screen = eng::Director::instance()->getRenderView();
    for (int i = 0; i < 2; ++i) {
        screen->injectTouch(eng::TouchPhase::Began, 0, eng::Vec2(10, 10));
        screen->injectTouch(eng::TouchPhase::Ended, 0, eng::Vec2(10, 10));
        step();
    }
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_FALSE(view->isAdvised(b));
    stepSeconds(1.f);
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_TRUE(form->tips.empty());
    // Left alone, the offer ends after a second with the undo tip.
    offer();
    stepSeconds(0.9f);
    EXPECT_TRUE(view->isAdvised(b));
    stepSeconds(0.2f);
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_FALSE(view->isAdvised(b));
    EXPECT_EQ(form->tips, std::vector<int>{int(PropsUndo)});
    EXPECT_EQ(scene->getChildByTag(int(PropsUndo)), nullptr);
}

TEST_F(BoardViewEffectsTest, MovesWonFlyFromTheirCell) {
    build();
    view->playAddMovesEffect(IntCoord(2, 5, 0), 3);
    view->playAddMovesEffect(IntCoord(40, 40, 0), 3);
    ASSERT_EQ(form->flights.size(), 1u);
    EXPECT_EQ(form->flights[0].first, view->toWorldPosition(IntCoord(2, 5, 0)));
    EXPECT_EQ(form->flights[0].second, 3);
}

} // namespace
