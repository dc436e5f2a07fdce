/*
 * Drives the social login from the platform's answer through the pull of the cloud copy to a plain
 * login, a logout or the conflict form. The fixture puts the device at level 30, and a test
 * chooses the pull reply and then taps form buttons. A login opens the wait form, the platform's
 * answer arrives from a Java thread, and the following frames carry the sequence on. An undecided
 * conflict is also kept in the user store, so it outlasts its form and holds back pushes until a
 * choice is made.
 */
#include <gtest/gtest.h>

#include "../ServicesFixture.h"
#include "app/CommonTools.h"
#include "app/RuntimeConfigManager.h"
#include "app/scenes/BaseScene.h"
#include "eng/FileUtils.h"
#include "eng/UserStore.h"
#include "game/uiform/UIFormConflict.h"
#include "game/uiform/UIFormFbLogin.h"
#include "game/uiform/Control/LocalControls.h"
#include "game/uiform/UIFormNetLoading.h"
#include "jni/Native.h"
#include "profile/FBLogic.h"
#include "support/FormFixture.h"
#include "support/GameServerRoutes.h"
#include "support/PngBytes.h"
#include "support/StandInScene.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace profiletest {
namespace {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

constexpr const char* kVela = "com/android/client/Vela";

class LoopbackLoginTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.ok());
        SDKConfig::setServers(server.url("/"), "");
        SDKConfig::appid = "com.game";
        // The forms have just the buttons and labels that the tests or the forms' code look up by
        // name, with no artwork.
        testsupport::FormFixture forms;
        forms.form("loading");
        forms.element("bt2", "", 0, 0, 100, 100);
        forms.form("fb_login");
        forms.element("bt2", "", 0, 0, 50, 50);
        forms.form("fb_confl");
        for (const char* name : {"bt1", "bt2", "bt3"}) forms.element(name, "", 0, 0, 50, 50);
        // Type 2 (a text label) needs the types before it; the others stay plain boxes.
        forms.controls.types = {{"UIAniBox", {3, 3, 3}}, {"UIButton", {3, 3, 3}}, {"UILabelTTF", {3, 3, 3, 1, 1, 3}}};
        for (const char* name : {"tb7", "tb11", "tb14", "tb17"}) {
            forms.element(name, "", 0, 0, 50, 50);
            auto& label = forms.controls.forms.back().elements.back();
            label.type = 2;
            // These three values fill the last three parameters, 1, 1 and 3, of the label type
            // above: two texts and a number.
            label.values.push_back({true, "", 0});
            label.values.push_back({true, "", 0});
            label.values.push_back({false, "", 20});
        }
        forms.load();
        vesk::registerLocalControls();
        vesk::RuntimeConfigManager::getInstance()->registerUI();
        qk::UIManager::getInstance()->initUISystem(scene);
        GameData::getInstance()->maxLevel = 100;
        manager = start();
        // The cloud copies are measured against this level: 30 is level with the device and 31 is
        // ahead of it.
        manager->setTopLevelId(30);
        const eng::Data png = testsupport::pngBytes(testsupport::Pixels::solid(2, 2, 1, 2, 3));
        server.route("GET", "/me.png", routes::reply(200, std::string(png.begin(), png.end())));
        server.route("POST", routes::kPushUserData, routes::reply(200, "{\"status\":1}"));
        // The user's picture address points at the loopback server, so the icon download stays
        // local too.
        side->returns("me", "()Ljava/lang/String;", user());
    }
    void TearDown() override {
        // One test registers scenes here, so the state manager is dropped before the next test can
        // meet them.
        qk::GameStateManager::destroyInstance();
        vesk::RuntimeConfigManager::destroyInstance();
        ServicesTest::TearDown();
    }

    std::string user(const std::string& id = "u42") const {
        return "{\"id\":\"" + id + "\",\"name\":\"Ann\",\"picture\":\"" + server.url("/me.png") + "\"}";
    }
    // A snapshot of the device's own format at that top level.
    std::string snapshot(int topLevel, bool landmarks = true) {
        // The copy is built by the device's own writer with a borrowed level. The level is put
        // back afterwards, but the landmark map is left empty whatever it held before.
        const int kept = manager->getTopLevelId();
        manager->setTopLevelId(topLevel);
        if (landmarks) manager->getUserRef()->setUserGoldLandmarkMap({{1, 1}});
        const std::string text = manager->buildUserDefaultInfoJson();
        manager->setTopLevelId(kept);
        manager->getUserRef()->setUserGoldLandmarkMap({});
        return text;
    }
    void pullReplies(LoopbackServer::Reply reply) { server.route("POST", routes::kPullUserData, reply); }

    // Runs the login sequence, the platform answering ok.
    void login() {
        // The two callbacks fill separate lists: the first on a successful login, the second after
        // a choice in the conflict form.
        CommonTools::login([this](const std::string& u) { successes.push_back(u); },
                           [this](const std::string& u) { afterConflicts.push_back(u); });
        EXPECT_TRUE(CommonTools::hasNetLoading());
        // The answer comes in on a Java thread, as on a device. The frame() after it lets the
        // game's own thread act on it.
        side->onJavaThread([] { jni::callNative(kVela, "sns", "(IZI)V", 1, true, 0); });
        frame();
    }
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }
    vesk::UIFormConflict* conflict() {
        return qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormConflict>("fb_confl");
    }
    static void tap(qk::UIBase* form, const char* name) {
        // A failed ASSERT leaves this helper but not the test that called it. The button's
        // callback is run directly, so its position on the form plays no part.
        ASSERT_NE(form, nullptr);
        qk::UIBase* button = form->getChildByName(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->touchEndCallback());
        button->touchEndCallback()(button);
    }

    LoopbackServer server;
    UserManager* manager = nullptr;
    std::vector<std::string> successes;
    std::vector<std::string> afterConflicts;
};

