/*
 * Plays the demo story's conversations in the dialogue form and checks what the player would see
 * at chosen moments. A test opens a conversation by level, moves the clock by stepping the
 * director, taps by calling a child's touch callback, and then reads labels, opacities and z
 * orders from the form. Effects and picture changes are often posted, so a check of them needs at
 * least one step after the call that starts them. Picks are stored in the story system and
 * replayed when a conversation opens again, so a test that plays one twice must reckon with the
 * stored pick or reset it.
 */
#include "MetaFixture.h"

#include "app/CommonTools.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "game/meta/RoleAniplayer.h"
#include "game/node/LevelButton.h"
#include "game/story/DialogueSystem.h"
#include "game/story/UIFormDialogue.h"
#include "game/uiform/mainmap/UIFormMainUI.h"
#include "veskCore/component/animation/Spine.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace gametest {
namespace {

// The disk without the files whose names end in the suffix.
class HidingFiles : public eng::DiskFileSource {
public:
    explicit HidingFiles(std::string suffix) : _suffix(std::move(suffix)) {}
    // A hidden file is reported as Missing and leaves the output as it was; other paths go to the
    // disk with the same limit.
    eng::ReadStatus read(const std::string& path, std::size_t limit, eng::Data& out) override {
        return hidden(path) ? eng::ReadStatus::Missing : DiskFileSource::read(path, limit, out);
    }
    // Agrees with read, so code that asks first and code that reads straight away both find the
    // file absent.
    bool exists(const std::string& path) const override { return !hidden(path) && DiskFileSource::exists(path); }

private:
    // The size test must come first: for a path shorter than the suffix the subtraction would wrap
    // round and compare would throw. With the suffix "a.json", "fx/a.json" is hidden and
    // "a.json.bak" is not.
    bool hidden(const std::string& path) const {
        return path.size() >= _suffix.size() && path.compare(path.size() - _suffix.size(), _suffix.size(), _suffix) == 0;
    }
    std::string _suffix;
};

using Form = vesk::UIFormDialogue;

// How the demo story's entries show on "perform", in English (language 0).
class DialogueStageTest : public MetaTest {
protected:
    // The base fixture goes first because it provides the user. The clothes are set up too, since
    // the leader's portrait wears them.
    void SetUp() override {
        MetaTest::SetUp();
        user->getUserExtendRef()->setLanguage(0);
        vesk::ChangeClothesSystem::getInstance()->initClothesSystem();
        // This list is static and outlives a test, so it is emptied here and again in TearDown;
        // the icon fly test counts its entries.
        vesk::UIFormMainUI::mainMenuPopupFormVec.clear();
        DialogueSystem::destroyInstance();
        story()->load();
        // Loading goes on over several intervals. Each step is one millisecond longer than the
        // interval, so rounding can't leave a step short of it.
        for (int i = 0; i < 20; ++i) step(DialogueSystem::kLoadInterval + 0.001f);
        // Comes last, so that a test counts only the sounds made after the setup.
        eng::test::clearAudioJournal();
    }
    // Undoes the setup in reverse: the form goes before the story system it talks to, and the base
    // fixture goes last.
    void TearDown() override {
        CommonTools::removePopUp(Form::kFormName);
        DialogueSystem::destroyInstance();
        vesk::UIFormMainUI::mainMenuPopupFormVec.clear();
        MetaTest::TearDown();
    }
    static DialogueSystem* story() { return DialogueSystem::getInstance(); }
    static void step(float seconds) { eng::Director::instance()->runFrame(seconds); }
    // Null when no dialogue is open, which is how the tests see that a conversation has ended.
    static Form* form() { return qk::UIManager::getInstance()->getPopUpForm<Form>(Form::kFormName); }
    // Returns null if the run opened no form. The callback holds this fixture and counts the
    // closings in closed.
    Form* open(int level, bool intro = false) {
        story()->run(level, intro, [this] { ++closed; });
        return form();
    }
    // Gives -1 both without a form and without a current entry, so a wrong state fails the
    // comparison instead of crashing the test.
    static int currentId() {
        const DialogueWalk::Entry* entry = form() ? form()->getWalk()->current() : nullptr;
        return entry ? entry->id : -1;
    }
    // Calls the callback directly, with no check that the button is visible or takes touches. A
    // failed assertion leaves only this helper; the test itself goes on.
    static void tap(qk::UIBase* f, const std::string& name) {
        qk::UIBase* button = f->getChildByName(name);
        ASSERT_NE(button, nullptr) << name;
        button->touchEndCallback()(button);
    }
    // Steps frames of 1/60 s until the line is typed out; the frames taken.
    static int typeOut(Form* f) {
        int frames = 0;
        // The limit of 2000 frames, about 33 s, ends the loop for a line that never finishes; the
        // caller's next check then fails instead of hanging.
        while (!f->isLineFinished() && frames < 2000) {
            step(1 / 60.f);
            ++frames;
        }
        return frames;
    }
    // Counts exact matches of the path since the journal was last cleared.
    static int played(const std::string& path) {
        int count = 0;
        for (const auto& entry : eng::test::audioJournal())
            if (entry.path == path) ++count;
        return count;
    }
    static std::string text(qk::UIBase* parent, const std::string& name) {
        auto* label = parent ? parent->getChildByName<qk::UIRichTextSimple>(name) : nullptr;
        // A missing label gives a text of its own, so a check for an empty label can't pass just
        // because the label isn't there.
        return label ? label->getString() : "<none>";
    }
    // A node's position is given in its parent's space, so the way to the target's space leads
    // through the parent and the world. The node must have a parent.
    static eng::Vec2 convertTo(eng::Node* to, eng::Node* node) {
        return to->convertToNodeSpace(node->getParent()->convertToWorldSpace(node->getPosition()));
    }
    // The speech boxes shown in the line panel's two holders.
    static int shownBoxes(qk::UIBase* linePanel) {
        int shown = 0;
        // A holder that isn't found adds nothing. Only a box's own flag counts, not whether its
        // holder is visible.
        for (const char* side : {"or19", "or20"})
            if (qk::UIBase* holder = linePanel->getChildByName(side))
                for (eng::Node* box : holder->getChildren()) shown += box->isVisible() ? 1 : 0;
        return shown;
    }
    // Starts at 0 for each test, because the test framework builds a new fixture object every
    // time.
    int closed = 0;
};

TEST_F(DialogueStageTest, ALineTypesAfterItsPauseWithSoundsAndATapShowsItWhole) {
    Form* f = open(1);
    ASSERT_NE(f, nullptr);
    qk::UIBase* linePanel = f->getPanel(0);
    ASSERT_NE(linePanel, nullptr) << "narration uses the line panel";
    EXPECT_EQ(f->getShownPanel(), linePanel);
    const std::string whole = "The old house stood quiet.";
    EXPECT_FALSE(f->isLineFinished());
    // Stops 0.1 s short of the pause; the next step ends 0.1 s beyond it, at 0.7 s, and typing can
    // begin.
    step(0.5f);
    EXPECT_EQ(text(linePanel, "tb1"), "") << "a new panel waits 0.6 s";
    step(0.2f);
    for (int i = 0; i < 6; ++i) step(Form::kTypeTick);
    // Only a proper beginning of the line is asked for, not a fixed number of letters, so the
    // check doesn't hang on how the ticks round.
    const std::string part = text(linePanel, "tb1");
    EXPECT_FALSE(part.empty());
    EXPECT_LT(part.size(), whole.size());
    EXPECT_EQ(whole.compare(0, part.size(), part), 0) << part;
    typeOut(f);
    EXPECT_EQ(text(linePanel, "tb1"), whole);
    // The line has 26 characters, so the whole division expects 4 sounds; the last two letters
    // don't earn another.
    EXPECT_EQ(played(Form::kTypingSound), static_cast<int>(whole.size() / 6)) << "one sound per six letters";

    // The touch hint fades in once 3 s have passed.
    qk::UIBase* hint = f->getChildByName("tb3");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getOpacity(), 0);
    for (int i = 0; i < 5; ++i) step(1.0f);
    EXPECT_EQ(hint->getOpacity(), 255);

