/*
 * Pops up the star gift form, its area rows and its "more" list over test data and checks the
 * controls they show. A gift case goes in a fixed order: store the used stars and the stage, open
 * the data at a top level, set the stars of the levels below it, then pop up the form, so the form
 * finds every value in place. Collected stars are the total less the used ones, and a claim adds
 * the stage's need to the used ones.
 */
#include "meta/EventFormsFixture.h"

#include "app/CommonTools.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/SliderHead.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormStarCollect.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace {

using metatest::B;
using vesk::StarCollectSlider;
using vesk::UIFormStarCollect;

class StarCollectTest : public metatest::EventFormsTest {
protected:
    StarCollectManager* stars() { return StarCollectManager::getInstance(); }
    // total stars over the levels below the top, the first ones with three.
    static void starsBelow(int total) {
        std::vector<int> s;
        // For 29 this gives nine levels of three stars and a tenth of two; 0 gives an empty list.
        for (; total > 0; total -= 3) s.push_back(std::min(total, 3));
        setStars(s);
    }
    // Writes to the store directly, past the manager, and is called before open() in each test
    // that uses it.
    static void storeStars(int used, int stage) {
        eng::UserStore::instance()->setInt(StarCollectManager::kUsedKey, used);
        eng::UserStore::instance()->setInt(StarCollectManager::kStageKey, stage);
    }
};

// The gift bar and the form's buttons by (total, used, need, top level).
TEST_F(StarCollectTest, TheSliderAndButtonsByStarsUsedNeedAndTopLevel) {
    // Stage 0 needs 10 stars and stage 1 needs 20. The bar is collected over need, capped at 100,
    // and the count to go stops at 0: 29 less 10 is 19, so 95 % of 20 with one to go. At top level
    // 16 the 15 levels below hold 45 stars at most, so with 45 earned no more can come.
    struct Case {
        int total, used, stage, top;
        const char *collected, *toGo;
        float bar;
        bool oneToGo, over, more, claim;
    } cases[] = {
        {30, 20, 1, 40, "10", "10", 50, false, false, true, false},       // need 20
        {30, 20, 0, 40, "10", "0", 100, false, false, false, true},       // need 10: claimable
        {45, 40, 0, 16, "5", "5", 50, false, true, false, false},         // every star below 16 taken
        {29, 10, 1, 40, "19", "1", 95, true, false, true, false},
        {0, 0, 0, 1, "0", "10", 0, false, true, false, false},            // top level 1: nothing to earn yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " stars, " << c.used << " used, stage " << c.stage << ", top "
                                        << c.top);
        storeStars(c.used, c.stage);
        open(data(), c.top);
        starsBelow(c.total);
        ASSERT_EQ(stars()->getAllStarCount(), c.total);
        auto* form = popUp<UIFormStarCollect>("stars");
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->getSlider(), nullptr);
        qk::UIBase* slider = form->getSlider()->getControl();
        EXPECT_EQ(text(slider, "tb4"), c.collected);
        EXPECT_EQ(text(slider, "tb20"), c.toGo);
        EXPECT_NEAR(percent(slider, "tb3"), c.bar, 0.01);
        EXPECT_EQ(shown(slider, "tb38"), c.oneToGo);
        EXPECT_EQ(shown(slider, "or25"), c.over);
        EXPECT_EQ(shown(slider, "or5"), !c.over);
        EXPECT_EQ(shown(form, "bt2") && touchable(form, "bt2"), c.more);
        EXPECT_EQ(shown(form, "bt3") && touchable(form, "bt3"), c.claim);
        // The head is a child of the bar, found by tag and not by name. It is hidden up to 3 %,
        // which here is the empty bar alone.
        eng::Node* head = slider->getChildByName("tb3")->getChildByTag(sliderhead::kTag);
        ASSERT_NE(head, nullptr) << "the star bar's head";
        EXPECT_EQ(head->isVisible(), c.bar > 3);
        nextCase();
    }
}

