/*
 * Sets up a story test: chapter files go into a temporary folder, tables() describes them as rows
 * and starts the profile, and loadAll() then runs frames until the dialogue system holds its
 * chapters. The order matters, since the chapter rows must be in the table before the system loads
 * them. The loopback server takes the game server's place and records the requests, which
 * queries() reads back by path.
 */
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "eng/Director.h"
#include "game/story/DialogueSystem.h"
#include "support/GameServerRoutes.h"
#include "support/StoryXml.h"

namespace profiletest {

using testsupport::LoopbackServer;
namespace routes = testsupport::routes;
namespace sx = testsupport::storyxml;

// The dialogue system over chapter files of a temporary folder, with a
// loopback game server.
class StoryTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Drops an instance left by an earlier test, so that the new one is built against this
        // test's tables and server.
        DialogueSystem::destroyInstance();
        ASSERT_TRUE(server.ok());
        SDKConfig::setServers(server.url("/"), "");
    }

    void TearDown() override {
        DialogueSystem::destroyInstance();
        ServicesTest::TearDown();
    }

    std::string writeChapter(const std::string& name, const std::string& text) {
        const std::string path = folder.path() + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    struct Row {
        std::string file;
        int endLevel = 1000;
        int lastConversation = 0;
    };

    // Chapter rows and languages (text-field title, font), then the profile.
    void tables(const std::vector<Row>& rows,
                const std::vector<std::string>& titles = {"English", "Russian"}) {
        B b;
        b.table(8, "tttiiptiit");
        int n = 0;
        // The running number gives rows distinct name, sub and title texts: the first row gets
        // name0, sub0 and title0.
        for (const Row& r : rows) {
            b.row(8, {B::text("name" + std::to_string(n)), B::text(r.file), B::text("sub" + std::to_string(n)),
                      B::num(r.endLevel), B::num(0), B::pair(8, 1), B::text("title" + std::to_string(n)), B::num(0),
                      B::num(r.lastConversation), B::text("")});
            ++n;
        }
        b.table(21, "ttttttt");
        for (const std::string& title : titles) {
            b.row(21, {B::text(""), B::text(""), B::text(""), B::text(""), B::text(""), B::text(""), B::text(title)});
        }
        // A failure here returns from tables() alone; the calling test goes on without a started
        // profile.
        ASSERT_TRUE(b.load());
        vesk::RunDataManager::getInstance()->initDatas();
        start();
    }

    DialogueSystem* loadAll() {
        DialogueSystem* story = DialogueSystem::getInstance();
        story->load();
        // Chapters arrive over several frames, so frames run until there are as many as table
        // rows. The bound of 100 ends the wait when a chapter never loads, and the caller then
        // gets the system with fewer chapters. With no rows, no frame is run.
        for (int i = 0; i < 100 && story->getChapters().size() < rowCount(); ++i) step();
        return story;
    }

    static std::size_t rowCount() {
        auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
        return plot ? plot->getAllChapters().size() : 0;
    }

    // Slightly longer than the load interval, so that rounding cannot leave a frame just short of
    // it.
    static void step() { eng::Director::instance()->runFrame(DialogueSystem::kLoadInterval + 0.001f); }

    std::vector<std::string> queries(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) {
            if (r.path == path) out.push_back(r.query);
        }
        return out;
    }

    LoopbackServer server;
};

// A chapter of one conversation at level 2: start 0 -> line 1 -> choice 2 (options 3, 4).
inline std::string smallChapter(int conversation = 3, int level = 2) {
    return sx::chapter({}, {{conversation,
                             level,
                             {{0, {}, {1}},
                              {1, {{"Dialogue Text", "hello"}}, {2}},
                              {2, {{"Dialogue Text", "which?"}}, {3, 4}},
                              {3, {{"Dialogue Text", "a"}}, {}},
                              {4, {{"Dialogue Text", "b"}}, {}}}}});
}

} // namespace profiletest