    EXPECT_EQ(shownBoxes(linePanel), 0) << "narration shows no speech box";
    step(0.6f);
    tap(f, "bt1");
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(hint->getOpacity(), 0) << "every shown entry hides the hint";
    EXPECT_EQ(shownBoxes(linePanel), 1) << "the speaker's box alone";
    qk::UIBase* left = f->getSpeechBox(0);
    ASSERT_NE(left, nullptr);
    qk::UIBase* sign = left->getChildByName("or22");
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->isVisible());
    // Long enough for the pause to end but not for the line to be typed, so the next tap meets a
    // half-shown line.
    step(0.8f);
    EXPECT_FALSE(f->isLineFinished());
    tap(f, "bt1");
    EXPECT_EQ(currentId(), 2) << "the first tap finishes the line";
    EXPECT_TRUE(f->isLineFinished());
    // The apostrophe is the curly one, U+2019, so a plain one would not match.
    EXPECT_EQ(text(left, "tb3"), "Let\u2019s open it up again...");
    EXPECT_TRUE(sign->isVisible());
    auto* name = left->getChildByName<qk::UILabelBase>("tb2");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Mia");
    // Entry 2 ends this conversation, so moving on from it closes the form.
    tap(f, "bt1");
    EXPECT_EQ(form(), nullptr) << "the second moves on";
}

