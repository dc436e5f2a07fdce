#include "meta/EventFormsFixture.h"

#include "eng/ui/ListView.h"
#include "game/uiform/UIFormEvent.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace {

using vesk::EventItemBase;
using vesk::EventItemDailyTask;
using vesk::UIFormEvent;

class EventFormTest : public metatest::EventFormsTest {
protected:
    UIFormEvent* openPage() {
        auto* form = dynamic_cast<UIFormEvent*>(ui()->createFormByName("event", false));
        EXPECT_NE(form, nullptr);
        if (form) scene->addChild(form);
        return form;
    }
    // The list's entries in order: the header, footer and items by event type.
    static std::vector<std::string> entries(UIFormEvent* form) {
        std::vector<std::string> out;
        auto* list = form->getChildByName<qk::UIListView>("tb4");
        if (!list) return out;
        for (eng::ui::Widget* holder : list->getListView()->getItems()) {
            eng::Node* node = holder->getChildren().empty() ? nullptr : holder->getChildren().at(0);
            if (auto* item = dynamic_cast<EventItemBase*>(node)) out.push_back(std::to_string(item->getEventType()));
            else if (auto* control = dynamic_cast<qk::UIBase*>(node)) out.push_back(control->getElementName());
        }
        return out;
    }
    static EventItemBase* item(UIFormEvent* form, vesk::EventType type) {
        for (const auto& i : form->getItems())
            if (i->getEventType() == type) return i.get();
        return nullptr;
    }
};

// Sign-in not done today and a finished task: both red-pointed entries come
// first in list order, the album (level 5) and the stars follow; the first
// win (not listed) has no entry.
TEST_F(EventFormTest, RedPointedEntriesComeFirstInListOrder) {
    storeTasks({10, 11, 12, 4}, {1, 0, 0, 0});
    open(data(), 10);
    UIFormEvent* form = openPage();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(shown(form, "or19"));
    EXPECT_EQ(entries(form), (std::vector<std::string>{"or17", "1", "4", "0", "2", "or18"}));
    frames(1);  // the entries' points come with the form's first refresh
    EXPECT_TRUE(item(form, vesk::EventType_SignIn)->hasRedPoint());
    EXPECT_FALSE(item(form, vesk::EventType_StarCollect)->hasRedPoint());
    EXPECT_EQ(EventSystemManager::getInstance()->mainUIRedPointCount(), 2);
}

TEST_F(EventFormTest, ALockedSystemShowsOnlyItsNotice) {
    open(data(), 3, false);
    ASSERT_FALSE(EventSystemManager::getInstance()->getEventSystemUnlock());
    UIFormEvent* form = openPage();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(shown(form, "or19"));
    EXPECT_TRUE(entries(form).empty());
    EXPECT_TRUE(form->getItems().empty());
}

// One item refresh makes one whole refresh on the next pass, and the item
// refreshes that one makes are dropped.
TEST_F(EventFormTest, AnItemRefreshRefreshesTheWholeFormOnceOnTheNextPass) {
    storeTasks({10, 11, 12, 4}, {0, 0, 0, 0});
    open(data(), 10);
    UIFormEvent* form = openPage();
    ASSERT_NE(form, nullptr);
    frames(3);  // the construction's own broadcast
    const int settled = form->refreshes;
    item(form, vesk::EventType_SignIn)->refersh();
    EXPECT_EQ(form->refreshes, settled);
    frames(1);
    EXPECT_EQ(form->refreshes, settled + 1);
    frames(5);
    EXPECT_EQ(form->refreshes, settled + 1);
}

