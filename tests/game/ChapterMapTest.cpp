/*
 * Builds the chapter map through the shared MapTest fixture and checks page arithmetic, buttons,
 * roads, gifts and background fades against fixed numbers. A test sets its options first, because
 * build() turns them into the map; its first argument acts as the user's top level, so with 4 the
 * levels 1 to 4 are passed and 5 is next. State such as the top level and the new-level flag lives
 * in singletons, and nodes pick up a change only when their init method runs again. Anything
 * animated needs frames to pass, through frame() or runUntil(), before its result can be read.
 */
#include <gtest/gtest.h>

#include "board/model/LevelManager.h"
#include "eng/Log.h"
#include "eng/TestHooks.h"
#include "eng/ui/UIScrollView.h"
#include "game/node/BackgroundPanel.h"
#include "game/node/LevelButton.h"
#include "game/node/MapChapterPoint.h"
#include "game/node/MapGiftPoint.h"
#include "game/node/MapRoad.h"
#include "game/node/ScrollMap.h"
#include "game/node/TileMap.h"
#include "support/MapFixture.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

using testsupport::MapTest;

// Reads track 0. A null spine gives "-", so a missing skeleton fails the comparison with a
// readable value instead of crashing the test.
std::string animationOf(const qk::Spine* s) { return s ? s->getAnimationName(0) : "-"; }