TEST_F(DialogueStageTest, PortraitsAreTheLeaderInWornClothesAndOtherActorsMirroredOnTheRight) {
    Form* f = open(1);
    ASSERT_NE(f, nullptr);
    // The first of the two taps finishes the narration's line and the second moves on to entry 2,
    // where the leader speaks.
    step(0.6f);
    tap(f, "bt1");
    tap(f, "bt1");
    ASSERT_EQ(currentId(), 2);
    // The qualified call takes the plain node lookup, which returns an eng::Node; the cast below
    // then tells which kind of portrait it is.
    eng::Node* role = f->getSpeechBox(0)->getChildByName("or6")->eng::Node::getChildByName("role");
    ASSERT_NE(role, nullptr);
    auto* leader = dynamic_cast<vesk::RoleAniplayer*>(role);
    ASSERT_NE(leader, nullptr) << "the leader is the dressed character";
    EXPECT_EQ(leader->getTag(), 1);
    EXPECT_EQ(leader->getAnimationName(0), "talk") << "the entry's first expression";
    // Guards against a missing skeleton, so that the next assertion reports the failure.
    const skel::Skin* clothes = leader->getSkeleton() ? leader->getSkeleton()->getSkin() : nullptr;
    ASSERT_NE(clothes, nullptr);
    EXPECT_EQ(clothes->getName(), vesk::RoleAniplayer::kSkinName) << "no skin named: the clothes stay on";
    EXPECT_FALSE(clothes->getAttachments().empty());
    // The conversation is not over yet, so the form is removed by hand before the next one opens.
    CommonTools::removePopUp(Form::kFormName);

    f = open(2);
    ASSERT_NE(f, nullptr);
    qk::UIBase* right = f->getSpeechBox(2);
    ASSERT_NE(right, nullptr);
    auto* other = dynamic_cast<qk::Spine*>(right->getChildByName("or10")->eng::Node::getChildByName("role"));
    ASSERT_NE(other, nullptr);
    // The cast to qk::Spine alone would not show that this is someone other than the dressed
    // leader, so the failed cast is checked as well.
    EXPECT_EQ(dynamic_cast<vesk::RoleAniplayer*>(other), nullptr);
    EXPECT_EQ(other->getTag(), 2);
    EXPECT_EQ(other->getAnimationName(0), "idle") << "without expressions: picture 1";
    EXPECT_TRUE(other->getSkeletonFlipX() != 0) << "mirrored on the right";
}