// Claims walk the stages and wrap after the last into a new cycle; a claim
// without the stars, tapped again, grants nothing; with no stages there is
// no gift.
TEST_F(StarCollectTest, ClaimsWalkTheStagesWrapAndGrantOnce) {
    // Stage 1 costs 20 of the 60 stars and stage 2 costs 30, which makes 50 used; the 10 left pay
    // for stage 0 of the next cycle. Gold grows by 200, 300 and 100.
    storeStars(0, 1);
    open(data(), 40);
    starsBelow(60);
    auto* form = popUp<UIFormStarCollect>("stars");
    ASSERT_NE(form, nullptr);
    const int gold = UserManager::getInstance()->getGolds();
    qk::UIBase* claim = form->getChildByName("bt3");
    tap(claim);
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 200);
    // The default of -1 tells a missing key from a stored 0, which matters below where stage 0 is
    // expected.
    EXPECT_EQ(eng::UserStore::instance()->getInt(StarCollectManager::kStageKey, -1), 2);
    tap(claim);  // the last stage: 30 of the 40 left
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 500);
    EXPECT_EQ(eng::UserStore::instance()->getInt(StarCollectManager::kStageKey, -1), 0);
    EXPECT_EQ(eng::UserStore::instance()->getInt(StarCollectManager::kCycleKey, -1), 1);
    EXPECT_EQ(eng::UserStore::instance()->getInt(StarCollectManager::kUsedKey, -1), 50);
    EXPECT_TRUE(shown(form, "bt3")) << "10 left reach stage 0's 10: still claimable";
    tap(claim);
    tap(claim);
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 600) << "the 10 left, once";
    EXPECT_EQ(stars()->getAlreadyUseStarCount(), 60);
    ui()->removeAllPopUpForm();

    B empty = metatest::metaData();
    empty.table(27, "pi");
    nextCase();
    open(empty, 40);
    starsBelow(60);
    EXPECT_EQ(stars()->getCurrentStageInfo(), nullptr);
    EXPECT_FALSE(stars()->getCurrentAward());
    form = popUp<UIFormStarCollect>("stars");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(shown(form, "bt2"));
    EXPECT_FALSE(shown(form, "bt3"));
    EXPECT_EQ(form->getSlider()->getControl()->getChildByName("or4")->getChildrenCount(), 0u);
    EXPECT_EQ(eng::UserStore::instance()->getInt(StarCollectManager::kUsedKey, 0), 0);
}