TEST_F(LoopbackLoginTest, PullRepliesDecideBetweenTheConflictFormAndAPlainLogin) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        bool success;
        bool conflict;
    };
    // A reply saying there is no copy, an equal level and an impossible level of -7 all end in a
    // plain login. Unreadable, oversized or failing replies log out again, even when a 500 carries
    // a usable copy.
    const Case cases[] = {
        {"no cloud copy", "{\"status\":0,\"error\":\"\"}", 200, true, false},
        {"level with the device", "{\"status\":1,\"data\":" + snapshot(30) + "}", 200, true, false},
        {"ahead of the device", "{\"status\":1,\"data\":" + snapshot(31) + "}", 200, true, true},
        {"not json", "<html>", 200, false, false},
        {"status 2", "{\"status\":2}", 200, false, false},
        {"server error", "{\"status\":1,\"data\":" + snapshot(31) + "}", 500, false, false},
        {"hostile copy", "{\"status\":1,\"data\":{\"UserDefault_TopLevelId\":-7}}", 200, true, false},
        {"oversized", "{\"status\":0,\"pad\":\"" + std::string(FBLogic::kMaxReplyBytes, 'x') + "\"}", 200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        successes.clear();
        side->clearCalls();
        // The flag is set again for each case because a login without a conflict clears it.
        manager->setLoginInFBFirstTime(true);
        pullReplies(routes::reply(c.status, c.body));
        login();
        // The wait form closes at the end of the sequence, whichever way it went.
        ASSERT_TRUE(runUntil([&] { return !CommonTools::hasNetLoading(); }));
        settleHttp();
        // A conflict also counts as a successful login; the choice is reported later through the
        // other callback.
        EXPECT_EQ(successes.size(), c.success ? 1u : 0u);
        EXPECT_EQ(side->callsOf("logout").size(), c.success ? 0u : 1u);
        EXPECT_EQ(conflict() != nullptr, c.conflict);
        EXPECT_EQ(FBLogic::isConflictOpen(), c.conflict);
        // The first-login mark survives a failure and an open conflict, so just a login that is
        // settled at once clears it.
        EXPECT_EQ(manager->getUserExtendRef()->isLoginInFBFirstTime(), !c.success || c.conflict);
        EXPECT_EQ(manager->getTopLevelId(), 30) << "nothing applied before a choice";
        if (conflict()) {
            // "tb7" shows the device's level and "tb11" the cloud's. The label itself is checked
            // below as well, since the form's text map alone does not prove that anything is
            // drawn.
            EXPECT_EQ(conflict()->getTexts().at("tb7"), "30");
            EXPECT_EQ(conflict()->getTexts().at("tb11"), "31");
            auto* shown = conflict()->getChildByName<qk::UILabelTTF>("tb11");
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->getString(), "31");
            // "bt3" takes the cloud copy, which moves both the saved top level and the current
            // level to 31.
            tap(conflict(), "bt3");
            EXPECT_EQ(manager->getTopLevelId(), 31);
            EXPECT_EQ(GameData::getInstance()->curLevel, 31);
            EXPECT_FALSE(FBLogic::isConflictOpen());
            // The list is not cleared between cases; 1 holds because a single case in the table
            // leads to a conflict.
            EXPECT_EQ(afterConflicts.size(), 1u);
            // Back to 30, as the remaining cases expect to find the device there.
            manager->setTopLevelId(30);
        }
    }
    EXPECT_TRUE(eng::FileUtils::instance()->exists(FBLogic::iconPath("u42"))) << "the profile picture is kept";
}