TEST_F(DialogueStageTest, OptionsListInTheBoxAfterTheirDelaysAndShakeTheSpeakersPortrait) {
    Form* f = open(2);
    ASSERT_NE(f, nullptr);
    qk::UIBase* right = f->getSpeechBox(2);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->getChildByName("or10")->isScheduled(CommonTools::kShakeKey)) << "shake:1, the portrait";
    EXPECT_FALSE(f->isScheduled(CommonTools::kShakeKey));
    const auto& options = f->getOptionItems();
    ASSERT_EQ(options.size(), 2u);
    // Compared in world space, because the option items and the list's holder may have different
    // parents.
    const eng::Vec2 list = right->getChildByName("or12")->convertToWorldSpace(eng::Vec2::ZERO);
    EXPECT_NEAR(options[0]->convertToWorldSpace(eng::Vec2::ZERO).x, list.x, 1) << "a line's options stand in its box";
    EXPECT_FALSE(options[0]->isVisible());
    // The first option is due at 1 s and the second at 1.5 s. The steps end at 1.1 s and 1.6 s,
    // once between the two and once after both.
    step(1.1f);
    EXPECT_TRUE(options[0]->isVisible()) << "1 s for a new box";
    EXPECT_FALSE(options[1]->isVisible());
    step(0.5f);
    EXPECT_TRUE(options[1]->isVisible()) << "then 0.5 s each";
}

TEST_F(DialogueStageTest, APickPlaysTheSelectionEffectAndThenShowsTheChosenEntryOnce) {
    // Without its skeleton first (skeletons load once per test), then with it.
    for (const bool glowMissing : {true, false}) {
        SCOPED_TRACE(glowMissing);
        if (glowMissing)
            eng::FileUtils::instance()->setFileSource(std::make_shared<HidingFiles>(std::string(Form::kSelectEffect) + ".json"));
        Form* f = open(2);
        ASSERT_NE(f, nullptr);
        // Past the delays of both options, which end at 1 s and 1.5 s.
        step(1.6f);
        ASSERT_EQ(f->getOptionItems().size(), 2u);
        qk::UIBase* picked = f->getOptionItems()[0];
        // Noted before the pick, because the copy must appear where the item stood.
        const eng::Vec2 at = picked->getPosition();
        picked->touchEndCallback()(picked);
        // A second pick in the same frame must be ignored. If it counted, the stored pick checked
        // at the end would not be 0.
        f->getOptionItems()[1]->touchEndCallback()(f->getOptionItems()[1]);
        EXPECT_EQ(f->getSelectEffectItem(), nullptr) << "the effect is posted";
        step(1 / 60.f);
        qk::UIBase* copy = f->getSelectEffectItem();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getParent(), f);
        EXPECT_EQ(copy->getLocalZOrder(), 1000);
        EXPECT_NEAR(copy->getPositionX(), at.x, 0.5f);
        EXPECT_NEAR(copy->getPositionY(), at.y, 0.5f);
        EXPECT_EQ(text(copy, "tb2"), "The kitchen.");
        qk::Spine* glow = nullptr;
        // The glow has no name to look up, so it is found by its z order, just below the copy at
        // 1000.
        for (eng::Node* child : f->getChildren())
            if (child->getLocalZOrder() == 999) glow = dynamic_cast<qk::Spine*>(child);
        EXPECT_EQ(glow != nullptr, !glowMissing);
        if (glow) {
            EXPECT_EQ(glow->getAnimationName(0), "show");
        }
        qk::UIBase* share = copy->getChildByName("tb5");
        ASSERT_NE(share, nullptr);
        EXPECT_TRUE(share->isVisible());
        EXPECT_EQ(text(copy, "tb5"), f->getShareText());
        EXPECT_LT(share->getOpacity(), 255) << "the share fades in";
        qk::UIBase* panel = f->getShownPanel();
        ASSERT_NE(panel, nullptr);
        // The fade in of the share and the fade out of the panel both end within this step.
        step(0.35f);
        EXPECT_EQ(share->getOpacity(), 255);
        EXPECT_FALSE(panel->isVisible()) << "the panel fades out and hides";
        // Brings the time since the copy appeared to 1.15 s; the short step after it takes the
        // share's fade, due at 1 s, partway.
        step(0.8f);
        step(0.1f);
        EXPECT_LT(share->getOpacity(), 255) << "the share fades after 1 s";
        EXPECT_NE(f->getSelectEffectItem(), nullptr);
        EXPECT_FALSE(panel->isVisible()) << "nothing shows until the effect ends";
        // The three steps before this add up to 1.25 s, so this one ends at least 0.05 s after the
        // effect does.
        step(Form::kSelectEffectTime - 1.2f);
        EXPECT_EQ(f->getSelectEffectItem(), nullptr) << "the copy removes itself";
        EXPECT_EQ(currentId(), 2);
        ASSERT_NE(f->getShownPanel(), nullptr);
        EXPECT_TRUE(f->getShownPanel()->isVisible());
        EXPECT_EQ(f->getShownPanel()->getOpacity(), 255);
        // Four more seconds give a second advance, if one were pending, time to show itself.
        for (int i = 0; i < 4; ++i) step(1.0f);
        EXPECT_EQ(currentId(), 2) << "the walk went on once";
        EXPECT_EQ(story()->checkOptionsIsSelect(0, 2, 0), 0);
        // Takes the hiding source away again, so that the second round can load the skeleton.
        eng::FileUtils::instance()->setFileSource(nullptr);
        CommonTools::removePopUp(Form::kFormName);
        step(0.1f);
        // Forgets the pick. Otherwise the next round would find a stored choice and replay it
        // without waiting for a tap.
        story()->setOptionsIsSelect(0, 2, 0, -1);
    }
}

