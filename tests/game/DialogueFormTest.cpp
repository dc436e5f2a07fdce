/*
 * Plays the story's conversations on their form, tapping buttons and options through their
 * callbacks and moving time by hand. DialogueSystem holds the stored answers and the state of each
 * conversation, 2 for opened and 1 for finished, while the form's walk decides which entry is
 * current. A pick is stored at once, but the walk moves on only after the select effect, so tests
 * step past that time before they read the entry.
 */
#include "MetaFixture.h"

#include "app/CommonTools.h"
#include "eng/Director.h"
#include "game/uiform/EventSystemManager.h"
#include "eng/Http.h"
#include "profile/net/SDKConfig.h"
#include "support/GameServerRoutes.h"
#include "support/LoopbackServer.h"
#include "veskCore/component/ui/richtext/RichText.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"
#include "game/story/DialogueSystem.h"
#include "game/story/UIFormDialogue.h"

namespace gametest {
namespace {

// The demo story on the "perform" form, opened through run.
class DialogueFormTest : public MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        // A new instance keeps answers and states of an earlier test out of this one.
        DialogueSystem::destroyInstance();
        story()->load();
        // The story loads in timed portions. Each step is slightly longer than the interval, so
        // rounding cannot make a frame miss its portion.
        for (int i = 0; i < 20; ++i) step(DialogueSystem::kLoadInterval + 0.001f);
        ASSERT_GE(story()->getChapters().size(), 1u);
    }
    void TearDown() override {
        // The form goes first because it works with the story system that is destroyed next.
        CommonTools::removePopUp(vesk::UIFormDialogue::kFormName);
        DialogueSystem::destroyInstance();
        MetaTest::TearDown();
    }
    static DialogueSystem* story() { return DialogueSystem::getInstance(); }
    static void step(float seconds) { eng::Director::instance()->runFrame(seconds); }
    static vesk::UIFormDialogue* form() {
        return qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormDialogue>(vesk::UIFormDialogue::kFormName);
    }
    // Opens the level's conversation; closed counts the run callback's calls.
    vesk::UIFormDialogue* open(int level) {
        story()->run(level, false, [this] { ++closed; });
        return form();
    }
    // Gives -1 both when the form is closed and when the walk has no current entry, so it never
    // matches a real id by accident.
    static int currentId() {
        const DialogueWalk::Entry* entry = form() ? form()->getWalk()->current() : nullptr;
        return entry ? entry->id : -1;
    }
    static void tap(vesk::UIFormDialogue* f, const std::string& name) {
        qk::UIBase* button = f->getChildByName(name);
        ASSERT_NE(button, nullptr) << name;
        button->touchEndCallback()(button);
    }
    static void tapOption(vesk::UIFormDialogue* f, std::size_t option) {
        ASSERT_LT(option, f->getOptionItems().size());
        qk::UIBase* item = f->getOptionItems()[option];
        item->touchEndCallback()(item);
    }
    // Opens a picture of the two-picture panel and taps its option item.
    static void pickPicture(vesk::UIFormDialogue* f, int option) {
        qk::UIBase* pictures = f->getPanel(2);
        ASSERT_NE(pictures, nullptr);
        qk::UIBase* button = pictures->getChildByName(option == 0 ? "bt1" : "bt2");
        ASSERT_NE(button, nullptr);
        button->touchEndCallback()(button);
        step(1 / 60.f);
        // The index is 0 for either picture, because by now the item list is that of the opened
        // picture alone.
        tapOption(f, 0);
    }
    // The share label of the picked item's copy, once the effect has started.
    static qk::UIBase* shareLabel(vesk::UIFormDialogue* f) {
        step(1 / 60.f);
        qk::UIBase* item = f->getSelectEffectItem();
        return item ? item->getChildByName("tb5") : nullptr;
    }
    // Counts exact matches of the path since the journal was last cleared, which lets a test tell
    // one playing from two.
    static int played(const std::string& path) {
        int count = 0;
        for (const auto& entry : eng::test::audioJournal())
            if (entry.path == path) ++count;
        return count;
    }
    static bool musicStarted(const std::string& path) { return played(path) > 0; }
    int closed = 0;
};

