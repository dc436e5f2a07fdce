/*
 * Tests DialogueSystem: how chapter files become actors, conversations and entries, how finished
 * conversations and chosen options are stored and read back, and how the share texts of the
 * options are fetched. A test lists its chapters with tables(), brings them in with loadAll(),
 * then calls run() or the setters, and lets settleHttp() finish before it looks at the server's
 * requests. The records live in eng::UserStore, so destroying the instance and loading again shows
 * what was really stored.
 */
#include <gtest/gtest.h>

#include "StoryFixture.h"

namespace profiletest {
namespace {

TEST_F(StoryTest, AChapterFileFillsEveryFieldAndTheLanguageTexts) {
    // A conversation is an id, a trigger level and its entries; an entry is an id, its fields and
    // the ids it links to. So conversation 3 belongs to level 20 and its entry 5 links to 6 and 7.
    const std::string file = sx::chapter(
        {{7, {{"Name", "Ann"}, {"Pictures", "ann.skel;idle;red"}, {"IsLeader", "True"}, {"Other", "x"}}},
         {8, {{"Name", "Bob"}, {"IsLeader", "true"}}}},
        {{3,
          20,
          {{0, {}, {5}},
           {5,
            {{"Actor", "7"},
             {"Location", "2"},
             {"Style", "1"},
             {"Item", "key.png"},
             {"Background", "bg.png;room.skel:loop"},
             {"Skip", "True"},
             {"CutScenes", "cut.skel;play"},
             {"TextColor", "255,0,0"},
             {"Expression", "smile;blue"},
             {"Action", "shake:1;sound:1.5:door.mp3"},
             {"Shader Stype", "3"},
             {"TextBox", "2"},
             {"Audio Files", "music/a.mp3"},
             {"Dialogue Text", "\xE2\x80\x9Craw\xE2\x80\xA6"},
             {"English", "\xE2\x80\x9Chi\xEF\xBC\x81 \xD0\x96"},
             {"Russian", "privet"}},
            {6, 7}},
           {6, {{"Style", ""}, {"Location", "1"}}, {}}}},
         {4, 0, {}}});
    tables({{writeChapter("c0.xml", file)}});
    DialogueSystem* story = loadAll();
    ASSERT_EQ(story->getChapters().size(), 1u);
    const DialogueSystem::Chapter& chapter = story->getChapters()[0];

    ASSERT_EQ(chapter.actors.size(), 2u);
    EXPECT_EQ(chapter.actors[0].id, 7);
    EXPECT_EQ(chapter.actors[0].name, "Ann");
    EXPECT_EQ(chapter.actors[0].pictures, (std::vector<std::string>{"ann.skel", "idle", "red"}));
    EXPECT_TRUE(chapter.actors[0].isLeader);
    EXPECT_FALSE(chapter.actors[1].isLeader) << "only the value True makes the leader";
    EXPECT_EQ(story->getActor(0, 8), &chapter.actors[1]);
    EXPECT_EQ(story->getActor(0, 9), nullptr);
    EXPECT_EQ(story->getActor(1, 7), nullptr);

    ASSERT_EQ(chapter.conversations.size(), 2u);
    const DialogueSystem::Conversation& c = chapter.conversations[0];
    EXPECT_EQ(c.id, 3);
    EXPECT_EQ(c.triggerLevel, 20);
    EXPECT_EQ(chapter.conversations[1].entries.size(), 0u);
    ASSERT_EQ(c.entries.size(), 3u);
    const DialogueSystem::DialogEntry* e = c.findDialogEntry(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->actor, 7);
    EXPECT_EQ(e->location, 2);
    EXPECT_EQ(e->style, 1);
    EXPECT_EQ(e->item, "key.png");
    // Background stays one string, semicolon included, whereas the cut-scene, expression and
    // action fields are split at semicolons and the text colour at commas. Colons inside an action
    // stay, as in sound:1.5:door.mp3.
    EXPECT_EQ(e->background, "bg.png;room.skel:loop");
    EXPECT_TRUE(e->skip);
    EXPECT_EQ(e->cutScenes, (std::vector<std::string>{"cut.skel", "play"}));
    EXPECT_EQ(e->textColors, (std::vector<std::string>{"255", "0", "0"}));
    EXPECT_EQ(e->expressions, (std::vector<std::string>{"smile", "blue"}));
    EXPECT_EQ(e->actions, (std::vector<std::string>{"shake:1", "sound:1.5:door.mp3"}));
    EXPECT_EQ(e->shaderStyle, 3);
    EXPECT_EQ(e->textBox, 2);
    EXPECT_EQ(e->audio, "music/a.mp3");
    EXPECT_EQ(e->links, (std::vector<int>{6, 7}));
    // Texts are keyed by language number: 8 holds Dialogue Text, 0 English and 1 Russian.
    EXPECT_EQ(e->texts.at(8), "\xE2\x80\x9Craw\xE2\x80\xA6") << "Dialogue Text is kept as written";
    EXPECT_EQ(e->texts.at(0), "\"hi! \xD0\x96") << "a language text has plain punctuation, other letters kept";
    EXPECT_EQ(e->texts.at(1), "privet");
    EXPECT_EQ(e->getDialogBoxStyle(), "1_2_7");

    const DialogueSystem::DialogEntry* defaults = c.findDialogEntry(6);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->style, 0) << "an empty value is ignored";
    EXPECT_EQ(defaults->shaderStyle, -1);
    EXPECT_EQ(defaults->actor, -1) << "no Actor field";
    EXPECT_EQ(defaults->getDialogBoxStyle(), "0_1_-1");
    // Entry 5 links to 7, yet no entry 7 exists. Loading accepts such a link, so whoever follows
    // links has to expect null from this lookup.
    EXPECT_EQ(c.findDialogEntry(7), nullptr);

