#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/UserStore.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "profile/GameData.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "support/RunningSceneTest.h"
#include "support/TempFolder.h"
#include "veskCore/component/ui/UIManager.h"

namespace profiletest {

// 2021-01-01 12:00:00 UTC: midday, far from a day boundary.
constexpr double kMidday = 1609502400.0;

// A profile on a store file of its own, on a manual clock; restart() plays
// a second start of the application on the same file.
class ProfileTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        clock = std::make_shared<eng::ManualClock>(kMidday);
        eng::setClock(clock);
        resetSingletons();
        file = folder.path() + "userstore.db";
        ASSERT_TRUE(eng::UserStore::instance()->open(file));
    }

    void TearDown() override {
        resetSingletons();
        RunningSceneTest::TearDown();
    }

    static void resetSingletons() {
        UserEnergyRecoverManager::destroyInstance();
        UserManager::destroyInstance();
        GameData::destroyInstance();
        TimeLimitPropSystem::destroyInstance();
        EventSystemManager::destroyInstance();
        StreakManager::destroyInstance();
        DailyEventManager::destroyInstance();
        TaskSystemManager::destroyInstance();
        qk::UIManager::destroyInstance();
        ProfileRefresh::clearForTests();
        VelaSDK::clearEventsForTests();
    }

    // What the start-up loads, in its order.
    UserManager* start() {
        UserManager* manager = UserManager::getInstance();
        manager->load();
        TimeLimitPropSystem::getInstance()->load();
        GameData::getInstance()->loadAll();
        return manager;
    }

    // The process ends and starts again on the same store file.
    UserManager* restart() {
        resetSingletons();
        eng::UserStore::instance()->close();
        EXPECT_TRUE(eng::UserStore::instance()->open(file));
        return start();
    }

    // The stored text of a key, or "-" when absent.
    static std::string raw(const std::string& key) {
        auto entries = eng::UserStore::instance()->rawEntriesForTests();
        auto it = entries.find(key);
        return it == entries.end() ? "-" : it->second.text;
    }

    static int rawType(const std::string& key) {
        auto entries = eng::UserStore::instance()->rawEntriesForTests();
        auto it = entries.find(key);
        return it == entries.end() ? 0 : it->second.type;
    }

    static int32_t now() { return int32_t(eng::clock()->wallSeconds()); }

    void runSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) eng::Director::instance()->runFrame(1.0f);
    }

    std::shared_ptr<eng::ManualClock> clock;
    testsupport::TempFolder folder{"profile"};
    std::string file;
};

} // namespace profiletest
