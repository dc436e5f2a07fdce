/*
 * Opens the meta game's forms by name on the demo data, calls their buttons' callbacks and runs
 * frames until timed steps are due, then checks gold, user records, open forms and the running
 * scene. The wheel's pure functions for the draw and the angles are tested first, without a
 * fixture. The forms share singletons for user, events, dialogue, language and game states, so a
 * test prepares these before it opens a form, and TearDown drops the ones the fixture itself
 * leaves behind. Pointers to a form or its children end with the form, so values needed later are
 * copied out.
 */
#include <regex>

#include "WidgetFixture.h"
#include "app/CommonTools.h"
#include "app/runData/RDStoryRecords.h"
#include "app/runData/RunDataManager.h"
#include "app/scenes/BaseScene.h"
#include "eng/Create.h"
#include "eng/EventDispatcher.h"
#include "eng/Random.h"
#include "jni/ScriptedJavaSide.h"
#include "eng/UserStore.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/UIFormAccount.h"
#include "game/uiform/UIFormAlbum.h"
#include "game/uiform/UIFormAward.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/UIFormTurntable.h"
#include "game/uiform/UIFormWelcomeVideo.h"
#include "game/uiform/Control/LocalCheckBox.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "support/GameDataBuilder.h"
#include "support/StandInScene.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"
#include "eng/ui/ListView.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

using vesk::UIFormTurntable;

using testsupport::StandInScene;

class MetaForms : public gametest::WidgetTest {
protected:
    void TearDown() override {
        qk::GameStateManager::destroyInstance();
        qk::MultiLanguageManager::destroyInstance();
        DialogueSystem::destroyInstance();
        // A static flag that choosing Chinese turns on; destroying the managers does not reset it.
        qk::UILabelTTF::globalUseSystemFont = false;
        EventSystemManager::destroyInstance();
        WidgetTest::TearDown();
    }
    template <class T>
    static T* open(const char* name) {
        return CommonTools::popUp<T>(name);
    }
    // Calls the callback directly, so position, covering forms and the touch flag play no part.
    // Tests that care whether a button takes a tap check isTouchEnable themselves.
    static void press(qk::UIBase* button) {
        ASSERT_NE(button, nullptr);
        // A button without a callback fails here instead of having an empty one called.
        ASSERT_TRUE(button->touchEndCallback());
        button->touchEndCallback()(button);
    }
    static bool isUp(const char* name) { return qk::UIManager::getInstance()->isPopUpFormExit(name); }
    // Counts 60 frames to the second and cuts off the fraction: 7.5 gives 450 frames.
    static void seconds(float s) { frames(static_cast<int>(s * 60)); }
    // The level (4), loading (5) and main map (6) states as named stand-ins.
    static void standInScenes() {
        const std::pair<int, const char*> states[] = {{4, "level"}, {5, "loading"}, {6, "map"}};
        for (const auto& s : states) {
            // The factory runs long after this loop, so it captures its own copy of the name.
            const std::string name = s.second;
            qk::GameStateManager::getInstance()->regiterGameState(s.first, [name] { return StandInScene::make(name); });
        }
    }
    // The flow panels of the album's list, in order.
    static std::vector<qk::UIFlowLayoutPanel*> albumPanels(vesk::UIFormAlbum* album) {
        std::vector<qk::UIFlowLayoutPanel*> panels;
        // Without the list the result is empty, and the callers' size checks fail on it.
        auto* list = album->getChildByName<qk::UIListView>("tb2");
        if (!list) return panels;
        for (eng::Node* n : list->getListView()->getItems()) {
            // A panel may be the list item itself or a direct child of it, so both places are
            // looked at; deeper ones are not found.
            if (auto* p = dynamic_cast<qk::UIFlowLayoutPanel*>(n)) panels.push_back(p);
            for (eng::Node* c : n->getChildren())
                if (auto* p = dynamic_cast<qk::UIFlowLayoutPanel*>(c)) panels.push_back(p);
        }
        return panels;
    }
    // The chapters' last conversations marked over, on the loaded story rows.
    static void markChaptersFinished(std::initializer_list<int> chapters) {
        DialogueSystem* story = DialogueSystem::getInstance();
        story->load();
        const auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
        ASSERT_NE(plot, nullptr);
        for (int c : chapters) {
            // A negative index turns into a huge number in the cast and fails this check as well.
            ASSERT_LT(static_cast<std::size_t>(c), plot->getAllChapters().size());
            // Marking the last conversation is enough for the whole chapter to count as over,
            // which the next line confirms.
            story->setConversationOver(c, plot->getAllChapters()[static_cast<std::size_t>(c)].lastId, 1);
            EXPECT_EQ(story->checkChapterOver(c), 1);
        }
    }
    static std::string sceneName() {
        eng::Scene* running = eng::Director::instance()->getRunningScene();
        return running ? running->getName() : "-";
    }
};