    UserManager::getInstance()->setLanguage(1);
    EXPECT_EQ(e->getDialogueText(), "privet");
    UserManager::getInstance()->setLanguage(8);
    EXPECT_EQ(e->getDialogueText(), "\xE2\x80\x9Craw\xE2\x80\xA6");
    // Language 2 has no text in this entry; the result is empty and does not fall back to another
    // language.
    UserManager::getInstance()->setLanguage(2);
    EXPECT_EQ(e->getDialogueText(), "");
}

TEST_F(StoryTest, ChaptersArriveOneATickAndABrokenFileKeepsItsIndex) {
    tables({{writeChapter("c0.xml", smallChapter(3, 2))},
            {folder.path() + "missing.xml"},
            {writeChapter("c2.xml", "<Chapter><Assets><Conversations>")},
            {writeChapter("c3.xml", smallChapter(1, 5))}});
    DialogueSystem* story = DialogueSystem::getInstance();
    story->load();
    // Each round asks before it steps. -2 means that no loaded conversation belongs to the level,
    // -1 that there is one without a stored result. Level 2 is in row 0 and appears after one
    // step; level 5 is in row 3 and appears after four, as the missing and the broken file take a
    // step each.
    std::vector<int> levelTwo, levelFive;
    for (int i = 0; i < 5; ++i) {
        levelTwo.push_back(story->checkConversationOver(2));
        levelFive.push_back(story->checkConversationOver(5));
        step();
    }
    EXPECT_EQ(levelTwo, (std::vector<int>{-2, -1, -1, -1, -1}));
    EXPECT_EQ(levelFive, (std::vector<int>{-2, -2, -2, -2, -1}));
    ASSERT_EQ(story->getChapters().size(), 4u);
    EXPECT_TRUE(story->getChapters()[1].conversations.empty());
    EXPECT_TRUE(story->getChapters()[2].conversations.empty());
    story->setConversationOver(3, 1, 2);
    EXPECT_EQ(story->checkConversationOver(5), 2) << "chapter 3 keeps index 3";
    EXPECT_TRUE(story->checkLevelHaveDialogue(5));
    EXPECT_FALSE(story->checkLevelHaveDialogue(6));
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(story->getChapters().size(), 4u) << "one load step per row";
}

TEST_F(StoryTest, OnlyTheFirstConversationOfALevelCounts) {
    tables({{writeChapter("c0.xml", sx::chapter({}, {{1, 9, {}}, {2, 4, {{0, {}, {}}}}, {3, 4, {{0, {}, {}}}}}))},
            {writeChapter("c1.xml", sx::chapter({}, {{1, 4, {{0, {}, {}}}}}))}});
    DialogueSystem* story = loadAll();
    // Both records belong to later conversations of level 4, so they must not answer for
    // conversation 2, which has none yet.
    story->setConversationOver(0, 3, 1);
    story->setConversationOver(1, 1, 1);
    EXPECT_EQ(story->checkConversationOver(4), -1) << "conversation 2 of chapter 0 comes first";
    story->setConversationOver(0, 2, 2);
    EXPECT_EQ(story->checkConversationOver(4), 2);
}

TEST_F(StoryTest, StoredRecordsReadBackAndShortOnesAreSkipped) {
    // A record is chapter, conversation and value, with an underscore after each number and a
    // comma at the end. 7_ and 1_9_ are too short and are skipped; in 2_4_1_9_ the fourth number
    // is ignored, leaving value 1 for conversation 4 of chapter 2.
    eng::UserStore::instance()->setString(DialogueSystem::kOverKey, "0_2_1_,0_5_2_,7_,1_9_,2_4_1_9_,");
    eng::UserStore::instance()->setString(DialogueSystem::kChoiceKey, "0_3_0_");
    routes::chooseRoutes(server, routes::chooseBody({}));
    // The last number of a row names the chapter's last conversation, whose record decides whether
    // the chapter is over: 2, 5 and 4 here.
    tables({{writeChapter("c0.xml", smallChapter()), 1000, 2},
            {writeChapter("c1.xml", smallChapter(1, 7)), 1000, 5},
            {writeChapter("c2.xml", smallChapter(1, 8)), 1000, 4}});
    DialogueSystem* story = loadAll();
    EXPECT_EQ(story->getFinished(), (std::map<std::pair<int, int>, int>{{{0, 2}, 1}, {{0, 5}, 2}, {{2, 4}, 1}}));
    EXPECT_EQ(story->checkOptionsIsSelect(0, 3, 0), -1) << "a choice record of three numbers";

    EXPECT_EQ(story->checkChapterOver(0), 1);
    EXPECT_EQ(story->checkChapterOver(1), -1) << "no record of its last conversation";
    EXPECT_EQ(story->checkChapterOver(2), 1);
    EXPECT_EQ(story->checkChapterOver(3), 0);
    EXPECT_EQ(story->checkChapterOver(-1), 0);
    // Chapter 2 is over as well, but chapter 1 before it is not, so the count ends at 1.
    EXPECT_EQ(story->getOverChapterCount(), 1) << "stops at the first chapter not over";

    // The repeat adds nothing, while the different option 0 is appended as a record of its own.
    // Appending keeps the text stored before, including the short record that was skipped on
    // reading.
    story->setOptionsIsSelect(0, 3, 0, 1);
    story->setOptionsIsSelect(0, 3, 0, 1);
    story->setOptionsIsSelect(0, 3, 0, 0);
    EXPECT_EQ(story->checkOptionsIsSelect(0, 3, 0), 1) << "the first record answers";
    EXPECT_EQ(raw(DialogueSystem::kChoiceKey), "0_3_0_,0_3_0_1_,0_3_0_0_,");
    // Value 2 replaces the 1 of chapter 0's last conversation, so the chapter no longer counts as
    // over.
    story->setConversationOver(0, 2, 2);
    EXPECT_EQ(story->getOverChapterCount(), 0);
    story->setConversationOver(0, 5, 1);
    // Unlike the choices, these records are written anew: one per conversation, in key order,
    // without the short ones and without the surplus fourth number.
    EXPECT_EQ(raw(DialogueSystem::kOverKey), "0_2_2_,0_5_1_,2_4_1_,");
    settleHttp();
    EXPECT_EQ(queries(routes::kSetChoose),
              (std::vector<std::string>{"chapterId=0&curtainId=3&dialogue=0&value=2",
                                        "chapterId=0&curtainId=3&dialogue=0&value=1"}))
        << "each new record is sent once, with its option + 1";

    DialogueSystem::destroyInstance();
    story = loadAll();
    EXPECT_EQ(story->checkOptionsIsSelect(0, 3, 0), 1);
    EXPECT_EQ(story->checkConversationOver(0, 5), 1);
}

TEST_F(StoryTest, PassedChapterEndPointsFinishTheirAreaOnce) {
    // The number after the file is the chapter's end point. Top level 26 has passed 9 and 25 but
    // not 30, so areas 0 and 1 are finished and the events for chapters 2 and 3 go out.
    tables({{writeChapter("c0.xml", smallChapter()), 9}, {"", 25}, {"", 30}});
    UserManager::getInstance()->setTopLevelId(26);
    VelaSDK::clearEventsForTests();
    loadAll();
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    EXPECT_TRUE(extend->areaIsOver(0));
    EXPECT_TRUE(extend->areaIsOver(1));
    EXPECT_FALSE(extend->areaIsOver(2));
    // The second load finds both areas already finished, so the event list must not grow.
    DialogueSystem::destroyInstance();
    loadAll();
    std::vector<std::string> names;
    for (const auto& [name, text] : VelaSDK::sentEventsForTests()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"chapter2_unlock", "chapter3_unlock"}));
}

