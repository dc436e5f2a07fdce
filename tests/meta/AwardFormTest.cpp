/*
 * Checks how won goods are granted and shown: the split into rows, the text of a count, and the
 * award form from opening to closing. The form tests open it through CommonTools::showAward, step
 * frames and compare the balances in UserManager. The goods are credited during that call, unless
 * the data is display-only, so closing the form early changes no balance. The callback runs after
 * the form has gone, or within the call when no form opens.
 */
#include <gtest/gtest.h>

#include "app/CommonTools.h"
#include "game/uiform/UIFormShowAward.h"
#include "meta/MetaFixture.h"

namespace {

using metatest::MetaTest;
using List = CommonTools::GoodsList;
using vesk::UIFormShowAward;

class AwardFormTest : public MetaTest {
protected:
    // The award layout: close buttons, title, box holder, the four row
    // controls with their position nodes and the icon box.
    void awardLayout() {
        plainForm("tips_2", {"bt1", "bt2", "tb2", "tb1", "or22", "or19", "or25", "or26", "or27"});
        const char* rows[][5] = {{"or4", "or8"}, {"or5", "or9", "or10"}, {"or6", "or11", "or12", "or13"},
                                 {"or7", "or14", "or15", "or16", "or17"}};
        // Rows shorter than five names are filled up with null, which ends the inner loop: the
        // first row gets one position node, the last one four. The row control is made first
        // because its nodes name it as their parent.
        for (const auto& row : rows) {
            fixture.element(row[0], "", 0, 0, 600, 100);
            for (int i = 1; i < 5 && row[i]; ++i) fixture.element(row[i], row[0], 100 * i, 50, 10, 10);
        }
    }
    static List golds(int n) {
        List goods;
        // Alternates goods 0 and 1 with a count of one each, so n = 5 gives three of the first and
        // two of the second.
        for (int i = 0; i < n; ++i) goods.push_back({i % 2 == 0 ? 0 : 1, 1});
        return goods;
    }
    // Sixty frames make a second. The added half rounds to the nearest frame, as a product just
    // under a whole number would otherwise lose one.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
};

TEST(AwardRows, OneToSixteenGoodsAndFurtherRowsOfFour) {
    // Up to sixteen goods fit in at most four rows, spread rather than packed: 5 gives 2 and 3.
    // Past sixteen, rows of four are filled first and the rest follows, so 22 gives five fours and
    // a 2.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {}}, {1, {1}}, {4, {4}}, {5, {2, 3}}, {7, {2, 3, 2}}, {8, {3, 2, 3}}, {10, {3, 4, 3}},
        {13, {2, 3, 4, 4}}, {14, {3, 4, 4, 3}}, {16, {4, 4, 4, 4}}, {17, {4, 4, 4, 4, 1}}, {22, {4, 4, 4, 4, 4, 2}},
    };
    for (const auto& [count, rows] : cases) EXPECT_EQ(UIFormShowAward::splitAllGiftCount(count), rows) << count;
    for (int n = 1; n <= 40; ++n) {
        int sum = 0;
        for (int r : UIFormShowAward::splitAllGiftCount(n)) {
            EXPECT_TRUE(r >= 1 && r <= 4) << n;
            sum += r;
        }
        EXPECT_EQ(sum, n);
    }
}

TEST(AwardRows, InfiniteLivesCountInMinutes) {
    // Only goods 13 reads as time. A part that is zero is left out, so 120 is "2h", but 0 still
    // prints "0min".
    const std::vector<std::pair<vesk::Goods, std::string>> cases = {
        {{13, 45}, "45min"}, {{13, 90}, "1h30min"}, {{13, 120}, "2h"}, {{13, 60}, "1h"}, {{13, 0}, "0min"},
        {{0, 90}, "90"}, {{5, 120}, "120"},
    };
    for (const auto& [goods, text] : cases) EXPECT_EQ(UIFormShowAward::countText(goods), text) << goods.count;
}

