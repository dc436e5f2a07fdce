/*
 * Tests how spent lives come back with time: one per 1800 seconds up to five, counted from the
 * start of the current period. The tests set the lives and that start, let ticks run with
 * runSeconds or call checkEnergyIsFullTimer directly, and read the lives, the start and the
 * countdown. With full lives the start moves along in memory and is written when a life is spent
 * or saveTime() is called. Infinite lives and the beginner pack are followed by the same tick.
 */
#include <csignal>

#include "ProfileFixture.h"
#include "support/ChildProcess.h"

namespace {

using profiletest::ProfileTest;
using Names = std::vector<std::string>;

class EnergyRecoverTest : public ProfileTest {
protected:
    UserEnergyRecoverManager* recover() { return UserEnergyRecoverManager::getInstance(); }
    int count(const std::string& name) const {
        const auto& sent = ProfileRefresh::sentForTests();
        return int(std::count(sent.begin(), sent.end(), name));
    }
};

TEST_F(EnergyRecoverTest, LivesComeBackOneEvery1800Seconds) {
    // Starts are given in seconds before now. In the first row 4000 seconds are two periods of
    // 1800 and 400 over: 2 lives become 4, the start moves to 400 seconds ago and 1400 remain. Six
    // periods on 3 lives stop at 5, and 9 lives, above the limit, are left alone.
    struct Case {
        int32_t lives, startAgo;
        int32_t livesAfter, startAgoAfter, countdown;
        bool changed;
    } cases[] = {
        {2, 4000, 4, 400, 1400, true},
        {3, 3 * 3600, 5, 0, 0, true},
        {4, 1799, 4, 1799, 1, false},
        {4, 1800, 5, 0, 0, true},
        {0, 0, 0, 0, 1800, false},
        {1, 2 * 1800 + 5, 3, 5, 1795, true},
        {4, -600, 4, 0, 1800, false}, // the clock went back: the period starts again now
        {5, 4000, 5, 0, 0, false},
        {9, 4000, 9, 0, 0, false},
    };
    for (const Case& c : cases) {
        resetSingletons();
        UserManager* m = start();
        recover(); // made at the first tick, which the case follows
        m->getUserRef()->setEnergy(c.lives);
        m->getUserRef()->setEnergyUpdateTime(now() - c.startAgo);
        ProfileRefresh::clearForTests();
        recover()->checkEnergyIsFullTimer();
        EXPECT_EQ(m->getEnergy(), c.livesAfter) << c.lives << " " << c.startAgo;
        EXPECT_EQ(m->getUserRef()->getEnergyUpdateTime(), now() - c.startAgoAfter) << c.lives << " " << c.startAgo;
        EXPECT_EQ(recover()->getCountdownSecondRemain(), c.countdown) << c.lives << " " << c.startAgo;
        EXPECT_EQ(count("RefreshLife"), c.changed ? 1 : 0) << c.lives << " " << c.startAgo;
        EXPECT_EQ(restart()->getEnergy(), c.livesAfter) << "stored";
    }
}

TEST_F(EnergyRecoverTest, FullLivesHoldThePeriodStartInMemoryUntilALifeIsSpent) {
    UserManager* m = start();
    const int32_t stored = m->getUserRef()->getEnergyUpdateTime();
    runSeconds(1);
    // Taken after the first tick, so what that tick writes is not counted.
    const long writes = eng::UserStore::instance()->writeCountForTests();
    runSeconds(59);
    EXPECT_EQ(eng::UserStore::instance()->writeCountForTests(), writes + 1) << "only the daily play time, once a minute";
    EXPECT_EQ(raw("UserDefault_EnergyUpdateTime"), stored == 0 ? "-" : std::to_string(stored));
    EXPECT_EQ(m->getUserRef()->getEnergyUpdateTime(), now());

    ASSERT_TRUE(m->addEnergy(-1, true));
    // The spend itself stores the start, and the 1800 seconds run from here.
    EXPECT_EQ(raw("UserDefault_EnergyUpdateTime"), std::to_string(now()));
    runSeconds(1799);
    EXPECT_EQ(m->getEnergy(), 4);
    EXPECT_EQ(recover()->getCountdownSecondRemain(), 1);
    runSeconds(1);
    EXPECT_EQ(m->getEnergy(), 5);

    // Going to the background stores the start held in memory.
    runSeconds(10);
    recover()->saveTime();
    EXPECT_EQ(raw("UserDefault_EnergyUpdateTime"), std::to_string(now()));
}

TEST_F(EnergyRecoverTest, AKillRightAfterASpendAtFullLivesGivesNoFreeLife) {
    start();
    runSeconds(3 * 3600); // full lives for three hours: the stored start is old
    eng::UserStore::instance()->close();
    const int32_t spentAt = now();

    // SIGKILL cannot be caught, so what remains is what addEnergy had stored by the time it
    // returned. Had the old start stayed in the store, the three hours would give the life back at
    // the next load.
    testsupport::Child child = testsupport::Child::spawn([&](int) {
        eng::UserStore::instance()->open(file);
        UserManager* m = UserManager::getInstance();
        m->load();
        m->addEnergy(-1, true);
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_GT(child.pid, 0);
    const int status = child.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    UserManager* m = restart();
    recover()->checkEnergyIsFullTimer();
    EXPECT_EQ(m->getEnergy(), 4);
    EXPECT_EQ(recover()->getCountdownSecondRemain(), 1800);
    EXPECT_EQ(m->getUserRef()->getEnergyUpdateTime(), spentAt);
}

TEST_F(EnergyRecoverTest, InfiniteLivesShowTheirTimeThenTheRecoveryAgain) {
    UserManager* m = start();
    m->setEnergy(3);
    // 100 seconds of the period are gone, and it runs on during the 90 seconds of infinite lives,
    // so 190 are used up when the normal countdown returns.
    m->getUserRef()->setEnergyUpdateTime(now() - 100);
    m->setInfiniteEnergyOverTime(now() + 90);
    runSeconds(1);
    EXPECT_EQ(recover()->getMode(), UserEnergyRecoverManager::Infinite);
    EXPECT_EQ(recover()->getCountdownSecondRemain(), 89);
    runSeconds(89);
    EXPECT_EQ(recover()->getMode(), UserEnergyRecoverManager::Normal);
    EXPECT_EQ(recover()->getCountdownSecondRemain(), 1800 - 190);
}

TEST_F(EnergyRecoverTest, TheTickUnlocksTheBeginnerPackAtNoLives) {
    UserManager* m = start();
    m->setEnergy(0);
    // A period starting now keeps a life from coming back during the two ticks.
    m->getUserRef()->setEnergyUpdateTime(now());
    ASSERT_TRUE(EventSystemManager::getInstance()->checkNewBieUnlock());
    runSeconds(2);
    // Two seconds have passed; a time of now minus 1 shows that the second tick did not set it
    // again.
    EXPECT_EQ(EventSystemManager::getInstance()->getNewbieGiftTime(), static_cast<int>(now()) - 1)
        << "unlocked at the first tick, once";
    EXPECT_FALSE(EventSystemManager::getInstance()->checkNewBieUnlock());
    EXPECT_EQ(recover()->getLivesSeen(), 0);
}

} // namespace
