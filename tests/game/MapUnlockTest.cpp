/*
 * Plays the map's level unlock on a map built for a player who has just passed a given level, then
 * checks what it leaves behind: button and road states, gift and area records, open forms and the
 * messages the controller counted. A test changes options before build, since the map is made from
 * them, then calls unLockNewLevel and runs frames until the callback sets a local flag. Frame
 * limits turn a stuck sequence into a failed assertion instead of an endless loop. The last two
 * tests build the map without a new level.
 */
#include <gtest/gtest.h>

#include "eng/ui/UIScrollView.h"
#include "game/node/LevelButton.h"
#include "game/node/MapChapterPoint.h"
#include "game/node/MapGiftPoint.h"
#include "game/node/MapRoad.h"
#include "game/node/ScrollMap.h"
#include "game/node/TileMap.h"
#include "support/MapFixture.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

using testsupport::MapTest;

// unlock plays the sequence and expectOpened checks its end state. Tests that must see a form
// while the sequence still runs use their own frame loop instead.
class MapUnlockTest : public MapTest {
protected:
    // Plays the unlock; true when it called back within the frame limit.
    bool unlock(ScrollMap* map) {
        bool done = false;
        map->unLockNewLevel([&] { done = true; });
        // Kept before closeAwards runs more frames, so a callback that arrives during those frames
        // still counts as too late.
        const bool ended = runUntil(done);
        closeAwards();
        return ended;
    }
    // Runs all 600 frames even when no award is up, so one that opens late is closed too and its
    // callback has time to act.
    void closeAwards() {
        // A player closes the award; its callback goes on with the sequence.
        for (int i = 0; i < 600; ++i) {
            // The query is true while the form is up.
            if (qk::UIManager::getInstance()->isPopUpFormExit("tips_2")) {
                qk::UIManager::getInstance()->removePopUpFormByName("tips_2");
            }
            frame();
        }
    }
    void expectOpened(ScrollMap* map, int level) {
        EXPECT_FALSE(GameData::getInstance()->isUnlockNewLevel);
        EXPECT_TRUE(map->isRefreshEnabled());
        LevelButton* next = map->getButtonWithLevel(level);
        // A failed ASSERT leaves this helper but not the calling test; here it keeps the next line
        // from reading a null button.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->getState(), LevelButton::Current);
    }
};

TEST_F(MapUnlockTest, AfterLevelOneTheRoadGrowsAndLevelTwoOpens) {
    ScrollMap* map = build(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getButtonWithLevel(2)->getState(), LevelButton::Locked) << "locked until the unlock";
    MapRoad* road = map->getMapRoadWithLevel(1);
    // The state is 2 before and after the unlock, so it cannot show the growth; the counted
    // "start" and "over" messages do.
    EXPECT_EQ(road->getMapRoadState(), 2);
    ASSERT_TRUE(unlock(map));
    expectOpened(map, 2);
    EXPECT_EQ(road->getMapRoadState(), 2);
    EXPECT_EQ(controller.count("start"), 1);
    EXPECT_EQ(controller.count("over"), 1);
    EXPECT_EQ(GameData::getInstance()->starChangeLevel, 0);
}