TEST_F(DialogueFormTest, ATapScriptWalksChoicesBackAndTheEndAndStoresEachPickOnce) {
    user->setTopLevelId(2);
    vesk::UIFormDialogue* f = open(2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(currentId(), 1);
    EXPECT_EQ(story()->checkConversationOver(0, 2), 2) << "opened";
    ASSERT_EQ(f->getOptionItems().size(), 2u);

    tap(f, "bt1");
    EXPECT_EQ(currentId(), 1) << "next does not pass an open choice";
    tapOption(f, 1);
    tapOption(f, 0);  // a second tap on the same list is not a pick
    // Option 1 was tapped first and is what stays stored; the tap on option 0 came too late to
    // replace it.
    EXPECT_EQ(story()->checkOptionsIsSelect(0, 2, 0), 1);
    EXPECT_EQ(f->getWalk()->choiceNumber(), 1);
    EXPECT_NE(f->getShareText().find('%'), std::string::npos) << "a random share without statistics";
    qk::UIBase* share = shareLabel(f);
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->isVisible());

    // The effect has to run out before the entry changes, even though the answer is stored
    // already.
    step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
    EXPECT_EQ(currentId(), 4) << "the picked line has the skip flag and is passed";
    tapOption(f, 0);
    step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
    EXPECT_EQ(currentId(), 5);
    tap(f, "bt1");
    EXPECT_EQ(currentId(), 7);
    tap(f, "bt4");
    EXPECT_EQ(currentId(), 5) << "back";
    EXPECT_EQ(f->getWalk()->choiceNumber(), 2) << "back keeps the choice number";
    // The first tap goes from 5 to 7 again, and the second leaves 7, the last entry on this path.
    tap(f, "bt1");
    tap(f, "bt1");
    EXPECT_EQ(form(), nullptr) << "the end closes the form";
    // The form is gone at once, but the callback given to run is expected only after a further
    // frame.
    step(0.1f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(story()->checkConversationOver(0, 2), 1);
    EXPECT_TRUE(musicStarted("music/music_map.mp3"));
    EXPECT_FALSE(musicStarted("[]")) << "\"[]\" keeps the music";
}

TEST_F(DialogueFormTest, ASecondPlayingReplaysItsStoredAnswersWithoutATapAndStoresNothingNew) {
    // Both choices of this conversation get option 0, which leads from entry 1 to entry 2, unlike
    // the walk that picks option 1 and lands on entry 4.
    story()->setOptionsIsSelect(0, 2, 0, 0);
    story()->setOptionsIsSelect(0, 2, 1, 0);
    // This is a copy taken after the two answers were stored, so any difference at the end comes
    // from the playing.
    const auto choices = story()->getChoices();
    vesk::UIFormDialogue* f = open(2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(currentId(), 1);
    step(1.0f);
    EXPECT_EQ(currentId(), 1) << "the stored answer waits 2 s";
    step(vesk::UIFormDialogue::kStoredAnswerDelay);
    step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
    EXPECT_EQ(currentId(), 2);
    // Entry 2 is a plain line and still needs a tap; only the choice after it answers itself.
    tap(f, "bt1");
    step(vesk::UIFormDialogue::kStoredAnswerDelay + 0.1f);
    step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
    EXPECT_EQ(currentId(), 5);
    EXPECT_EQ(story()->getChoices(), choices);
}

TEST_F(DialogueFormTest, SkipStopsAtAnOpenChoiceAndAtTheChaptersLastEntry) {
    vesk::UIFormDialogue* f = open(20);
    ASSERT_NE(f, nullptr);
    tap(f, "bt2");
    EXPECT_EQ(currentId(), 1) << "an open choice";
    pickPicture(f, 0);
    step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
    EXPECT_EQ(currentId(), 2);
    // Once the choice is made, skip runs from entry 2 past the lines between and stops on 4, so
    // the player still has to leave the last entry with next.
    tap(f, "bt2");
    EXPECT_EQ(currentId(), 4) << "the chapter's last entry is shown";
}

// Both cases play the conversation of level 20; the user's top level decides whether the clothes
// unlock, with 20 enough and 19 not. Each case plays twice, because the finished state stored by
// the first playing is what blocks a second unlock.
TEST_F(DialogueFormTest, TheEndAtLevelTwentyUnlocksDressUpOnceWithTheOverState) {
    struct Case {
        int top;
        bool unlocks;
    };
    // The unlock puts on the starting clothes over what the store held.
    const std::string sentinel = "x";
    for (const Case c : {Case{20, true}, Case{19, false}}) {
        SCOPED_TRACE(c.top);
        // Puts the conversation back to not played, so that the first playing of each case counts
        // as a first one.
        story()->setConversationOver(0, 3, 0);
        user->setTopLevelId(c.top);
        EventSystemManager::getInstance()->setEventSystemUnlock(false);
        for (int playing = 0; playing < 2; ++playing) {
            SCOPED_TRACE(playing);
            // Written before each playing, so a changed value means that this very playing put on
            // the starting clothes.
            eng::UserStore::instance()->setString(vesk::ChangeClothesSystem::kWornKey, sentinel);
            vesk::UIFormDialogue* f = open(20);
            ASSERT_NE(f, nullptr);
            pickPicture(f, 0);
            step(vesk::UIFormDialogue::kSelectEffectTime + 0.1f);
            tap(f, "bt2");
            EXPECT_EQ(currentId(), 4);
            tap(f, "bt1");
            EXPECT_EQ(currentId(), 4) << "next waits for the cut-scene";
            // The demo cut-scene cannot play and goes on by itself; the photo plays to its "end".
            for (int i = 0; i < 30 && form(); ++i) step(0.1f);
            ASSERT_EQ(form(), nullptr);
            EXPECT_EQ(story()->checkConversationOver(0, 3), 1);
            EXPECT_EQ(raw(vesk::ChangeClothesSystem::kWornKey) != sentinel, c.unlocks && playing == 0)
                << "a replay does not unlock again";
            EXPECT_TRUE(EventSystemManager::getInstance()->getEventSystemUnlock()) << "after the album photo";
            step(0.1f);
        }
    }
    // Two cases of two playings each, with one callback for each playing.
    EXPECT_EQ(closed, 4);
}

TEST_F(DialogueFormTest, AutoPlayAdvancesALineAtOnceAndTheNextAfterASecond) {
    vesk::UIFormDialogue* f = open(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(currentId(), 1);
    step(0.6f);  // next takes touches again
    f->setAutoPlay(true);
    EXPECT_EQ(currentId(), 2) << "checking the box moves on at once";
    // Entry 2 is the last one here, so the next automatic advance closes the form and marks the
    // conversation as finished.
    step(vesk::UIFormDialogue::kAutoPlayDelay + 0.1f);
    EXPECT_EQ(form(), nullptr) << "the next second ends the conversation";
    EXPECT_EQ(story()->checkConversationOver(0, 1), 1);
}

TEST_F(DialogueFormTest, EntriesChangeTheMusicAndPlayTheirSoundsAfterTheirDelays) {
    vesk::UIFormDialogue* f = open(1);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(musicStarted("music/music_story.mp3"));
    tap(f, "bt1");
    // The sound is checked 0.1 s before and 0.1 s after its delay, which catches both a sound that
    // starts early and one that never starts.
    step(vesk::UIFormDialogue::kSoundDelay - 0.1f);
    EXPECT_EQ(played("sounds/door.mp3"), 0);
    step(0.2f);
    EXPECT_EQ(played("sounds/door.mp3"), 1) << "one argument: after 0.5 s";
    CommonTools::removePopUp(vesk::UIFormDialogue::kFormName);

    // Conversation 2 plays the same file, so the journal is emptied to count from zero again.
    eng::test::clearAudioJournal();
    f = open(2);
    ASSERT_NE(f, nullptr);
    step(1.4f);
    EXPECT_EQ(played("sounds/door.mp3"), 0);
    step(0.2f);
    EXPECT_EQ(played("sounds/door.mp3"), 1) << "a delay and a file";
}

TEST_F(DialogueFormTest, TheTitleLabelsTakeTheChapterTitleAndSubtitle) {
    auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
    const vesk::Chapter* row = plot ? plot->getChapterWithIndex(0) : nullptr;
    ASSERT_NE(row, nullptr);
    // Two empty strings would compare as equal below and prove nothing about the labels.
    ASSERT_FALSE(row->title.empty() || row->subtitle.empty());
    vesk::UIFormDialogue* f = open(1);
    ASSERT_NE(f, nullptr);
    auto* title = f->getChildByName<qk::UILabelBase>("tb6");
    auto* subtitle = f->getChildByName<qk::UILabelBase>("tb8");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->getString(), row->title);
    EXPECT_EQ(subtitle->getString(), row->subtitle);
    EXPECT_FALSE(f->getChildByName("or13")->isVisible()) << "the title enters after the curtain only";
}

TEST_F(DialogueFormTest, TheServersShareShowsAsPlainTextInTheRichShareLabel) {
    testsupport::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    // The address and the prepared answer have to be in place before the form opens, because the
    // request for the statistics is already under way after that.
    SDKConfig::setServers(server.url("/"), "");
    const std::string text = "<b>x</b>";
    testsupport::routes::chooseRoutes(server, testsupport::routes::chooseBody({{0, 1, text}}));
    vesk::UIFormDialogue* f = open(2);
    ASSERT_NE(f, nullptr);
    // Waiting lets the request finish, and the step gives the form a frame to take the answer in.
    // The limit of 100 rounds keeps a lost answer from hanging the test.
    for (int i = 0; i < 100 && eng::HttpClient::instance()->pendingCount() > 0; ++i) {
        ASSERT_TRUE(eng::HttpClient::instance()->waitIdleForTests(20));
        step(1 / 60.f);
    }
    step(1 / 60.f);
    tapOption(f, 0);
    EXPECT_EQ(f->getShareText(), text);
    auto* share = dynamic_cast<qk::UIRichTextSimple*>(shareLabel(f));
    ASSERT_NE(share, nullptr);
    // The label reads markup, so the server's text is escaped first and its tags appear as
    // characters instead of changing the style.
    EXPECT_EQ(share->getString(), qk::RichText::escape(text));
    // The configuration is shared, so the address is removed before the server goes out of scope.
    SDKConfig::setServers("", "");
}

// Level 999 has nothing to play, so no form opens and the callback comes within run itself, with
// no frame needed. Whatever waits for the conversation can therefore go on in the same way as
// after a real one.
TEST_F(DialogueFormTest, AConversationWithoutEntriesOrAMissingLevelCallsBackAtOnce) {
    EXPECT_EQ(open(999), nullptr);
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace gametest