TEST_F(DialogueStageTest, TwoPicturesOpenTheTappedOneOverADimLayerAndASecondPlayingOpensTheStoredOne) {
    // The names that belong to one picture: its button, the holder of its picture, the half that
    // is raised when it opens, and the text of its option.
    struct Side {
        const char* button;
        const char* picture;
        const char* half;
        const char* text;
    };
    const Side sides[2] = {{"bt1", "or3", "or9", "The lake."}, {"bt2", "or5", "or10", "The hill."}};
    Form* f = open(20);
    ASSERT_NE(f, nullptr);
    qk::UIBase* pictures = f->getPanel(2);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(f->getShownPanel(), pictures);
    EXPECT_EQ(f->getPanel(1), nullptr);
    EXPECT_EQ(text(pictures, "tb1"), "Which picture?");
    for (const Side& side : sides)
        EXPECT_NE(pictures->getChildByName(side.picture)->eng::Node::getChildByName("item"), nullptr)
            << side.picture << " shows its entry's picture";
    EXPECT_TRUE(f->getOptionItems().empty()) << "nothing to pick before a picture opens";
    qk::UIBase* opened = pictures->getChildByName("or6");
    qk::UIBase* dim = pictures->getChildByName("or1");
    ASSERT_TRUE(opened && dim);
    // The second round opens the other picture over the first, which shows that the old item and
    // dim layer are replaced and not piled up. It leaves "The hill." open for the pick below.
    for (const int option : {0, 1}) {
        SCOPED_TRACE(option);
        tap(pictures, sides[option].button);
        step(1 / 60.f);
        ASSERT_EQ(f->getOptionItems().size(), 1u);
        EXPECT_EQ(f->getOptionItems()[0]->getParent(), opened);
        EXPECT_EQ(opened->getChildrenCount(), 1u) << "the last opened alone";
        EXPECT_EQ(text(f->getOptionItems()[0], "tb2"), sides[option].text);
        ASSERT_EQ(dim->getChildrenCount(), 1u);
        EXPECT_EQ(dim->getChildren().front()->getName(), "layer");
        EXPECT_EQ(dim->getChildren().front()->getOpacity(), 128);
        // The tapped half rises to 1 and the other drops to -1, so the two must swap from one
        // round to the next.
        EXPECT_EQ(pictures->getChildByName(sides[option].half)->getLocalZOrder(), 1);
        EXPECT_EQ(pictures->getChildByName(sides[1 - option].half)->getLocalZOrder(), -1);
    }
    EXPECT_EQ(story()->checkOptionsIsSelect(0, 3, 0), -1) << "opening is not picking";
    qk::UIBase* item = f->getOptionItems()[0];
    item->touchEndCallback()(item);
    // Tapping the other picture after the pick must change nothing: the choice stored below is
    // still 1.
    tap(pictures, "bt1");
    step(1 / 60.f);
    qk::UIBase* copy = f->getSelectEffectItem();
    ASSERT_NE(copy, nullptr);
    // The item lies inside the picture panel and the copy directly in the form, so the item's
    // position is first converted to the form's space.
    EXPECT_EQ(copy->getPosition(), convertTo(f, item)) << "the copy stands where the opened item does";
    EXPECT_NEAR(copy->getChildByName("tb5")->getPositionY(), copy->getChildByName("tb2")->getPositionY(), 1)
        << "the share stands beside the option's text";
    step(Form::kSelectEffectTime + 0.1f);
    EXPECT_EQ(story()->checkOptionsIsSelect(0, 3, 0), 1);
    EXPECT_EQ(currentId(), 3);
    CommonTools::removePopUp(Form::kFormName);
    step(0.1f);

    // Kept as a copy, to show after the replay that playing the stored choice recorded nothing
    // new.
    const auto choices = story()->getChoices();
    f = open(20);
    ASSERT_NE(f, nullptr);
    step(1 / 60.f);
    ASSERT_EQ(f->getOptionItems().size(), 1u) << "the stored picture opens at once";
    EXPECT_EQ(text(f->getOptionItems()[0], "tb2"), "The hill.");
    EXPECT_FALSE(f->isTouchEnable());
    // Some 1.52 s have now passed, which is short of the 2 s before the stored pick. The next step
    // goes past both that moment and the whole effect.
    step(1.5f);
    EXPECT_EQ(currentId(), 1);
    step(0.6f + Form::kSelectEffectTime);
    EXPECT_EQ(currentId(), 3) << "and is picked 2 s later";
    EXPECT_EQ(story()->getChoices(), choices);
}