TEST_F(LoopbackLoginTest, AConflictLeftOpenBlocksEveryPushUntilAChoice) {
    pullReplies(routes::reply(200, "{\"status\":1,\"data\":" + snapshot(31) + "}"));
    login();
    ASSERT_TRUE(runUntil([&] { return conflict() != nullptr; }));
    // "bt1" closes the form without deciding, so the flag must stay set both in memory and in the
    // store.
    tap(conflict(), "bt1");
    frame();
    EXPECT_EQ(conflict(), nullptr);
    EXPECT_TRUE(FBLogic::isConflictOpen());
    EXPECT_EQ(eng::UserStore::instance()->getBool(FBLogic::kConflictKey, false), true);

    // A won top level pushes through the same call: refused, called back false.
    std::vector<bool> results;
    FBLogic::pushUserData(user(), manager->buildUserDefaultInfoJson(), [&](bool ok) { results.push_back(ok); });
    // Settling first gives a wrongly sent push time to reach the server before the count is
    // checked.
    settleHttp();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(requestsTo(routes::kPushUserData), 0u);
    EXPECT_EQ(manager->getTopLevelId(), 30);

    // Logging in again and keeping the device's progress settles it and pushes.
    login();
    // The undecided conflict does not stop a new login from pulling, and the same reply opens the
    // form again.
    ASSERT_TRUE(runUntil([&] { return conflict() != nullptr; }));
    // "bt2" keeps the device's progress. The conflict flag is cleared at once, while the push
    // needs further frames to reach the server.
    tap(conflict(), "bt2");
    EXPECT_FALSE(FBLogic::isConflictOpen());
    ASSERT_TRUE(runUntil([&] { return requestsTo(routes::kPushUserData) == 1; }));
    // The push is the last request of the sequence, so it is at the back of the list.
    const auto pushed = server.requests().back();
    EXPECT_EQ(routes::formValue(pushed.body, "uid"), "u42");
    EXPECT_EQ(routes::formValue(pushed.body, "udata"), manager->buildUserDefaultInfoJson());
    EXPECT_EQ(manager->getTopLevelId(), 30);
}

TEST_F(LoopbackLoginTest, CancellingTheWaitFormDropsASlowReplyAndLogsOut) {
    // The delay of 800 ms keeps the reply under way while the wait form is cancelled.
    pullReplies(routes::reply(200, "{\"status\":1,\"data\":" + snapshot(31) + "}", std::chrono::milliseconds(800)));
    login();
    // The request must have reached the server first; an earlier cancel would not test a reply
    // that arrives too late.
    ASSERT_TRUE(runUntil([&] { return requestsTo(routes::kPullUserData) == 1; }));
    tap(qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormNetLoading>("loading"), "bt2");
    frame();
    EXPECT_FALSE(CommonTools::hasNetLoading());
    EXPECT_EQ(side->callsOf("logout").size(), 1u);
    // This waits out the slow reply. When it comes it may not report a success, open the form or
    // touch the level.
    settleHttp();
    EXPECT_TRUE(successes.empty());
    EXPECT_EQ(conflict(), nullptr);
    EXPECT_EQ(manager->getTopLevelId(), 30);
}