TEST_F(MapUnlockTest, AfterLevelTenThePageGiftOpensAndTheNextRoadStarts) {
    ScrollMap* map = build(10);
    ASSERT_NE(map, nullptr);
    bool done = false;
    map->unLockNewLevel([&] { done = true; });
    bool sawAward = false;
    // The award has to be closed while the sequence waits for it, so the loop does both; after
    // 1500 frames it gives up and the ASSERT below fails.
    for (int i = 0; i < 1500 && !done; ++i) {
        if (qk::UIManager::getInstance()->isPopUpFormExit("tips_2")) {
            sawAward = true;
            qk::UIManager::getInstance()->removePopUpFormByName("tips_2");
        }
        frame();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(sawAward);
    expectOpened(map, 11);
    const MapGiftPoint* gift = map->getLevelMapOfPage(0)->getChapterPoint()->getGiftPoint();
    EXPECT_TRUE(UserManager::getInstance()->getUserExtendRef()->areaGiftIsGot(gift->getGift().id));
    // Road 10 ends page 0 and must be finished, while road 11 is the first of page 1 and has just
    // begun.
    EXPECT_EQ(map->getMapRoadWithLevel(10)->getMapRoadState(), MapRoad::kComplete);
    EXPECT_EQ(map->getMapRoadWithLevel(11)->getMapRoadState(), 1);
    // The page's road completes without its own "over"; the next page's start sends it.
    EXPECT_EQ(controller.count("over"), 1);
}

TEST_F(MapUnlockTest, AfterLevelTwentyTheChapterEndChangesTheBackground) {
    ScrollMap* map = build(20);
    ASSERT_NE(map, nullptr);
    // Pages count from 0 with ten levels each, so level 20 is the last of page 1 (levels 11 to
    // 20).
    MapChapterPoint* point = map->getLevelMapOfPage(1)->getChapterPoint();
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(point->hasRecord());
    ASSERT_TRUE(unlock(map));
    expectOpened(map, 21);
    EXPECT_EQ(controller.count("background 1"), 1);
    EXPECT_TRUE(UserManager::getInstance()->getUserExtendRef()->areaIsOver(1));
    EXPECT_FALSE(point->getLockBadge()->isVisible());
}

TEST_F(MapUnlockTest, PassingTheLastPlayableLevelShowsClearance) {
    // With 20 as the highest level there is no level 21 to open: the clearance form comes up in
    // place of the background change, yet the area is still recorded as over.
    options.maxLevel = 20;
    ScrollMap* map = build(20);
    ASSERT_NE(map, nullptr);
    bool done = false;
    map->unLockNewLevel([&] { done = true; });
    bool clearance = false;
    for (int i = 0; i < 1500 && !done; ++i) {
        // Once seen, the form stays noted, even if it has gone again before the callback comes.
        clearance = clearance || qk::UIManager::getInstance()->isPopUpFormExit("clearance");
        frame();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(clearance);
    EXPECT_EQ(controller.count("background 1"), 0);
    EXPECT_TRUE(UserManager::getInstance()->getUserExtendRef()->areaIsOver(1));
}

TEST_F(MapUnlockTest, EveryMissingAssetStillCallsBack) {
    // Each row takes one thing away and names the passed level whose sequence needs it: 1 for the
    // plain road, 10 for a page's gift, 20 for a chapter's end.
    struct Case {
        const char* name;
        void (*leaveOut)(Options&);
        int won;
    } cases[] = {
        {"no star end event", [](Options& o) { o.starEnd = false; }, 1},
        {"no mapbase", [](Options& o) { o.mapbase = false; }, 1},
        {"no unlock skeleton", [](Options& o) { o.kaiqi = false; }, 1},
        {"no road", [](Options& o) { o.road = false; }, 10},
        {"no gift skeleton", [](Options& o) { o.gift = false; }, 10},
        {"no award form", [](Options& o) { o.tips = false; }, 10},
        {"no controller for the chapter end", [](Options&) {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh fixture. The first pass ends the setup gtest made, and gtest's
        // own teardown ends the last one made here, so the calls stay paired.
        TearDown();
        SetUp();
        c.leaveOut(options);
        ScrollMap* map = build(c.won);
        ASSERT_NE(map, nullptr);
        // The controller goes after the build, so the map is made normally and lacks it just for
        // the unlock. The row is picked by its text: change both together.
        if (std::string(c.name) == "no controller for the chapter end") MapUIController::set(nullptr);
        ASSERT_TRUE(unlock(map));
        EXPECT_FALSE(GameData::getInstance()->isUnlockNewLevel);
        EXPECT_TRUE(map->isRefreshEnabled());
    }
}

TEST_F(MapUnlockTest, AnUnlockWithoutThePassedButtonStillOpensTheTopLevel) {
    // Page 0 holds four buttons: level 10 has none.
    options.buttons = {4, 10, 10, 10, 10};
    ScrollMap* map = build(10);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getButtonWithLevel(10), nullptr);
    bool done = false;
    map->unLockNewLevel([&] { done = true; });
    // No frame has run, so with no passed button to animate the callback must come from inside the
    // call.
    EXPECT_TRUE(done);
    expectOpened(map, 11);
}

TEST_F(MapUnlockTest, WithoutTheNewLevelFlagTheTopButtonIsOnlyReinitialised) {
    // With false the map has no new level to unlock, so level 4 is the top one straight away and
    // the callback again comes within the call.
    ScrollMap* map = build(3, false);
    ASSERT_NE(map, nullptr);
    bool done = false;
    map->unLockNewLevel([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(map->getButtonWithLevel(4)->getState(), LevelButton::Current);
}

TEST_F(MapUnlockTest, DraggingAcrossPagesMovesTheSharedMaps) {
    options.maxLevel = 90;
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    eng::ui::ScrollView* view = map->getScrollView();
    // Up past page 5: page 5 reuses map 1, which leaves page 1.
    for (float y = 0; y > -(map->getPagePositionYWithIndex(6)); y -= 300) {
        // The position goes negative as the map is climbed; a frame after each 300 units lets the
        // maps be moved on the way, as in a real drag.
        view->setInnerContainerPosition(eng::Vec2(0, y));
        frame();
    }
    // The first level of page 5 is 5 * 10 + 1 = 51.
    EXPECT_EQ(map->getLevelMaps()[1]->getButtons()[0]->getLevel(), 51);
    EXPECT_FLOAT_EQ(map->getLevelMaps()[1]->getPositionY(), map->getPagePositionYWithIndex(5));
    // The container cannot be pulled beyond the upper limit.
    view->setInnerContainerPosition(eng::Vec2(0, 5000));
    // Read back without a frame between: the limit is applied when the position is set.
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, static_cast<float>(map->getUpperLimit()));
}

} // namespace
