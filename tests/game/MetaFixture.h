#pragma once

#include "game/meta/ChangeClothesSystem.h"
#include "WidgetFixture.h"
#include "profile/ActConfig.h"
#include "veskCore/component/Tools.h"

namespace gametest {

// 2021-01-01 00:00:00 UTC, local time on the test clock.
constexpr double kNewYear = 1609459200.0;

// The demo profile with the events unlocked at a top level.
class MetaTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ActConfig::destroyInstance();
        vesk::ChangeClothesSystem::destroyInstance();
        EventSystemManager::getInstance()->setEventSystemUnlock(true);
        user->setTopLevelId(40);
    }
    void TearDown() override {
        ActConfig::destroyInstance();
        vesk::ChangeClothesSystem::destroyInstance();
        WidgetTest::TearDown();
    }
    // Local time: day d of January 2021 counted from 0, hh:mm:ss.
    void at(int day, int h, int m = 0, int s = 0) { clock->set(kNewYear + day * 86400.0 + h * 3600 + m * 60 + s); }
    static int dayNumber(int day) { return qk::Tools::getDays(121, 0, 1 + day); }

    // The "streak" activity with that many seconds left.
    static void setStreakTime(int seconds) {
        ActConfig::destroyInstance();
        eng::UserStore::instance()->setString(ActConfig::lastSaveKey("streak"),
                                              std::to_string(seconds) + "-1-" + std::to_string(now()));
        ActConfig::getInstance()->loadLastSaveActConfigs("streak");
    }
};

} // namespace gametest