// The weights lie end to end: with 10, 20 and 30, row 0 takes 0 to 9, row 1 takes 10 to 29 and row
// 2 takes 30 to 59. So 59 gives row 2, and 60 lies past the total and gives -1. The rows weighing
// 0 and -4 are passed over, and an empty list has no winner.
TEST(WheelDraw, RowsWinWhileTheNumberIsBelowTheirWeight) {
    struct Case {
        std::vector<int> weights;
        long r;
        int row;
    };
    const Case cases[] = {
        {{10, 20, 30}, 10, 1}, {{10, 20, 30}, 9, 0},  {{10, 20, 30}, 59, 2}, {{10, 20, 30}, 60, -1},
        {{0, 5}, 0, 1},        {{-4, 5}, 0, 1},       {{}, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(UIFormTurntable::pickRow(c.weights, c.r), c.row) << c.r;
}

// The eight sectors are 45 degrees wide and centred on multiples of 45, so 200 falls to 180. A
// border goes to the higher sector (22.5 gives 45) except the last, where 337.5 stays at 315 and
// 338 is already 0. Full turns drop out: 810 - 720 = 90.
TEST(WheelDraw, HighlightFollowsTheSectorUnderThePointer) {
    const std::pair<float, float> table[] = {{0, 0},     {22.4f, 0},  {22.5f, 45}, {67.4f, 45}, {67.5f, 90},
                                             {200, 180}, {292.5f, 315}, {337.5f, 315}, {338, 0},   {720 + 90, 90}};
    for (const auto& row : table) EXPECT_FLOAT_EQ(UIFormTurntable::highlightRotationFor(row.first), row.second) << row.first;
    // Row 2 rests at 135 after six full turns, 6 * 360 = 2160.
    EXPECT_FLOAT_EQ(UIFormTurntable::targetAngleOf(2), 135 + 2160);
    EXPECT_FLOAT_EQ(UIFormTurntable::highlightRotationFor(UIFormTurntable::targetAngleOf(2)), 135);
}

TEST_F(MetaForms, WheelLabelsShowTheirRowsAndThePrizeIsGrantedAtTheDraw) {
    auto* wheel = open<UIFormTurntable>("spin");
    ASSERT_NE(wheel, nullptr);
    const std::pair<const char*, const char*> labels[] = {{"or4", "x300"}, {"or8", "x500"}, {"or10", "x1500"},
                                                          {"or5", "x1"},   {"or6", "x100"}};
    for (const auto& l : labels) {
        qk::UIBase* holder = wheel->getChildByName(l.first);
        ASSERT_NE(holder, nullptr);
        qk::UIBase* control = nullptr;
        // The control is looked for by element name among the holder's direct children; nodes that
        // are not a UIBase are skipped by the cast.
        for (eng::Node* n : holder->getChildren()) {
            auto* c = dynamic_cast<qk::UIBase*>(n);
            if (c && c->getElementName() == "or13") control = c;
        }
        ASSERT_NE(control, nullptr) << l.first;
        EXPECT_EQ(text(widgets::child(control, "tb2")), l.second) << l.first;
    }
    // Seeded after the form is open, because opening it seeds the generator from the clock and
    // would undo an earlier seed.
    eng::random()->seedAllForTests(7);
    const int before = user->getGolds();
    press(wheel->getChildByName("bt1"));
    const int row = wheel->getChosenIndex();
    // A copy, since its size is compared with the award's goods after the wheel has closed.
    const std::vector<vesk::Goods> prize = wheel->getPrizeGoods();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, 8);
    const int granted = user->getGolds() - before;
    // Item 0 is gold, the one prize this gold count can check; for other items the amount is left
    // unchecked.
    if (!wheel->getPrizeGoods().empty() && wheel->getPrizeGoods()[0].itemId == 0) {
        EXPECT_EQ(granted, wheel->getPrizeGoods()[0].count) << "granted at the draw";
    }
    EXPECT_FALSE(wheel->getChildByName("bt1")->isTouchEnable());
    EXPECT_TRUE(shown(wheel->getChildByName("or19")));

    // Long enough for the turn to end, but still inside the second's wait before the award.
    seconds(7.5f);
    EXPECT_TRUE(isUp("spin"));
    EXPECT_FALSE(wheel->isDone()) << "the award waits a second after the turn";
    // or15 is the part that turns, and or19 is the highlight that follows it in steps of 45
    // degrees.
    EXPECT_FLOAT_EQ(wheel->getChildByName("or19")->getRotation(),
                    UIFormTurntable::highlightRotationFor(wheel->getChildByName("or15")->getRotation()));
    // Both angles are reduced to their sector, so the full turns in the target do not matter.
    EXPECT_FLOAT_EQ(UIFormTurntable::highlightRotationFor(wheel->getChildByName("or15")->getRotation()),
                    UIFormTurntable::highlightRotationFor(wheel->getTargetAngle())) << "the wheel stops on the prize";
    // The wait ends and the form closes itself, so wheel must not be used from here on.
    seconds(2);
    EXPECT_FALSE(isUp("spin")) << "closed by its out action";
    auto* award = qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormShowAward>("tips_2");
    ASSERT_NE(award, nullptr);
    // The prize was paid at the draw; this flag marks the award as display, and the gold count at
    // the end confirms that it paid nothing more.
    EXPECT_TRUE(award->getData().granted) << "shown only";
    EXPECT_EQ(award->getData().type, "spin");
    EXPECT_EQ(award->getData().goods.size(), prize.size());
    EXPECT_EQ(user->getGolds() - before, granted) << "nothing granted twice";
}

TEST_F(MetaForms, TheWheelSeedsItsDrawFromTheGamesClock) {
    // Read before the form opens; the test clock stands still, so the form seeds with the same
    // second.
    const long now = static_cast<long>(qk::Tools::currentTime());
    ASSERT_NE(open<UIFormTurntable>("spin"), nullptr);
    // Must equal the first number after seeding by hand, so the test also fails if opening the
    // form uses up a number.
    const long drawn = eng::random()->lrand48();
    eng::random()->srand48(now);
    EXPECT_EQ(drawn, eng::random()->lrand48()) << "a pinned clock replays the same prize";
}

TEST_F(MetaForms, AWheelClosedMidSpinKeepsThePrizeAndShowsNothing) {
    auto* wheel = open<UIFormTurntable>("spin");
    ASSERT_NE(wheel, nullptr);
    const int before = user->getGolds();
    eng::random()->seedAllForTests(3);
    press(wheel->getChildByName("bt1"));
    // auto makes a copy here, which is still valid after the form is removed.
    const auto prize = wheel->getPrizeGoods();
    const int afterDraw = user->getGolds();
    seconds(2);
    CommonTools::removePopUp("spin");
    // Well past the moment the award would have come, so a step still pending from the removed
    // form would show itself.
    seconds(10);
    EXPECT_EQ(qk::UIManager::getInstance()->getPopUpFormBase("tips_2"), nullptr);
    EXPECT_EQ(user->getGolds(), afterDraw);
    if (!prize.empty() && prize[0].itemId == 0) {
        EXPECT_EQ(afterDraw - before, prize[0].count);
    }
}

TEST_F(MetaForms, RatingFormKeepsTheRecordOnCloseAndStoresItOnRate) {
    ASSERT_FALSE(user->getUserExtendRef()->isPopupRateForm());
    auto* rate = open<vesk::UIForm5Star>("5star");
    ASSERT_NE(rate, nullptr);
    press(rate->getChildByName("bt1"));
    seconds(1);
    EXPECT_FALSE(user->getUserExtendRef()->isPopupRateForm());
    // Records the calls made to the Java side. It has to be in place before the press, and it is
    // global, so it is taken out again at the end.
    auto side = std::make_shared<jni::ScriptedJavaSide>();
    jni::setJavaSide(side);
    rate = open<vesk::UIForm5Star>("5star");
    press(rate->getChildByName("bt7"));
    EXPECT_TRUE(user->getUserExtendRef()->isPopupRateForm());
    EXPECT_EQ(side->callsOf("rate").size(), 1u) << "the store's rating opens";
    jni::setJavaSide(nullptr);
}

TEST_F(MetaForms, TheFilmEndsOnceIntoTheFirstConversationAndThenTheLevel) {
    standInScenes();
    for (bool filmMissing : {false, true}) {
        SCOPED_TRACE(filmMissing);
        eng::Scene* start = eng::Director::instance()->getRunningScene();
        // The second round starts in the level scene where the first one ended; the forms have to
        // be attached to the scene now running.
        if (start != scene) qk::UIManager::getInstance()->initUISystem(start);
        // With no file to be found the film cannot play, which takes the path where it ends at
        // once.
        if (filmMissing) eng::FileUtils::instance()->setSearchPaths({"/nonexistent/"});
        auto* film = open<vesk::UIFormWelcomeVideo>("chapter_0");
        ASSERT_NE(film, nullptr);
        if (!filmMissing) {
            eng::EventKeyboard back(eng::KeyCode::Back, true);
            // The key must be noticed but must not skip the film: a second later the form and the
            // scene are unchanged.
            eng::Director::instance()->getEventDispatcher()->dispatchEvent(&back);
            EXPECT_EQ(film->keysForTests(), 1) << "the back key reaches the film's own listener";
            seconds(1);
            EXPECT_TRUE(isUp("chapter_0")) << "the film still plays";
            EXPECT_EQ(eng::Director::instance()->getRunningScene(), start);
        }
        // Put back before the film's end is handled, because the scenes and forms that follow need
        // their assets.
        eng::FileUtils::instance()->setSearchPaths({DEMO_ASSETS_DIR});
        seconds(1.5f);
        EXPECT_FALSE(isUp("chapter_0")) << "gone once the conversation starts";
        // No story loaded: the level-1 conversation ends at once and the level follows.
        seconds(4);
        EXPECT_EQ(sceneName(), "level") << "through the loading scene";
    }
}

TEST_F(MetaForms, TheLevelWaitsForTheFirstConversationToClose) {
    standInScenes();
    for (bool filmMissing : {false, true}) {
        SCOPED_TRACE(filmMissing);
        eng::Scene* start = eng::Director::instance()->getRunningScene();
        if (start != scene) qk::UIManager::getInstance()->initUISystem(start);
        DialogueSystem* story = DialogueSystem::getInstance();
        // The first round has the chapters parsed before the film starts; the second loads them
        // after it has ended, so there the conversation has to wait for the parsing.
        if (!filmMissing) {
            story->load();
            // Parsing goes on over several frames after load returns.
            seconds(0.5f);
            ASSERT_TRUE(story->chaptersParsed());
        }
        if (filmMissing) eng::FileUtils::instance()->setSearchPaths({"/nonexistent/"});
        ASSERT_NE(open<vesk::UIFormWelcomeVideo>("chapter_0"), nullptr);
        eng::FileUtils::instance()->setSearchPaths({DEMO_ASSETS_DIR});
        if (filmMissing) {
            // The film ends at once, while the chapters are still being parsed.
            story->load();
            // Loading again clears the parsed state that the first round had reached, and two
            // frames are too few to restore it.
            frames(2);
            EXPECT_FALSE(story->chaptersParsed());
            EXPECT_FALSE(isUp("perform")) << "an unparsed level's conversation would end at once";
        }
        seconds(2.5f);
        EXPECT_FALSE(isUp("chapter_0"));
        ASSERT_TRUE(isUp("perform")) << "level 1's conversation";
        // Shows that no timer starts the level; it takes the conversation's closing below.
        seconds(5);
        EXPECT_TRUE(isUp("perform"));
        EXPECT_EQ(eng::Director::instance()->getRunningScene(), start) << "no level while it talks";
        CommonTools::removePopUp("perform");
        seconds(4);
        EXPECT_EQ(sceneName(), "level") << "through the loading scene once it closed";
    }
}

TEST_F(MetaForms, TheSecondAwardFormOpensWithoutDataAndItsButtonClosesIt) {
    auto* award = open<vesk::UIFormAward>("tips_1");
    ASSERT_NE(award, nullptr) << "registered under its name";
    qk::UIBase* close = award->getChildByName("bt1");
    press(close);
    // Checked before any frame runs, since the button goes away with its form.
    EXPECT_FALSE(close->getEnableUserTouch()) << "one press";
    frames(2);
    EXPECT_FALSE(isUp("tips_1"));
}

TEST_F(MetaForms, SoundAndMusicSwitchesSwapTheirNamesBetweenTheTwoSettingsForms) {
    struct Case {
        const char* form;
        const char* sound;
        const char* music;
    };
    for (const Case& c : {Case{"setting", "bt2", "bt3"}, Case{"option_3", "bt3", "bt2"}}) {
        SCOPED_TRACE(c.form);
        // The two settings start out different, so a form that mixed up its boxes would show it.
        // Sound is on and its box unchecked; music is off and its box checked.
        user->setSoundCanPlay(true);
        user->setMusicCanPlay(false);
        qk::UIBase* form = open<qk::UIBase>(c.form);
        ASSERT_NE(form, nullptr);
        auto* sound = form->getChildByName<vesk::LocalCheckBox>(c.sound);
        auto* music = form->getChildByName<vesk::LocalCheckBox>(c.music);
        ASSERT_TRUE(sound && music);
        EXPECT_FALSE(sound->isChecked());
        EXPECT_TRUE(music->isChecked()) << "checked means off";
        // Changing one box must leave the other setting alone, so both are read after each change.
        sound->setChecked(true);
        EXPECT_FALSE(user->isSoundCanPlay());
        EXPECT_FALSE(user->isMusicCanPlay());
        music->setChecked(false);
        EXPECT_TRUE(user->isMusicCanPlay());
        EXPECT_FALSE(user->isSoundCanPlay());
        CommonTools::removePopUp(c.form);
        frames(2);
    }
}

TEST_F(MetaForms, ChoosingTheLanguageAlreadySetReloadsNothing) {
    standInScenes();
    qk::MultiLanguageManager* texts = qk::MultiLanguageManager::getInstance();
    ASSERT_TRUE(texts->initWithFile("i18n/i18n.bin"));
    // Set before the form opens, because the boxes take their first state from it: 0 checks bt6,
    // and 8 belongs to bt5.
    user->setLanguage(0);
    auto* form = open<qk::UIBase>("setting");
    ASSERT_NE(form, nullptr);
    auto* english = form->getChildByName<vesk::LocalCheckBox>("bt6");
    auto* chinese = form->getChildByName<vesk::LocalCheckBox>("bt5");
    ASSERT_TRUE(english && chinese);
    EXPECT_TRUE(english->isChecked());
    eng::Scene* running = eng::Director::instance()->getRunningScene();
    vesk::UIFormOption::changeLanguage(0);
    // As long as the real reload gets further down, so a wrongly started one would have replaced
    // the scene by now.
    seconds(4);
    EXPECT_EQ(eng::Director::instance()->getRunningScene(), running);

    // Everything up to the translated text is checked without running a frame: the language
    // changes inside this call, and just the scene change takes time.
    chinese->setChecked(true);
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(user->getUserExtendRef()->getLanguage(), 8);
    EXPECT_TRUE(qk::UILabelTTF::globalUseSystemFont);
    EXPECT_EQ(DialogueSystem::getInstance()->getLanguage(), 8) << "the dialogue follows at once";
    EXPECT_EQ(texts->getCurrentTag(), "zh");
    EXPECT_EQ(texts->getString("Play", qk::MultiLanguageManager::kInterpret0), "开始");
    seconds(4);
    EXPECT_EQ(sceneName(), "map") << "the map reloads";
    qk::UILabelTTF::globalUseSystemFont = false;
}

TEST_F(MetaForms, ANewPlayerGetsANicknameAndPicksAnAvatar) {
    // An empty name is what makes the form draw one when it opens.
    user->setNickName("");
    auto* account = open<vesk::UIFormAccount>("avatar");
    ASSERT_NE(account, nullptr);
    // The number has six digits and starts with 1, so it lies between 100000 and 199999.
    EXPECT_TRUE(std::regex_match(user->getUserExtendRef()->getNickName(), std::regex("player1[0-9]{5}")))
        << user->getUserExtendRef()->getNickName();
    ASSERT_EQ(account->getCells().size(), 9u);
    press(widgets::child(account->getCells()[4], "bt2"));
    // Stored icon numbers start at 1, so the cell at index 4 stores 5; the mark below still goes
    // by cell index.
    EXPECT_EQ(user->getUserExtendRef()->getIconIndex(), 5);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(shown(widgets::child(account->getCells()[k], "or9")), k == 4) << k;
    EXPECT_TRUE(shown(account->getChildByName("bt3"))) << "logged out: the login button";
    EXPECT_FALSE(shown(account->getChildByName("bt4")));
}

TEST_F(MetaForms, AlbumPanelsAndAPhotosFirstAndSecondTap) {
    // Photo 0 opens with chapter 0 over; photo 1 stays locked.
    markChaptersFinished({0});
    // The photo's index, an underscore, the day it was earned and a closing comma. It is stored
    // before load, which reads it, and the intro later shows the day.
    eng::UserStore::instance()->setString("UserDefault_AlbumGetDay", "0_2026.3.14,");
    EventSystemManager::getInstance()->load();
    auto* album = open<vesk::UIFormAlbum>("photos");
    ASSERT_NE(album, nullptr);
    const std::vector<qk::UIFlowLayoutPanel*> panels = albumPanels(album);
    // Two entries to a panel: 0 and 1, 2 and 3, then 4 with the placeholder.
    ASSERT_EQ(panels.size(), 3u) << "five rows: three panels";
    ASSERT_EQ(panels[2]->getItems().size(), 2u) << "entry 4 and the placeholder";
    qk::UIBase* placeholder = panels[2]->getItems()[1].get();
    EXPECT_TRUE(shown(widgets::child(placeholder, "or13")));
    qk::UIBase* earned = panels[0]->getItems()[0].get();
    qk::UIBase* locked = panels[0]->getItems()[1].get();
    EXPECT_TRUE(shown(widgets::child(earned, "or11")));
    EXPECT_TRUE(shown(widgets::child(locked, "tb4")));
    EXPECT_FALSE(widgets::child(locked, "bt2")->isTouchEnable()) << "a locked photo takes no tap";

    const int before = user->getGolds();
    press(widgets::child(earned, "bt2"));
    EXPECT_EQ(user->getGolds(), before + 200);
    EXPECT_TRUE(EventSystemManager::getInstance()->albumGiftGetOver(0));
    // The first tap pays the gift and shows it; the intro is checked once that award is out of the
    // way.
    CommonTools::removePopUp("tips_2");
    frames(2);
    auto* intro = qk::UIManager::getInstance()->getPopUpForm<vesk::UIFormAlbumIntro>("photos_d");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(text(intro->getChildByName("tb3")), "2026.3.14");
    EXPECT_FALSE(shown(intro->getChildByName("or8")));
    press(intro->getChildByName("bt2"));
    EXPECT_TRUE(intro->isStoryShown());
    // The text has 36 characters, at most 36 * 0.03 = 1.08 seconds of typing.
    seconds(2);
    EXPECT_EQ(text(intro->getChildByName("tb4")), "We planted the first roses together.");
    CommonTools::removePopUp("photos_d");
    frames(2);
    // The gift mark goes once the gift is taken, so the next tap leads straight to the intro.
    EXPECT_FALSE(shown(widgets::child(earned, "or11")));

    press(widgets::child(earned, "bt2"));
    EXPECT_EQ(user->getGolds(), before + 200) << "the second tap gives nothing";
    EXPECT_TRUE(isUp("photos_d"));
    EXPECT_EQ(qk::UIManager::getInstance()->getPopUpFormBase("tips_2"), nullptr);
}

TEST_F(MetaForms, TheIntrosStoryTypesALetterEach0015SecondsInLanguage0And003Otherwise) {
    const auto* album = vesk::RunDataManager::getInstance()->getRunData<vesk::RDAlbum>();
    ASSERT_NE(album, nullptr);
    // The typewriter steps through the text between tags.
    const std::string letters(40, 'a');
    const std::string story = "<b>" + letters + "</b>";
    const struct {
        // 0.3 / 0.015 = 20 letters in language 0, and 0.3 / 0.03 = 10 in the other.
        int language;
        std::size_t letters;  // typed after 0.3 s
    } cases[] = {{0, 20}, {8, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        user->setLanguage(c.language);  // the dialogue's language
        auto* intro = open<vesk::UIFormAlbumIntro>("photos_d");
        ASSERT_NE(intro, nullptr);
        // Opened without the album, the form gets its entry and earned state by hand.
        intro->initUI(album->getAlbumDataWithIndex(0), 0, vesk::AlbumItemEarned);
        intro->typewriterEffect(story);
        seconds(0.3f);
        const std::string typed = text(intro->getChildByName("tb4"));
        // The typed text carries both tags at all times, 3 + 4 = 7 characters. The check also
        // keeps the unsigned subtraction below from wrapping round.
        ASSERT_GE(typed.size(), 7u) << typed;
        EXPECT_NEAR(static_cast<double>(typed.size() - 7), static_cast<double>(c.letters), 1.0) << typed;
        // 40 letters at 0.03 take 1.2 seconds, and 0.3 + 1.5 covers the slower case too.
        seconds(1.5f);
        EXPECT_EQ(text(intro->getChildByName("tb4")), story) << "all of it in the end";
        CommonTools::removePopUp("photos_d");
        frames(2);
    }
}

TEST_F(MetaForms, FourAlbumRowsCloseWithAPanelOfTheirOwnAndAGiftlessPhotoOpensItsIntro) {
    using testsupport::GameDataBuilder;
    GameDataBuilder data;
    // One letter for each cell of a row, in order: p for a pair, t for a text and, in the table
    // below, i for a number. Cells and letters have to match.
    data.table(18, "ptpttpt");
    for (int i = 0; i < 4; ++i) {
        std::vector<testsupport::GameDataBuilder::Link> gift;
        // Row 1 is the one without a gift; the others hold 10, 30 and 40 of item 0.
        if (i != 1) gift.push_back(GameDataBuilder::good(0, static_cast<int16_t>(10 * (i + 1))));
        data.row(18, {GameDataBuilder::pair(-1, -1), GameDataBuilder::text("t" + std::to_string(i)),
                      GameDataBuilder::pair(-1, -1), GameDataBuilder::text("c"), GameDataBuilder::text("locked"),
                      GameDataBuilder::pair(-1, -1), GameDataBuilder::text("story")},
                 gift);
    }
    data.table(8, "tttiiptiit");
    // Two chapters are enough, as chapter 1 is the highest one marked as finished.
    for (int i = 0; i < 2; ++i) {
        data.row(8, {GameDataBuilder::text("c"), GameDataBuilder::text("none.xml"), GameDataBuilder::text(""),
                     GameDataBuilder::num(10), GameDataBuilder::num(0), GameDataBuilder::pair(-1, -1),
                     GameDataBuilder::text(""), GameDataBuilder::num(0), GameDataBuilder::num(1),
                     GameDataBuilder::text("")});
    }
    ASSERT_TRUE(testsupport::loadGameData(data.tables()));
    // Dropped so that initDatas builds the rows from the tables just loaded instead of keeping the
    // demo ones.
    vesk::RunDataManager::destroyInstance();
    vesk::RunDataManager::getInstance()->initDatas();
    markChaptersFinished({1});

    auto* album = open<vesk::UIFormAlbum>("photos");
    ASSERT_NE(album, nullptr);
    const std::vector<qk::UIFlowLayoutPanel*> panels = albumPanels(album);
    // Four entries fill two panels, so the placeholder has to get a third; with five it shared the
    // last one.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0]->getItems().size(), 2u);
    EXPECT_EQ(panels[1]->getItems().size(), 2u);
    ASSERT_EQ(panels[2]->getItems().size(), 1u) << "only the placeholder";
    EXPECT_TRUE(shown(widgets::child(panels[2]->getItems()[0].get(), "or13")));

    qk::UIBase* giftless = panels[0]->getItems()[1].get();
    const int before = user->getGolds();
    // With no gift to pay, the first tap already opens the intro and no award comes in between.
    press(widgets::child(giftless, "bt2"));
    EXPECT_EQ(user->getGolds(), before);
    EXPECT_EQ(qk::UIManager::getInstance()->getPopUpFormBase("tips_2"), nullptr) << "no award";
    EXPECT_TRUE(isUp("photos_d"));
}

} // namespace