// Every count lands every icon and then offers the close buttons; the goods
// are already counted when showAward returns.
TEST_F(AwardFormTest, EveryCountLandsAllIconsAndOffersTheCloseButtonsAfterwards) {
    awardLayout();
    start(metatest::metaData(), 1);
    UserManager* user = UserManager::getInstance();
    // 17 is the first count that needs a fifth row, while the layout has four row controls.
    for (int n = 0; n <= 17; ++n) {
        // Balances add up over the rounds, so each round compares with its own start.
        const int gold = user->getGolds();
        const int boosters = user->getUserPropNumber(1);
        int closed = 0;
        UIFormShowAward* form = CommonTools::showAward(golds(n), 0, "task", [&] { ++closed; });
        EXPECT_EQ(user->getGolds(), gold + (n + 1) / 2) << n;
        EXPECT_EQ(user->getUserPropNumber(1), boosters + n / 2) << n;
        if (n == 0) {
            EXPECT_EQ(form, nullptr) << "no goods, no form";
            EXPECT_EQ(closed, 1);
            continue;
        }
        ASSERT_NE(form, nullptr) << n;
        auto* bt1 = form->getChildByName("bt1");
        ASSERT_NE(bt1, nullptr);
        frames(1);
        EXPECT_FALSE(bt1->isVisible()) << n;
        // The last icon starts 0.1 s per icon after the first, 1.5 s in.
        const double end = n == 1 ? 0.05 : UIFormShowAward::kManyDelay + 0.1 * n + 0.05;
        // Stops 0.15 s before the expected end, where the buttons must still be hidden, and the
        // next step goes 0.05 s past it. A single icon ends after 0.05 s, which leaves no room for
        // the earlier check.
        seconds(end - 0.15);
        if (n > 1) {
            EXPECT_FALSE(form->closeButtonsShown()) << n;
        }
        seconds(0.2);
        EXPECT_EQ(form->landedCount(), n);
        EXPECT_TRUE(form->closeButtonsShown()) << n;
        EXPECT_TRUE(bt1->isVisible());
        EXPECT_EQ(closed, 0);
        CommonTools::removePopUp("tips_2");
        frames(2);
        EXPECT_EQ(closed, 1) << n;
        EXPECT_EQ(user->getGolds(), gold + (n + 1) / 2) << "granted once: " << n;
    }
}

TEST_F(AwardFormTest, GoodsStayGrantedWhetherTheFormLeavesAtOnceHalfwayOrNeverOpens) {
    awardLayout();
    start(metatest::metaData(), 1);
    UserManager* user = UserManager::getInstance();
    for (double leaveAt : {0.0, 0.5}) {
        const int gold = user->getGolds();
        ASSERT_NE(CommonTools::showAward(List{{0, 30}, {13, 90}}, "task", 0), nullptr);
        seconds(leaveAt);
        CommonTools::removePopUp("tips_2");
        // Runs on well past the icons' start, so that a late second grant would show in the
        // balance.
        seconds(3);
        EXPECT_EQ(user->getGolds(), gold + 30) << leaveAt;
    }
    vesk::ShowAwardData shown{"task", {{0, 40}}, 0, true};
    int closed = 0;
    ASSERT_NE(CommonTools::showAward(shown, [&] { ++closed; }), nullptr);
    seconds(3);
    // 60 is the 30 from each of the two rounds above; granting the 40 shown here would make it
    // 100.
    EXPECT_EQ(user->getGolds(), 60) << "display-only grants nothing";
    // Leaves ten minutes of slack below a single grant of 90 minutes.
    EXPECT_GT(user->getUserExtendRef()->getInfiniteEnergyOverTime(), now() + 80 * 60);
}

TEST_F(AwardFormTest, WithoutItsLayoutTheGoodsAreGrantedAndTheCallbackRuns) {
    start(metatest::metaData(), 1);
    int closed = 0;
    EXPECT_EQ(CommonTools::showAward(List{{0, 5}, {0, 7}}, 0, "task", [&] { ++closed; }), nullptr);
    // Two entries of the same goods are both granted, 5 + 7.
    EXPECT_EQ(UserManager::getInstance()->getGolds(), 12);
    EXPECT_EQ(closed, 1);
}

} // namespace