TEST_F(StoryTest, RunWithoutAPlayableConversationOrFormCallsBackAtOnce) {
    tables({{writeChapter("c0.xml", sx::chapter({}, {{1, 2, {}}, {3, 4, {{0, {}, {1}}, {1, {}, {}}}}}))}});
    DialogueSystem* story = loadAll();
    int calls = 0;
    for (int level : {1, 2, 4}) story->run(level, true, [&calls] { ++calls; });
    EXPECT_EQ(calls, 3) << "no conversation, one without entries, and no dialogue form";
    EXPECT_EQ(story->checkConversationOver(2), -1) << "a conversation without entries stores nothing";
    story->run(1, false);
    settleHttp();
    // Of the runs above, the one for level 4 reaches the server: the shares are asked for even
    // though no form opens.
    EXPECT_EQ(queries(routes::kGetChoose), (std::vector<std::string>{"chapterId=0&curtainId=3"}));
}

TEST_F(StoryTest, ChoiceSharesComeFromTheGetReply) {
    // The second number is the option counted from 1, so {0, 1, "35%"} is the share of option 0 in
    // dialogue 0.
    const std::string good = routes::chooseBody({{0, 1, "35%"}, {0, 2, "65%"}, {1, 1, "<b>x</b>"}});
    const std::string longText(300, 'x');
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::vector<std::string> shares;  // dialogue 0 option 0, dialogue 0 option 1, dialogue 1 option 0
    };
    // Markup in a text is passed on unchanged. In the case with odd names, d0, v1 and v_x do not
    // fit the pattern, v_0 would be option -1 and the 7 is no string, which leaves v_2 as option 1
    // with the text 5. An overlong text is cut to kMaxTextBytes, not dropped.
    const Case cases[] = {
        {"good", 200, good, {"35%", "65%", "<b>x</b>"}},
        {"not 200", 500, good, {"", "", ""}},
        {"bad json", 200, "{\"status\":1,", {"", "", ""}},
        {"no status", 200, "{\"msg\":\"success\",\"data\":{\"d_0\":{\"v_1\":\"9%\"}}}", {"", "", ""}},
        {"status 0", 200, routes::chooseBody({{0, 1, "35%"}}, 0), {"", "", ""}},
        {"names without _ or number", 200,
         "{\"status\":1,\"msg\":\"s\",\"data\":{\"d0\":{\"v_1\":\"1\"},\"d_0\":{\"v1\":\"2\",\"v_x\":\"3\",\"v_0\":\"4\","
         "\"v_2\":\"5\"},\"d_1\":{\"v_1\":7}}}",
         {"", "5", ""}},
        {"long text", 200, routes::chooseBody({{0, 1, longText}}), {std::string(DialogueRemote::kMaxTextBytes, 'x'), "", ""}},
    };
    for (const Case& c : cases) {
        // The instances are destroyed so that neither the shares nor the tables of the previous
        // case carry over.
        DialogueSystem::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        tables({{writeChapter("c0.xml", smallChapter())}});
        server.route("GET", routes::kGetChoose, routes::reply(c.status, c.body));
        DialogueSystem* story = loadAll();
        story->run(2, true);
        settleHttp();
        EXPECT_EQ((std::vector<std::string>{story->getChoose(0, 3, 0, 0), story->getChoose(0, 3, 0, 1),
                                            story->getChoose(0, 3, 1, 0)}),
                  c.shares)
            << c.name;
        EXPECT_EQ(story->getChoose(1, 3, 0, 0), "") << c.name;
    }
}