TEST_F(LoopbackLoginTest, TheLoginFormGoesBackToTheMainMapThroughTheLoadingSceneAfterAConflict) {
    // State 5 gets the loading scene and state 6 the map. Each factory keeps its own copy of the
    // name, because it runs long after this loop has ended.
    for (const auto& s : {std::pair<int, const char*>{5, "loading"}, {6, "map"}}) {
        const std::string name = s.second;
        qk::GameStateManager::getInstance()->regiterGameState(
            s.first, [name] { return testsupport::StandInScene::make(name); });
    }
    auto sceneName = [] {
        eng::Scene* running = eng::Director::instance()->getRunningScene();
        // With no running scene the name is "-", which would be recorded and fail the comparison,
        // so a gap between scenes does not go unnoticed.
        return running ? running->getName() : std::string("-");
    };
    pullReplies(routes::reply(200, "{\"status\":1,\"data\":" + snapshot(31) + "}"));
    // Here the login starts from the form's own button and not from CommonTools::login(), because
    // the way back to the map belongs to the form.
    tap(CommonTools::popUp<vesk::UIFormFbLogin>("fb_login"), "bt2");
    side->onJavaThread([] { jni::callNative(kVela, "sns", "(IZI)V", 1, true, 0); });
    ASSERT_TRUE(runUntil([&] { return conflict() != nullptr; }));
    tap(conflict(), "bt3");
    EXPECT_EQ(manager->getTopLevelId(), 31);
    // The named scenes in the order they run (transitions carry no name).
    std::vector<std::string> scenes;
    // 240 frames leave room for both scene changes. A name is added when it differs from the last
    // one, so a scene that runs for many frames appears once.
    for (int i = 0; i < 60 * 4; ++i) {
        frame();
        const std::string name = sceneName();
        if (!name.empty() && (scenes.empty() || scenes.back() != name)) scenes.push_back(name);
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"loading", "map"}));
}

TEST_F(LoopbackLoginTest, AnOldCopyWithoutLandmarksFillsThemAndPushesTheDevice) {
    CloudDataKit kit;
    // This older copy uses other key names and has no props and no landmarks.
    ASSERT_TRUE(FBLogic::parseUserDefaultInfo(R"({"UnlockLv":12,"Item_0":90,"LvStars":"33"})", kit));
    // The device owns two of prop 3 before the sync. The copy lists none, so they must be gone
    // afterwards.
    manager->addUserPropNumber(3, 2, false);
    FBLogic::syncCloudToLocal(kit);
    // The copy is applied even though it is behind: the device goes from 30 down to 12.
    EXPECT_EQ(manager->getTopLevelId(), 12);
    EXPECT_EQ(manager->getGolds(), 90);
    EXPECT_EQ(raw("UserDefault_Props"), "") << "the emptied list is stored at once";
    EXPECT_EQ(manager->getUserRef()->getUserGoldLandmarkMap().size(), 11u);
    ASSERT_TRUE(runUntil([&] { return requestsTo(routes::kPushUserData) == 1; }));
}

TEST(FBUserInfoTest, OnlyAnIdOfLettersAndDigitsMakesAUser) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Name and picture may be missing. The id must be a non-empty JSON string of letters and
    // digits; it also goes into the icon's file path, where "../a1" would lead out of the folder.
    const Case cases[] = {
        {R"({"id":"a1","name":"N","picture":"https://p/x.png"})", true},
        {R"({"id":"a1"})", true},
        {R"({"id":"../a1"})", false},
        {R"({"id":12})", false},
        {R"({"name":"N"})", false},
        {R"({"id":""})", false},
        {"[1]", false},
    };
    for (const Case& c : cases) {
        FBInfo info;
        EXPECT_EQ(FBLogic::parseUserInfo(c.text, info), c.ok) << c.text;
    }
}

} // namespace
} // namespace profiletest
