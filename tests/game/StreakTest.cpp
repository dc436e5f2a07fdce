/*
 * Checks how a win streak rises, survives or ends, and what its stage gives: fewer moves, boosters
 * before a level and an animation. The stage, the cut levels and the in-level mark are kept in the
 * user store, while the remaining time comes from the activity settings. Tests set these and then
 * reload the manager, so loading is covered together with the rule. The Java side is replaced by a
 * scripted one where a remote setting is needed.
 */
#include "MetaFixture.h"

#include "game/uiform/StreakManager.h"
#include "jni/JavaSide.h"
#include "jni/ScriptedJavaSide.h"
#include "skel/AnimationState.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/animation/Spine.h"

namespace gametest {
namespace {

class StreakTest : public MetaTest {
protected:
    // The scripted Java side is global, so it is taken out before the base fixture cleans up.
    void TearDown() override {
        jni::resetForTests();
        MetaTest::TearDown();
    }
    StreakManager* streak() { return StreakManager::getInstance(); }
    // Goes through the store and a new manager instead of setting a member, so nothing remembered
    // from an earlier stage remains.
    void setStage(int stage) {
        eng::UserStore::instance()->setInt(StreakManager::kStageKey, stage);
        StreakManager::destroyInstance();
        streak()->load();
    }
    // Call this before the manager loads. It drops the previous script and answers the config call
    // with the given text.
    void remote(const std::string& value) {
        jni::resetForTests();
        side = std::make_shared<jni::ScriptedJavaSide>();
        jni::setJavaSide(side);
        side->returns("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;", value);
    }
    std::shared_ptr<jni::ScriptedJavaSide> side;
};

TEST_F(StreakTest, OpenAndTheMoveCutFollowTopLevelActivityTimeAndStage) {
    // The streak opens at top level 30, with time left and the system unlocked; the cut of 5 also
    // needs stage 3 or higher.
    const struct {
        int top, seconds, stage;
        bool unlocked, open;
        int cut;
    } cases[] = {
        {30, 1, 3, true, true, 5},   {29, 100, 3, true, false, 0}, {40, 0, 3, true, false, 0},
        {40, 100, 3, false, false, 0}, {40, 100, 2, true, true, 0}, {40, 100, 5, true, true, 5},
        {40, 100, 0, true, true, 0},
    };
    for (const auto& c : cases) {
        // A level once cut stays cut. Without this the last row, level 40 at stage 0, would still
        // get the 5 from the row before it.
        eng::UserStore::instance()->remove(StreakManager::kCutLevelsKey);
        EventSystemManager::getInstance()->setEventSystemUnlock(c.unlocked);
        user->setTopLevelId(c.top);
        setStreakTime(c.seconds);
        setStage(c.stage);
        EXPECT_EQ(streak()->isStreakOpen(), c.open) << c.top << " " << c.seconds << " " << c.stage;
        EXPECT_EQ(streak()->getSubtractMove(c.top - 1), 0) << "only the top level is cut";
        EXPECT_EQ(streak()->getSubtractMove(c.top), c.cut) << c.top << " " << c.seconds << " " << c.stage;
        EXPECT_EQ(raw(StreakManager::kCutLevelsKey), c.cut ? std::to_string(c.top) + "," : "-");
    }
}

TEST_F(StreakTest, ALevelOnceCutKeepsItsCutAfterTheStreakEnded) {
    user->setTopLevelId(57);
    setStreakTime(100);
    setStage(3);
    // Asking is what records level 57 as cut, so this call is needed for the check after the
    // restart.
    EXPECT_EQ(streak()->getSubtractMove(57), 5);
    streak()->setStreakFinish();
    setStreakTime(0);
    user = restart();
    user->setTopLevelId(58);
    streak()->load();
    EXPECT_EQ(streak()->getCurrentStreakStage(), 0);
    // Stage and time are both gone, so the 5 can come from the stored level list alone; 58 was not
    // in it.
    EXPECT_EQ(streak()->getSubtractMove(57), 5);
    EXPECT_EQ(streak()->getSubtractMove(58), 0);
}

TEST_F(StreakTest, TheLastSecondOfTheActivityEndsTheStreak) {
    user->setTopLevelId(30);
    setStreakTime(1);
    setStage(4);
    ASSERT_TRUE(streak()->isStreaking());
    // One tick takes the time from 1 to 0 and ends the streak in memory and in the store.
    streak()->runTimeCutdown();
    EXPECT_EQ(ActConfig::getInstance()->getActSurplusTime("streak"), 0);
    EXPECT_EQ(streak()->getCountdownText(), "00:00:00");
    EXPECT_EQ(streak()->getCurrentStreakStage(), 0);
    EXPECT_EQ(raw(StreakManager::kStageKey), "0");
    streak()->runTimeCutdown();
    EXPECT_EQ(ActConfig::getInstance()->getActSurplusTime("streak"), 0) << "closed: no further ticks";

    setStreakTime(3700);
    streak()->runTimeCutdown();
    // 3700 less one tick is 3699 seconds: 3600 + 60 + 39.
    EXPECT_EQ(streak()->getCountdownText(), "01:01:39");
}

TEST_F(StreakTest, AKillDuringALevelEndsTheStreakAndOneAfterAWinKeepsTheRisenStage) {
    setStreakTime(1000);
    setStage(4);
    streak()->addStreakStage();
    // The first rise goes from 4 to 5, the second meets the upper limit.
    streak()->addStreakStage();
    EXPECT_EQ(streak()->getCurrentStreakStage(), 5) << "stays at 5";
    EXPECT_EQ(raw(StreakManager::kStageKey), "5") << "stored at once";

    setStage(2);
    streak()->setGameStart();
    // Ends the level before the restart, so the next load finds none in progress and keeps the
    // stage, risen from 2 to 3.
    streak()->setGameOver();  // the win, before its rise
    streak()->addStreakStage();
    user = restart();  // killed before the map came back
    streak()->load();
    EXPECT_EQ(streak()->getCurrentStreakStage(), 3);

    // The reset function has to be registered before the call by name below can reach it.
    StreakManager::registerSeasonReset();
    ActConfig::getInstance()->callResetFunc("streak");
    EXPECT_EQ(streak()->getCurrentStreakStage(), 0) << "a new season";
    setStage(3);

    // No game over follows, so load() finds the level still marked as running, ends the streak and
    // clears the mark.
    streak()->setGameStart();
    user = restart();  // killed during the level
    streak()->load();
    EXPECT_EQ(streak()->getCurrentStreakStage(), 0);
    EXPECT_EQ(raw(StreakManager::kInLevelKey), "0");
}

TEST_F(StreakTest, TheRemoteMoveCutNeedsANonNegativeIntegerReduce) {
    // 0 is a valid setting and means no cut. A negative, quoted, fractional or too large number
    // falls back to 5, as do broken JSON and a missing field.
    const struct {
        const char* value;
        int cut;
    } cases[] = {{"{\"reduce\":3}", 3}, {"{\"reduce\":0}", 0}, {"{\"reduce\":-2}", 5}, {"{\"reduce\":\"4\"}", 5},
                 {"{\"reduce\":2.5}", 5}, {"not json", 5},        {"[3]", 5},           {"{}", 5},
                 {"{\"reduce\":99999999999}", 5}};
    for (const auto& c : cases) {
        remote(c.value);
        StreakManager::destroyInstance();
        streak()->load();
        EXPECT_EQ(streak()->getMoveCut(), c.cut) << c.value;
    }
}

TEST_F(StreakTest, StageBoostersBecomeOnePreLevelBoosterKind) {
    // The second digit is the stage, 3; the next two, 1 and 2, match one Line and two Wrap
    // boosters.
    EXPECT_EQ(StreakManager::streakPropKind(3, {StreakPropType_Line, StreakPropType_Wrap, StreakPropType_Wrap}),
              331200);
    const struct {
        int stage;
        int32_t kind;
    } cases[] = {{1, 311000}, {2, 321100}, {3, 331200}, {4, 341210}, {5, 352211}};
    setStreakTime(100);
    for (const auto& c : cases) {
        // Emptied for each stage, since the check below expects exactly the one entry just added.
        GameData::getInstance()->prevProps = GamePropBook();
        setStage(c.stage);
        streak()->addCurrentStreakStageProp();
        const GamePropBook& book = GameData::getInstance()->prevProps;
        ASSERT_EQ(book.size(), 1u) << c.stage;
        EXPECT_EQ(book.begin()->kind, c.kind) << c.stage;
    }
    GameData::getInstance()->prevProps = GamePropBook();
    setStage(0);
    streak()->addCurrentStreakStageProp();
    EXPECT_EQ(GameData::getInstance()->prevProps.size(), 0u);
    EXPECT_TRUE(StreakManager::getStreakProps(6).empty());
}

TEST_F(StreakTest, TheAnimationByFormAndStage) {
    setStreakTime(100);
    setStage(0);
    EXPECT_EQ(streak()->getStreakAni("more_5"), nullptr);
    EXPECT_EQ(streak()->getStreakAni("other"), nullptr);
    qk::Spine* standby = streak()->getStreakAni("standby");
    ASSERT_NE(standby, nullptr);
    EXPECT_EQ(standby->getAnimationName(0), "show0");
    setStage(2);
    // Takes the time from 100 to 99 seconds, the 00:01:39 read from the label below.
    streak()->runTimeCutdown();
    qk::Spine* more = streak()->getStreakAni("more_5");
    ASSERT_NE(more, nullptr);
    // The animation has to be in the running scene for the frames to carry it from show2 on to
    // losel2.
    scene->addChild(more);
    EXPECT_EQ(more->getAnimationName(0), "show2");
    frames(30);
    EXPECT_EQ(more->getAnimationName(0), "losel2");
    auto* label = dynamic_cast<qk::UIBase*>(more->getSlotChild("text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(text(label->getChildByName("tb25")), "00:01:39");
    streak()->runTimeCutdown();
    // The tick changes the time alone; the label inside the animation follows when this refresh is
    // called.
    qk::UIManager::getInstance()->callUIRefreshFunctionsWithName("UpdateTimerUI", false);
    EXPECT_EQ(text(label->getChildByName("tb25")), "00:01:38");
    setStreakTime(0);
    EXPECT_EQ(streak()->getStreakAni("standby"), nullptr);
}

} // namespace
} // namespace gametest
