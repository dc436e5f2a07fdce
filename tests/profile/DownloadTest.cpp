/*
 * Tests DownloadLogic against a local HTTP server: it asks the game server for a list of levels,
 * fetches the file named there and has the level in LevelManager replaced. The move limit tells
 * the versions apart, 20 for the levels loaded in SetUp and 3 for the offered one. init() starts
 * the requests, frames deliver the replies, and one more frame passes before the level changes. A
 * refused reply has to leave both the move limit and the version as they were.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "eng/Random.h"
#include "profile/net/DownloadLogic.h"
#include "support/AutoPlayer.h"
#include "support/GameServerRoutes.h"
#include "support/LevelBuilder.h"
#include "support/ScriptedBoardView.h"

namespace profiletest {
namespace {

using testsupport::LevelBuilder;
using testsupport::LoopbackServer;
namespace routes = testsupport::routes;

// Six by six, four colours, refilled from the top.
LevelBuilder level(int number, int moves) {
    return LevelBuilder(number)
        .board(std::vector<std::string>(6, "1 1 1 1 1 1"))
        .spawnersOnTop()
        .colours(4)
        .moves(moves)
        .seed(21)
        .target("1_1", 500);
}

class DownloadTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.ok());
        testsupport::LevelFile file;
        file.add(level(11, 20)).add(level(12, 20));
        manager = file.load();
        ASSERT_NE(manager->get(12), nullptr);
        SDKConfig::setServers(server.url("/"), "");
        SDKConfig::appid = "com.game";
        // The blank shows that values are escaped in the request body, where it becomes %20.
        SDKConfig::version = "2.0 beta";
    }
    void TearDown() override {
        LevelManager::destroyInstance();
        GameBoardActionRunner::resetRules();
        ServicesTest::TearDown();
    }

    // The file is served by the game server whatever address the list gives, so a case with
    // another address is decided by that address and not by a missing file.
    void offer(const std::string& fileBody, const std::string& url = "") {
        const std::string address = url.empty() ? server.url("/files/12.json") : url;
        routes::levelList(server, routes::levelListBody({{"12.1", address}}));
        routes::levelFile(server, "/files/12.json", fileBody);
    }

    int moves(int number) {
        Level* l = manager->get(number);
        if (!l) return -1;
        l->getTiles();
        return l->moveLimit;
    }
    int movesOf12() { return moves(12); }

    LoopbackServer server;
    LevelManager* manager = nullptr;
};

TEST_F(DownloadTest, LevelTwelveIsReplacedAfterTheQueueStepAndTheNewVersionPlays) {
    offer(level(12, 3).entry());
    // The running game is built on a copy, so it does not depend on the manager's object, which is
    // about to be replaced.
    Level old = *manager->get(12);
    std::unique_ptr<GameBoardLogic> playing(GameBoardLogic::create(&old, 0));

    DownloadLogic::init();
    // Frames until the file's reply has been handed over.
    bool delivered = false;
    // Two requests seen and none pending means that both the list and the file have been answered.
    ASSERT_TRUE(runUntil([&] {
        delivered = server.requestCount() >= 2 && eng::HttpClient::instance()->pendingCount() == 0;
        return delivered;
    }));
    EXPECT_EQ(movesOf12(), 20) << "the reply's frame only hands the level on";
    frame();
    EXPECT_EQ(movesOf12(), 3);
    EXPECT_EQ(manager->get(12)->version, "12.1");
    EXPECT_EQ(moves(11), 20);
    EXPECT_EQ(playing->moveLimit, 20) << "the level being played keeps its copy";

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, routes::kLevelList);
    EXPECT_EQ(requests[0].body, "&appid=com.game&version=2.0%20beta");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/files/12.json");

    playing.reset();
    // A fixed seed makes the played game the same in each run.
    eng::random()->seedAllForTests(5);
    std::unique_ptr<GameBoardLogic> logic(GameBoardLogic::create(manager->get(12), 0));
    ASSERT_TRUE(logic);
    testsupport::ScriptedBoardView view(logic->actionArray);
    testsupport::AutoPlayer player(logic.get(), view);
    ASSERT_TRUE(player.start());
    EXPECT_EQ(player.playToEnd(50), 3) << "the downloaded level's three moves";
    EXPECT_EQ(logic->movesLeft, 0);
}

TEST_F(DownloadTest, HostileRepliesReplaceNothing) {
    // Holds a valid level 12, so a request that did go there would show up as 3 moves or in its
    // request count.
    LoopbackServer other;
    ASSERT_TRUE(other.ok());
    routes::levelFile(other, "/files/12.json", level(12, 3).entry());
    const std::string loop = level(12, 3)
                                 .board(std::vector<std::string>(6, "1 1 1 1 1 1"))
                                 .gameData("portals", "[[[0,5],[0,0]]]")
                                 .entry();
    struct Case {
        const char* name;
        std::function<void()> routes;
    };
    // In several cases the file itself is a valid level, so that the status, the size or the
    // address alone decides. The oversize file is blanks followed by a valid level, and JSON
    // allows blanks in front.
    const std::vector<Case> cases = {
        {"status 0", [&] {
             routes::levelList(server, "{\"status\":0,\"data\":[{\"sub_version\":\"1\",\"file_url\":\"" +
                                           server.url("/files/12.json") + "\"}]}");
             routes::levelFile(server, "/files/12.json", level(12, 3).entry());
         }},
        {"no JSON", [&] { routes::levelList(server, "<html>"); }},
        {"oversize file", [&] { offer(std::string(DownloadLogic::kMaxFileBytes + 1, ' ') + level(12, 3).entry()); }},
        {"plain http far away", [&] { offer(level(12, 3).entry(), "http://files.example.com/12.json"); }},
        {"another loopback host", [&] { offer(level(12, 3).entry(), other.url("/files/12.json")); }},
        {"invalid level", [&] { offer("{\"totalLevel\":12}"); }},
        {"level with errors", [&] { offer(level(12, 3).colours(0).entry()); }},
        {"portal loop", [&] { offer(loop); }},
        {"empty members", [&] {
             routes::levelList(server, "{\"data\":[{\"sub_version\":\"\",\"file_url\":\"x\"},{\"data\":7}]}");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.routes();
        DownloadLogic::init();
        settleHttp();
        // Replacing happens a frame after the reply; without this frame a wrongly accepted level
        // would go unnoticed.
        frame();
        EXPECT_EQ(movesOf12(), 20);
        EXPECT_EQ(manager->get(12)->version, "1.0");
    }
    EXPECT_EQ(other.requestCount(), 0u) << "a file from another host is never asked for";

    // The content host may serve level files too.
    SDKConfig::setServers(server.url("/"), "", other.url("/"));
    // The game server's own file is empty here, so the 3 moves can come from the content host
    // alone.
    offer("", other.url("/files/12.json"));
    DownloadLogic::init();
    settleHttp();
    frame();
    EXPECT_EQ(movesOf12(), 3);
}

TEST_F(DownloadTest, WithoutAGameServerNothingIsAsked) {
    SDKConfig::setServers("", "");
    DownloadLogic::init();
    // Looked at straight after init(), with no frame in between, so a request just started would
    // still be pending.
    EXPECT_EQ(eng::HttpClient::instance()->pendingCount(), 0u);
}

} // namespace
} // namespace profiletest
