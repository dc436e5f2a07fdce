/*
 * Moves a test clock through game days that turn at 06:00 and checks the seven-day sign-in and the
 * first-win count, both through the form's claim button and on the manager directly. The two
 * stored records hold a day number and a count in opposite order: the sign-in writes the day
 * first, the first win writes the count first. A test that writes a record by hand must call
 * load() before it asks the manager. Steps inside a test build on the state left by earlier ones.
 */
#include "MetaFixture.h"

#include "app/CommonTools.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormSignIn.h"

namespace gametest {
namespace {

class SignInTest : public MetaTest {
protected:
    DailyEventManager* daily() { return DailyEventManager::getInstance(); }
    vesk::UIFormSignIn* open() { return CommonTools::popUp<vesk::UIFormSignIn>(vesk::UIFormSignIn::kFormName); }
    // Looks up the form without opening it; nullptr tells that it has closed.
    static vesk::UIFormSignIn* openForm() {
        return qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormSignIn>(vesk::UIFormSignIn::kFormName);
    }
    // Opens the form and taps today's claim; the offered day index, -1 when none was offered.
    int openAndClaim(bool tapTwice = false) {
        vesk::UIFormSignIn* form = open();
        EXPECT_NE(form, nullptr);
        // -2 keeps a form that failed to open apart from -1, nothing offered. Neither can be a day
        // index.
        if (!form) return -2;
        qk::UIBase* button = form->getClaimButton();
        if (!button) {
            // Without a claim nothing closes the form, so it is removed here to let the next call
            // open a new one.
            CommonTools::removePopUp(vesk::UIFormSignIn::kFormName);
            return -1;
        }
        // Read before the tap, because the claim closes the form.
        const int offered = form->getGuideDay();
        // A local copy, so the function being run does not go away with the button when the claim
        // closes the form.
        auto tap = button->touchEndCallback();
        tap(button);
        if (tapTwice) tap(button);
        EXPECT_EQ(openForm(), nullptr) << "a claim closes the form";
        return offered;
    }
    // Claimed needs or16 shown and or14 hidden; a missing day item counts as not claimed.
    static bool claimedSign(vesk::UIFormSignIn* form, int day) {
        qk::UIBase* item = form->getDayItem(day);
        return item && shown(item->getChildByName("or16")) && !shown(item->getChildByName("or14"));
    }
};

TEST_F(SignInTest, AWeekOnTheClockClaimsOncePerSixOClockDayAndStartsAgainAfterAMissedDay) {
    struct Step {
        int day, h, m;
        int offered;      // day index the form offers, -1 for none
        std::string stored;  // the record afterwards, with the day as an offset
        int golds;        // gold granted by the step
    };
    // Day rewards in gold: day 1 50, day 3 100, day 5 150.
    const Step steps[] = {
        {0, 12, 0, 0, "0,1", 50},
        {0, 23, 0, -1, "0,1", 0},   // the same day again
        {1, 5, 30, -1, "0,1", 0},   // before 06:00 still day 0
        {1, 6, 10, 1, "1,2", 0},    // day 2's reward is a booster
        {3, 12, 0, 0, "3,1", 50},   // day 2 missed: the cycle starts again
        {2, 12, 0, -1, "3,1", 0},   // clock set back before the last signed day
        {3, 18, 0, -1, "3,1", 0},   // onto the last signed day
        {4, 12, 0, 1, "4,2", 0},
        {5, 12, 0, 2, "5,3", 100},
    };
    const int startGolds = user->getGolds();
    // The rows are one continuous story on the same user and record, so changing or moving one
    // affects those after it.
    for (const Step& s : steps) {
        at(s.day, s.h, s.m);
        const int golds = user->getGolds();
        EXPECT_EQ(openAndClaim(), s.offered) << "day " << s.day << " " << s.h << ":" << s.m;
        // Builds the expected record from the offset form. For "1,2" the 1 becomes the real number
        // of day 1, ",2" is kept and the closing comma is added.
        const std::size_t comma = s.stored.find(',');
        const int last = dayNumber(std::stoi(s.stored.substr(0, comma)));
        EXPECT_EQ(raw(DailyEventManager::kSignInKey), std::to_string(last) + s.stored.substr(comma) + ",")
            << "day " << s.day << " " << s.h << ":" << s.m;
        EXPECT_EQ(user->getGolds() - golds, s.golds) << "day " << s.day;
    }
    user = restart();
    daily()->load();
    EXPECT_EQ(daily()->getAlreadySignInDay(), 3);
    // 50 + 50 + 100 from days 0, 3 and 5; the booster days add no gold.
    EXPECT_EQ(user->getGolds(), startGolds + 200) << "grants and records both stored";
}

TEST_F(SignInTest, ADoubleTapClaimsOnceAndTheButtonGoesUntouchable) {
    at(0, 12);
    vesk::UIFormSignIn* form = open();
    ASSERT_NE(form, nullptr);
    qk::UIBase* button = form->getClaimButton();
    ASSERT_NE(button, nullptr);
    // The first tap closes the form that owns the button. This reference keeps the button alive
    // for the second tap and the touch check.
    eng::RefPtr<qk::UIBase> keep(button);
    auto tap = button->touchEndCallback();
    const int golds = user->getGolds();
    tap(button);
    tap(button);
    EXPECT_FALSE(button->isTouchEnable());
    EXPECT_EQ(user->getGolds(), golds + 50);
    EXPECT_EQ(daily()->getAlreadySignInDay(), 1);
    // The manager itself refuses a second claim, so the rule does not rest on the button's state
    // alone.
    EXPECT_EQ(daily()->claimTodaySignIn(), false);
    auto* award = qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormShowAward>(vesk::UIFormShowAward::kFormName);
    ASSERT_NE(award, nullptr);
    EXPECT_EQ(award->getData().type, "sign_in");
    EXPECT_EQ(award->getData().goods, (std::vector<vesk::Goods>{{0, 50}}));
    EXPECT_TRUE(award->getData().granted) << "granted with the signed day, the form only shows it";
    // Long enough for the award form to play on; if it granted its goods too, the gold would now
    // be 100 up instead of 50.
    frames(200);
    EXPECT_EQ(user->getGolds(), golds + 50) << "and grants nothing again";
}

TEST_F(SignInTest, TheSeventhDayWrapsAndTheSameDayShowsTheCycleComplete) {
    at(6, 12);
    // Signed six times, last on day 5. On day 6 the streak is unbroken and the seventh reward is
    // due.
    eng::UserStore::instance()->setString(DailyEventManager::kSignInKey, std::to_string(dayNumber(5)) + ",6,");
    daily()->load();
    vesk::UIFormSignIn* form = open();
    ASSERT_NE(form, nullptr);
    qk::UIBase* seventh = form->getDayItem(6);
    ASSERT_NE(seventh, nullptr);
    EXPECT_TRUE(shown(seventh->getChildByName("or19")));
    EXPECT_FALSE(shown(seventh->getChildByName("or13")));
    EXPECT_TRUE(shown(seventh->getChildByName("or24")));
    EXPECT_EQ(form->getDayItem(5)->getChildByName("bt2")->isTouchEnable(), false);
    // openAndClaim opens a form of its own, so the inspected one goes first.
    CommonTools::removePopUp(vesk::UIFormSignIn::kFormName);
    const int golds = user->getGolds();
    EXPECT_EQ(openAndClaim(), 6);
    // The seventh claim does not store 7: the count goes back to 0, ready for a new cycle.
    EXPECT_EQ(daily()->getAlreadySignInDay(), 0);
    EXPECT_EQ(user->getGolds(), golds + 300);

    form = open();
    ASSERT_NE(form, nullptr);
    // Count 0 alone would look like a fresh cycle. Because the last signed day is today, the form
    // offers nothing and shows all seven days as claimed.
    EXPECT_EQ(form->getClaimButton(), nullptr);
    for (int d = 0; d < 7; ++d) EXPECT_TRUE(claimedSign(form, d)) << d;
    for (const char* name : {"tb7", "tb8"}) EXPECT_TRUE(shown(form->getChildByName(name))) << name;
    for (const char* name : {"tb2", "tb3"}) EXPECT_FALSE(shown(form->getChildByName(name))) << name;
}

TEST_F(SignInTest, DayItemsShowClaimedTodayAndLaterDays) {
    at(3, 12);
    // Three days signed, the last one yesterday, so indexes 0 to 2 are claimed, 3 is due today and
    // 4 to 6 wait.
    eng::UserStore::instance()->setString(DailyEventManager::kSignInKey, std::to_string(dayNumber(2)) + ",3,");
    daily()->load();
    vesk::UIFormSignIn* form = open();
    ASSERT_NE(form, nullptr);
    for (int d = 0; d < 7; ++d) {
        qk::UIBase* item = form->getDayItem(d);
        ASSERT_NE(item, nullptr);
        const std::string want = d < 3 ? "claimed" : d == 3 ? "claimable" : "waiting";
        // The first mark found decides, in this order, so an item counts as claimed whenever or16
        // is shown.
        const std::string got = shown(item->getChildByName("or16"))   ? "claimed"
                                : shown(item->getChildByName("or24")) ? "claimable"
                                : shown(item->getChildByName("or14")) ? "waiting"
                                                                      : "none";
        EXPECT_EQ(got, want) << d;
        // The waiting days have a button too, but it must not take touches, or a later reward
        // could be claimed early.
        EXPECT_EQ(item->getChildByName("bt2")->isTouchEnable(), d == 3) << d;
        EXPECT_EQ(text(item->getChildByName("tb6")), "Day " + std::to_string(d + 1));
    }
    EXPECT_EQ(form->getClaimButton(), form->getDayItem(3)->getChildByName("bt2"));
    EXPECT_EQ(form->getGuideDay(), 3);
}

TEST_F(SignInTest, BadStoredRecordsReadAsNothingSigned) {
    // "5,7," is a fine first-win record (count 5 on day 7) but no sign-in one.
    const char* records[] = {"abc", "5,", "x,2,", "", "-3,2,", "5,-1,", "5,7,"};
    for (const char* record : records) {
        // Each record goes into both keys. As a sign-in, "5,7," means day 5 with count 7, which
        // cannot occur because the seventh claim wraps to 0.
        const bool firstWinBad = std::string(record) != "5,7,";
        // A new manager for each record, so a 0 cannot be left over from the record before.
        DailyEventManager::destroyInstance();
        eng::UserStore::instance()->setString(DailyEventManager::kSignInKey, record);
        eng::UserStore::instance()->setString(DailyEventManager::kFirstWinKey, record);
        daily()->load();
        EXPECT_EQ(daily()->getLastSignInDay(), 0) << record;
        EXPECT_EQ(daily()->getAlreadySignInDay(), 0) << record;
        if (!firstWinBad) continue;
        EXPECT_EQ(daily()->getLastFirstWinDay(), 0) << record;
        EXPECT_EQ(daily()->getAlreadyFirstWinDay(), 0) << record;
    }
    // Read as day 9 and count 4; the empty field and the 1 between them are ignored.
    eng::UserStore::instance()->setString(DailyEventManager::kSignInKey, "9,,1,4,");
    daily()->load();
    EXPECT_EQ(daily()->getLastSignInDay(), 9);
    EXPECT_EQ(daily()->getAlreadySignInDay(), 4) << "first and last numbers";
}

TEST_F(SignInTest, TheCountdownRunsToTheNextSixOClock) {
    const struct {
        int h, m, s;
        const char* text;
    } cases[] = {{6, 0, 0, "24:00:00"}, {12, 0, 0, "18:00:00"}, {5, 59, 59, "00:00:01"}, {0, 0, 0, "06:00:00"}};
    // At 06:00:00 sharp a full day remains, not zero; one second earlier a single second is left.
    for (const auto& c : cases) {
        at(2, c.h, c.m, c.s);
        daily()->update();
        EXPECT_EQ(daily()->getSurplusTime(), c.text);
    }
}

TEST_F(SignInTest, TheFirstWinCountsOncePerDayUpToTheGiftAndNotAgainTheDayItIsTaken) {
    at(1, 12);
    // Five wins counted, the last on day 0, so the win on day 1 is the sixth and makes the gift
    // ready.
    eng::UserStore::instance()->setString(DailyEventManager::kFirstWinKey, "5," + std::to_string(dayNumber(0)) + ",");
    daily()->load();
    ASSERT_FALSE(daily()->todayIsFirstWin());
    daily()->setTodayFirstWin();
    EXPECT_EQ(raw(DailyEventManager::kFirstWinKey), "6," + std::to_string(dayNumber(1)) + ",");
    EXPECT_TRUE(daily()->giftCanGet());
    at(2, 12);
    // True here means there is nothing left to count today, not that a win took place: none was
    // recorded on day 2.
    EXPECT_TRUE(daily()->todayIsFirstWin()) << "no count past the gift";
    const int golds = user->getGolds();
    // Taking the gift grants the goods and sets the count back to 0, so the second call finds no
    // gift and returns false.
    EXPECT_TRUE(daily()->takeFirstWinGift({{0, 80}}));
    EXPECT_EQ(user->getGolds(), golds + 80);
    EXPECT_FALSE(daily()->takeFirstWinGift({{0, 80}}));
    EXPECT_EQ(daily()->getAlreadyFirstWinDay(), 0);
    EXPECT_FALSE(daily()->todayIsFirstWin()) << "the gift day itself had no first win yet";
    daily()->setTodayFirstWin();
    EXPECT_TRUE(daily()->todayIsFirstWin());
    // Day 2 was the last counted day, so turning the clock back to day 1 must not allow another
    // count.
    at(1, 12);
    EXPECT_TRUE(daily()->todayIsFirstWin()) << "a day before the last counted one counts nothing";
    at(3, 5, 59);
    EXPECT_TRUE(daily()->todayIsFirstWin()) << "still day 2 before 06:00";
    at(3, 6);
    EXPECT_FALSE(daily()->todayIsFirstWin());

    user->setTopLevelId(1);
    // Below the unlock level both questions answer true, as if done for today, so nothing is
    // offered.
    EXPECT_TRUE(daily()->todayIsFirstWin()) << "locked below the unlock level";
    EXPECT_TRUE(daily()->todayIsSignIn());
}

TEST_F(SignInTest, AfterTheTutorialsClaimTheQueuesFormKeepsItsCloseButtonsAndStartsNoGuide) {
    at(0, 12);
    std::vector<int> guides;
    // Replaces the call that starts a guide with one that notes its index, so the test can count
    // the starts.
    vesk::UIFormSignIn::tutorials().run = [&](int index) { guides.push_back(index); };
    vesk::UIFormSignIn* form = open();
    ASSERT_NE(form, nullptr);
    // While a claim is open this hides the close button and makes the back key ignored, so the
    // claim is the way out.
    form->enableCloseBtn(false);
    EXPECT_FALSE(shown(form->getChildByName("bt1")));
    EXPECT_EQ(vesk::UIFormSignIn::backKeyIgnored(), std::vector<std::string>{"sign_in"});
    runSeconds(4);
    EXPECT_EQ(guides, std::vector<int>{27});
    qk::UIBase* button = form->getClaimButton();
    button->touchEndCallback()(button);
    EXPECT_TRUE(vesk::UIFormSignIn::backKeyIgnored().empty());

    form = open();
    ASSERT_NE(form, nullptr);
    // The same call has no effect once today is claimed. With no claim button left, a hidden close
    // button would trap the player in the form.
    form->enableCloseBtn(false);
    for (const char* name : {"bt1", "bt3"}) {
        EXPECT_TRUE(shown(form->getChildByName(name))) << name;
        EXPECT_TRUE(form->getChildByName(name)->isTouchEnable()) << name;
    }
    EXPECT_TRUE(vesk::UIFormSignIn::backKeyIgnored().empty());
    // The same wait that started a guide before, so a second one would have had time to appear.
    runSeconds(4);
    EXPECT_EQ(guides.size(), 1u) << "no guide without a claim";
    qk::UIBase* close = form->getChildByName("bt1");
    close->touchEndCallback()(close);
    EXPECT_EQ(openForm(), nullptr);
    // The hook is shared by all forms and the test's version refers to the local guides list, so
    // it must be put back before the test returns.
    vesk::UIFormSignIn::tutorials() = vesk::UIFormSignIn::teachManagerTutorials();
}

} // namespace
} // namespace gametest