// The carousel with 0, 1 and 3 open tasks: none shows the single "all done"
// control, one stays shown, three take turns every 5 s with 1 s fades; the
// form removed mid-fade leaves nothing running.
TEST_F(EventFormTest, TheTaskCarouselTakesTurnsAndStopsWithItsNode) {
    struct Case {
        std::vector<int> claimedAgo;
        std::size_t entries;
    } cases[] = {{{60, 60, 60, 60}, 0}, {{60, 0, 60, 60}, 1}, {{0, 0, 60, 0}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " open tasks");
        storeTasks({10, 11, 12, 4}, {0, 1, 0, 0}, c.claimedAgo);
        open(data(), 10);
        UIFormEvent* form = openPage();
        ASSERT_NE(form, nullptr);
        auto* tasks = dynamic_cast<EventItemDailyTask*>(item(form, vesk::EventType_DailyTask));
        ASSERT_NE(tasks, nullptr);
        frames(2);
        const auto& shownEntries = tasks->getEntries();
        ASSERT_EQ(shownEntries.size(), c.entries);
        qk::UIBase* carousel = tasks->getControl()->getChildByName("or36");
        if (c.entries == 0) {
            ASSERT_EQ(carousel->getChildrenCount(), 1u);
            auto* single = dynamic_cast<qk::UIBase*>(carousel->getChildren().at(0));
            EXPECT_TRUE(shown(single, "tb22"));
            EXPECT_FALSE(shown(single, "or34"));
        }
        if (c.entries == 1) {
            frames(400);
            EXPECT_TRUE(shownEntries[0].control->isVisible());
            EXPECT_EQ(shownEntries[0].control->getOpacity(), 255);
            EXPECT_EQ(text(shownEntries[0].control.get(), "tb18"), "1") << "group 1 has 1 of 2";
            EXPECT_NEAR(percent(shownEntries[0].control.get(), "tb17"), 50, 0.01);
        }
        if (c.entries == 3) {
            auto visible = [&] {
                std::string v;
                for (const auto& e : shownEntries) v += e.control->isVisible() ? "1" : "0";
                return v;
            };
            EXPECT_EQ(visible(), "100");
            frames(295);
            EXPECT_EQ(visible(), "100");
            frames(35);  // fading out
            EXPECT_EQ(visible(), "100");
            EXPECT_LT(shownEntries[0].control->getOpacity(), 255);
            frames(30);  // fading in
            EXPECT_EQ(visible(), "010");
            EXPECT_EQ(tasks->getShownIndex(), 1);
            frames(60 + 300 + 120);
            EXPECT_EQ(visible(), "001");
            frames(30);  // mid-fade: the page goes
            form->removeFromParent();
            frames(600);
        }
        nextCase();
    }
}

// First-win seals: the count's, or all six after today's gift.
TEST_F(EventFormTest, FirstWinSealsByCountAndAfterTheGift) {
    struct Case {
        int count, dayOffset;
        int seals;
    } cases[] = {{3, -1, 3}, {0, 0, 6}, {0, -1, 0}, {6, -1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " day " << c.dayOffset);
        eng::UserStore::instance()->setString(
            DailyEventManager::kFirstWinKey,
            std::to_string(c.count) + "," + std::to_string(DailyEventManager::getDays() + c.dayOffset));
        open(data(), 10);
        auto* item = vesk::EventItemDailyFirstWin::create();
        ASSERT_NE(item, nullptr);
        eng::RefPtr<EventItemBase> keep(item);
        int n = 0;
        for (int i = 10; i <= 15; ++i) n += shown(item->getControl(), "or" + std::to_string(i));
        EXPECT_EQ(n, c.seals);
        nextCase();
    }
}

// The sixth first win of today, its gift taken in "daily_win": the gold once,
// the count back to 0 on today, and the event entry shows all six seals.
TEST_F(EventFormTest, TheGiftTakenInTheFirstWinFormLightsEverySeal) {
    const int today = DailyEventManager::getDays();
    eng::UserStore::instance()->setString(DailyEventManager::kFirstWinKey, "6," + std::to_string(today) + ",");
    open(data(), 10);
    const int gold = UserManager::getInstance()->getGolds();
    auto* form = popUp<qk::UIBase>("daily_win");
    ASSERT_NE(form, nullptr);
    frames(40); // the form takes touch after half a second
    qk::UIBase* claim = form->getChildByName("bt2");
    tap(claim);
    tap(claim);
    const int gift = UserManager::getInstance()->getGolds() - gold;
    EXPECT_GT(gift, 0);
    frames(300);
    EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + gift) << "granted once";
    EXPECT_EQ(eng::UserStore::instance()->getString(DailyEventManager::kFirstWinKey), "0," + std::to_string(today) + ",");
    auto* item = vesk::EventItemDailyFirstWin::create();
    ASSERT_NE(item, nullptr);
    eng::RefPtr<EventItemBase> keep(item);
    int n = 0;
    for (int i = 10; i <= 15; ++i) n += shown(item->getControl(), "or" + std::to_string(i));
    EXPECT_EQ(n, 6);
}

} // namespace
