#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/RuntimeConfigManager.h"
#include "app/runData/RunDataManager.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/UserStore.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "support/FormFixture.h"
#include "support/GameDataBuilder.h"
#include "support/TempFolder.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace metatest {

using B = testsupport::GameDataBuilder;

// 2021-01-04 12:00:00 UTC, the zone of the manual clock.
constexpr double kMidday = 1609761600.0;
constexpr double kHour = 3600.0;

// Four task groups: group g counts kind 10 + g (group 3 also kind 4) and
// needs g + 1; the claim gives 10 gold, or one booster 1 to 3. Cookie 0
// needs one of each material, cookie 1 two; baking gives 50 gold. Events:
// album and sign-in open at level 5, the task at 8, the first win at 5.
inline B metaData() {
    B b;
    b.table(6, "ipttttt" "ppppppp");
    for (int id : {0, 1, 2, 3, 13, 14, 15, 16, 17}) {
        b.row(6, {B::num(id), B::pair(1, static_cast<int16_t>(id)), B::text(""), B::text(""), B::text(""),
                  B::text(""), B::text(""), B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1),
                  B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1)});
    }
    b.table(12, "ttt").row(12, {B::text("task"), B::text("Well done"), B::text("")});
    b.table(13, "tttti").row(13, {B::text(""), B::text(""), B::text(""), B::text(""), B::num(0)});
    auto event = [](int level, const char* form, int order, int teach) {
        return std::vector<B::Cell>{B::num(level), B::text(form), B::pair(-1, -1), B::num(order), B::text(form),
                                    B::num(teach)};
    };
    b.table(17, "itpiti")
        .row(17, event(0, "", 0, 0))
        .row(17, event(5, "photos", 1, 40))
        .row(17, event(8, "task", 2, 41))
        .row(17, event(20, "stars", 3, 42))
        .row(17, event(5, "daily_win", 0, 43))
        .row(17, event(5, "sign_in", 4, 44));
    auto task = [](int kind, int need, int group) {
        return std::vector<B::Cell>{B::num(kind), B::pair(-1, -1), B::num(need), B::num(group), B::text("t"),
                                    B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1), B::pair(-1, -1)};
    };
    b.table(23, "ipiitpppp")
        .row(23, task(10, 1, 0), {B::good(0, 10)})
        .row(23, task(11, 2, 1), {B::good(1, 1)})
        .row(23, task(12, 3, 2), {B::good(2, 1)})
        .row(23, task(4, 4, 3), {B::good(3, 1)})
        .row(23, task(13, 4, 3), {B::good(3, 1)});
    b.table(24, "ttttt")
        .row(24, {B::text("1,1,1,1"), B::text(""), B::text(""), B::text(""), B::text("")}, {B::good(0, 50)})
        .row(24, {B::text("2,2,2,2"), B::text(""), B::text(""), B::text(""), B::text("")}, {B::good(0, 90)});
    return b;
}

// A profile on its own store file and the manual clock, with the meta data
// above and a form layout per name the tests open.
class MetaTest : public testsupport::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        clock = std::make_shared<eng::ManualClock>(kMidday);
        eng::setClock(clock);
        resetSingletons();
        file = folder.path() + "userstore.db";
        ASSERT_TRUE(eng::UserStore::instance()->open(file));
    }
    void TearDown() override {
        resetSingletons();
        eng::UserStore::instance()->close();
        eng::resetClockForTests();
        FormTest::TearDown();
    }
    static void resetSingletons() {
        EventSystemManager::destroyInstance();
        TaskSystemManager::destroyInstance();
        UserManager::destroyInstance();
        TimeLimitPropSystem::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        vesk::RuntimeConfigManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        ProfileRefresh::clearForTests();
        VelaSDK::clearEventsForTests();
    }

    // Tables, forms (registered) and the profile loaded at that top level.
    void start(const B& data, int topLevel) {
        ASSERT_TRUE(data.load());
        vesk::RunDataManager::getInstance()->initDatas();
        fixture.load();
        vesk::RuntimeConfigManager::getInstance()->registerUI();
        ui()->initUISystem(scene);
        UserManager::getInstance()->load();
        UserManager::getInstance()->setTopLevelId(topLevel);
        TimeLimitPropSystem::getInstance()->load();
    }
    void loadMeta() {
        EventSystemManager::getInstance()->load();
        TaskSystemManager::getInstance()->load();
    }
    // The process ends and starts again on the same store file and data.
    void restart() { restartOn(file); }
    void restartOn(const std::string& path) {
        EventSystemManager::destroyInstance();
        TaskSystemManager::destroyInstance();
        UserManager::destroyInstance();
        TimeLimitPropSystem::destroyInstance();
        eng::UserStore::instance()->close();
        ASSERT_TRUE(eng::UserStore::instance()->open(path));
        UserManager::getInstance()->load();
        TimeLimitPropSystem::getInstance()->load();
        loadMeta();
    }
    // A plain form of that name with the given children.
    void plainForm(const std::string& name, std::initializer_list<const char*> children = {}) {
        fixture.form(name);
        for (const char* child : children) fixture.element(child, "", 0, 0, 10, 10);
    }
    static int64_t now() { return qk::Tools::currentTime(); }
    static std::string raw(const std::string& key) {
        eng::UserStore* s = eng::UserStore::instance();
        return s->has(key) ? s->getString(key) : "-";
    }

    testsupport::TempFolder folder;
    std::string file;
    std::shared_ptr<eng::ManualClock> clock;
};

} // namespace metatest
