/*
 * Checks which buttons the booster confirm form shows, which callback a press runs, and that a
 * confirm is counted once in the day's task. SetUp adds a task kind for booster use and stores it
 * as group 0 of today, so the task manager's own count shows what the form reported. Each case
 * opens a fresh form, presses one button twice, calls confirm directly and compares the totals.
 */
#include "MetaFixture.h"

#include <map>
#include <string>

#include "app/runData/RDPropRecords.h"
#include "game/uiform/UIFormItemUse.h"

namespace metatest {
namespace {

using vesk::UIFormItemUse;

// The booster confirm bar over a day whose group-0 task counts boosters used.
class ItemUseTest : public MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        plainForm(UIFormItemUse::kFormName, {"bt2", "bt3", "bt4", "tb3", "tb4", "tb5", "or6"});
        B data = metaData();
        // Same cell order as the task rows of metaData: kind, need 3, group 0.
        data.row(23, {B::num(UIFormItemUse::kBoosterTask), B::pair(-1, -1), B::num(3), B::num(0), B::text("t"),
                      B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1)});
        start(data, 10);
        eng::UserStore* store = eng::UserStore::instance();
        // These keys must be written before loadMeta, which reads them.
        store->setBool("UserDefault_EventUnlock", true);
        store->setInt("UserDefault_TaskDay", TaskSystemManager::getDays());
        store->setString("UserDefault_TaskList", qk::Tools::toString(std::map<int, int>{{0, UIFormItemUse::kBoosterTask}}));
        loadMeta();
        // Stops here if the stored list was not taken over, since counted would then follow
        // another task.
        ASSERT_EQ(tasks()->getCurrentTask(0)->taskType, UIFormItemUse::kBoosterTask);
    }
    static TaskSystemManager* tasks() { return TaskSystemManager::getInstance(); }
    static int counted() { return tasks()->getAlreadyGetCount(*tasks()->getCurrentTask(0)); }
    static void press(UIFormItemUse* form, const char* name) {
        qk::UIBase* button = form->getChildByName(name);
        ASSERT_NE(button, nullptr);
        // Unlike a direct call of the callback, this skips a button that takes no touch, as a
        // player's press would.
        if (button->getEnableUserTouch() && button->touchEndCallback()) button->touchEndCallback()(button);
    }
};

TEST_F(ItemUseTest, TheForcedSwapOnlyCancelsAndAnyOtherBoosterCountsItsConfirmOnce) {
    const struct {
        int booster;
        const char* shown;
        const char* pressed;  // twice
        int cancels, confirms, counted;
    } cases[] = {
        {UIFormItemUse::kForcedSwap, "bt3", "bt3", 1, 0, 0},
        {UIFormItemUse::kForcedSwap, "bt3", "bt2", 0, 0, 0},
        {10004, "bt2 bt4", "bt2", 0, 1, 1},
        {10004, "bt2 bt4", "bt4", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.booster) + " " + c.pressed);
        // The count carries over from case to case, so each compares with its own start: the third
        // adds 1 and the fourth must add 0.
        const int before = counted();
        // The form keeps this very address, so the prop has to live until the form is removed at
        // the end of the loop body.
        vesk::Prop prop;
        prop.id = c.booster;
        prop.name = "Booster";
        prop.text4 = "Aim it";
        auto* form = ui()->popUpFormByNameTo<UIFormItemUse>(UIFormItemUse::kFormName, false);
        ASSERT_NE(form, nullptr);
        int cancels = 0, confirms = 0;
        form->initWithProp(&prop, [&cancels] { ++cancels; }, [&confirms] { ++confirms; });
        std::string shown;
        for (const char* name : {"bt2", "bt3", "bt4"})
            if (form->getChildByName(name)->isVisible()) shown += std::string(shown.empty() ? "" : " ") + name;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(form->getProp(), &prop);
        press(form, c.pressed);
        press(form, c.pressed);
        // A direct confirm after the presses must change nothing: it stays at one after a confirm,
        // and at none after a cancel or for the forced swap.
        form->confirm();
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_EQ(confirms, c.confirms);
        EXPECT_EQ(counted() - before, c.counted);
        ui()->removePopUpFormByName(UIFormItemUse::kFormName);
    }
}

} // namespace
} // namespace metatest