TEST_F(StoryTest, ReopeningAConversationDropsItsOldAnswer) {
    tables({{writeChapter("c0.xml", smallChapter())}});
    server.route("GET", routes::kGetChoose, routes::reply(200, routes::chooseBody({{0, 1, "35%"}})));
    DialogueSystem* story = loadAll();
    story->run(2, true);
    settleHttp();
    ASSERT_EQ(story->getChoose(0, 3, 0, 0), "35%");
    server.route("GET", routes::kGetChoose, routes::reply(500, ""));
    story->run(2, true);
    EXPECT_EQ(story->getChoose(0, 3, 0, 0), "") << "dropped when asked again";
    settleHttp();
    EXPECT_EQ(story->getChoose(0, 3, 0, 0), "");
}

TEST_F(StoryTest, AReplyAfterTheSystemIsGoneIsDropped) {
    tables({{writeChapter("c0.xml", smallChapter())}});
    // The delay of 100 ms keeps the reply back until the instance has been destroyed.
    server.route("GET", routes::kGetChoose, routes::reply(200, routes::chooseBody({{0, 1, "35%"}}),
                                                          std::chrono::milliseconds(100)));
    loadAll()->run(2, true);
    DialogueSystem::destroyInstance();
    settleHttp();
    // Shows that the request really went out, so there was a late reply to deal with.
    EXPECT_EQ(queries(routes::kGetChoose).size(), 1u);
}

} // namespace
} // namespace profiletest
