/*
 * Plays scripted touches against tutorial steps and checks the frame on which each step ends and
 * what the touches reached. SetUp opens an in-level form that logs the drags it receives, with a
 * shop form on top whose button counts its presses. Each scenario writes a small tutorial, plays
 * it for a fixed number of frames and compares the end frame with those logs. The form's log is
 * static, so it has to be reset between scenarios.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Touch.h"
#include "game/teach/GameTeachTypes.h"
#include "game/uiform/UIFormGame.h"
#include "support/TeachFixture.h"

namespace {

using testsupport::TeachFile;
using Phase = eng::TouchPhase;

// The in-level form with a board that records the drags handed to it.
class RecordingBattle : public vesk::UIFormGame {
public:
    explicit RecordingBattle(const qk::CustomControlCreateFuncParameters& p) : UIFormGame(p) {}
    static RecordingBattle* create(const qk::CustomControlCreateFuncParameters& p) {
        return eng::finishCreate(new (std::nothrow) RecordingBattle(p), [](RecordingBattle* f) { return f->init(); });
    }
    bool handleTouchBegin(const eng::Vec2& at) override {
        calls.push_back("begin " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
        return accepts;
    }
    bool handleTouchMove(const eng::Vec2& at) override {
        calls.push_back("move " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
        return accepts;
    }
    // Static because the UI system creates the form by name; tests can set the answer and read the
    // log without a pointer to it.
    static std::vector<std::string> calls;
    static bool accepts;
};
std::vector<std::string> RecordingBattle::calls;
bool RecordingBattle::accepts = true;

// Cells on the form's 9 by 9 grid at board scale 1: (row, column) is centred
// on (80 + 70 column, 920 - 70 row).
const eng::Vec2 kCell44(360, 640);
// Row 4, column 5: 80 + 70 * 5 = 430 and 920 - 70 * 4 = 640.
const eng::Vec2 kCell45(430, 640);
const eng::Vec2 kCell46(500, 640);
// Outside the grid, whose cell centres start at x 80 and y 360.
const eng::Vec2 kFar(40, 40);

class GameTeachTypesTest : public testsupport::TeachTest {
protected:
    void SetUp() override {
        TeachTest::SetUp();
        RecordingBattle::calls.clear();
        RecordingBattle::accepts = true;
        pressed = 0;
        fixture.form("battleui");
        fixture.form("shop");
        fixture.element("bt1", "", 300, 600, 200, 100);
        // Keeps the action's index so that a step can name it as a start action.
        delay = fixture.action(testsupport::FormFixture::node(22, {testsupport::FormFixture::num(2)}));
        fixture.load();
        // Must come before runWithFormByName, or the form would not be built as the recording
        // class.
        ui()->registUIFormCreate<RecordingBattle>("battleui");
        vesk::registerUICustomizeTeachType();
        ui()->initUISystem(scene);
        ui()->runWithFormByName("battleui", 0);
        shop = ui()->popUpFormByName("shop", false);
        ASSERT_NE(shop, nullptr);
        bt1 = shop->getChildByName("bt1");
        ASSERT_NE(bt1, nullptr);
        // The control's own touches, to see what reaches it.
        auto* listener = eng::EventListenerTouchOneByOne::create();
        // Counts only touches that get past the teach layer and begin inside the button.
        listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
            if (!bt1->getTouchRectInWorldTransform().containsPoint(t->getLocation())) return false;
            ++pressed;
            return true;
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, bt1);
    }

public:
    // Public because the scenario lambdas call it through a GameTeachTypesTest reference, and a
    // derived test class cannot reach a protected member that way.
    eng::Vec2 button() const { return bt1->convertToWorldSpace(eng::Vec2()); }

protected:
    qk::UIBase* shop = nullptr;
    qk::UIBase* bt1 = nullptr;
    int delay = -1;
    int pressed = 0;
};

TEST_F(GameTeachTypesTest, ControlAndCellStepsEndWhenTheirTouchesAndFramesSay) {
    using N = TeachFile;
    const N::Values onBt1 = {{28, N::text("shop")}, {29, N::text("bt1")}};
    const N::Values onCells = {{28, N::text("battleui")}, {29, N::text("4_3,4_4")}};
    // Takes base by value, so the shared value sets stay unchanged; entries in more replace those
    // with the same key.
    auto with = [](N::Values base, const N::Values& more) {
        for (const auto& [k, v] : more) base[k] = v;
        return base;
    };
    struct Scenario {
        const char* name;
        int type;
        N::Values values;
        // A function, not a finished script, because the button is created anew for each scenario
        // and its position is known only after SetUp.
        std::function<testsupport::TouchScript(GameTeachTypesTest&)> script;
        // The frame on which play reports the end, or -1 if the step is still waiting when the
        // frames run out.
        int endsAfter;
        int pressed;
    };
    auto tapOn = [](int frame, std::function<eng::Vec2(GameTeachTypesTest&)> at) {
        return [frame, at](GameTeachTypesTest& t) { return testsupport::tapAt(frame, at(t)); };
    };
    auto onButton = [](GameTeachTypesTest& t) { return t.button(); };
    auto fixed = [](eng::Vec2 p) { return [p](GameTeachTypesTest&) { return p; }; };
    auto none = [](GameTeachTypesTest&) { return testsupport::TouchScript{}; };
    // Taps at frame 30 fall after the 21 frames in which the step ignores touches, and the step
    // ends one frame later. A pressed count of 0 with an end at 31 shows that the tap was
    // swallowed. In the timeout case no touch is scripted, so the single press comes from the step
    // itself.
    const std::vector<Scenario> scenarios = {
        {"6 stops touches of its first 21 frames", 6, onBt1, tapOn(10, onButton), -1, 0},
        {"6 takes a tap on the control and swallows it", 6, onBt1, tapOn(30, onButton), 31, 0},
        {"6 misses a tap elsewhere", 6, onBt1, tapOn(30, fixed(kFar)), -1, 0},
        {"6 counts a tap anywhere", 6, with(onBt1, {{25, N::num(1)}}), tapOn(30, fixed(kFar)), 31, 0},
        {"6 lets a tap through to the control", 6, with(onBt1, {{24, N::num(1)}}), tapOn(30, onButton), 31, 1},
        {"6 timing out with pass-through presses the control", 6,
         with(onBt1, {{11, N::num(60)}, {24, N::num(1)}}), none, 62, 1},
        {"6 over a form that is not open ends at once", 6, {{28, N::text("nope")}}, none, 0, 0},
        {"6 ends on its skip button", 6,
         with(onBt1, {{12, N::num(1)}, {13, N::text("skip me")}, {26, N::text("hole.png")}, {27, N::vec(100, 0)}}),
         tapOn(30, fixed({460, 640})), 31, 0},
        {"7 takes a tap on a listed cell", 7, onCells, tapOn(30, fixed(kCell44)), 31, 0},
        {"7 misses a tap on another cell", 7, onCells, tapOn(30, fixed(kCell46)), -1, 0},
        {"7 without the in-level form ends at once", 7, {{28, N::text("nope")}}, none, 0, 0},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // The framework has already run SetUp once, so each pass tears that state down before
        // building its own; the framework's TearDown handles the last one.
        TearDown();
        SetUp();
        TeachFile file;
        file.tutorial({file.step(s.type, s.values)});
        EXPECT_EQ(play(file, s.script(*this), 200), s.endsAfter);
        EXPECT_EQ(pressed, s.pressed);
    }
}

TEST_F(GameTeachTypesTest, TheSwapStepHandsTheDragToTheBoardInEitherDirection) {
    using N = TeachFile;
    struct Scenario {
        const char* name;
        eng::Vec2 from, to;
        bool accepts;
        int endsAfter;
        std::vector<std::string> calls;
    };
    // The board hears nothing until the drag reaches the other listed cell: ending on a wrong cell
    // logs no begin at all. When the board refuses the begin, no move follows and the step goes on
    // waiting.
    const std::vector<Scenario> scenarios = {
        {"first to second", kCell44, kCell45, true, 40, {"begin 360,640", "move 430,640"}},
        {"second to first", kCell45, kCell44, true, 40, {"begin 430,640", "move 360,640"}},
        {"onto another cell", kCell44, kCell46, true, -1, {}},
        {"refused by the board", kCell44, kCell45, false, -1, {"begin 360,640"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        TearDown();
        SetUp();
        // Has to follow SetUp, which sets accepts back to true.
        RecordingBattle::accepts = s.accepts;
        TeachFile file;
        file.tutorial({file.step(8, {{12, N::num(30)}, {28, N::text("battleui")}, {30, N::text("4_4,4_5")}})});
        // A drag before frame 30 counts for nothing.
        testsupport::TouchScript script = {{10, Phase::Began, s.from}, {11, Phase::Moved, s.to},
                                           {12, Phase::Ended, s.to},   {39, Phase::Began, s.from},
                                           {40, Phase::Moved, s.to},   {41, Phase::Ended, s.to}};
        // Both drags are identical, yet only one begin and move pair is expected, so the early
        // drag must leave no trace. An accepted drag ends the step at 40, on the move and not on
        // the release at 41.
        EXPECT_EQ(play(file, script, 120), s.endsAfter);
        EXPECT_EQ(RecordingBattle::calls, s.calls);
    }
}

TEST_F(GameTeachTypesTest, TouchesSwitchedOffForAHolesStartActionComeBackWhenItIsDismissed) {
    using N = TeachFile;
    TeachFile file;
    // The step times out after 30 frames, while its start action is still running. The second step
    // keeps the tutorial going, so the layer can be checked afterwards.
    file.tutorial({file.step(6, {{0, N::num(1)}, {2, N::text("hole.png")}, {4, N::num(delay)}, {11, N::num(30)},
                                 {28, N::text("shop")}, {29, N::text("bt1")}}),
                   file.step(0, {{0, N::rect(0, 0, 10, 10)}})});
    play(file, {}, 10);
    qk::UITeachLayerBase* layer = runner()->getTeachLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isTouchEnable()) << "while the hole's two-second start action runs";
    // Brings the total to 35 frames, past the timeout.
    frames(25);
    EXPECT_EQ(runner()->stepIndex, 1) << "the step timed out first";
    EXPECT_TRUE(layer->isTouchEnable());
    // Runs long enough for the action's end to arrive after its step has gone.
    frames(120);
    EXPECT_TRUE(layer->isTouchEnable()) << "the start action's end leaves it on";
}

} // namespace
