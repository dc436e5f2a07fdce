/*
 * Runs tests against the demo's own form layouts, on top of the clock, store file and profile that
 * MetaTest prepares. A test writes saved state first, with storeTasks or plain store keys, then
 * calls open, which loads tables, layouts, actions and profile and lets the managers read that
 * state last. After that it opens forms and reads or taps them through the lookup helpers. State
 * sits in singletons and the store file, so both ends of a test clear the managers that MetaTest
 * does not reset.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "eng/FileUtils.h"
#include "eng/RenderView.h"
#include "eng/Touch.h"
#include "game/uiform/Control/LocalControls.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/StarCollectManager.h"
#include "meta/MetaFixture.h"
#include "profile/GameData.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace metatest {

// The meta tables of MetaFixture.h, three star stages (10, 20 and 30 stars;
// 100, 200 and 300 gold) and the demo's layouts and actions.
class EventFormsTest : public MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        resetOwn();
        // The file names in open are relative, so the demo folder must be the search path before
        // it runs.
        eng::FileUtils::instance()->setSearchPaths({DEMO_ASSETS_DIR});
    }
    void TearDown() override {
        // These managers go before the base closes the store and drops the managers it knows.
        resetOwn();
        MetaTest::TearDown();
    }
    // The next case of a table on a new store file.
    void nextCase() {
        // The store has to be closed before its file is removed. SetUp opens the same path again,
        // so a file left there would carry one case's keys into the next.
        TearDown();
        std::remove(file.c_str());
        SetUp();
    }
    static void resetOwn() {
        StarCollectManager::destroyInstance();
        DailyEventManager::destroyInstance();
        GameData::destroyInstance();
    }
    // Adds table 27 to the base tables: the number cell is the star count and good 0 is gold, so
    // the first row gives 100 gold at 10 stars.
    static B data() {
        B b = metaData();
        b.table(27, "pi")
            .row(27, {B::pair(-1, -1), B::num(10)}, {B::good(0, 100)})
            .row(27, {B::pair(-1, -1), B::num(20)}, {B::good(0, 200)})
            .row(27, {B::pair(-1, -1), B::num(30)}, {B::good(0, 300)});
        return b;
    }
    // The tables, the demo forms, and the profile at that top level with the
    // event system unlocked unless asked; keys written first are read by the loads.
    void open(const B& tables, int topLevel, bool unlocked = true) {
        ASSERT_TRUE(tables.load());
        vesk::RunDataManager::getInstance()->initDatas();
        ASSERT_TRUE(ui()->initUIDataWithFile("UI/uiform.bin"));
        ASSERT_TRUE(ui()->initUIControlDataWithFile("UI/uicontrol.bin"));
        ASSERT_TRUE(qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin"));
        vesk::registerLocalControls();
        vesk::RuntimeConfigManager::getInstance()->registerUI();
        qk::VelaActionCreater::getInstance()->init();
        ui()->initUISystem(scene);
        UserManager::getInstance()->load();
        // Set after the load, so the level asked for is the one that stands.
        UserManager::getInstance()->setTopLevelId(topLevel);
        TimeLimitPropSystem::getInstance()->load();
        // Must be in the store before loadMeta. With unlocked false nothing is written and the
        // level decides: 3 stays locked, while 10 would still unlock, being past the lowest event
        // level 5.
        if (unlocked) eng::UserStore::instance()->setBool("UserDefault_EventUnlock", true);
        loadMeta();
        DailyEventManager::getInstance()->load();
        StarCollectManager::getInstance()->load();
    }
    // Today's tasks: group g has the kind kinds[g] with that count; claimed
    // ago seconds before now when ago is set (0: open).
    static void storeTasks(const std::vector<int>& kinds, const std::vector<int>& counts,
                           const std::vector<int>& claimedAgo = {}) {
        // Each string holds "group_value," per group. Kinds {10, 11} with counts {1} give
        // "0_10,1_11,", "0_1,1_0," and "0_0,1_0,", since a missing count or claim is taken as 0.
        // Call it before open, whose loads read these keys.
        std::string list, count, claim;
        for (std::size_t g = 0; g < kinds.size(); ++g) {
            list += std::to_string(g) + "_" + std::to_string(kinds[g]) + ",";
            count += std::to_string(g) + "_" + std::to_string(g < counts.size() ? counts[g] : 0) + ",";
            const int ago = g < claimedAgo.size() ? claimedAgo[g] : 0;
            claim += std::to_string(g) + "_" + std::to_string(ago ? now() - ago : 0) + ",";
        }
        eng::UserStore* s = eng::UserStore::instance();
        s->setInt("UserDefault_TaskDay", TaskSystemManager::getDays());
        s->setString("UserDefault_TaskList", list);
        s->setString("UserDefault_TaskCountInfo", count);
        s->setString("UserDefault_TaskTimeInfo", claim);
    }
    // Levels 1 to n with these stars each.
    static void setStars(const std::vector<int>& stars) {
        // Index 0 is level 1, so {3, 1} gives level 1 three stars and level 2 one.
        for (std::size_t i = 0; i < stars.size(); ++i)
            UserManager::getInstance()->setUserStar(static_cast<int>(i) + 1, stars[i]);
    }

    template <class T>
    static T* popUp(const std::string& name) {
        T* form = ui()->popUpFormByNameTo<T>(name, false);
        EXPECT_NE(form, nullptr) << name;
        return form;
    }
    // Calls the callback directly without looking at whether touch is enabled, so a repeated tap
    // reaches the form's own guard against acting twice.
    static void tap(qk::UIBase* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->touchEndCallback());
        button->touchEndCallback()(button);
    }
    static std::string text(qk::UIBase* root, const std::string& name) {
        auto* label = root ? dynamic_cast<qk::UILabelBase*>(root->getChildByName(name)) : nullptr;
        // "-" stands for a null root, a missing child or one that is no label, which keeps these
        // apart from an empty label.
        return label ? label->getString() : "-";
    }
    static bool shown(qk::UIBase* root, const std::string& name) {
        qk::UIBase* node = root ? root->getChildByName(name) : nullptr;
        return node && node->isVisible();
    }
    static float percent(qk::UIBase* root, const std::string& name) {
        auto* bar = root ? dynamic_cast<qk::UIProgressBar*>(root->getChildByName(name)) : nullptr;
        // -1 lies outside the range of a real percentage, so a missing bar cannot pass for an
        // empty one.
        return bar ? bar->getPercent() : -1.0f;
    }
    static bool touchable(qk::UIBase* root, const std::string& name) {
        qk::UIBase* node = root ? root->getChildByName(name) : nullptr;
        return node && node->getEnableUserTouch();
    }
};

} // namespace metatest