TEST_F(DialogueStageTest, BackgroundsComeOnceKeepTheirPictureAndSwapByTheEntrysTransition) {
    Form* f = open(1);
    ASSERT_NE(f, nullptr);
    eng::Node* first = f->getBackground();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "story/bg_house.png");
    EXPECT_EQ(first->getParent(), f->getChildByName("tb1"));
    step(0.6f);
    tap(f, "bt1");
    tap(f, "bt1");
    EXPECT_EQ(f->getBackground(), first) << "an entry without a background keeps it";
    CommonTools::removePopUp(Form::kFormName);

    f = open(2);
    ASSERT_NE(f, nullptr);
    eng::Node* house = f->getBackground();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->getChildrenCount(), 1u) << "the picture's skeleton";
    // A weak reference lets the old picture be freed and can still be asked about it; a plain
    // pointer might dangle by then.
    const eng::WeakRef<eng::Node> old(house);

    // Through option 1 (passed over) and the list's first option to the last line,
    // whose new picture comes in by shader transition 0.
    step(1.6f);
    f->selectButtonCallback(1, f->getOptionItems()[1]);
    step(Form::kSelectEffectTime + 0.1f);
    // The new entry's options have delays of their own, so the wait of 1.6 s is needed again.
    step(1.6f);
    f->selectButtonCallback(0, f->getOptionItems()[0]);
    step(Form::kSelectEffectTime + 0.1f);
    typeOut(f);
    step(0.6f);
    tap(f, "bt1");
    ASSERT_EQ(currentId(), 7);
    eng::Node* garden = f->getBackground();
    ASSERT_NE(garden, nullptr);
    EXPECT_EQ(garden->getName(), "story/bg_garden.png");
    step(0.05f);
    step(0.1f);
    EXPECT_GT(garden->getScaleY(), 0) << "upright again after 0.1 s";
    // Either outcome will do: the picture is freed, or something still holds it but it has left
    // the scene.
    EXPECT_TRUE(!old.get() || !old.get()->getParent()) << "the old picture is gone";
}

