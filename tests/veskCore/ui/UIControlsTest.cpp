/*
 * Drives form controls end to end: a test describes a form as editor tables in memory, builds it
 * through the UI system, injects touches, steps frames and reads the controls' state back.
 * UIControlsTest holds the shared path: control() adds an element to the fixture's last form,
 * open() loads the tables and runs the form, and touch() or tap() send input. Derived fixtures
 * prepare forms for buttons, check boxes, shrink groups and tab bars with pages. Tables must be
 * complete before open(), and many effects show after frames() has run. Layout rectangles count y
 * down from the top; touches use scene points counted up from the bottom of a 1280-point scene.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/ActionInterval.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"
#include "eng/PropertyList.h"
#include "eng/RenderView.h"
#include "eng/TestHooks.h"
#include "game/uiform/Control/LocalCheckBox.h"
#include "game/uiform/Control/LocalControls.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "support/FormFixture.h"
#include "support/PngBytes.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/controls/UIBoxes.h"
#include "veskCore/component/ui/controls/UIDynamicCheckBoxGroup.h"
#include "veskCore/component/ui/controls/UIInputs.h"
#include "veskCore/component/ui/controls/UIJoyStick.h"
#include "veskCore/component/ui/controls/UICheckBox.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/controls/UIParticleBox.h"
#include "veskCore/component/ui/controls/UISkillButton.h"
#include "veskCore/component/ui/controls/UIVideoPlayBox.h"
#include "veskCore/component/ui/lists/CustomListView.h"
#include "veskCore/component/ui/lists/UIScrollView.h"
#include "veskCore/component/ui/lists/UIShrinkGroup.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "datapack/SceneDataWriter.h"

namespace {

using F = testsupport::FormFixture;
using qk::UIBase;

// Node types for F::node(). The calls below give kMoveBy a duration of 0 and an offset, so the
// move takes no time, and give kDelayTime a length in seconds.
constexpr int kMoveBy = 5;
constexpr int kDelayTime = 22;

// Base fixture with the table of control types, an in-memory file source and the input helpers. A
// control's type number is its index in fixture.controls.types, so the order of the rows is part
// of the test data: 1 is UIButton, 4 is UIProgressBar, 23 is UIDynamicCheckBoxGroup.
class UIControlsTest : public testsupport::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Kinds of the three leading values that control() fills in by default. The lambda puts
        // them in front of a type's own kinds and works on a copy, so this list stays unchanged
        // between rows.
        const std::vector<int16_t> common = {3, 3, 3};
        auto with = [&common](std::vector<int16_t> more) {
            std::vector<int16_t> kinds = common;
            kinds.insert(kinds.end(), more.begin(), more.end());
            return kinds;
        };
        // A row inserted in the middle would shift the number of the types after it and break the
        // control() calls that use them. Kinds match control values by position; a 1 stands where
        // the tests pass text, as for values 3 and 4 of the two labels.
        fixture.controls.types = {
            {"UIAniBox", with({4, 3, 3, 3, 3, 3})},
            {"UIButton", with({3, 3, 3, 3, 3, 3, 3, 3})},
            {"UILabelTTF", with({1, 1, 3, 4})},
            {"UILabelFNT", with({1, 1, 3, 4, 3, 3, 4, 5, 5, 3, 3, 3, 3, 5, 5, 3, 1, 3, 5, 5})},
            {"UIProgressBar", with({1, 3, 4, 3, 5, 5, 3, 1, 4, 3, 3, 3, 5, 5, 3})},
            {"UICheckBox", with({3, 3, 3, 3, 3, 3})},
            {"UICheckBoxGroup", with({1})},
            {"UIMultiLayerCheckBoxGroup", with({1, 1, 3, 3})},
            {"UIListView", common},
            {"UISkillButton", common},
            {"UIJoyStick", with({3})},
        };
        // These nine rows take the indexes 11 to 19. They start with just the common kinds; 12 and
        // 15 keep those, and the other seven are overwritten by index below.
        for (const char* name : {"UISlider", "UIRichTextSimple", "UIEditBox", "UIJoyStickWithFourButton",
                                 "UIFlowLayoutPanel", "UIShrinkGroup", "UIParticleBox", "UIScale9SpriteBox",
                                 "UIVideoPlayBox"}) {
            fixture.controls.types.push_back({name, common});
        }
        // Assigning a whole list discards the common prefix, so these lists count from value 0. By
        // index: 9 is the skill button, 14 the four-button joystick, 16 the shrink group, 11 the
        // slider, 13 the edit box, 19 the video box, 17 the particle box and 18 the nine-slice
        // box.
        fixture.controls.types[9].kinds = {3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 3, 4, 3};
        fixture.controls.types[14].kinds = {3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
        fixture.controls.types[16].kinds = {3, 3, 1, 1, 3, 5, 1};
        fixture.controls.types[11].kinds = {3, 3, 3, 1, 4, 1, 1, 3, 3};
        fixture.controls.types[13].kinds = {3, 3, 3, 1, 1, 1, 4, 4, 3, 3, 3, 3, 3, 3};
        fixture.controls.types[19].kinds = {3, 1, 3, 3, 3, 3};
        fixture.controls.types[17].kinds = {3, 3, 5, 1, 3, 3};
        fixture.controls.types[18].kinds = {3, 3, 1, 5, 5, 5, 5, 4, 3, 3};
        // The last four rows become types 20 to 23. The assignments above need the first twenty
        // rows to be in place already, so a further type belongs after these.
        fixture.controls.types.push_back({"UIClipBox", {5, 4, 3, 3, 1, 3}});
        fixture.controls.types.push_back({"UIRelativeBox", {3, 3, 3}});
        fixture.controls.types.push_back({"UIBGSprite", {3, 3, 1, 3, 3, 4}});
        fixture.controls.types.push_back({"UIDynamicCheckBoxGroup", {3, 3, 3, 1, 1, 3, 3, 1, 5, 5, 5, 5, 5, 3, 1,
                                                                     1, 5, 5, 3, 5, 3, 1, 3, 3, 3, 3, 3, 1, 1}});
        // Assets exist in memory only, so a test controls exactly which files can be found. With
        // the search path "/assets", a control that names "sounds/tick.mp3" finds
        // "/assets/sounds/tick.mp3".
        files = std::make_shared<eng::MemoryFileSource>();
        files->addFile("/assets/sounds/tick.mp3", "sound");
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        // The journal is shared by the whole process, so plays logged by an earlier test would
        // otherwise be counted by plays().
        eng::test::clearAudioJournal();
    }

    // An element of the last form with control data of a type: values 0 to 2 are 0, -1, -1.
    void control(const std::string& name, const std::string& parent, eng::Rect r, int type,
                 std::vector<datapack::UiControlValue> values = {}, bool commonValues = true) {
        // A control is two records tied together by name: its place in the form table and its data
        // in the control table. Both go to the last form, so fixture.form() must come first, and
        // another fixture.form() call redirects later controls to the new form. The casts drop
        // fractions of a point.
        fixture.forms.forms.back().elements.push_back(F::layout(name, parent, static_cast<int>(r.origin.x),
                                                                static_cast<int>(r.origin.y),
                                                                static_cast<int>(r.size.width),
                                                                static_cast<int>(r.size.height)));
        datapack::UiControlElement data{name, static_cast<int16_t>(type), {}};
        // With the defaults, the first entry of `values` becomes value 3. Types whose leading
        // values differ pass false and give the row from value 0, as the clip box and the
        // nine-slice box do.
        if (commonValues) data.values = {num(0), num(-1), num(-1)};
        data.values.insert(data.values.end(), values.begin(), values.end());
        fixture.controls.forms.back().elements.push_back(data);
    }
    // The first field tells text from number; the field that does not apply is left empty or zero.
    static datapack::UiControlValue num(double v) { return {false, "", v}; }
    static datapack::UiControlValue text(const std::string& s) { return {true, s, 0}; }

    // Loads the filled tables, registers the local controls before the form is built, and runs the
    // form on layer 0. The form gets one frame before it is returned, so delays and counts
    // measured afterwards are already one frame in.
    UIBase* open(const std::string& name) {
        fixture.load();
        vesk::registerLocalControls();
        ui()->initUISystem(scene);
        ui()->runWithFormByName(name, 0);
        UIBase* form = ui()->getCurrentForm(0);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer cannot do. A null form is reported here but still handed to the
        // caller.
        EXPECT_NE(form, nullptr);
        frames(1);
        return form;
    }
    // Uses touch id 0 throughout, so the tests act as a single finger and a Began must be closed
    // by Ended or Cancelled before the next one.
    static void touch(eng::TouchPhase phase, eng::Vec2 at) {
        eng::Director::instance()->getRenderView()->injectTouch(phase, 0, at);
    }
    // Press and release arrive with no frame between them. What the control does on a later turn
    // still needs a frames() call after the tap.
    static void tap(eng::Vec2 at) {
        touch(eng::TouchPhase::Began, at);
        touch(eng::TouchPhase::Ended, at);
    }
    // Counts plays that really started: a negative id is skipped. The path is compared as the
    // control gave it, without the "/assets" prefix. Each comparison adds 0 or 1 to the sum.
    int plays(const std::string& path) const {
        int n = 0;
        for (const auto& e : eng::test::audioJournal()) n += e.operation == "play2d" && e.path == path && e.id >= 0;
        return n;
    }

    // Shared with the file utilities, so a test can add pictures or videos after SetUp() as long
    // as it does so before the control looks for them.
    std::shared_ptr<eng::MemoryFileSource> files;
};

// Events of one control, in order.
struct Recorder {
    std::vector<std::string> events;
    // The callbacks hold a pointer to this recorder, so it must not be copied, moved or destroyed
    // while the control can still receive touches. One recorder may watch several controls; their
    // events then mix in one list without a name.
    void watch(UIBase* c) {
        c->setTouchEnterCallback([this](UIBase*) { events.push_back("enter"); });
        c->setTouchEndCallback([this](UIBase*) { events.push_back("end"); });
        c->setTouchCancelCallback([this](UIBase*) { events.push_back("cancel"); });
    }
};

// A button at scene point (360, 640), 200 x 100, inside a panel; its click moves it up by 50.
class UIButtonTest : public UIControlsTest {
protected:
    void SetUp() override {
        UIControlsTest::SetUp();
        fixture.form("f");
        // The click action is a visible probe: it shifts the button by 50 points, which clicked()
        // can see without a callback of its own.
        const int click = fixture.action(F::node(kMoveBy, {F::num(0), F::vec(0, 50)}));
        control("or1", "", eng::Rect(0, 0, 720, 1280), 0);
        // After the three default values these are values 3 to 8, so the click action is value 7.
        // The button is a child of the panel, yet its rectangle is given in form coordinates.
        control("bt1", "or1", eng::Rect(260, 590, 200, 100), 1,
                {num(-1), num(-1), num(0), num(-1), num(click), num(1)});
        form = open("f");
        button = form->getChildByName<qk::UIButton>("bt1");
        ASSERT_NE(button, nullptr);
        recorder.watch(button);
        start = button->getPosition();
    }
    // Half the 50-point shift is the threshold, so small differences in position do not count as a
    // click. It compares the position inside the parent, so moving the panel does not disturb it.
    // Put the button back to `start` before testing a second click.
    bool clicked() const { return button->getPosition().y > start.y + 25; }

    UIBase* form = nullptr;
    qk::UIButton* button = nullptr;
    Recorder recorder;
    eng::Vec2 start;
    // The layout row ends up here because the centre lies 590 + 50 = 640 points below the top, and
    // 1280 - 640 is 640 again.
    const eng::Vec2 centre{360, 640};
};

// The scale change takes some frames, so both checks wait five: 0.7 while held, 1.0 after release.
// A full tap reports "enter" then "end" and runs the click action.
TEST_F(UIButtonTest, TapPressesScalesAndClicks) {
    touch(eng::TouchPhase::Began, centre);
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 0.7f);
    touch(eng::TouchPhase::Ended, centre);
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"enter", "end"}));
    EXPECT_TRUE(clicked());
}

// Leaving the button ends the press for good. The return to the centre starts no second "enter",
// and the release there yields neither "end" nor a click.
TEST_F(UIButtonTest, LeavingCancelsAndComingBackDoesNotClick) {
    touch(eng::TouchPhase::Began, centre);
    frames(5);
    // 900 lies 260 points above the centre, far beyond the button's half height of 50.
    touch(eng::TouchPhase::Moved, eng::Vec2(360, 900));
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f) << "released on leaving";
    touch(eng::TouchPhase::Moved, centre);
    touch(eng::TouchPhase::Ended, centre);
    frames(1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"enter", "cancel"}));
    EXPECT_FALSE(clicked());
}

// A release counts as part of a scroll when the button has travelled 20 points or more since the
// press, in either direction: 19 still clicks, 20 and -35 cancel. With the scroll check ignored,
// even 35 clicks.
TEST_F(UIButtonTest, AScrollOfTwentyPointsOnlyCancels) {
    struct Case {
        float moved;
        bool ignoreScroll;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {19, false, {"enter", "end"}},
        {20, false, {"enter", "cancel"}},
        {-35, false, {"enter", "cancel"}},
        {35, true, {"enter", "end"}},
    };
    UIBase* panel = form->getChildByName("or1");
    for (const Case& c : cases) {
        recorder.events.clear();
        ui()->setIgnoreScrollCheck(c.ignoreScroll);
        // Both are reset for each case: the last case moved the panel, and a click moved the
        // button by 50 inside it.
        panel->setPosition(eng::Vec2(360, 640));
        button->setPosition(start);
        touch(eng::TouchPhase::Began, centre);
        // Moving just the panel imitates a list carrying its button along. The button's own
        // position stays at `start`, so clicked() still sees nothing but the click action.
        panel->setPosition(eng::Vec2(360, 640 + c.moved));
        // The finger moved with the list: it is still over the button.
        touch(eng::TouchPhase::Ended, centre + eng::Vec2(0, c.moved));
        frames(1);
        EXPECT_EQ(recorder.events, c.events) << c.moved;
        EXPECT_EQ(clicked(), c.events.back() == "end") << c.moved;
    }
}

// A second tap soon after the first makes one double tap, and the third tap does not pair with the
// second. The hold callback fires once per press, after 0.5 seconds.
TEST_F(UIButtonTest, DoubleTapWithinFourFramesOnceAndHoldOncePerPress) {
    // The double-tap callback starts the button's frame count.
    button->setTouchDoubleCallback([this](UIBase*) { recorder.events.push_back("double"); });
    int holds = 0;
    button->setTouchAndHoldCallback([&holds](UIBase*) { ++holds; }, 0.5f);
    // Each click moves the button: put it back.
    auto press = [this](int after) {
        // The button must be back in place before the next tap, or the 50-point click move would
        // carry it away from the finger.
        tap(centre);
        frames(after);
        button->setPosition(start);
    };
    // Three taps two frames apart: the first starts the count, the second completes the double
    // tap, and the third must not complete another, so the count is 1 and not 2.
    for (int k = 0; k < 3; ++k) press(2);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "double"), 1);
    frames(10);
    recorder.events.clear();
    press(10);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "double"), 0) << "ten frames apart";
    EXPECT_EQ(holds, 0);

    // The hold time of 0.5 seconds is 30 frames at 60 frames a second. Nothing happens at frame
    // 29, the callback comes at frame 30, and 60 more frames of holding add nothing.
    touch(eng::TouchPhase::Began, centre);
    frames(29);
    EXPECT_EQ(holds, 0);
    frames(1);
    EXPECT_EQ(holds, 1);
    frames(60);
    EXPECT_EQ(holds, 1);
    // A new press arms the hold again. The release clicked the button and moved it, so it is put
    // back first.
    touch(eng::TouchPhase::Ended, centre);
    frames(1);
    button->setPosition(start);
    touch(eng::TouchPhase::Began, centre);
    frames(30);
    EXPECT_EQ(holds, 2) << "again for the next press";
}

// Setting a number makes the label count to it over `length` frames. From 0 to 10 in 4 frames the
// step is 2.5 and the shown value is cut to a whole number: 2, 5, 7, 10.
TEST_F(UIControlsTest, CountingLabelStepsPerFrameWithItsSounds) {
    struct Case {
        int length;
        int soundEvery;
        std::vector<long long> shown;
        int sounds;
    };
    // In four frames a sound interval of 2 gives two plays, while an interval of 0 or -1 gives one
    // play for the whole count. A length of 0 or less shows the target at once and stays silent.
    const Case cases[] = {
        {4, 2, {2, 5, 7, 10, 10}, 2},
        {4, -1, {2, 5, 7, 10, 10}, 1},
        {4, 0, {2, 5, 7, 10, 10}, 1},
        {-3, 2, {10, 10}, 0},
        {0, 2, {10}, 0},
    };
    fixture.form("f");
    int n = 0;
    for (const Case& c : cases) {
        std::vector<datapack::UiControlValue> values = {text("0"), text(""), num(20)};
        // Three values plus padding to 15 fill the positions 3 to 17, so the counting length lands
        // on value 18, the sound on 19 and its interval on 20.
        values.resize(15, num(0));
        values.push_back(num(c.length));
        values.push_back(text("sounds/tick.mp3"));
        values.push_back(num(c.soundEvery));
        values.push_back(num(1));
        values.push_back(num(0.1));
        ++n;
        control("tb" + std::to_string(n), "", eng::Rect(0, 100 * n, 400, 50), 3, values);
    }
    UIBase* form = open("f");
    n = 0;
    for (const Case& c : cases) {
        auto* label = form->getChildByName<qk::UILabelFNT>("tb" + std::to_string(++n));
        ASSERT_NE(label, nullptr);
        eng::test::clearAudioJournal();
        label->setString(10);
        std::vector<long long> shown;
        // A count without length is over before setString() returns, so its first expected number
        // is read without a frame. The loop then starts at the second entry; for a length of -3
        // that checks that the 10 stays.
        if (!label->isCounting()) shown.push_back(label->getShownNumber());
        for (std::size_t f = shown.size(); f < c.shown.size(); ++f) {
            frames(1);
            shown.push_back(label->getShownNumber());
        }
        EXPECT_EQ(shown, c.shown) << c.length << " " << c.soundEvery;
        EXPECT_EQ(label->getString(), "10");
        EXPECT_EQ(plays("sounds/tick.mp3"), c.sounds) << c.length << " " << c.soundEvery;
    }
}

// A counting sound that cannot be found is cleared when the label is built, so getCountingSound()
// is empty. The starting text "7" is still read as the shown number.
TEST_F(UIControlsTest, MissingCountingSoundIsDropped) {
    fixture.form("f");
    std::vector<datapack::UiControlValue> values = {text("7"), text(""), num(20)};
    values.resize(15, num(0));
    values.push_back(num(3));
    values.push_back(text("sounds/none.mp3"));
    control("tb1", "", eng::Rect(0, 0, 400, 50), 3, values);
    auto* label = open("f")->getChildByName<qk::UILabelFNT>("tb1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getCountingSound(), "");
    EXPECT_EQ(label->getShownNumber(), 7);
}

TEST_F(UIControlsTest, LabelShowsTheTextAndUnderlineWinsOverStrikeThrough) {
    fixture.form("f");
    control("tb1", "", eng::Rect(0, 0, 400, 50), 2, {text("Play"), text(""), num(20)});
    auto* label = open("f")->getChildByName<qk::UILabelTTF>("tb1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getInnerLabelContentSize(), eng::Size(40, 25)) << "4 letters of half an em at 20 points";
    // The number overload of this label sets the text directly; there is no counting as in the
    // label of type 3.
    label->setString(12);
    EXPECT_EQ(label->getString(), "12");
}

// Two radio boxes in a group, and a tab group whose two boxes switch pages "p1" and "p2".
class UICheckBoxTest : public UIControlsTest {
protected:
    // Builds the form once with all check box cases, plus one form for each tab page. `removeOld`
    // goes to value 5 of the tab group and decides whether a page that is left is removed;
    // `checkedAction` is run by the single box "or7" when it is checked.
    void build(int removeOld, int checkedAction = -1) {
        fixture.form("f");
        // The group names its boxes in one string split by "|". Exactly one of the two starts
        // checked: "or2" has 1 as value 3 and "or3" has 0.
        control("or1", "", eng::Rect(0, 0, 720, 200), 6, {text("or2|or3")});
        control("or2", "or1", eng::Rect(0, 0, 300, 200), 5, {num(1), num(-1), num(-1), num(1), num(0)});
        control("or3", "or1", eng::Rect(400, 0, 300, 200), 5, {num(0), num(-1), num(-1), num(1), num(0)});
        control("or7", "", eng::Rect(0, 220, 300, 100), 5, {num(0), num(checkedAction), num(-1), num(1), num(0)});
        // The tab group pairs its two lists by position: "or5" selects page "p1" and "or6" selects
        // "p2". "or5" starts checked, so "p1" is the page present after opening.
        control("or4", "", eng::Rect(0, 400, 720, 800), 7, {text("or5|or6"), text("p1|p2"), num(removeOld), num(1)});
        control("or5", "or4", eng::Rect(0, 400, 300, 100), 5, {num(1), num(-1), num(-1), num(1), num(0)});
        control("or6", "or4", eng::Rect(400, 400, 300, 100), 5, {num(0), num(-1), num(-1), num(1), num(0)});
        // Each call of fixture.form() makes the page the last form, so the control lands there.
        // The name "or1" may repeat because it belongs to another form.
        for (const char* page : {"p1", "p2"}) {
            fixture.form(page);
            control("or1", "", eng::Rect(0, 600, 720, 400), 0);
        }
        form = open("f");
        tabs = form->getChildByName<qk::UIMultiLayerCheckBoxGroup>("or4");
        ASSERT_NE(tabs, nullptr);
    }
    vesk::LocalCheckBox* box(const std::string& name) { return form->getChildByName<vesk::LocalCheckBox>(name); }
    // Gives the states in the order of the names, so one comparison covers both boxes and shows at
    // once if two are checked or none.
    std::vector<bool> checks(std::initializer_list<const char*> names) {
        std::vector<bool> out;
        for (const char* n : names) out.push_back(box(n)->isChecked());
        return out;
    }
    // Scene points of the boxes' centres.
    const eng::Vec2 radioA{150, 1180}, radioB{550, 1180}, tabA{150, 830}, tabB{550, 830};
    UIBase* form = nullptr;
    qk::UIMultiLayerCheckBoxGroup* tabs = nullptr;
};

// Checking one box unchecks the other. A tap on the box that is already checked changes nothing
// and reports no change, so the group never ends up with no box checked by a tap.
TEST_F(UICheckBoxTest, RadioGroupKeepsOneChecked) {
    build(0);
    int changes = 0;
    // Adds 1 only for a change that came from the user. The second tap on "or3" must leave the sum
    // at 1.
    box("or3")->checkChangeDelegate += [&changes](UIBase*, bool byUser) { changes += byUser; };
    EXPECT_EQ(checks({"or2", "or3"}), (std::vector<bool>{true, false}));
    tap(radioB);
    frames(1);
    EXPECT_EQ(checks({"or2", "or3"}), (std::vector<bool>{false, true}));
    tap(radioB);
    frames(1);
    EXPECT_EQ(checks({"or2", "or3"}), (std::vector<bool>{false, true})) << "a checked radio box stays checked";
    EXPECT_EQ(changes, 1);
    tap(radioA);
    frames(1);
    EXPECT_EQ(checks({"or2", "or3"}), (std::vector<bool>{true, false}));
}

TEST_F(UICheckBoxTest, ABoxIsBusyWhileItsStateActionRuns) {
    // The action does nothing but last 0.5 seconds, about 30 frames, which keeps the box busy long
    // enough for a second tap to fall into that time.
    const int wait = fixture.action(F::node(kDelayTime, {F::num(0.5)}));
    build(0, wait);
    const eng::Vec2 single(150, 1010);
    tap(single);
    frames(1);
    ASSERT_TRUE(box("or7")->isChecked());
    ASSERT_TRUE(box("or7")->isBusy());
    tap(single);
    frames(1);
    EXPECT_TRUE(box("or7")->isChecked()) << "the tap while busy did nothing";
    // 40 more frames take the total past the 30 of the delay, so the box accepts the third tap and
    // that one unchecks it.
    frames(40);
    EXPECT_FALSE(box("or7")->isBusy());
    tap(single);
    frames(1);
    EXPECT_FALSE(box("or7")->isChecked());
}

// Pages are built on first selection and kept afterwards, with the left page still a child of the
// group. While a page is hidden it is marked to skip its enter action; the mark moves with the
// selection and is dropped when the form leaves the scene.
TEST_F(UICheckBoxTest, TabsSwitchPagesAndSkipTheEnterOfHiddenOnes) {
    build(0);
    ASSERT_NE(tabs->getLayer(0), nullptr);
    EXPECT_EQ(tabs->getLayer(1), nullptr) << "built when first selected";
    tap(tabB);
    frames(1);
    EXPECT_EQ(tabs->getCurrentLayer(), 1);
    EXPECT_EQ(checks({"or5", "or6"}), (std::vector<bool>{false, true}));
    UIBase* first = tabs->getLayer(0);
    ASSERT_NE(first, nullptr) << "kept without value 5";
    EXPECT_EQ(first->getParent(), tabs);
    EXPECT_TRUE(ui()->isElementSkipEnterAction("p1", "p1"));
    EXPECT_FALSE(ui()->isElementSkipEnterAction("p2", "p2"));
    tap(tabA);
    frames(1);
    // The same pointer as before shows that the kept page was shown again and not rebuilt.
    EXPECT_EQ(tabs->getLayer(0), first);
    EXPECT_TRUE(ui()->isElementSkipEnterAction("p2", "p2"));
    form->removeFromParent();
    EXPECT_FALSE(ui()->isElementSkipEnterAction("p2", "p2")) << "forgotten on exit";
}

TEST_F(UICheckBoxTest, AFormEnteredAgainEntersOnlyTheCurrentPage) {
    build(0);
    tap(tabB);
    frames(1);
    UIBase* first = tabs->getLayer(0);
    UIBase* second = tabs->getLayer(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int firstEnters = 0, secondEnters = 0;
    // Enter actions are counted only from here on, so the ones run while the pages were built and
    // switched do not matter.
    first->enterActionDelegate += [&firstEnters](UIBase*) { ++firstEnters; };
    second->enterActionDelegate += [&secondEnters](UIBase*) { ++secondEnters; };
    // Keeps the form alive while it has no parent; removing it would otherwise release the last
    // reference before it can be added again.
    eng::RefPtr<UIBase> keep(form);
    eng::Node* parent = form->getParent();
    form->removeFromParent();
    parent->addChild(form);
    form->runEnterAction();
    EXPECT_EQ(firstEnters, 0) << "the page left before the exit stays out";
    EXPECT_EQ(secondEnters, 1);
}

TEST_F(UICheckBoxTest, ARemovedPageIsBuiltAgainWhenSelectedAgain) {
    build(1);
    // A weak reference lets the test see when the page is destroyed without keeping it alive.
    // tabs->getLayer(0) cannot show that, because it is already null right after the tap.
    eng::WeakRef<UIBase> first(tabs->getLayer(0));
    tap(tabB);
    EXPECT_EQ(tabs->getLayer(0), nullptr);
    EXPECT_NE(first.get(), nullptr) << "leaves on the next turn, not inside the tap";
    EXPECT_EQ(first->getParent(), tabs);
    // The removal was put off to a later turn because the tap is still being handled inside the
    // group; after these frames the page is gone for good.
    frames(2);
    EXPECT_EQ(first.get(), nullptr);
    tap(tabA);
    frames(1);
    ASSERT_NE(tabs->getLayer(0), nullptr);
    EXPECT_EQ(tabs->getLayer(0)->getParent(), tabs);
    EXPECT_EQ(checks({"or5", "or6"}), (std::vector<bool>{true, false}));
}

// The percentage is value / maximum * 100, held between 0 and 100: 5 of 20 gives 25, 130 of 100
// gives 100, -4 gives 0. A maximum of 0 or less gives 0 and so avoids the division.
TEST_F(UIControlsTest, ProgressBarClampsAndAMaximumOfZeroShowsZero) {
    fixture.form("f");
    control("or1", "", eng::Rect(0, 0, 400, 40), 4, {text(""), num(30)});
    auto* bar = open("f")->getChildByName<qk::UIProgressBar>("or1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 30);
    const struct {
        float value, maximum, percent;
    } cases[] = {{5, 20, 25}, {130, 100, 100}, {-4, 100, 0}, {5, 0, 0}, {5, -2, 0}};
    for (const auto& c : cases) {
        bar->setPercent(c.value, c.maximum, true);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent) << c.value << " of " << c.maximum;
    }
}

// The main bar jumps to the new percentage while the trailing bar follows over a set number of
// frames. From 60 to 30 in 30 frames it moves one point a frame and stands at 45 after 15.
TEST_F(UIControlsTest, TrailingBarCatchesUpOverItsLength) {
    fixture.form("f");
    // Value 9 is 1 and value 12 is 30, which here give the bar its trailing part and its length in
    // frames.
    control("or1", "", eng::Rect(0, 0, 400, 40), 4,
            {text(""), num(60), num(0), num(0), num(0), num(0), num(1), text(""), num(0), num(30)});
    auto* bar = open("f")->getChildByName<vesk::LocalProgressBar>("or1");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->getTrackBar(), nullptr);
    EXPECT_FLOAT_EQ(bar->getTrackPercent(), 60);
    bar->setPercent(30, false);
    EXPECT_FLOAT_EQ(bar->getBaseBar()->getPercent(), 30);
    frames(15);
    EXPECT_FLOAT_EQ(bar->getTrackPercent(), 45);
    // Setting the same target must leave the running catch-up alone. Had it started again from 45
    // with a full 30 frames, the bar would be at 37.5 after the next 15 and not at 30.
    bar->setPercent(30, false);
    frames(14);
    EXPECT_GT(bar->getTrackPercent(), 30) << "the same target does not restart the catch-up";
    frames(1);
    EXPECT_FLOAT_EQ(bar->getTrackPercent(), 30) << "on the 30th frame";
    // With true as the last argument both bars jump: 5 of 20 is 25 percent on the trailing bar
    // without a frame.
    bar->setPercent(5, 20, true);
    EXPECT_FLOAT_EQ(bar->getTrackPercent(), 25);
    bar->setPercent(130, false);
    EXPECT_FLOAT_EQ(bar->getBaseBar()->getPercent(), 100);
    bar->setPercent(5, 0, false);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
}

// Strength grows with the square of the distance: at 50 of a radius of 100 it is 0.5 * 0.5 * 100 =
// 25, and at 70 it is 49. Degrees run clockwise from straight up, so right is 90 and down is 180.
TEST_F(UIControlsTest, JoystickStrengthAndDegreeFollowTheStick) {
    fixture.form("f");
    control("or1", "", eng::Rect(260, 540, 200, 200), 10, {num(-1)});
    // A control of zero size has a radius of 0, the case where dividing the distance by the radius
    // would fail.
    control("or2", "", eng::Rect(100, 100, 0, 0), 10, {num(-1)});
    UIBase* form = open("f");
    auto* stick = form->getChildByName<qk::UIJoyStick>("or1");
    ASSERT_NE(stick, nullptr);
    const eng::Vec2 centre(360, 640);

    // The radius is half the width, 100, so a press 101 points from the centre lies just outside
    // and must not grab the stick.
    touch(eng::TouchPhase::Began, centre + eng::Vec2(101, 0));
    EXPECT_FALSE(stick->isPressed()) << "outside the circle";
    touch(eng::TouchPhase::Ended, centre + eng::Vec2(101, 0));

    const struct {
        eng::Vec2 finger;
        int strength;
        // A finger outside the circle still counts after the press began inside: (0, -300) gives
        // full strength at 180. For (-30, -40) the distance is 50, so 25, and the angle is 180
        // plus about 36.9 degrees. The comparison allows 0.1.
        float degree;
    } moves[] = {
        {{0, 50}, 25, 0},       {{100, 0}, 100, 90},         {{0, -300}, 100, 180},
        {{-70, 0}, 49, 269.95f}, {{-30, -40}, 25, 216.8f}, {{2000, 2000}, 100, 45.0f},
    };
    touch(eng::TouchPhase::Began, centre + moves[0].finger);
    ASSERT_TRUE(stick->isPressed());
    for (const auto& m : moves) {
        touch(eng::TouchPhase::Moved, centre + m.finger);
        EXPECT_EQ(stick->getStrength(), m.strength) << m.finger.x << "," << m.finger.y;
        EXPECT_NEAR(stick->getDegree(), m.degree, 0.1f) << m.finger.x << "," << m.finger.y;
    }
    // The last move went to the upper right at 45 degrees, where the unit direction has an x of
    // about 0.7071 however far the finger is.
    EXPECT_NEAR(stick->getDirection().x, 0.7071f, 1e-3f);
    touch(eng::TouchPhase::Ended, centre);
    EXPECT_EQ(stick->getStrength(), 0);
    EXPECT_TRUE(stick->getStickPosition().isZero());

    auto* none = form->getChildByName<qk::UIJoyStick>("or2");
    ASSERT_NE(none, nullptr);
    touch(eng::TouchPhase::Began, eng::Vec2(100, 1180));
    EXPECT_TRUE(none->isPressed());
    EXPECT_EQ(none->getStrength(), 0) << "a stick of no size";
    touch(eng::TouchPhase::Ended, eng::Vec2(100, 1180));
}

TEST_F(UIControlsTest, BackgroundSpriteCentresItsRepeatedPicture) {
    files->addFile("/assets/tile.png", testsupport::pngBytes(testsupport::Pixels::solid(40, 20, 255, 0, 0)));
    fixture.form("f");
    // 0 to 3 choose the four wrap modes in turn; a number outside that range, such as -1 or 4,
    // falls back to Repeat.
    const struct {
        int wrapS, wrapT;
        eng::Texture2D::Wrap s, t;
    } cases[] = {
        {0, 2, eng::Texture2D::Wrap::Repeat, eng::Texture2D::Wrap::ClampToEdge},
        {1, 3, eng::Texture2D::Wrap::MirroredRepeat, eng::Texture2D::Wrap::ClampToBorder},
        {-1, 4, eng::Texture2D::Wrap::Repeat, eng::Texture2D::Wrap::Repeat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qk::UIBGSprite::wrapOf(c.wrapS), c.s) << c.wrapS;
        EXPECT_EQ(qk::UIBGSprite::wrapOf(c.wrapT), c.t) << c.wrapT;
    }
    control("or1", "", eng::Rect(0, 0, 200, 100), 22, {num(-1), num(0), text(" tile.png "), num(-1), num(2), num(0)},
            false);
    auto* background = open("f")->getChildByName<qk::UIBGSprite>("or1");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->getSprite(), nullptr) << "the picture's blanks are trimmed";
    // The 40 x 20 picture is centred in a 200 x 100 box by letting the texture rectangle start
    // outside it: (40 - 200) / 2 = -80 and (20 - 100) / 2 = -40. The wrap modes fill the rest.
    EXPECT_EQ(background->getSprite()->getTextureRect(), eng::Rect(-80, -40, 200, 100));
    const eng::Texture2D::TexParams& params = background->getSprite()->getTexture()->getTexParameters();
    EXPECT_EQ(params.wrapS, eng::Texture2D::Wrap::Repeat) << "-1 is also the out action id";
    EXPECT_EQ(params.wrapT, eng::Texture2D::Wrap::ClampToEdge);
    EXPECT_EQ(background->getOutActionId().getValue(), -1);
}

// Children of a clip box hang under its inner clipping node, not under the box itself, and this
// must change neither their place on screen nor their refresh listeners.
TEST_F(UIControlsTest, ClipBoxChildrenKeepTheirRefreshListeners) {
    fixture.form("f");
    control("or1", "", eng::Rect(0, 0, 400, 400), 20, {num(1), num(0), num(-1), num(-1), text(""), num(0)}, false);
    control("or2", "or1", eng::Rect(100, 100, 100, 100), 0);
    UIBase* form = open("f");
    auto* clip = form->getChildByName<qk::UIClipBox>("or1");
    ASSERT_NE(clip, nullptr);
    UIBase* child = form->getChildByName("or2");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParent(), clip->getClippingNode());
    // A control's local origin is its centre: 100 + 50 = 150 across and 1280 - 150 = 1130 up.
    EXPECT_EQ(child->convertToWorldSpace(eng::Vec2()), eng::Vec2(150, 1130)) << "at its layout place";
    int refreshed = 0;
    // Registered before the frames run, so a listener dropped during them would leave the count at
    // 0. One call must reach it once, not twice.
    ui()->registerUIRefreshFunction(child, [&refreshed]() { ++refreshed; });
    frames(3);
    ui()->callUIRefreshFunctions(false);
    EXPECT_EQ(refreshed, 1);
}

// The selected tab takes 40 percent of the width and the others share the rest evenly: with 4 tabs
// over 1000 points that is 400 and three times 200. A single tab gets the full width, and a count
// of 0 or less gives no rectangles.
TEST(UIDynamicCheckBoxGroupGeometry, TabsAsATable) {
    const struct {
        int count, current;
        std::vector<float> centres, widths;
    } cases[] = {
        {4, 1, {100, 400, 700, 900}, {200, 400, 200, 200}},
        {4, 0, {200, 500, 700, 900}, {400, 200, 200, 200}},
        {4, 3, {100, 300, 500, 800}, {200, 200, 200, 400}},
        {1, 0, {500}, {1000}},
        {0, 0, {}, {}},
        {-2, 0, {}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<eng::Rect> rects = qk::UIDynamicCheckBoxGroup::tabRects(c.count, c.current, 1000, 80, 40);
        std::vector<float> centres, widths;
        for (const eng::Rect& r : rects) {
            centres.push_back(r.midX());
            widths.push_back(r.size.width);
            // The rectangles are centred on the bar vertically, so a height of 80 starts at -40.
            EXPECT_EQ(r.origin.y, -40);
        }
        EXPECT_EQ(centres, c.centres) << c.count << " tabs, " << c.current << " current";
        EXPECT_EQ(widths, c.widths) << c.count << " tabs, " << c.current << " current";
    }
}

TEST_F(UIControlsTest, TabBarSelectsOnTapAndSkipsLockedTabs) {
    fixture.form("f");
    std::vector<datapack::UiControlValue> values = {num(-1), num(-1), num(4), text(""), text(""), num(9), num(40)};
    // Padding with numbers reaches up to value 27; the positions that hold text are then replaced
    // one by one, and the list of locked tabs, "2", follows as value 28. Value 2 is the number of
    // tabs and value 5 the start tab, 9, which does not exist.
    values.resize(28, num(0));
    values[7] = text("");
    for (int i : {14, 15, 21, 27}) values[static_cast<std::size_t>(i)] = text("");
    values[24] = num(1);
    values[26] = num(-1);
    values.push_back(text("2"));
    control("or1", "", eng::Rect(0, 1000, 1000, 80), 23, values, false);
    auto* bar = open("f")->getChildByName<qk::UIDynamicCheckBoxGroup>("or1");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getTabCount(), 4);
    EXPECT_EQ(bar->getCurLayerIndex(), 0) << "a start tab out of range is 0";
    EXPECT_TRUE(bar->isControlUnOpen(2));
    std::vector<int> selected;
    bar->setSelectCallback([&selected](int tab) { selected.push_back(tab); });
    // Layout counts are compared with this starting point, so the layouts done while opening do
    // not matter.
    const int before = bar->relayoutCountForTests();
    const float y = 1280 - 1040;

    // With tab 0 selected, the tabs cover 0 to 400, 400 to 600, 600 to 800 and 800 to 1000. So 200
    // hits the selected tab, 650 the locked tab 2 and 900 tab 3.
    tap(eng::Vec2(200, y));
    frames(1);
    EXPECT_EQ(bar->relayoutCountForTests(), before) << "the current tab";
    tap(eng::Vec2(650, y));
    frames(1);
    EXPECT_EQ(bar->getCurLayerIndex(), 0);
    EXPECT_EQ(selected, (std::vector<int>{2})) << "a locked tab only calls back";
    selected.clear();

    // The tap asks for tab 3 and the call for tab 1 before a frame has passed. The last request
    // wins, with one layout and one callback, for tab 1.
    tap(eng::Vec2(900, y));
    bar->setCurrentLayerByIndex(1, false);
    frames(1);
    EXPECT_EQ(bar->getCurLayerIndex(), 1);
    EXPECT_EQ(bar->relayoutCountForTests(), before + 1) << "two changes in a frame lay out once";
    EXPECT_EQ(selected, (std::vector<int>{1}));
    EXPECT_FLOAT_EQ(bar->getTab(1)->rect.size.width, 400);
    EXPECT_FLOAT_EQ(bar->getTab(3)->getPositionX(), 900);
}

// In mode 1 the box reacts to touches inside its own area. In mode 2 it reports taps anywhere in
// the scene, but runs the action of its last value just for a tap on the box itself.
TEST_F(UIControlsTest, NineSliceBoxTakesTapsByItsTouchMode) {
    files->addFile("/assets/frame.png", testsupport::pngBytes(testsupport::Pixels::solid(30, 30, 0, 0, 255)));
    fixture.form("f");
    const int outTap = fixture.action(F::node(kMoveBy, {F::num(0), F::vec(0, 50)}));
    // The four numbers after the picture are the insets, with 4 on the left and 7 at the bottom.
    // Just the mode 2 box gets a non-zero colour, which adds a second child behind the picture.
    auto box = [&](const char* name, eng::Rect r, int mode) {
        control(name, "", r, 18,
                {num(-1), num(-1), text("frame.png"), num(4), num(5), num(6), num(7), num(mode == 2 ? 0x80000000u : 0),
                 num(mode), num(outTap)},
                false);
    };
    box("or1", eng::Rect(260, 590, 200, 100), 1);
    box("or2", eng::Rect(0, 0, 100, 100), 2);
    UIBase* form = open("f");
    auto* inside = form->getChildByName<qk::UIScale9SpriteBox>("or1");
    auto* anywhere = form->getChildByName<qk::UIScale9SpriteBox>("or2");
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(anywhere, nullptr);
    ASSERT_NE(inside->getSprite(), nullptr);
    EXPECT_EQ(inside->getSprite()->getPreferredSize(), eng::Size(200, 100));
    EXPECT_FLOAT_EQ(inside->getSprite()->getInsetLeft(), 4);
    EXPECT_FLOAT_EQ(inside->getSprite()->getInsetBottom(), 7);
    EXPECT_EQ(inside->getChildrenCount(), 1u) << "no colour layer";
    EXPECT_EQ(anywhere->getChildrenCount(), 2u) << "a colour layer behind the picture";

    Recorder recorder;
    recorder.watch(inside);
    recorder.watch(anywhere);
    const eng::Vec2 centre(360, 640), corner(50, 1230);
    // Limits follow from the 200 x 100 box: 101 to the side misses its half width of 100, so there
    // is no event. A release 51 above the centre misses its half height of 50, which leaves
    // "enter" without an "end".
    const struct {
        UIBase* shown;
        eng::Vec2 down, up;
        std::vector<std::string> events;
        bool action;
    } cases[] = {
        {inside, centre, centre, {"enter", "end"}, false},
        {inside, centre + eng::Vec2(101, 0), centre, {}, false},
        {inside, centre, centre + eng::Vec2(0, 51), {"enter"}, false},
        {anywhere, centre, centre, {"enter", "end"}, false},
        {anywhere, corner, corner, {"enter", "end"}, true},
    };
    for (const auto& c : cases) {
        // Just one box is visible per case. The mode 2 box takes taps anywhere, so it would
        // otherwise also react to the touches meant for the first one and mix its events into the
        // list.
        inside->setVisible(c.shown == inside);
        anywhere->setVisible(c.shown == anywhere);
        const eng::Vec2 before = c.shown->getPosition();
        recorder.events.clear();
        touch(eng::TouchPhase::Began, c.down);
        touch(eng::TouchPhase::Ended, c.up);
        frames(3);
        EXPECT_EQ(recorder.events, c.events) << c.shown->getName() << " " << c.down.x << "," << c.down.y;
        EXPECT_EQ(c.shown->getPosition().y > before.y + 25, c.action) << c.shown->getName();
        // Undoes the 50-point move so that the next case starts from the same place and its touch
        // points still fit.
        c.shown->stopAllActions();
        c.shown->setPosition(before);
    }
}

TEST_F(UIControlsTest, SliderTakesItsRangeAndStopsWithUserTouchOff) {
    fixture.form("f");
    // Value 7 is the start percentage, 150, and value 8 the maximum, 120, so the start has to be
    // cut to 120.
    control("or1", "", eng::Rect(260, 590, 200, 100), 11,
            {text("bar.png"), num(0), text(""), text(""), num(150), num(120)});
    auto* slider = open("f")->getChildByName<qk::UISlider>("or1");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->getSlider(), nullptr);
    EXPECT_EQ(slider->getSlider()->getMaxPercent(), 120);
    EXPECT_EQ(slider->getSlider()->getPercent(), 120) << "clamped to the maximum";
    // The slider spans x from 260 to 460. A tap at 310 is a quarter of the way, and a quarter of
    // 120 is 30. With user touch off, the tap at 410, which would give 90, changes nothing.
    tap(eng::Vec2(310, 640));
    EXPECT_EQ(slider->getSlider()->getPercent(), 30);
    slider->setEnableUserTouch(false);
    tap(eng::Vec2(410, 640));
    EXPECT_EQ(slider->getSlider()->getPercent(), 30);
}

// Without a background picture no inner edit box is created, and setText() on such a control must
// do nothing harmful. Numbers outside an enumeration fall back to a fixed choice.
TEST_F(UIControlsTest, EditBoxNeedsItsBackgroundAndChecksItsEnumerations) {
    files->addFile("/assets/field.png", testsupport::pngBytes(testsupport::Pixels::solid(30, 30, 0, 0, 255)));
    fixture.form("f");
    // One number is used for input mode, input flag and return type alike: 2 lies within the
    // enumerations, 99 does not. The colours carry alpha in the top byte, so 0xffff0000 becomes
    // opaque red.
    auto field = [&](const char* name, const char* picture, int maxLength, int mode) {
        control(name, "", eng::Rect(0, 0, 300, 60), 13,
                {text(picture), text("hello world"), text("name"), num(0xffff0000u), num(0xff00ff00u), num(30),
                 num(20), num(maxLength), num(mode), num(mode), num(mode)});
    };
    field("or1", "", 0, 1);
    field("or2", "field.png", 5, 2);
    field("or3", "field.png", 0, 99);
    UIBase* form = open("f");
    auto* none = form->getChildByName<qk::UIEditBox>("or1");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getEditBox(), nullptr);
    none->setText("safe");

    auto* cut = form->getChildByName<qk::UIEditBox>("or2");
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(cut->getEditBox(), nullptr);
    eng::ui::EditBox* box = cut->getEditBox();
    // A maximum length of 5 cuts "hello world" to its first five letters; 0 means no limit, as
    // "or3" shows.
    EXPECT_EQ(box->getText(), "hello");
    EXPECT_EQ(box->getPlaceHolder(), "name");
    EXPECT_EQ(box->getFontColor(), eng::Color4B(255, 0, 0, 255));
    EXPECT_EQ(box->getPlaceholderFontSize(), 20);
    EXPECT_EQ(box->getInputMode(), eng::ui::EditBox::InputMode::Numeric);
    EXPECT_EQ(box->getReturnType(), eng::ui::EditBox::KeyboardReturnType::Send);

    auto* odd = form->getChildByName<qk::UIEditBox>("or3");
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(odd->getEditBox(), nullptr);
    EXPECT_EQ(odd->getEditBox()->getText(), "hello world") << "no maximum";
    EXPECT_EQ(odd->getEditBox()->getInputMode(), eng::ui::EditBox::InputMode::Any);
    // The fallbacks differ: an unknown mode becomes Any and an unknown return type Default, but an
    // unknown flag becomes Password.
    EXPECT_EQ(odd->getEditBox()->getInputFlag(), eng::ui::EditBox::InputFlag::Password);
    EXPECT_EQ(odd->getEditBox()->getReturnType(), eng::ui::EditBox::KeyboardReturnType::Default);
}

// A looping video reports completion on every round, yet the action in value 5 runs on the first
// one only. The box without loop stops after its single run.
TEST_F(UIControlsTest, VideoBoxRunsItsFirstCompletionActionOnceAndLoopsOrStops) {
    files->addFile("/assets/intro.mp4", "video");
    fixture.form("f");
    const int firstDone = fixture.action(F::node(kMoveBy, {F::num(0), F::vec(0, 50)}));
    auto video = [&](const char* name, int loop) {
        control(name, "", eng::Rect(0, 0, 320, 180), 19,
                {num(0), text("intro.mp4"), num(loop), num(-1), num(-1), num(firstDone)}, false);
    };
    video("or1", 1);
    video("or2", 0);
    UIBase* form = open("f");
    EXPECT_EQ(qk::UIVideoPlayBoxCache::size(), 2u);
    auto* looping = form->getChildByName<qk::UIVideoPlayBox>("or1");
    auto* once = form->getChildByName<qk::UIVideoPlayBox>("or2");
    ASSERT_NE(looping, nullptr);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looping->getPlayer(), nullptr);
    EXPECT_EQ(looping->getPlayer()->getContentSize(), eng::Size(320, 180));
    int done = 0;
    looping->playVideo(qk::UIVideoPlayBox::SourceFile, "intro.mp4", [&done](qk::UIVideoPlayBox*) { ++done; });
    // Read before a round has completed, so the later check sees the full 50-point move.
    const float start = looping->getPositionY();
    // 0.1 seconds are 6 frames, which keeps the test short and makes the number of rounds exact.
    for (auto* box : {looping, once}) box->getPlayer()->setNominalDurationForTests(0.1);

    qk::UIVideoPlayBoxCache::pauseAllVideoBoxPlayingStatus();
    // 12 frames would be two full rounds, so a count of 0 shows that the pause held both the
    // picture and the callbacks. After the resume, 30 frames make exactly 5 rounds.
    frames(12);
    EXPECT_EQ(done, 0) << "paused";
    qk::UIVideoPlayBoxCache::resumeAllVideoBoxStatus();
    frames(30);
    EXPECT_EQ(done, 5) << "every 0.1 s of play";
    EXPECT_TRUE(looping->getPlayer()->isPlaying());
    EXPECT_FALSE(once->getPlayer()->isPlaying());
    EXPECT_FLOAT_EQ(looping->getPositionY(), start + 50) << "the first completion only";

    // The boxes leave with their form, and starting the UI system again leaves the cache empty, so
    // the next form does not meet old entries.
    form->removeFromParent();
    frames(1);
    ui()->initUISystem(scene);
    EXPECT_EQ(qk::UIVideoPlayBoxCache::size(), 0u);
}

// A particle system is created with its form, but its emission stays paused until the delay in
// value 2 is over. With a delay of 0 it emits at once; with an unknown file the control exists
// without system and group.
TEST_F(UIControlsTest, ParticleFileWaitsForItsDelayAndTakesItsSettings) {
    files->addFile("/assets/fx.plist", eng::PropertyList::write(eng::Value(eng::ValueMap{})));
    fixture.form("f");
    control("or1", "", eng::Rect(0, 0, 10, 10), 17, {num(-1), num(-1), num(0.5), text("fx.plist"), num(1), num(7)},
            false);
    control("or2", "", eng::Rect(0, 0, 10, 10), 17, {num(-1), num(-1), num(0), text("fx.plist"), num(0), num(1)},
            false);
    control("or3", "", eng::Rect(0, 0, 10, 10), 17, {num(-1), num(-1), num(0), text("none.plist"), num(0), num(0)},
            false);
    UIBase* form = open("f");
    auto* late = form->getChildByName<qk::UIParticleBox>("or1");
    auto* now = form->getChildByName<qk::UIParticleBox>("or2");
    auto* missing = form->getChildByName<qk::UIParticleBox>("or3");
    ASSERT_NE(late, nullptr);
    ASSERT_NE(now, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getSystem(), nullptr);
    EXPECT_EQ(missing->getGroup(), nullptr);
    ASSERT_NE(late->getSystem(), nullptr);
    ASSERT_NE(now->getSystem(), nullptr);
    EXPECT_TRUE(late->getSystem()->isAutoRemoveOnFinish());
    EXPECT_EQ(late->getSystem()->getPositionType(), eng::ParticleSystem::PositionType::Free) << "7 is out of range";
    EXPECT_EQ(now->getSystem()->getPositionType(), eng::ParticleSystem::PositionType::Relative);
    EXPECT_FALSE(now->getSystem()->isEmissionsPaused());
    EXPECT_TRUE(late->getSystem()->isEmissionsPaused());
    // 0.5 seconds are 30 frames. One has passed in open(), so 25 more stay below the limit and
    // another 10 go beyond it.
    frames(25);
    EXPECT_TRUE(late->getSystem()->isEmissionsPaused());
    frames(10);
    EXPECT_FALSE(late->getSystem()->isEmissionsPaused());
}

} // namespace

namespace {

// The timer form of the progress bar has to keep the rules of the loading bars: the same catch-up,
// the same limits. The main picture decides, so "or2" without one falls back to bars even though
// it asks for timers.
TEST_F(UIControlsTest, TimerBarsCatchUpAndRunReversedOffDirectionZero) {
    files->addFile("/assets/bar.png", testsupport::pngBytes(testsupport::Pixels::solid(40, 10, 0, 255, 0)));
    fixture.form("f");
    // Value 14 asks for timers; the second bar has no main picture and keeps its loading bars.
    for (const char* name : {"or1", "or2"}) {
        control(name, "", eng::Rect(0, 0, 400, 40), 4,
                {text(name == std::string("or1") ? "bar.png" : ""), num(60), num(0), num(1), num(0), num(0), num(1),
                 text("bar.png"), num(0), num(30), num(0), num(1)});
    }
    UIBase* form = open("f");
    auto* timers = form->getChildByName<vesk::LocalProgressBar>("or1");
    auto* bars = form->getChildByName<vesk::LocalProgressBar>("or2");
    ASSERT_NE(timers, nullptr);
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(timers->getBaseTimer(), nullptr);
    ASSERT_NE(timers->getTrackTimer(), nullptr);
    EXPECT_EQ(timers->getBaseBar(), nullptr);
    EXPECT_EQ(bars->getBaseTimer(), nullptr);
    EXPECT_NE(bars->getBaseBar(), nullptr);
    EXPECT_TRUE(timers->getBaseTimer()->isReverseDirection()) << "direction 1";
    EXPECT_FLOAT_EQ(timers->getTrackPercent(), 60);

    // 60 to 30 over 30 frames again passes 45 at frame 15. The jump to 130 then sets both timers
    // to 100 without waiting.
    timers->setPercent(30, false);
    EXPECT_FLOAT_EQ(timers->getBaseTimer()->getPercentage(), 30);
    frames(15);
    EXPECT_FLOAT_EQ(timers->getTrackTimer()->getPercentage(), 45);
    frames(15);
    EXPECT_FLOAT_EQ(timers->getTrackPercent(), 30);
    timers->setPercent(130, true);
    EXPECT_FLOAT_EQ(timers->getBaseTimer()->getPercentage(), 100);
    EXPECT_FLOAT_EQ(timers->getTrackPercent(), 100);
    timers->setDirection(0);
    EXPECT_FALSE(timers->getTrackTimer()->isReverseDirection());
}

// A pad lights when the stick's angle falls in its sector and its strength reaches the pad's own
// minimum. Both conditions are needed, so a weak push in the right direction lights nothing.
TEST_F(UIControlsTest, FourPadJoystickLightsThePadOfTheStickDirection) {
    fixture.form("f");
    // Pads at 0, 90, 180 and 270 degrees, 45 either side; the left pad needs strength 60.
    control("or1", "", eng::Rect(260, 540, 200, 200), 14,
            {num(-1), num(0), num(45), num(90), num(45), num(180), num(45), num(270), num(45), num(20), num(20),
             num(20), num(60)});
    auto* pads = open("f")->getChildByName<qk::UIJoyStickWithFourButton>("or1");
    ASSERT_NE(pads, nullptr);
    const eng::Vec2 centre(360, 640);
    auto lit = [pads]() {
        std::vector<bool> out;
        for (int k = 0; k < 4; ++k) out.push_back(pads->isPadLit(k));
        return out;
    };
    // Strength is the square of the distance share: (0, 50) gives 25 and passes 20, (-70, 0) gives
    // 49 and misses 60, (0, 5) gives less than 1. (30, -40) points to about 143 degrees, inside
    // the lower pad's 135 to 225.
    const struct {
        eng::Vec2 finger;
        std::vector<bool> lit;
    } cases[] = {
        {{0, 50}, {true, false, false, false}},   {{100, 0}, {false, true, false, false}},
        {{30, -40}, {false, false, true, false}}, {{-70, 0}, {false, false, false, false}},
        {{-300, 0}, {false, false, false, true}}, {{0, 5}, {false, false, false, false}},
    };
    touch(eng::TouchPhase::Began, centre + cases[0].finger);
    ASSERT_TRUE(pads->isPressed());
    for (const auto& c : cases) {
        touch(eng::TouchPhase::Moved, centre + c.finger);
        frames(4);
        EXPECT_EQ(lit(), c.lit) << c.finger.x << "," << c.finger.y << " strength " << pads->getStrength();
    }
    touch(eng::TouchPhase::Moved, centre + eng::Vec2(100, 0));
    frames(4);
    touch(eng::TouchPhase::Ended, centre + eng::Vec2(100, 0));
    frames(4);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false})) << "released";
}

TEST_F(UIControlsTest, SkillButtonShowsItsCountAndForwardsTaps) {
    fixture.form("f");
    control("bt1", "", eng::Rect(260, 590, 200, 100), 9,
            {num(-1), num(-1), num(0), num(-1), num(-1), num(1), text(""), num(0), num(0xff00ff00), num(7)});
    auto* skill = open("f")->getChildByName<qk::UISkillButton>("bt1");
    ASSERT_NE(skill, nullptr);
    ASSERT_NE(skill->getButton(), nullptr);
    EXPECT_TRUE(skill->getButton()->getPosition().isZero()) << "centred in its control";
    int count = 0, seenNumber = 0;
    // The control asks this function for its data while frames run. It captures locals of the test
    // by reference, so it must not be called after the test body has ended.
    skill->setShowDataFunction([&](qk::UISkillButton*, qk::UISkillButton::UISkillShowData& data, int number) {
        seenNumber = number;
        data.count = count;
    });
    // The text follows the count in each case, while the label is visible only for counts above 0.
    const struct {
        int count;
        bool shown;
        const char* text;
    } counts[] = {{3, true, "3"}, {0, false, "0"}, {-2, false, "-2"}, {12, true, "12"}};
    for (const auto& c : counts) {
        count = c.count;
        frames(1);
        EXPECT_EQ(skill->getCountLabel()->isVisible(), c.shown) << c.count;
        EXPECT_EQ(skill->getCountLabel()->getString(), c.text);
    }
    EXPECT_EQ(seenNumber, 7);

    Recorder recorder;
    recorder.watch(skill);
    tap(eng::Vec2(360, 640));
    // The touch lands on the inner button, and the skill button passes the events on to its own
    // callbacks.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"enter", "end"}));
    skill->setVisible(false);
    tap(eng::Vec2(360, 640));
    EXPECT_EQ(recorder.events.size(), 2u) << "a hidden skill button takes no tap";
}

// A check box folds and unfolds three buttons into the anchor "or9"; quest variable 0 unlocks them.
class UIShrinkGroupTest : public UIControlsTest {
protected:
    void SetUp() override {
        UIControlsTest::SetUp();
        // The manager must hold its variables before the form opens, because the group reads
        // variable 0 to decide which buttons are unlocked. Both variables start at 0.
        datapack::QuestVarFile vars;
        vars.scopes = {0, 0};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(datapack::writeQuestVars(vars, bytes, error)) << error;
        qk::InputStream stream(bytes.data(), bytes.size());
        ASSERT_TRUE(qk::EditorDataManager::getInstance()->initSystemVariatesAndQuestVarWithStream(stream));
        fixture.form("f");
        control("or1", "", eng::Rect(0, 0, 720, 1280), 0);
        control("or2", "or1", eng::Rect(0, 0, 200, 100), 5, {num(0), num(-1), num(-1), num(1), num(0)});
        // Each entry reads name, needed value, order: "bt1" needs 0 and comes second, "bt2" needs
        // 3 and comes first. "bt7" does not exist, "x" is not a number and the last entry is too
        // short, so two buttons remain. Folding takes 0.5 seconds and ends at "or9".
        control("or3", "or1", eng::Rect(0, 200, 720, 400), 16,
                {num(0), num(-1), text("or2"), text("bt1,0,2|bt2,3,1|bt7,0,0|bt3,x,1|bt3"), num(0), num(0.5),
                 text("or9")},
                false);
        control("bt1", "or3", eng::Rect(100, 300, 100, 100), 0);
        control("bt2", "or3", eng::Rect(500, 300, 100, 100), 0);
        control("bt3", "or3", eng::Rect(300, 500, 100, 100), 0);
        control("or9", "or3", eng::Rect(300, 200, 100, 100), 0);
        form = open("f");
        group = form->getChildByName<qk::UIBase>("or1")->getChildByName<qk::UIShrinkGroup>("or3");
        ASSERT_NE(group, nullptr);
        // The group finishes its setup on a frame after opening, not while it is built, so the
        // tests may rely on its button list only from here.
        frames(1);
        ASSERT_TRUE(group->isSetUp());
    }
    void TearDown() override {
        UIControlsTest::TearDown();
        // Values set with setSystemVariateValue() live in this shared instance and would otherwise
        // still be there in the next test.
        qk::EditorDataManager::destroyInstance();
    }
    qk::UIBase* button(const char* name) { return group->getChildByName<qk::UIBase>(name); }
    std::vector<bool> shown() {
        std::vector<bool> out;
        for (const char* n : {"bt1", "bt2", "bt3"}) out.push_back(button(n)->isVisible());
        return out;
    }
    const eng::Vec2 checkBox{100, 1230};
    UIBase* form = nullptr;
    qk::UIShrinkGroup* group = nullptr;
};

TEST_F(UIShrinkGroupTest, UnfoldsOnlyUnlockedButtonsAndShowsNewlyUnlockedOnes) {
    ASSERT_EQ(group->getButtons().size(), 2u) << "unknown names and malformed triples are dropped";
    EXPECT_EQ(group->getButtons()[0].control.get(), button("bt2")) << "sorted by order";
    // The home positions are remembered by the group while the buttons are folded away, so they
    // can be read before the first unfold. Index 1 is "bt1" because the list is sorted.
    const eng::Vec2 home1 = group->getButtons()[1].position;
    const eng::Vec2 home2 = group->getButtons()[0].position;
    EXPECT_EQ(group->getFoldPoint(), button("or9")->getPosition());
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true})) << "folded at start; bt3 is not in the group";

    tap(checkBox);
    // One frame is early in the 30-frame move: the button is visible but not yet at home. The
    // check box refuses touches during that time, so the fold cannot be reversed halfway.
    frames(1);
    ASSERT_TRUE(group->isUnfolded());
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true})) << "bt2 needs value 3";
    EXPECT_NE(button("bt1")->getPosition(), home1) << "on its way out of the anchor";
    EXPECT_FALSE(form->getChildByName<qk::UIBase>("or1")->getChildByName<qk::UIBase>("or2")->getEnableUserTouch());
    frames(40);
    EXPECT_EQ(button("bt1")->getPosition(), home1);
    EXPECT_TRUE(form->getChildByName<qk::UIBase>("or1")->getChildByName<qk::UIBase>("or2")->getEnableUserTouch());

    // Reaching the needed value of 3 brings "bt2" out on its own, without another tap, because the
    // group is already unfolded.
    qk::EditorDataManager::getInstance()->setSystemVariateValue(0, 3);
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    EXPECT_NE(button("bt2")->getPosition(), home2) << "comes out of the anchor";
    frames(40);
    EXPECT_EQ(button("bt2")->getPosition(), home2);

    tap(checkBox);
    frames(40);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(button("bt1")->getPosition(), group->getFoldPoint());

    // Taken out of the group while folded, "bt2" stays hidden at the anchor when the others
    // unfold.
    group->removeSpecifyChildByName("bt2");
    frames(1);
    ASSERT_EQ(group->getButtons().size(), 1u);
    tap(checkBox);
    frames(40);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true})) << "a removed button stays where it is";
}

// Items are placed one after another from the top or from the left, with each item's anchor taken
// into account, and the inner container grows to their sum.
TEST_F(UIControlsTest, ScrollViewStacksItsItemsAlongItsDirection) {
    using Direction = qk::UIScrollView::Direction;
    auto item = [](float w, float h, eng::Vec2 anchor) {
        eng::Node* n = eng::Node::create();
        n->setContentSize(eng::Size(w, h));
        n->setAnchorPoint(anchor);
        return n;
    };
    // Vertical: 100 + 200 + 50 = 350 high, so the first item starts at 350 - 100 = 250 and the
    // second at 50; the last is anchored in its middle, at 25. Horizontal: items line up at the
    // top, so the first has y 200 - 100 = 100.
    const struct {
        Direction direction;
        eng::Size inner;
        std::vector<eng::Vec2> positions;
    } cases[] = {
        {Direction::Vertical, {300, 350}, {{0, 250}, {0, 50}, {25, 25}}},
        {Direction::Horizontal, {350, 200}, {{0, 100}, {100, 0}, {325, 175}}},
    };
    for (const auto& c : cases) {
        eng::RefPtr<qk::UIScrollView> view(qk::UIScrollView::create(eng::Size(300, 200), c.direction));
        ASSERT_NE(view.get(), nullptr);
        view->addItem(item(100, 100, {0, 0}));
        view->addItem(item(200, 200, {0, 0}));
        view->addItem(item(50, 50, {0.5f, 0.5f}));
        view->doLayout();
        EXPECT_EQ(view->getInnerContainerSize(), c.inner);
        const auto& children = view->getScrollView()->getInnerContainer()->getChildren();
        ASSERT_EQ(children.size(), c.positions.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->getPosition(), c.positions[i]) << static_cast<int>(c.direction) << " item " << i;
        }
        // Content starts at the top, but the container's origin is at its bottom. A 350-point
        // container in a 200-point view therefore has to sit at 200 - 350 = -150.
        const eng::Vec2 start = c.direction == Direction::Vertical ? eng::Vec2(0, -150) : eng::Vec2(0, 0);
        EXPECT_EQ(view->getInnerContainerPosition(), start) << "shows the start";
    }
    eng::RefPtr<qk::UIScrollView> small(qk::UIScrollView::create(eng::Size(300, 200), Direction::Vertical));
    small->addItem(item(100, 40, {0, 0}));
    small->doLayout();
    EXPECT_EQ(small->getInnerContainerSize(), eng::Size(300, 200)) << "never below the view";
    // The container stays 200 high, so an item of 40 still hangs from the top at 200 - 40 = 160.
    EXPECT_EQ(small->getScrollView()->getInnerContainer()->getChildren()[0]->getPosition(), eng::Vec2(0, 160));
}

} // namespace

namespace {

// Three tabs over 1000 points with pages p1 to p3, labels on the selected tab only and an indicator.
class UITabBarPagesTest : public UIControlsTest {
protected:
    void SetUp() override {
        UIControlsTest::SetUp();
        files->addFile("/assets/ind.png", testsupport::pngBytes(testsupport::Pixels::solid(40, 8, 255, 255, 255)));
        // This fixture uses four more values than the base row describes, so the kinds of type 23
        // grow from 29 to 33 entries to match values 29 to 32.
        auto& kinds = fixture.controls.types[23].kinds;
        kinds.insert(kinds.end(), {5, 5, 1, 3});
        fixture.form("f");
        std::vector<datapack::UiControlValue> values(33, num(0));
        values[0] = values[1] = values[26] = values[13] = values[20] = values[32] = num(-1);
        values[2] = num(3);
        values[3] = values[4] = values[27] = text("");
        values[6] = num(40);
        // Nine action ids, three for each tab. Because every id equals its position in the list,
        // the id found on a tab tells which tab and state it was taken from.
        values[7] = text("0|1|2|3|4|5|6|7|8");
        // Two vertical offsets for the animations: value 11 is used by the selected tab, and value
        // 30, set to -5 below, by a locked one.
        values[11] = num(10);
        values[14] = text("A|B|C");
        values[15] = text("lab|lb1");
        values[17] = num(-20);
        values[18] = num(2);
        values[21] = text("p1|p2|p3");
        values[24] = num(1);
        // The text names no tab number, so all three tabs start open.
        values[28] = text("empty");
        values[30] = num(-5);
        values[31] = text("ind.png");
        control("or1", "", eng::Rect(0, 1000, 1000, 80), 23, values, false);
        // The tab labels are copies of this one: value 15 of the bar names the form "lab" and the
        // element "lb1" in it.
        fixture.form("lab");
        control("lb1", "", eng::Rect(0, 0, 100, 30), 2, {text("x"), text(""), num(20), num(0)});
        for (const char* page : {"p1", "p2", "p3"}) {
            fixture.form(page);
            control("or1", "", eng::Rect(0, 0, 720, 400), 0);
        }
        bar = open("f")->getChildByName<qk::UIDynamicCheckBoxGroup>("or1");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->getPageList(), nullptr);
        // Gives the page list time to be built and come to rest on the first page before a test
        // reads it.
        frames(20);
    }
    // The page list's item index for each tab, or -1 for a tab that is locked and so has no item.
    // With no locks, tab and item numbers are equal.
    std::vector<int> items() const {
        std::vector<int> out;
        for (int t = 0; t < bar->getTabCount(); ++t) out.push_back(bar->getListItemOfTab(t));
        return out;
    }
    int centredItem() const {
        return static_cast<int>(bar->getPageList()->getIndex(bar->getPageList()->getCenterItemInCurrentView()));
    }
    std::vector<bool> labels() const {
        std::vector<bool> out;
        for (int t = 0; t < bar->getTabCount(); ++t) out.push_back(bar->getTab(t)->label->isVisible());
        return out;
    }
    const float y = 1280 - 1040;
    qk::UIDynamicCheckBoxGroup* bar = nullptr;
};

// Tab and page follow each other both ways: a tap scrolls the list to the tab's page, and a swipe
// that settles on another page selects its tab.
TEST_F(UITabBarPagesTest, TapsAndSwipesKeepTabAndPageTogether) {
    EXPECT_EQ(items(), (std::vector<int>{0, 1, 2}));
    ASSERT_NE(bar->getPage(1), nullptr);
    EXPECT_EQ(bar->getPage(1)->getTag(), qk::UIDynamicCheckBoxGroup::kPageTag);
    EXPECT_EQ(centredItem(), 0);
    ASSERT_NE(bar->getTab(0)->label, nullptr);
    EXPECT_EQ(bar->getTab(1)->label->getString(), "B");
    EXPECT_EQ(labels(), (std::vector<bool>{true, false, false}));

    // Tab 0 is selected and 400 wide, so the other two are 300 each and tab 2 covers 700 to 1000.
    tap(eng::Vec2(850, y));
    frames(20);
    EXPECT_EQ(bar->getCurLayerIndex(), 2);
    EXPECT_EQ(centredItem(), 2) << "the list scrolled to the tapped tab's page";
    EXPECT_EQ(labels(), (std::vector<bool>{false, false, true}));

    // Drag the pages right by more than half a page, then hold still before letting go.
    touch(eng::TouchPhase::Began, eng::Vec2(50, 100));
    for (int x = 150; x <= 650; x += 100) {
        touch(eng::TouchPhase::Moved, eng::Vec2(static_cast<float>(x), 100));
        frames(2);
    }
    // Holding still lets the speed of the drag run out, so the release settles on the nearest page
    // and is not carried further by momentum.
    frames(10);
    touch(eng::TouchPhase::Ended, eng::Vec2(650, 100));
    frames(30);
    EXPECT_EQ(centredItem(), 1);
    EXPECT_EQ(bar->getCurLayerIndex(), 1) << "the swipe selected the page's tab";
    EXPECT_EQ(qk::CustomListView::getScrollingListView(), nullptr) << "released when the touch ended";
}

// Both lists lie on the same spot, so one touch reaches both, but the first to scroll claims the
// gesture until the finger lifts, the touch is cancelled or the list leaves the scene.
TEST_F(UIControlsTest, OnlyOneCustomListViewScrollsAtATime) {
    auto list = [this]() {
        qk::CustomListView* v = qk::CustomListView::create();
        v->setDirection(eng::ui::ScrollView::Direction::Horizontal);
        v->setContentSize(eng::Size(400, 200));
        for (int i = 0; i < 3; ++i) {
            eng::ui::Layout* item = eng::ui::Layout::create();
            item->setContentSize(eng::Size(400, 200));
            v->pushBackCustomItem(item);
        }
        scene->addChild(v);
        return v;
    };
    qk::CustomListView* a = list();
    qk::CustomListView* b = list();
    for (eng::TouchPhase end : {eng::TouchPhase::Ended, eng::TouchPhase::Cancelled}) {
        a->jumpToLeft();
        b->jumpToLeft();
        touch(eng::TouchPhase::Began, eng::Vec2(300, 100));
        touch(eng::TouchPhase::Moved, eng::Vec2(200, 100));
        touch(eng::TouchPhase::Moved, eng::Vec2(100, 100));
        qk::CustomListView* moving = qk::CustomListView::getScrollingListView();
        // Which of the two lists wins is left open; the test only needs one to move and the other
        // to stay.
        ASSERT_TRUE(moving == a || moving == b);
        qk::CustomListView* still = moving == a ? b : a;
        EXPECT_LT(moving->getInnerContainerPosition().x, 0);
        EXPECT_EQ(still->getInnerContainerPosition().x, 0) << "the other list ignores the moves";
        touch(end, eng::Vec2(100, 100));
        EXPECT_EQ(qk::CustomListView::getScrollingListView(), nullptr);
    }
    touch(eng::TouchPhase::Began, eng::Vec2(300, 100));
    touch(eng::TouchPhase::Moved, eng::Vec2(100, 100));
    ASSERT_NE(qk::CustomListView::getScrollingListView(), nullptr);
    // Leaving the scene in the middle of a drag must give up the claim, or no other list could
    // scroll afterwards.
    qk::CustomListView::getScrollingListView()->removeFromParent();
    EXPECT_EQ(qk::CustomListView::getScrollingListView(), nullptr) << "released on exit";
    touch(eng::TouchPhase::Ended, eng::Vec2(100, 100));
}

// Locking a tab takes its page out of the list, so the items after it move up; opening it puts the
// page back in tab order. Locking 1 turns 0, 1, 2 into 0, -1, 1.
TEST_F(UITabBarPagesTest, ALockedTabLeavesTheListAndComesBackInItsPlace) {
    // The long wait, marked with tag 77, serves as a life sign: it would be missing if the page
    // had been destroyed and built again, or if its actions had been stopped on leaving the list.
    eng::Action* wait = eng::DelayTime::create(100);
    wait->setTag(77);
    bar->getPage(1)->runAction(wait);
    bar->setControlUnOpen(1);
    EXPECT_EQ(items(), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(bar->getTabOfListItem(1), 2) << "a swipe from page 0 goes to tab 2";
    bar->setControlUnOpen(0);
    EXPECT_EQ(items(), (std::vector<int>{-1, -1, 0}));
    // Tab 1 returns while tab 0 is still locked, so it has to go in front of tab 2 and becomes
    // item 0.
    bar->removeControlUnOpen(1);
    EXPECT_EQ(items(), (std::vector<int>{-1, 0, 1}));
    frames(1);
    EXPECT_NE(bar->getPage(1)->getActionByTag(77), nullptr) << "the page came back alive";
    bar->removeControlUnOpen(0);
    EXPECT_EQ(items(), (std::vector<int>{0, 1, 2}));
    bar->removeControlUnOpen(0);
    EXPECT_EQ(bar->getPageList()->getItemCount(), 3u) << "an open tab is not added twice";
}

TEST_F(UITabBarPagesTest, AnimationsBadgesAndIndicatorFollowTheSelection) {
    // Actions by tab and state: normal 3i, selected 3i+1, locked 3i+2.
    auto actions = [this]() {
        std::vector<int> out;
        for (int t = 0; t < 3; ++t) out.push_back(bar->getTab(t)->animationAction);
        return out;
    };
    // Tab 0 is selected and takes 3 * 0 + 1 = 1; the others are normal and take 3 and 6.
    EXPECT_EQ(actions(), (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(bar->getTab(0)->animationOffset, eng::Vec2(0, 10));
    ASSERT_NE(bar->getIndicator(), nullptr);
    EXPECT_FLOAT_EQ(bar->getIndicator()->getScaleX(), 10) << "the selected width of 400 over 40";
    EXPECT_FLOAT_EQ(bar->getIndicator()->getPositionX(), 200);

    eng::RefPtr<UIBase> badge(UIBase::create());
    bar->setNodeTipIcon(badge.get(), 1, 5, qk::UIDynamicCheckBoxGroup::TipTopRight);
    EXPECT_EQ(bar->getTipIcon(1, qk::UIDynamicCheckBoxGroup::TipTopRight), badge.get());
    EXPECT_EQ(bar->getTipIcon(1, qk::UIDynamicCheckBoxGroup::TipTopLeft), nullptr);
    EXPECT_FALSE(badge->isVisible());
    bar->showNodeTipIcon(1, qk::UIDynamicCheckBoxGroup::TipTopRight, true);
    EXPECT_TRUE(badge->isVisible());
    // The offset counts from the corner of the tab: half of 300 less 4 is 146, and half of the
    // height of 80 less 4 is 36.
    bar->setNodeTipIconPosOffset(1, qk::UIDynamicCheckBoxGroup::TipTopRight, eng::Vec2(-4, -4));
    EXPECT_EQ(badge->getPosition(), eng::Vec2(146, 36)) << "the normal tab is 300 wide";

    // Now tab 0 is normal with action 0, tab 1 selected with 3 + 1 = 4 and tab 2 locked with 6 + 2
    // = 8.
    bar->setControlUnOpen(2);
    bar->setCurrentLayerByIndex(1, false);
    frames(20);
    EXPECT_EQ(actions(), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(bar->getTab(2)->animationOffset, eng::Vec2(0, -5));
    // The badge has to move when its tab grows: half of 400 less 4 is 196. Tab 1 now covers 300 to
    // 700, so its badge node and the indicator both centre on 500.
    EXPECT_EQ(badge->getPosition(), eng::Vec2(196, 36)) << "the selected tab is 400 wide";
    EXPECT_FLOAT_EQ(bar->getTipNode(1)->getPositionX(), 500);
    EXPECT_FLOAT_EQ(bar->getIndicator()->getPositionX(), 500);
}

} // namespace