// A page holds ten levels, so level 10 is still on page 0 and level 11 opens page 1. List entry 0
// serves page 0 alone and entries 1 to 4 repeat after it: page 5 uses entry 1 again, page 6 entry
// 2 and page 9 entry 1.
TEST_F(MapTest, PageArithmeticOverTheCycle) {
    ScrollMap* map = build(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getBottom(), 300);
    EXPECT_EQ(map->getUpperLimit(), 600);
    struct Case {
        int level, page, list;
        // Page starts add up the heights below them, from the bottom margin of 300. Page 1 is 1100
        // high, so page 2 starts at 1300 + 1100 = 2400. One round of entries 1 to 4 is 5000 high,
        // which puts page 9 at 6300 + 5000 = 11300.
        float y;
    } cases[] = {
        {1, 0, 0, 300},   {9, 0, 0, 300},   {10, 0, 0, 300},  {11, 1, 1, 1300}, {20, 1, 1, 1300},
        {21, 2, 2, 2400}, {41, 4, 4, 4900}, {51, 5, 1, 6300}, {61, 6, 2, 7400}, {91, 9, 1, 11300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const int page = ScrollMap::getPageIndexWithLevel(c.level);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(map->getLbListIndexWithPageIndex(page), c.list);
        EXPECT_EQ(map->getMrListIndexWithPageIndex(page), c.list);
        EXPECT_FLOAT_EQ(map->getPagePositionYWithIndex(page), c.y);
        // A y just inside the page finds it; its lower boundary belongs to the page below.
        EXPECT_EQ(map->getPageIndexWithPositionY(c.y + 1), c.page);
        // Page 0 has no page below it to own its lower boundary.
        if (c.page > 0) {
            EXPECT_EQ(map->getPageIndexWithPositionY(c.y), c.page - 1);
        }
    }
    EXPECT_EQ(map->getPageIndexWithPositionY(0), 0);
    // Highest playable level 45: the content ends at the top of page 4, where page 5 begins.
    EXPECT_EQ(map->getContentHeight(), 6300);
}

// The jump centres y in the view and counts from the top. With 1280 visible of 6280, 5000 can
// scroll, so y 3140 lies 3140 - 640 = 2500 up, which is half and gives 50. Values past either end
// are clamped, and content no taller than the view gives 100 for any y.
TEST(ScrollMapPercent, JumpAndAreaPercentsClamp) {
    struct Case {
        float y, visible, content, percent;
    } jumps[] = {
        {640, 1280, 6280, 100}, {0, 1280, 6280, 100}, {5640, 1280, 6280, 0}, {9000, 1280, 6280, 0},
        {3140, 1280, 6280, 50}, {5000, 1280, 1280, 100}, {5000, 1280, 900, 100},
    };
    for (const Case& c : jumps) {
        EXPECT_FLOAT_EQ(ScrollMap::jumpPercent(c.y, c.visible, c.content), c.percent)
            << c.y << " of " << c.content;
    }
    // The area percent is the way from start to end: 60 between 10 and 110 gives 50. A y beyond
    // the end gives 0, not 100, and an area of no height gives 100, which avoids a division by
    // zero.
    struct Area {
        float y, start, end, percent;
    } areas[] = {{10, 10, 110, 0}, {110, 10, 110, 100}, {60, 10, 110, 50}, {500, 10, 110, 0}, {10, 10, 10, 100}};
    for (const Area& c : areas) EXPECT_FLOAT_EQ(ScrollMap::areaPercent(c.y, c.start, c.end), c.percent) << c.y;
}

TEST_F(MapTest, PagesReadTheirButtonsAdornmentsAndRoads) {
    // Page 3 gets only four buttons, which serve levels 31 to 34.
    options.buttons = {10, 10, 10, 4, 10};
    options.chapterEnd = false;
    // The capture has to exist before build(), since the short page is logged while the map is
    // constructed.
    eng::test::LogCapture log;
    ScrollMap* map = build(25);
    ASSERT_NE(map, nullptr);
    const auto& levels = map->getLevelMaps();
    ASSERT_EQ(levels.size(), 5u);
    // One adornment: the chapter point alone; three: two finish marks and the point; none: nothing.
    EXPECT_NE(levels[0]->getChapterPoint(), nullptr);
    EXPECT_EQ(levels[0]->getFinishCount(), 0);
    EXPECT_EQ(levels[2]->getFinishCount(), 2);
    EXPECT_NE(levels[2]->getChapterPoint(), nullptr);
    EXPECT_EQ(levels[3]->getChapterPoint(), nullptr);
    // Every page is checked for ten buttons; the short one is logged and kept.
    EXPECT_TRUE(log.contains("level map 3 holds 4 level buttons"));
    // The source position is compared as literal text, so the logged path, function and line
    // number are part of what this test fixes.
    EXPECT_TRUE(log.contains("Classes/game/node/ScrollMap function:ScrollMap line:47"));
    // A short page: levels beyond its buttons have no position and no button.
    const auto missing = map->getButtonPositionAtMapWithLevel(36);
    // Level 36 would be the sixth button of page 3. The zero position could be a real one, so
    // callers have to look at the flag to tell whether a button exists.
    EXPECT_FALSE(missing.second);
    EXPECT_EQ(missing.first, eng::Vec2(0, 0));
    EXPECT_TRUE(map->getButtonPositionAtMapWithLevel(34).second);

    // A chapter point without a record still has its control and gift point.
    map->refershAllTileMap(0);
    MapChapterPoint* point = levels[0]->getChapterPoint();
    EXPECT_FALSE(point->hasRecord());
    EXPECT_NE(point->getControl(), nullptr);
    ASSERT_NE(point->getGiftPoint(), nullptr);
    // The gift belongs to the last level of its page, level 10 for page 0.
    EXPECT_EQ(point->getGiftPoint()->getGift().level, 10);

    // Road states of a route page from first level 21 by top level.
    MapRoadTileMap* route = map->getRouteMaps()[2];
    ASSERT_EQ(route->getRoads().size(), 1u);
    // The state is the number of levels reached on the page, top - 21 + 1, held between 0 and 11.
    // Top 25 gives 5, and top 31, the first level of the next page, gives the full 11, where it
    // stays for any higher top.
    struct Case {
        int top, state;
    } cases[] = {{20, 0}, {21, 1}, {25, 5}, {31, 11}, {32, 11}, {60, 11}};
    for (const Case& c : cases) {
        UserManager::getInstance()->setTopLevelId(c.top);
        // The road reads the top level during this call, so it has to follow setTopLevelId.
        route->initWithLevel(21);
        EXPECT_EQ(route->getRoads()[0]->getMapRoadState(), c.state) << "top " << c.top;
        EXPECT_EQ(animationOf(route->getRoads()[0]->getSkeleton()), "route_" + std::to_string(c.state) + "_stand");
    }
}

// With 45 as the highest playable level, one more button stays visible as a preview: 46 shows and
// 47 is hidden, although both are on page 4. A page also answers only for its own levels, here 41
// to 50, and returns null for 31.
TEST_F(MapTest, ButtonsHiddenBeyondTheHighestPlayableLevelPlusOne) {
    ScrollMap* map = build(1);
    ASSERT_NE(map, nullptr);
    map->refershAllTileMap(4);
    LevelButtonTileMap* page = map->getLevelMapOfPage(4);
    EXPECT_TRUE(map->getButtonWithLevel(46)->isVisible());
    EXPECT_FALSE(map->getButtonWithLevel(47)->isVisible());
    EXPECT_EQ(page->getButtonWithLevel(41)->getLevel(), 41);
    EXPECT_EQ(page->getButtonWithLevel(31), nullptr);
}

// Top level 4 makes level 5 the next one. It is Current in the normal case but Locked while
// isUnlockNewLevel is set, and it keeps its "or25" badge in both, so the badge follows the level
// number and not the state.
TEST_F(MapTest, ButtonStatesByTopLevelAndNewLevelFlag) {
    ScrollMap* map = build(4, false);
    ASSERT_NE(map, nullptr);
    struct Case {
        int level;
        bool newLevel;
        int state;
        bool badge;
        const char* base;
    } cases[] = {
        {3, false, LevelButton::Passed, false, "base_stand_1"},
        {5, false, LevelButton::Current, true, "base_stand_1"},
        {5, true, LevelButton::Locked, true, "base_stand_0"},
        {6, false, LevelButton::Locked, false, "base_stand_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameData::getInstance()->isUnlockNewLevel = c.newLevel;
        LevelButton* b = map->getButtonWithLevel(c.level);
        ASSERT_NE(b, nullptr);
        // The state is worked out in here from the flag set above; without this call the button
        // would keep the state of the previous case.
        b->initNormal();
        EXPECT_EQ(b->getState(), c.state);
        EXPECT_EQ(b->find("or25")->isVisible(), c.badge);
        EXPECT_EQ(animationOf(b->getBase()), c.base);
        EXPECT_EQ(b->getStars()->isVisible(), c.state == LevelButton::Passed);
        EXPECT_EQ(b->find("tb1")->isVisible(), c.state != LevelButton::Locked);
    }
    // No level record: the "normal" skin.
    EXPECT_EQ(map->getButtonWithLevel(3)->getBase()->getSkeleton()->getSkin()->getName(), "normal");
}

// One pulse takes 60 frames, up to 1.2 and back to 1.0. Sampling every 30th frame hits the peaks
// and the rests in turn, and five samples show that the action repeats rather than running once.
// Without the data action the scale stays at 1.0.
TEST_F(MapTest, TheTutorialBadgePulsesByItsDataActionForever) {
    for (bool data : {true, false}) {
        SCOPED_TRACE(data ? "with action 135" : "without action 135");
        reset();
        options.teachBadgeAction = data;
        ScrollMap* map = build(4, false);
        ASSERT_NE(map, nullptr);
        qk::UIBase* badge = map->getButtonWithLevel(6)->find("or34");
        ASSERT_NE(badge, nullptr);
        std::vector<float> scales;
        for (int f = 1; f <= 150; ++f) {
            frame();
            if (f % 30 == 0) scales.push_back(badge->getScaleX());
        }
        const std::vector<float> pulse = {1.2f, 1.0f, 1.2f, 1.0f, 1.2f};
        ASSERT_EQ(scales.size(), pulse.size());
        for (std::size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(scales[i], data ? pulse[i] : 1.0f, 0.02f) << i;
        // Each pass builds its own map, so this one leaves the scene and the fixture's reference
        // to it is dropped first.
        scene->removeChild(map);
        held = nullptr;
    }
}

TEST_F(MapTest, TapOpensThePreLevelFormOnlyUpToTheHighestPlayableLevel) {
    options.maxLevel = 3;
    ScrollMap* map = build(4, false);
    ASSERT_NE(map, nullptr);
    qk::UIManager* ui = qk::UIManager::getInstance();
    // Level 4 is already passed, so it is the maximum of 3 that keeps the form closed here. The
    // tap still stores the level in curLevel before it is refused.
    map->getButtonWithLevel(4)->onTap();
    EXPECT_EQ(GameData::getInstance()->curLevel, 4);
    EXPECT_FALSE(ui->isPopUpFormExit("standby"));
    // The pre-level form shows only a level with a record.
    ASSERT_TRUE(LevelManager::getInstance()->replaceLevel(
        "1.0", R"({"totalLevel": 2, "gameData": {"gameModeName": "Order", "moveLimit": 20, "numberOfColours": 5,
            "orderList": [{"k": "1_1", "v": 5}], "scoreTargets": [100, 200, 300],
            "tileMap": [["1", "1", "1"], ["1", "1", "1"], ["1", "1", "1"]]}})"));
    map->getButtonWithLevel(2)->onTap();
    EXPECT_EQ(GameData::getInstance()->curLevel, 2);
    EXPECT_TRUE(ui->isPopUpFormExit("standby"));
}

TEST_F(MapTest, StarsBlinkOnlyOnPassedLevelsWithStars) {
    ScrollMap* map = build(4, false);
    ASSERT_NE(map, nullptr);
    // Level 2 is passed but has no stars, which separates the star condition from the passed
    // state. The buttons are initialised again afterwards so that they see the change.
    UserManager::getInstance()->setUserStar(2, 0);
    for (int l : {1, 2, 5, 6}) map->getButtonWithLevel(l)->initNormal();
    std::map<int, int> blinks;
    // Two draws of at most 3 s each: every passed level with stars blinks within 6 s.
    for (int f = 0; f < 6 * 60 + 10; ++f) {
        frame();
        for (int l : {1, 2, 5, 6}) {
            // This counts frames spent in the animation, not separate blinks, so only zero against
            // more than zero means anything.
            if (animationOf(map->getButtonWithLevel(l)->getStars()) == "star_show_3") ++blinks[l];
        }
    }
    EXPECT_GT(blinks[1], 0);
    EXPECT_EQ(blinks[2], 0) << "no stars, no blink";
    EXPECT_EQ(blinks[5], 0) << "the current level";
    EXPECT_EQ(blinks[6], 0) << "a locked level";
}

TEST_F(MapTest, RoadStepsBackAndGrows) {
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    MapRoad* road = map->getMapRoadWithLevel(1);
    ASSERT_NE(road, nullptr);
    struct Case {
        // Stepping back takes one off and stops at 0. State 12 goes to 11, so a state above the
        // last growth step is accepted as it is.
        int from, to;
    } back[] = {{0, 0}, {1, 0}, {2, 1}, {10, 9}, {11, 10}, {12, 11}};
    for (const Case& c : back) {
        road->setAnimationWithState(c.from);
        road->setOldState();
        EXPECT_EQ(road->getMapRoadState(), c.to) << "from " << c.from;
    }
    // 10 -> 11 completes the page: the growth over is left to the next page's start.
    for (int from : {9, 10}) {
        // The calls are cleared for each pass so that the counts of "start" and "over" belong to
        // one growth only.
        controller.calls.clear();
        road->setAnimationWithState(from);
        bool done = false;
        // The growth ends in a later frame, and the callback writes to a local variable, so the
        // loop may not move on before runUntil has seen it.
        road->unlockNewLevel([&] { done = true; });
        ASSERT_TRUE(runUntil(done));
        EXPECT_EQ(road->getMapRoadState(), from + 1);
        EXPECT_EQ(controller.count("start"), 1);
        EXPECT_EQ(controller.count("over"), from == 10 ? 0 : 1);
        EXPECT_GT(controller.particleMoves, 0);
        EXPECT_EQ(animationOf(road->getSkeleton()), "route_" + std::to_string(from + 1) + "_stand");
    }
}

// The gift of page 0 belongs to level 10 and the map is built at top 10, so the first tap fails
// only because the award form cannot be shown. As that leaves the gift untaken, the second tap
// then tests the level condition and not an earlier grant.
TEST_F(MapTest, GiftTapsGrantOnceAndAFailedPopUpTakesNothing) {
    options.tips = false;
    ScrollMap* map = build(10, false);
    ASSERT_NE(map, nullptr);
    MapGiftPoint* gift = map->getLevelMapOfPage(0)->getChapterPoint()->getGiftPoint();
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    const int id = gift->getGift().id;

    // Without the award form nothing is taken.
    gift->onTap();
    EXPECT_FALSE(extend->areaGiftIsGot(id));

    // Below the gift's level the tap is refused and comes back.
    UserManager::getInstance()->setTopLevelId(9);
    gift->onTap();
    EXPECT_EQ(animationOf(gift->getSkeleton()), "close_shake");
    // The refusal is an animation that returns to "close_stand" by itself, which it has done
    // within 40 frames.
    frame(40);
    EXPECT_EQ(animationOf(gift->getSkeleton()), "close_stand");
    EXPECT_FALSE(extend->areaGiftIsGot(id));
}

TEST_F(MapTest, GiftTakenByATapIsNotGrantedAgainByTheCompletedPage) {
    ScrollMap* map = build(10, false);
    ASSERT_NE(map, nullptr);
    MapGiftPoint* gift = map->getLevelMapOfPage(0)->getChapterPoint()->getGiftPoint();
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    qk::UIManager* ui = qk::UIManager::getInstance();
    gift->onTap();
    EXPECT_TRUE(ui->isPopUpFormExit("tips_2"));
    EXPECT_TRUE(extend->areaGiftIsGot(gift->getGift().id));
    EXPECT_EQ(animationOf(gift->getSkeleton()), "open_stand");
    // The first award form has to be gone, otherwise the last check would find it and report a
    // second grant that never happened.
    ui->removeAllPopUpForm();
    frame(2);

    bool done = false;
    // The effect must call back even when there is nothing left to grant, since whoever plays it
    // waits for this callback.
    gift->playAutoGetGiftEffect([&](bool) { done = true; });
    ASSERT_TRUE(runUntil(done));
    EXPECT_FALSE(ui->isPopUpFormExit("tips_2")) << "granted twice";
}

TEST_F(MapTest, InitialBackgroundFollowsTheAreas) {
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    const auto& offsets = map->getAreaOffsets();
    ASSERT_EQ(offsets.size(), 3u);
    BackgroundPanel* panel = map->getBackgroundPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPictureCount(), 3u);
    EXPECT_EQ(map->getCurrentArea(), 0);
    EXPECT_EQ(panel->getCurrentIndex(), 0);

    // Dragging into area 1 queues it; the fade shows it and records it.
    eng::ui::ScrollView* view = map->getScrollView();
    const float inside = (offsets.at(1).first + offsets.at(1).second) / 2;
    // The container moves down as the map scrolls up, so a map height is passed negated. The
    // midpoint of the area is used because it gives a percent of 50.
    view->setInnerContainerPosition(eng::Vec2(0, -inside));
    // The area changes within the scroll call itself, while the panel's index follows only when
    // the fade is over, hence the frames before the next check.
    EXPECT_EQ(map->getCurrentArea(), 1);
    frame(60);
    EXPECT_EQ(panel->getCurrentIndex(), 1);
    EXPECT_EQ(GameData::getInstance()->getCurrentBackgroundId(), 1);
    EXPECT_NEAR(panel->getPercent(), 50, 1);
    // Exactly on an area's start: no area matches, nothing changes.
    view->setInnerContainerPosition(eng::Vec2(0, -offsets.at(2).first));
    EXPECT_EQ(map->getCurrentArea(), 1);
}

TEST_F(MapTest, FadeQueueKeepsTheTwoLatestAndHeldRequestsEnterOnePerTick) {
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    BackgroundPanel* panel = map->getBackgroundPanel();
    const auto& areas = vesk::RunDataManager::getInstance()->getRunData<vesk::RDMapBackGround>()->getAllData();
    panel->addBackgroundToQueue(areas.at(0));
    EXPECT_TRUE(panel->getQueue().empty()) << "the area shown, nothing queued";
    panel->addBackgroundToQueue(areas.at(1));
    // Requests pile up only while a fade is running, so area 1 must have started to fade before
    // the next four are added. Of 2, 0, 2 and 1, two remain and the last of them is 1.
    frame(2);
    ASSERT_TRUE(panel->isFading());
    for (int k : {2, 0, 2, 1}) panel->addBackgroundToQueue(areas.at(k));
    ASSERT_EQ(panel->getQueue().size(), 2u);
    EXPECT_EQ(panel->getQueue().back().id, 1);

    // This is long enough for the running fade and both queued ones to finish, which leaves area 1
    // shown as the starting point for the held requests.
    frame(200);
    ASSERT_FALSE(panel->isFading());
    panel->setHold(true);
    panel->addBackgroundToQueue(areas.at(0));
    panel->addBackgroundToQueue(areas.at(2));
    frame(3);
    EXPECT_EQ(panel->getHeld().size(), 2u);
    EXPECT_EQ(panel->getTargetIndex(), 1) << "nothing fades while held";
    panel->setHold(false);
    // The loop stops at the first frame that changes the target. Running on would let the second
    // held request in as well and empty the list checked below.
    for (int i = 0; i < 5 && panel->getTargetIndex() == 1; ++i) frame();
    EXPECT_EQ(panel->getTargetIndex(), 2) << "the most recent first";
    EXPECT_EQ(panel->getHeld().size(), 1u);
}

TEST_F(MapTest, BackgroundChangeByIndexClampsAndEndsAtOnceWhenShown) {
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    BackgroundPanel* panel = map->getBackgroundPanel();
    int calls = 0;
    panel->changeBackGroundToIndex(0, [&] { ++calls; });
    EXPECT_EQ(calls, 1) << "the area shown: no fade would end it";
    // There are three areas, so 99 is clamped to index 2. This one really fades, and its callback
    // arrives at the end of the fade.
    panel->changeBackGroundToIndex(99, [&] { ++calls; });
    frame(60);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(panel->getCurrentIndex(), 2);
    EXPECT_FLOAT_EQ(panel->getPercent(), 0);
    // More frames after the fade show that the callback was removed once it had been called.
    frame(60);
    EXPECT_EQ(calls, 2) << "a once listener";
}

TEST_F(MapTest, WithoutAreaRowsThePanelHoldsNoPicture) {
    options.areas = false;
    ScrollMap* map = build(1, false);
    ASSERT_NE(map, nullptr);
    BackgroundPanel* panel = map->getBackgroundPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPictureCount(), 0u);
    // With no picture there is nothing to move; the call must simply return. The same goes for the
    // scroll and the frames at the end, which are checked only by getting through them.
    panel->setPercentVertical(0, 50);
    bool called = false;
    // No fade can run without pictures, so the callback comes within the call, and a caller
    // waiting for it is not left hanging.
    panel->changeBackGroundToIndex(1, [&] { called = true; });
    EXPECT_TRUE(called);
    map->getScrollView()->setInnerContainerPosition(eng::Vec2(0, -900));
    frame(5);
}

} // namespace