// Area rows: locked past the top level, open with its stars, full at 60; a
// row's jump with and without the loading skeleton, area 3 at top 65 going
// to level 71.
TEST_F(StarCollectTest, AreaRowsAndTheJumpToAnArea) {
    open(data(), 65);
    GameData::getInstance()->maxLevel = 100;
    // Levels 1 to 64, each at index level minus 1. Area 0 gets 20 times 2, so 40 stars; area 3
    // starts at level 61, so only 61 to 64 count and give 8. Area 4 starts at 81, past the top
    // level.
    std::vector<int> s(64, 2);
    for (int i = 20; i < 40; ++i) s[static_cast<std::size_t>(i)] = 3;  // area 1 full
    setStars(s);
    auto* form = popUp<UIFormStarCollect>("stars");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getAreaCount(), 5);
    struct Case {
        int index;
        bool locked, full;
        const char *first, *last, *stars;
    } cases[] = {
        {0, false, false, "001", "020", "40"},
        {1, false, true, "021", "040", "60"},
        {3, false, false, "061", "080", "8"},
        {4, true, false, "081", "100", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The row is made outside the form's list, so the RefPtr holds it while the form fills it.
        eng::RefPtr<qk::UIBase> row(ui()->createUIControlByName<qk::UIBase>("stars", "or8", true));
        ASSERT_NE(row, nullptr);
        form->refershBase(row.get(), c.index);
        EXPECT_EQ(shown(row.get(), "or9"), c.locked);
        EXPECT_EQ(shown(row.get(), "bt4") && touchable(row.get(), "bt4"), !c.locked);
        EXPECT_EQ(row->getChildByName(c.locked ? "or10" : "or12")->getChildrenCount(), 1u) << "the area's picture";
        if (c.locked) {
            EXPECT_EQ(text(row.get(), "tb8"), c.first);
            EXPECT_EQ(text(row.get(), "tb34"), c.last);
            continue;
        }
        EXPECT_EQ(shown(row.get(), "or11"), !c.full);
        EXPECT_EQ(shown(row.get(), "or15"), c.full);
        EXPECT_EQ(text(row.get(), c.full ? "tb15" : "tb10"), c.first);
        EXPECT_EQ(text(row.get(), c.full ? "tb37" : "tb31"), c.last);
        EXPECT_EQ(text(row.get(), c.full ? "tb17" : "tb12"), c.stars);
        EXPECT_EQ(text(row.get(), c.full ? "tb19" : "tb14"), "60");
    }

    for (bool skeleton : {false, true}) {
        SCOPED_TRACE(skeleton ? "with the loading skeleton" : "without it");
        auto main = std::make_unique<MainUIController>();
        GameData::getInstance()->curLevel = 1;
        if (!form) form = popUp<UIFormStarCollect>("stars");
        ASSERT_NE(form, nullptr);
        // The search path decides whether the jump can find the skeleton's files.
        eng::FileUtils::instance()->setSearchPaths({skeleton ? DEMO_ASSETS_DIR : folder.path()});
        eng::RefPtr<qk::UIBase> row(ui()->createUIControlByName<qk::UIBase>("stars", "or8", true));
        form->refershBase(row.get(), 3);
        tap(row->getChildByName("bt4"));
        EXPECT_FALSE(touchable(row.get(), "bt4"));
        frames(skeleton ? 120 : 2);
        EXPECT_FALSE(ui()->isPopUpFormExit("stars"));
        // 71 lies in area 3's span of 61 to 80 yet above the top level 65, so the jump is not held
        // to the top level.
        EXPECT_EQ(GameData::getInstance()->curLevel, 71);
        frames(120);
        // The jump removed the form, so the old pointer must not reach the next pass, which pops
        // up a form of its own.
        form = nullptr;
    }
}

// The list scrolls to the top level's area only with six areas or more.
TEST_F(StarCollectTest, TheListScrollsToTheCurrentAreaWithSixAreasOrMore) {
    // The figures fit 100 times current over areas less 5, capped at 100: area 3 of 10 gives 300 /
    // 5 = 60, area 3 of 6 gives 300, cut to 100. Five areas or fewer stay at 0.
    struct Case {
        int areas, current;
        float percent;
    } cases[] = {{2, 1, 0}, {5, 3, 0}, {6, 3, 100}, {6, 6, 100}, {10, 3, 60}, {10, 10, 100}, {10, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(UIFormStarCollect::scrollPercent(c.areas, c.current), c.percent, 0.01) << c.areas << " " << c.current;

    open(data(), 65);
    // 200 levels at 20 an area make ten areas, and level 65 falls in area 3, so the live list
    // should stand at the 60 % of the table above.
    GameData::getInstance()->maxLevel = 200;
    auto* form = popUp<UIFormStarCollect>("stars");
    ASSERT_NE(form, nullptr);
    auto* list = form->getChildByName<qk::UIListView>("tb2");
    ASSERT_NE(list, nullptr);
    frames(2);
    EXPECT_NEAR(list->getCurrentScrollPercent(), 60, 0.5);
}

// "more": the levels below the top short of three stars, four a row.
TEST_F(StarCollectTest, TheLevelsShortOfStarsFourARow) {
    open(data(), 1);
    EXPECT_TRUE(stars()->getNotEnough3StarsMap().empty());
    UserManager::getInstance()->setTopLevelId(8);
    // The first entry is level 1. Levels 1 and 5 have three stars and drop out; level 4 stays in
    // the map with 0.
    setStars({3, 1, 2, 0, 3, 2, 1});
    EXPECT_EQ(stars()->getNotEnough3StarsMap(), (std::map<int, int>{{2, 1}, {3, 2}, {4, 0}, {6, 2}, {7, 1}}));
    auto* more = popUp<qk::UIBase>("more");
    ASSERT_NE(more, nullptr);
    auto* list = more->getChildByName<qk::UIListView>("tb3");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getListView()->getItems().size(), 2u) << "4 and 1";
}

} // namespace