TEST_F(DialogueStageTest, TheCurtainClosesShowsTheChapterNameAndOpensOnTheFirstLineAndTheTitle) {
    Form* f = open(1, true);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isTouchEnable());
    EXPECT_FALSE(f->getChildByName("bt2")->isVisible());
    EXPECT_EQ(f->getPanel(0), nullptr) << "nothing shows under the closing curtain";
    eng::Node* curtain = nullptr;
    // The curtain is found by its z order of 1000; the chapter name appears one above it, at 1001.
    for (eng::Node* child : f->getChildren())
        if (child->getLocalZOrder() == 1000) curtain = child;
    ASSERT_NE(curtain, nullptr);
    EXPECT_EQ(dynamic_cast<qk::Spine*>(curtain)->getAnimationName(0), "loading_show");
    step(0.7f);
    step(1 / 60.f);
    bool named = false;
    for (eng::Node* child : f->getChildren()) named = named || child->getLocalZOrder() == 1001;
    EXPECT_TRUE(named) << "the chapter's first conversation shows the chapter name";
    EXPECT_EQ(f->getBackground(), nullptr) << "not before the name has gone";
    // Lets the chapter name go. The two short frames after it give the posted steps that set the
    // background time to run.
    step(1.6f);
    step(1 / 60.f);
    step(1 / 60.f);
    EXPECT_NE(f->getBackground(), nullptr) << "the closed curtain sets the background";
    EXPECT_FALSE(f->isTouchEnable()) << "until it opens";
    // Waits at most 4 s for the curtain to open, without relying on the exact length of its
    // animation; the check after the loop catches a curtain that never opens.
    for (int i = 0; i < 40 && !f->isTouchEnable(); ++i) step(0.1f);
    EXPECT_TRUE(f->isTouchEnable());
    EXPECT_EQ(f->getShownPanel(), f->getPanel(0));
    EXPECT_TRUE(f->getChildByName("bt2")->isVisible());
    EXPECT_TRUE(f->getChildByName("or13")->isVisible()) << "the title enters";
    EXPECT_TRUE(f->isTitleExitPending());
    tap(f, "bt1");
    EXPECT_FALSE(f->isTitleExitPending()) << "the first tap sends the title off";
    EXPECT_EQ(closed, 0);
}

TEST_F(DialogueStageTest, TheLevelTwentyEndQueuesTheIconFlyOnce) {
    user->setTopLevelId(20);
    // The second playing meets the pick stored by the first, and the end of the conversation must
    // still not queue the form again.
    for (int playing = 0; playing < 2; ++playing) {
        Form* f = open(20);
        ASSERT_NE(f, nullptr);
        f->typeDoubleOptionButtonCallBack(0, false);
        step(1 / 60.f);
        ASSERT_EQ(f->getOptionItems().size(), 1u);
        f->selectButtonCallback(0, f->getOptionItems()[0]);
        step(Form::kSelectEffectTime + 0.1f);
        tap(f, "bt2");
        // Allows up to 3 s for the form to close. The closed form is then asserted, so the next
        // playing starts without one.
        for (int i = 0; i < 30 && form(); ++i) step(0.1f);
        ASSERT_EQ(form(), nullptr);
    }
    // Counts the entries instead of searching for one, because a second copy is exactly what must
    // not appear. The list is not cleared between the playings.
    EXPECT_EQ(std::count(vesk::UIFormMainUI::mainMenuPopupFormVec.begin(),
                         vesk::UIFormMainUI::mainMenuPopupFormVec.end(), std::string(Form::kIconFlyForm)),
              1);
}

TEST_F(DialogueStageTest, LevelButtonsShowTheStoryBadgeUnreadThenRead) {
    // Marks only level 1's conversation as over, so level 2 still has an unread one, while level 3
    // has no badge to show.
    story()->setConversationOver(0, 1, 1);
    struct Case {
        int level;
        bool shown;
        const char* animation;
    };
    for (const Case c : {Case{1, true, "readed_stand"}, Case{2, true, "unread_stand"}, Case{3, false, ""}}) {
        SCOPED_TRACE(c.level);
        // The button is never added to a parent, so this reference keeps it alive for the round.
        eng::RefPtr<LevelButton> button(LevelButton::create());
        ASSERT_NE(button.get(), nullptr);
        button->setLevel(c.level, 0);
        button->initNormal();
        qk::Spine* badge = button->getDialogueBadge();
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(badge->getAnimationName(0), c.animation);
        }
    }
}

} // namespace
} // namespace gametest
