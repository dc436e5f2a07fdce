/*
 * Boots the application inside a test process and follows a start from preload through the cover
 * to the prologue or the map. The first tests check the config and text tools alone; the BootTest
 * cases run on a store and asset folder of their own. Each boot step happens inside Director
 * frames, so the tests push frames by hand and look at the running scene after them. Managers,
 * config and flags are process-wide, and resetStartup has to put them back between tests and
 * between two starts on one store. Some cases skip the boot and call a single PreloadScene step on
 * a prepared user instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../profile/ProfileFixture.h"
#include "app/AppDelegate.h"
#include "app/CommonTools.h"
#include "app/StartupConfig.h"
#include "app/scenes/GameScenes.h"
#include "app/scenes/PreloadScene.h"
#include "eng/AppEntry.h"
#include "eng/Device.h"
#include "eng/FileUtils.h"
#include "eng/Platform.h"
#include "eng/Transition.h"
#include "game/cover/LoadResourceProcessor.h"
#include "jni/BridgeMethods.h"
#include "jni/JavaSide.h"
#include "jni/ScriptedJavaSide.h"
#include "profile/GameData.h"
#include "profile/ActConfig.h"
#include "support/ChildProcess.h"
#include "support/FormFixture.h"
#include "veskCore/component/ResourceManager.h"
#include "veskCore/component/Tools.h"

namespace {

using profiletest::ProfileTest;
using Events = std::vector<std::pair<std::string, std::string>>;

// Height divided by width decides: 2160/1080 is 2.0, 1920/1080 about 1.78, 2560/1600 is 1.6,
// 2048/1536 about 1.33 and 1500/1200 is 1.25.
TEST(StartupConfigTest, ScreenRatiosChooseTheTypeAndFit) {
    const struct {
        float w, h;
        int type;
        eng::FitPolicy fit;
    } cases[] = {
        {1080, 2160, StartupConfig::kLong, eng::FitPolicy::FixedWidth},
        {1080, 1920, StartupConfig::kTall, eng::FitPolicy::FixedWidth},
        {1600, 2560, StartupConfig::kNarrow, eng::FitPolicy::FixedHeight},
        {1536, 2048, StartupConfig::kSquare, eng::FitPolicy::FixedHeight},
        {1200, 1500, StartupConfig::kTall, eng::FitPolicy::FixedWidth}, // below 1.3: left as it was
    };
    for (const auto& c : cases) {
        // The last row expects the type a fresh config holds. Without the reset it would still see
        // kSquare from the row before it.
        StartupConfig::getInstance()->resetForTests();
        StartupConfig::getInstance()->initResolutionType(eng::Size(c.w, c.h));
        const int type = StartupConfig::getInstance()->getResolutionType();
        EXPECT_EQ(type, c.type) << c.w << "x" << c.h;
        EXPECT_EQ(StartupConfig::fitPolicyOf(type), c.fit) << c.w << "x" << c.h;
    }
    // A number that is none of the types above gets no fit at all rather than a default one.
    EXPECT_EQ(StartupConfig::fitPolicyOf(9), eng::FitPolicy::None);
}

// Every row starts from 720 x 1280, and each key is judged alone: the text "640" leaves the width
// at 720 while the height next to it still becomes 1136. A negative or huge number, an array
// around the object, broken JSON and an empty text all leave the sizes as they were.
TEST(StartupConfigTest, OnlyNumbersOfAnObjectChangeTheSizes) {
    const struct {
        const char* text;
        float w, h;
    } cases[] = {
        {"{\"designResolutionSize_w\": 640}", 640, 1280},
        {"[{\"designResolutionSize_w\": 640}]", 720, 1280},
        {"{\"designResolutionSize_w\": \"640\", \"designResolutionSize_h\": 1136}", 720, 1136},
        {"{\"designResolutionSize_w\": -5, \"designResolutionSize_h\": 1e30}", 720, 1280},
        {"{broken", 720, 1280},
        {"", 720, 1280},
    };
    for (const auto& c : cases) {
        StartupConfig::getInstance()->resetForTests();
        StartupConfig::getInstance()->initStartupConfigFromText(c.text);
        EXPECT_EQ(StartupConfig::getInstance()->getDesignResolutionSize().width, c.w) << c.text;
        EXPECT_EQ(StartupConfig::getInstance()->getDesignResolutionSize().height, c.h) << c.text;
    }
}

// In these rows the width acts as a byte count, and a letter that begins inside it is kept whole.
// Six two-byte letters make 12, so five stay within 10. Nine plain letters and a three-byte one
// also make 12, but the last begins after 9 and stays; the dots follow although nothing was cut.
TEST(ToolsTest, FormatNameCountsLettersByTheirLeadByte) {
    const struct {
        std::string in;
        int width;
        std::string out;
    } cases[] = {
        {"", 10, ""},
        {"abcdefghijkl", 10, "abcdefghij..."},
        {"abcdefghij", 10, "abcdefghij"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."},
        {"abcdefghi\xE4\xB8\xAD", 10, "abcdefghi\xE4\xB8\xAD..."},
        // A lead byte promising more than is left stops at the end.
        {"abcdefghijk\xF0\x9F", 12, "abcdefghijk\xF0\x9F..."},
    };
    for (const auto& c : cases) EXPECT_EQ(qk::Tools::formatName(c.in, c.width), c.out) << c.in;
}

// Parts are compared as numbers, so 10 is above 9 and 2 is below 10, where a text comparison would
// say the opposite. A part that one side lacks counts as 0, which makes "1.1" equal to "1.1.0".
TEST(ToolsTest, VersionsCompareNumberByNumber) {
    EXPECT_EQ(qk::Tools::compareVersions("1.10.0", "1.9.0"), 1);
    EXPECT_EQ(qk::Tools::compareVersions("1.1", "1.1.0"), 0);
    EXPECT_EQ(qk::Tools::compareVersions("1.1.0", "1.1.1"), -1);
    EXPECT_EQ(qk::Tools::compareVersions("2", "10"), -1);
}

// A phone start on a store and an asset folder of the test's own.
class BootTest : public ProfileTest {
protected:
    // The base goes first, then the process-wide state is cleared, and the form files are written
    // last because writeAssets turns the fixture's forms into bytes at that moment. A form added
    // later would not be in the file.
    void SetUp() override {
        ProfileTest::SetUp();
        resetStartup();
        fixture.controls.types = {{"plain", {3, 3, 3}}, {"button", {3, 3, 3}}};
        for (const char* form : {"zhuanchang", "top_ui", "ch_sw", "battleui", "tips_2", "setting", "icon_fly",
                                 "dialogue_7", "chapter_0"})
            fixture.form(form);
        fixture.form("cover");
        fixture.element("bt1", "", 210, 880, 300, 110);
        // This changes the element added just before, the last one of the last form, so it must
        // directly follow its element call.
        fixture.controls.forms.back().elements.back().type = 1;
        fixture.form("quit");
        fixture.element("bt1", "", 210, 700, 300, 100);
        fixture.form("exit_game");
        fixture.element("bt5", "", 210, 700, 300, 100);
        fixture.form("standby");
        writeAssets();
    }
    // Runs in the reverse order of SetUp, so the startup state is dropped while the base's profile
    // is still in place.
    void TearDown() override {
        resetStartup();
        ProfileTest::TearDown();
    }
    // Puts back the state that outlives a test and a simulated restart. SetUp, TearDown and
    // relaunch all use it, so a new process-wide value that a start changes belongs here as well.
    static void resetStartup() {
        qk::GameStateManager::destroyInstance();
        StartupConfig::getInstance()->resetForTests();
        ResourceManager::getInstance()->clear();
        // Left true from an earlier start, this flag would let a later check on it pass before
        // that start had loaded anything.
        AppDelegate::EveryManagerIsInited = false;
        CommonTools::formNameStack.clear();
        // The back key test stores a function that refers to one of its loop variables. It must
        // not survive that test, as calling it afterwards would read a dead object.
        vesk::GameSceneBase::teachRunning = nullptr;
        ActConfig::getInstance()->setBackgroundTime(0);
    }
    // The folder name is added straight to the path, so assets.path() has to end with a separator.
    // A failed assertion leaves only this helper, not the test that called it.
    void writeAssets() {
        const std::string ui = assets.path() + "UI";
        ASSERT_EQ(::mkdir(ui.c_str(), 0755), 0);
        auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
            // The stream is a temporary that closes at the end of the statement, so the file is
            // complete when the lambda returns.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
        };
        write(ui + "/uiform.bin", fixture.formBytes());
        write(ui + "/uicontrol.bin", fixture.controlBytes());
        eng::FileUtils::instance()->addSearchPath(assets.path(), true);
    }

    // The application is loaded and its surface made; frames run until the
    // running scene has the class, at most the limit.
    template <class Scene>
    Scene* runUntil(int limit) {
        // The scene is checked before each frame, so one that already runs costs no frame, and
        // once more after the last frame. While a transition is the running scene the cast gives
        // null and the loop goes on.
        for (int i = 0; i < limit; ++i) {
            if (auto* s = dynamic_cast<Scene*>(eng::Director::instance()->getRunningScene())) return s;
            eng::Director::instance()->runFrame(1 / 60.f);
        }
        return dynamic_cast<Scene*>(eng::Director::instance()->getRunningScene());
    }
    // A player who has seen the prologue.
    void launchReturning() {
        // The flag has to be in the store before the launch; with it still unset the cover would
        // move on to the prologue by itself.
        eng::UserStore::instance()->setBool("UserDefault_isFirstTimeEnterPreDirect", false);
        launch();
    }
    // The delegate is asked for only after eng_app_init, and onLaunch brings the start up to the
    // point where frames can run.
    void launch() {
        eng_app_init(nullptr);
        ASSERT_TRUE(AppDelegate::current()->onLaunch());
    }
    // Acts as a second process on the same store: what was saved stays, while the state in memory
    // starts over. Callers must fetch UserManager again afterwards instead of using a pointer from
    // before.
    void relaunch() {
        restart();
        resetStartup();
        launch();
    }
    // Both phases carry the same touch id, so they form one tap. No frame runs in between, so two
    // calls in a row reach the game within the same frame. The y value counts from the bottom,
    // hence the 1280 minus the form's y at the callers.
    void tapAt(float x, float y) {
        eng::Platform::injectTouch(eng::TouchPhase::Began, 1, eng::Vec2(x, y));
        eng::Platform::injectTouch(eng::TouchPhase::Ended, 1, eng::Vec2(x, y));
    }

    testsupport::FormFixture fixture;
    // gtest builds a new fixture object for every test, so each gets its own folder and the mkdir
    // in writeAssets finds no "UI" left over.
    testsupport::TempFolder assets{"assets"};
};

// Walks through two starts on one store: the first goes on to the prologue by itself, the second
// waits on the cover for a tap.
TEST_F(BootTest, TheCoverComesAfterThirteenUpdatesThenThePrologueOnceThenTheMap) {
    launch();
    auto* preload = runUntil<vesk::PreloadScene>(2);
    ASSERT_NE(preload, nullptr);
    // The extra reference keeps the preload scene alive once the director replaces it, so its step
    // can still be read after the thirteenth frame.
    eng::RefPtr<vesk::PreloadScene> keep(preload);
    for (int i = 0; i < 13; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(preload->getStep(), 13);
    ASSERT_NE(runUntil<vesk::CoverScene>(1), nullptr) << "switched in the frame after step 12";

    // A first start: the gift once, top level 1, and the prologue as soon as loading ends.
    UserManager* user = UserManager::getInstance();
    EXPECT_EQ(user->getGolds(), 100);
    EXPECT_EQ(user->getTopLevelId(), 1);
    EXPECT_EQ(GameData::getInstance()->curLevel, 1);
    EXPECT_FALSE(user->getUserRef()->isNewPlayer());
    ASSERT_NE(runUntil<vesk::PrologueScene>(10), nullptr);
    EXPECT_TRUE(AppDelegate::EveryManagerIsInited);
    // The prologue's own flag is already stored as used, which is why the second start below does
    // not show it again.
    EXPECT_FALSE(user->getUserRef()->isFirstTimeEnterPreDirect());

    // The second start on the same store waits on the cover for the start button.
    relaunch();
    ASSERT_NE(runUntil<vesk::CoverScene>(20), nullptr);
    // Ten frames were enough for the first start to leave the cover, so still being there after
    // ten shows that it waits and is not merely slow.
    for (int i = 0; i < 10; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    ASSERT_NE(dynamic_cast<vesk::CoverScene*>(eng::Director::instance()->getRunningScene()), nullptr);
    user = UserManager::getInstance();
    EXPECT_EQ(user->getGolds(), 100) << "no second gift";
    // The start button spans 210 to 510 across and 880 to 990 down, so its centre is (360, 935).
    // The second tap comes before any frame and must not count as another entry to the map.
    tapAt(360, 1280 - 935);
    tapAt(360, 1280 - 935);
    ASSERT_NE(runUntil<vesk::NewMainScene>(5), nullptr);
    EXPECT_TRUE(GameData::getInstance()->mapCloud);
    EXPECT_EQ(user->getEnterBigMapCount(), 1) << "one tap counted; the button is off after it";
}

// Runs a whole start for each of the two answers and looks at the flags once the cover is reached.
TEST_F(BootTest, TheActivitysShaderAnswerSwitchesTheShaderStageForTheRun) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "on" : "off");
        auto side = std::make_shared<jni::ScriptedJavaSide>();
        side->returns(jni::kCheckShaderEffectOpen.name, jni::kCheckShaderEffectOpen.signature, open);
        // The scripted side has to be in place before the relaunch, since the question is asked
        // during the start.
        jni::setJavaSide(side);
        // Starts from the opposite of the expected value, so the check below can pass only if the
        // start wrote the flag.
        GameData::getInstance()->shaderFlag = !open;
        relaunch();
        ASSERT_NE(runUntil<vesk::CoverScene>(20), nullptr);
        EXPECT_EQ(GameData::getInstance()->renderCheck, open);
        EXPECT_EQ(GameData::getInstance()->shaderFlag, open);
    }
    // resetStartup touches neither the Java side nor the shader flag, so both are put back by hand
    // for the tests that follow.
    jni::setJavaSide(nullptr);
    GameData::getInstance()->shaderFlag = false;
}

// Ends a child process in the middle of handing out the gift, then gives the gift again in the
// parent on the store the child left behind.
TEST_F(BootTest, AKillAfterTheGiftsFirstWriteNeverGivesItTwice) {
    testsupport::Child child = testsupport::Child::spawn([&](int) {
        eng::UserStore* store = eng::UserStore::instance();
        UserManager::getInstance()->load();
        // The hook is set after the load, so it is the gift's own first commit that ends the child
        // with status 0. A gift that commits nothing runs on to the return and shows up as 2.
        store->setCommitHookForTests([](long) { ::_exit(0); });
        vesk::PreloadScene::giveNewPlayerGift();
        return 2;
    });
    ASSERT_GT(child.pid, 0);
    const int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    UserManager* user = restart();
    // The total has to be 100 whether or not the child's single write already held the gift; 0
    // would mean it got lost and 200 that it came twice.
    vesk::PreloadScene::giveNewPlayerGift();
    EXPECT_EQ(user->getGolds(), 100);
    EXPECT_FALSE(user->getUserRef()->isNewPlayer());
}

// Three day starts on one store: the day after the first entry, the same day again, and day 3.
TEST_F(BootTest, ADayChangeSendsItsEventsOnceADay) {
    UserManager* user = start();
    user->setFirstEnterGameDay(qk::Tools::getDays());
    // This first call stores today's number; only after that does moving the clock by 86400
    // seconds count as a day change.
    vesk::PreloadScene::initDay();
    clock->advance(86400);
    user = restart();
    user->getUserAnalysisRef()->setDailyThreeCostCoins(0);
    VelaSDK::clearEventsForTests();
    vesk::PreloadScene::initDay();
    const Events expected = {{"firstday_passlevels", "level,passlevel_0"},
                             {"newplayer_passlevel_1", "level,level_1"},
                             {"newplayer_passlevel_1", "level_1"},
                             {"share_times", "share,times_0"},
                             {"coins_num", "num_0"},
                             {"spend_coins_num", "num_0"}};
    // The whole list is compared, so a missing, additional or reordered event fails. The two
    // events named newplayer_passlevel_1 differ only in their parameter, and both are wanted.
    EXPECT_EQ(VelaSDK::sentEventsForTests(), expected);
    EXPECT_EQ(raw("UserDefault_Day"), std::to_string(qk::Tools::getDays()));

    // The day number now in the store equals today's, so another start on that day sends nothing.
    user = restart();
    VelaSDK::clearEventsForTests();
    vesk::PreloadScene::initDay();
    EXPECT_TRUE(VelaSDK::sentEventsForTests().empty());

    // Day 3: the three-day spending check inside the day's first start.
    clock->advance(2 * 86400);
    user = restart();
    // 350 coins lie above the 300 that the last event's name carries. The counter has to be back
    // at 0 afterwards, so the next period starts empty.
    user->getUserAnalysisRef()->setDailyThreeCostCoins(350);
    VelaSDK::clearEventsForTests();
    vesk::PreloadScene::initDay();
    const Events& sent = VelaSDK::sentEventsForTests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), Events::value_type("newplayer_passlevel_3", "level_1"));
    EXPECT_EQ(sent.back(), Events::value_type("expend_coins_300_in3day", "default,default"));
    EXPECT_EQ(user->getUserAnalysisRef()->getDailyThreeCostCoins(), 0);
}

// The number before "D" is the day of the next sign-in. A day that has passed, or an empty text,
// sets the level back to 1 and offers the gift. Today offers the gift and keeps level 3, but takes
// level 8 back to 1. Tomorrow changes nothing.
TEST_F(BootTest, SignInTextsCompareTheirDayNumbers) {
    const int today = qk::Tools::getDays();
    const struct {
        std::string stored;
        int levelBefore;
        bool giftBefore;
        int levelAfter;
        bool giftAfter;
    } cases[] = {
        {std::to_string(today - 1) + "D_DailySignIn", 4, false, 1, true},
        {std::to_string(today) + "D_DailySignIn", 8, false, 1, true},
        {std::to_string(today) + "D_DailySignIn", 3, false, 3, true},
        {std::to_string(today + 1) + "D_DailySignIn", 4, false, 4, false},
        // Fewer digits sort after as text, yet the day is long past.
        {"99D_DailySignIn", 4, false, 1, true},
        {"", 4, false, 1, true},
    };
    for (const auto& c : cases) {
        // The text goes into the store before the restart so that the new manager loads it; level
        // and gift are then set on that new manager.
        eng::UserStore::instance()->setString("UserDefault_NextSignIndate", c.stored);
        UserManager* user = restart();
        user->setDailySignInLv(c.levelBefore);
        user->setCanGetDailyGift(c.giftBefore);
        vesk::PreloadScene::initSign();
        EXPECT_EQ(user->getUserExtendRef()->getDailySignInLv(), c.levelAfter) << c.stored;
        EXPECT_EQ(user->getUserExtendRef()->isCanGetDailyGift(), c.giftAfter) << c.stored;
    }
}

// Languages the game has no number for, such as Dutch or Arabic, get 0, the same as English.
TEST_F(BootTest, DeviceLanguagesMapToGameLanguages) {
    using L = eng::Language;
    const std::pair<L, int> table[] = {{L::Chinese, 8}, {L::French, 2},  {L::Italian, 0},  {L::German, 1},
                                       {L::Spanish, 5}, {L::Dutch, 0},   {L::Russian, 7},  {L::Korean, 4},
                                       {L::Japanese, 3}, {L::Hungarian, 0}, {L::Portuguese, 6}, {L::English, 0},
                                       {L::Arabic, 0}};
    for (const auto& row : table)
        EXPECT_EQ(vesk::PreloadScene::gameLanguageOf(row.first), row.second) << static_cast<int>(row.first);

    // Only 0 and 8 are kept, and 8 only when the language file knows it.
    for (L device : {L::German, L::Chinese}) {
        eng::Device::setSystemLanguageForTests(device);
        UserManager* user = restart();
        // -1 is neither of the values that can be kept, so finding 0 afterwards proves that
        // initLanguage made the choice. German maps to 1, which is not kept; Chinese maps to 8 but
        // also ends at 0 with the language data of this test.
        user->setLanguage(-1);
        vesk::PreloadScene::initLanguage();
        EXPECT_EQ(user->getUserExtendRef()->getLanguage(), 0) << static_cast<int>(device);
    }
}

TEST_F(BootTest, SceneSwitchesKeepOrEmptyTheFormNamesAndWaitForTheLoadingScene) {
    launchReturning();
    ASSERT_NE(runUntil<vesk::CoverScene>(20), nullptr);
    eng::Director* director = eng::Director::instance();

    EXPECT_EQ(CommonTools::replaceScene(42, 0.5f), nullptr) << "an unregistered state switches nothing";
    // A switch with duration 0 keeps the remembered form names, and one with a fade empties them.
    // No frame runs between the two calls, so only the later one has to lead to the map.
    CommonTools::formNameStack = {"a"};
    ASSERT_NE(CommonTools::replaceScene(vesk::kStateMainMap, 0), nullptr);
    EXPECT_EQ(CommonTools::formNameStack.size(), 1u);
    ASSERT_NE(CommonTools::replaceScene(vesk::kStateMainMap, 0.5f), nullptr);
    EXPECT_TRUE(CommonTools::formNameStack.empty());
    ASSERT_NE(runUntil<vesk::NewMainScene>(60), nullptr);

    CommonTools::replaceSceneWithLoading(vesk::kStateMainMap, 1.0f, 1.0f);
    // The director takes the new scene at the next frame; before that, the running scene is still
    // the old one.
    director->runFrame(1 / 60.f);
    auto* toLoading = dynamic_cast<eng::TransitionFade*>(director->getRunningScene());
    ASSERT_NE(toLoading, nullptr);
    EXPECT_FLOAT_EQ(toLoading->getDuration(), 1.0f);
    EXPECT_NE(dynamic_cast<vesk::LoadingScene*>(toLoading->getInScene()), nullptr);
    int frames = 0;
    // A 1 s fade at 60 frames a second takes about 60 steps, and the tolerance of 2 covers the
    // frames at either end. The cap of 200 ends the loop if the loading scene never comes.
    while (!dynamic_cast<vesk::LoadingScene*>(director->getRunningScene()) && frames < 200) {
        director->runFrame(1 / 60.f);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 2);
    // Counting starts over, so this loop measures only the stay on the loading scene, until the
    // second fade starts.
    frames = 0;
    while (!dynamic_cast<eng::TransitionFade*>(director->getRunningScene()) && frames < 200) {
        director->runFrame(1 / 60.f);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 2) << "1 s on the loading scene";
    auto* toMap = dynamic_cast<eng::TransitionFade*>(director->getRunningScene());
    ASSERT_NE(toMap, nullptr);
    EXPECT_FLOAT_EQ(toMap->getDuration(), 1.0f);
    EXPECT_NE(dynamic_cast<vesk::NewMainScene*>(toMap->getInScene()), nullptr);
}

// Checks one press of the back key at a time against the form that is on top afterwards, in the
// cover, the map and a level.
TEST_F(BootTest, TheBackKeyFollowsEachScenesTable) {
    launchReturning();
    ASSERT_NE(runUntil<vesk::CoverScene>(20), nullptr);
    qk::UIManager* ui = qk::UIManager::getInstance();
    // Sends press and release and then runs a frame, so the effect can be checked as soon as the
    // call returns.
    auto back = [] {
        eng::Platform::injectKey(eng::KeyCode::Back, true);
        eng::Platform::injectKey(eng::KeyCode::Back, false);
        eng::Director::instance()->runFrame(1 / 60.f);
    };
    auto top = [ui] {
        qk::UIBase* form = ui->getTopPopUpForm();
        return form ? form->getFormName() : std::string("-");
    };
    // Cover: the award form stays, another pop-up closes, with none "quit" opens.
    ui->popUpFormByName("tips_2", false);
    back();
    EXPECT_EQ(top(), "tips_2");
    ui->removeAllPopUpForm();
    ui->popUpFormByName("setting", false);
    back();
    EXPECT_EQ(top(), "-");
    // One press does one thing: the press before only closed "setting", and it takes this one,
    // with no pop-up left, to open "quit".
    back();
    EXPECT_EQ(top(), "quit");

    // Main map: "icon_fly" and "dialogue..." stay, "setting" leaves, nothing while a tutorial runs.
    ui->removeAllPopUpForm();
    CommonTools::replaceScene(vesk::kStateMainMap, 0);
    ASSERT_NE(runUntil<vesk::NewMainScene>(5), nullptr);
    const struct {
        const char* form;
        bool teach;
        const char* after;
    } mapCases[] = {{"icon_fly", false, "icon_fly"}, {"dialogue_7", false, "dialogue_7"},
                    {"setting", true, "setting"}};
    for (const auto& c : mapCases) {
        ui->removeAllPopUpForm();
        ui->popUpFormByName(c.form, false);
        // The lambda refers to this round's case, so it is valid only inside the loop and is
        // cleared right after it.
        vesk::GameSceneBase::teachRunning = [&c] { return c.teach; };
        back();
        EXPECT_EQ(top(), c.after) << c.form;
    }
    vesk::GameSceneBase::teachRunning = nullptr;
    ui->removeAllPopUpForm();
    int outs = 0;
    // Counting the out actions shows that the form leaves by its own way out instead of being
    // removed directly.
    ui->popUpFormByName("setting", false)->outActionDelegate.add([&outs](qk::UIBase*) { ++outs; });
    back();
    EXPECT_EQ(outs, 1) << "it runs its out action, which closes it";
    ui->removeAllPopUpForm();
    eng::Director::instance()->runFrame(1 / 60.f);
    back();
    EXPECT_EQ(top(), "exit_game");

    // In a level: a touch-enabled "standby" leads back to the map through the loading scene.
    ui->removeAllPopUpForm();
    CommonTools::replaceScene(vesk::kStateGame, 0);
    ASSERT_NE(runUntil<vesk::GameScene>(5), nullptr);
    ui->popUpFormByName("standby", false);
    // The pre-level form takes touch half a second after it opens.
    for (int i = 0; i < 40; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    back();
    // The flag is set by the key press itself, while the fade to the loading scene shows only
    // after one more frame.
    EXPECT_TRUE(GameData::getInstance()->backFromGame);
    eng::Director::instance()->runFrame(1 / 60.f);
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::instance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_NE(dynamic_cast<vesk::LoadingScene*>(fade->getInScene()), nullptr);
}

// Stops at the preload scene, before the cover can set the flag, and then sets it by hand for both
// cases. False has to come first, because that pass expects no play time in the store yet and the
// second pass writes it.
TEST_F(BootTest, BackgroundAndFrontTouchTheServicesOnlyOnceTheCoverHasLoaded) {
    launch();
    ASSERT_NE(runUntil<vesk::PreloadScene>(2), nullptr);
    AppDelegate* app = AppDelegate::current();
    for (bool inited : {false, true}) {
        AppDelegate::EveryManagerIsInited = inited;
        ActConfig::getInstance()->setBackgroundTime(0);
        // Two different times make a value written in the wrong pass visible.
        GameData::getInstance()->playTimeToday = inited ? 321 : 123;
        app->onEnterBackground();
        // Today's play time, kept in memory, is stored on the way out.
        EXPECT_EQ(raw("UserDefault_DailyPlayTime"), inited ? "321" : "-") << inited;
        EXPECT_FALSE(eng::Director::instance()->isDrawing());
        EXPECT_EQ(ActConfig::getInstance()->getBackgroundTime(), inited ? now() : 0) << inited;
        // 77 is a mark that the return to the front must leave alone as long as the managers are
        // not ready; once they are, the time goes back to 0.
        if (!inited) ActConfig::getInstance()->setBackgroundTime(77);
        app->onEnterForeground();
        EXPECT_TRUE(eng::Director::instance()->isDrawing());
        EXPECT_EQ(ActConfig::getInstance()->getBackgroundTime(), inited ? 0 : 77) << inited;
    }
}

// Four files give steps of 25: progress is reported as 0, 25, 50 and 75, and the end is told by
// the done callback alone, without a report of 100.
TEST_F(BootTest, TheLoaderReportsEachFileAndStopsWithItsOwner) {
    ResourceManager::getInstance()->loadResourceConfigFromText(
        R"({"json": ["a.json", "b.json"], "xml": ["c.xml", "d.xml"]})");
    std::vector<float> reports;
    int done = 0;
    eng::Node* owner = addNode(scene, "owner");
    vesk::LoadResourceProcessor::start(owner, [&](float p) { reports.push_back(p); }, [&] { ++done; });
    for (int i = 0; i < 6; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(reports, (std::vector<float>{0, 25, 50, 75}));
    EXPECT_EQ(done, 1);

    reports.clear();
    done = 0;
    eng::Node* leaving = addNode(scene, "leaving");
    vesk::LoadResourceProcessor::start(leaving, [&](float p) { reports.push_back(p); }, [&] { ++done; });
    eng::Director::instance()->runFrame(1 / 60.f);
    // Once the owner has left the tree the loader must stay silent, so at most the report of the
    // first frame has arrived. The callbacks refer to locals of this test, which is one more
    // reason why a loader may not outlive its owner.
    leaving->removeFromParent();
    for (int i = 0; i < 6; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_LE(reports.size(), 1u);
    EXPECT_EQ(done, 0);
}

} // namespace
