/*
 * Plays whole tutorials frame by frame and checks when each step ends, which touches get past the
 * tutorial and what is left on screen. A test describes its steps in a TeachFile, loads it, then
 * lets play() or its own frame and touch calls drive the runner. Steps and tutorials finish
 * through posted work, so the effects of a touch or a start often show only a frame or so later.
 * The runner has a single end callback, and several tests pin down which tutorial it belongs to.
 */
#include <functional>

#include <gtest/gtest.h>

#include "eng/Layer.h"
#include "eng/Scene.h"
#include "support/TeachFixture.h"

namespace {

using testsupport::TeachFile;
using Phase = eng::TouchPhase;

class TeachRunnerTest : public testsupport::TeachTest {};

// Rectangles of the core types, in design points from the top left, and their scene centres.
const TeachFile::Values::mapped_type kR = TeachFile::rect(100, 200, 200, 100);
// The file measures y down from the top, the scene up from the bottom of a 1280 high design: the
// centre is 200 + 100 / 2 = 250 down, so 1280 - 250 = 1030.
const eng::Vec2 kRCentre(200, 1030);
const TeachFile::Values::mapped_type kA = TeachFile::rect(100, 200, 100, 100);
const TeachFile::Values::mapped_type kB = TeachFile::rect(400, 200, 100, 100);
const eng::Vec2 kACentre(150, 1030);
const eng::Vec2 kBCentre(450, 1030);
// Lies outside all the rectangles above.
const eng::Vec2 kFar(600, 100);

// One row of the table test: a tutorial, the touches sent to it, and the two results expected.
struct Scenario {
    const char* name;
    std::function<void(TeachFile&)> build;
    testsupport::TouchScript script;
    int endsAfter; // the frame after which the tutorial has ended; -1: not within 200 frames
    int below;     // touches that reached the screen under the tutorial
};

// Takes the first script by value, so that it can be extended and returned without changing the
// caller's.
testsupport::TouchScript join(testsupport::TouchScript a,
                                                      const testsupport::TouchScript& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void one(TeachFile& f, int type, const TeachFile::Values& values) { f.tutorial({f.step(type, values)}); }

TEST_F(TeachRunnerTest, CoreStepTypesEndWhenTheirTouchesAndFramesSay) {
    using N = TeachFile;
    // The number before each value is its slot, and a slot's meaning depends on the step type. For
    // type 0, slot 0 is the target, 11 the minimum frames, 12 the timeout and 23 pass-through; for
    // type 1, slots 2 and 3 are A and B. A timeout of 90 ends at 91, as the end is handled one
    // turn later. In the two-step case the first step ends at 91 and the second adds 30 + 1,
    // giving 122; an end counted twice would skip the second step and finish sooner.
    const std::vector<Scenario> scenarios = {
        {"type 0 times out on its frame 90", [](N& f) { one(f, 0, {{0, kR}, {12, N::num(90)}}); }, {}, 91, 0},
        {"type 0 without a timeout waits", [](N& f) { one(f, 0, {{0, kR}}); }, {}, -1, 0},
        {"type 0 stops every touch of its first 61 frames", [](N& f) { one(f, 0, {{0, kR}}); },
         join(testsupport::tapAt(30, kRCentre), testsupport::tapAt(60, kRCentre)), -1, 0},
        {"type 0 takes a tap from frame 61 and swallows it", [](N& f) { one(f, 0, {{0, kR}}); },
         testsupport::tapAt(61, kRCentre), 62, 0},
        {"type 0 ignores a tap before its minimum frames",
         [](N& f) { one(f, 0, {{0, kR}, {11, N::num(100)}}); },
         join(testsupport::tapAt(70, kRCentre), testsupport::tapAt(120, kRCentre)), 121, 0},
        {"type 0 lets a tap through with pass-through", [](N& f) { one(f, 0, {{0, kR}, {23, N::num(1)}}); },
         testsupport::tapAt(70, kRCentre), 71, 1},
        {"type 0 locks and swallows a tap outside", [](N& f) { one(f, 0, {{0, kR}}); }, testsupport::tapAt(70, kFar),
         -1, 0},
        {"type 0 timing out with pass-through taps its target",
         [](N& f) { one(f, 0, {{0, kR}, {12, N::num(90)}, {23, N::num(1)}}); }, {}, 92, 1},
        {"type 0 timing out and tapped in one turn ends its step once",
         [](N& f) { f.tutorial({f.step(0, {{0, kR}, {12, N::num(90)}}), f.step(0, {{0, kR}, {12, N::num(30)}})}); },
         {{90, Phase::Began, kRCentre}, {91, Phase::Ended, kRCentre}}, 122, 0},
        {"type 1 completes on reaching B", [](N& f) { one(f, 1, {{2, kA}, {3, kB}}); },
         {{10, Phase::Began, kACentre}, {11, Phase::Moved, {300, 1030}}, {12, Phase::Moved, kBCentre}}, 12, 1},
        {"type 1 keeps a drag that began outside A", [](N& f) { one(f, 1, {{2, kA}, {3, kB}}); },
         {{10, Phase::Began, {300, 700}}, {12, Phase::Moved, kBCentre}, {13, Phase::Ended, kBCentre}}, -1, 0},
        {"type 1 ignores a drag before its frames", [](N& f) { one(f, 1, {{2, kA}, {3, kB}, {19, N::num(60)}}); },
         {{10, Phase::Began, kACentre}, {12, Phase::Moved, kBCentre}, {13, Phase::Ended, kBCentre}}, -1, 0},
        {"type 2 waits its frames and claims every touch", [](N& f) { one(f, 2, {{0, N::num(30)}}); },
         testsupport::tapAt(10, kRCentre), 31, 0},
        {"type 2 with a negative wait acts at once", [](N& f) { one(f, 2, {{0, N::num(-5)}}); }, {}, 1, 0},
        {"type 3 naming no action goes on", [](N& f) { one(f, 3, {}); }, {}, 0, 0},
        {"type 4 naming no action goes on", [](N& f) { one(f, 4, {}); }, {}, 0, 0},
        {"an unregistered type goes on", [](N& f) { one(f, 5, {}); }, {}, 0, 0},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // The framework sets up the fixture once per test, not per row, so each row rebuilds it by
        // hand to get a new scene and a touch count of zero.
        TearDown();
        SetUp();
        TeachFile file;
        s.build(file);
        EXPECT_EQ(play(file, s.script, 200), s.endsAfter);
        EXPECT_EQ(below, s.below);
    }
}

TEST_F(TeachRunnerTest, AFailedDragKeepsItsDecorationsAndAnEndedStepDismissesThem) {
    TeachFile file;
    // For type 1, slots 7 and 10 name the hole images for A and B, and slot 5 is the opacity of
    // the cover.
    const TeachFile::Values decorated = {{2, kA}, {3, kB}, {4, TeachFile::num(1)}, {5, TeachFile::num(128)},
                                         {7, TeachFile::text("hole.png")}, {10, TeachFile::text("hole.png")}};
    file.tutorial({file.step(1, decorated), file.step(0, {{0, kR}})});
    // The press is outside A, so the drag fails and the step must stay as it was, ready for
    // another try.
    play(file, {{10, Phase::Began, {300, 700}}, {11, Phase::Ended, {300, 700}}}, 20);
    qk::UITeachLayerBase* layer = runner()->getTeachLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(runner()->stepIndex, 0);
    EXPECT_NE(layer->getStencilNode()->getChildByTag(qk::UITeachLayerBase::kHoleTag), nullptr);
    EXPECT_NE(layer->getStencilNode()->getChildByTag(qk::UITeachLayerBase::kSecondHoleTag), nullptr);
    ASSERT_NE(qk::teach::findCover(layer), nullptr);
    EXPECT_EQ(qk::teach::findCover(layer)->getOpacity(), 128);

    // The same step now gets a proper drag from A to B, with no release needed.
    touch(Phase::Began, kACentre);
    touch(Phase::Moved, kBCentre);
    frames(2);
    EXPECT_EQ(runner()->stepIndex, 1);
    EXPECT_EQ(layer->getStencilNode()->getChildrenCount(), 0u) << "holes without exit actions leave on the next turn";
    EXPECT_NE(qk::teach::findCover(layer), nullptr) << "the cover stays";
}

TEST_F(TeachRunnerTest, ADecorationWhoseImageOrAnimationFailsIsLeftOut) {
    TeachFile file;
    // Three parts can't be made: the hole image, hand animation 9 and the text's background. Only
    // the text itself can appear.
    file.tutorial({file.step(0, {{0, kR}, {1, TeachFile::num(1)}, {3, TeachFile::text("missing.png")},
                                 {7, {{9, 0}, ""}}, {13, TeachFile::num(1)}, {14, TeachFile::text("words")},
                                 {16, TeachFile::text("missing.png")}})});
    play(file, {}, 1);
    qk::UITeachLayerBase* layer = runner()->getTeachLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getStencilNode()->getChildrenCount(), 0u) << "no hole of an image that does not load";
    EXPECT_EQ(layer->getChildByTag(qk::UITeachLayerBase::kHandTag), nullptr) << "animation 9 is not in the layout";
    eng::Node* box = layer->getChildByTag(qk::UITeachLayerBase::kTextBoxTag);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getChildrenCount(), 1u) << "the text without its background";
    // Gets past the first 61 frames, in which a type 0 step stops every touch.
    frames(70);
    touch(Phase::Began, kRCentre);
    touch(Phase::Ended, kRCentre);
    frames(1);
    EXPECT_EQ(runner()->teachIndex, -1) << "the step works without them";
}

TEST_F(TeachRunnerTest, ATutorialOfNoStepsEndsOnTheNextTurnWithTheCallbackGivenAfterTheStart) {
    TeachFile file;
    file.tutorial({});
    file.load();
    ui()->initUISystem(scene);
    int stale = 0, ends = 0;
    // Set before the start on purpose: starting a tutorial clears the callback, so this one must
    // not be called.
    runner()->onTeachEnd = [&stale] { ++stale; };
    runner()->runTeachByIndex(0);
    EXPECT_EQ(runner()->teachIndex, 0) << "the end is posted, so a callback set now is heard";
    runner()->onTeachEnd = [&ends] { ++ends; };
    frames(3);
    EXPECT_EQ(runner()->teachIndex, -1);
    EXPECT_EQ(ui()->getTeachLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(stale, 0) << "a callback left from before the start never fires";
}

TEST_F(TeachRunnerTest, ASecondTutorialEndsTheFirstWhoseCallbackRunsOnTheNextTurn) {
    TeachFile file;
    // Without a timeout or a touch this step would wait for ever, so only the second start can end
    // it.
    file.tutorial({file.step(0, {{0, kR}})});
    file.tutorial({file.step(2, {{0, TeachFile::num(10)}})});
    file.load();
    ui()->initUISystem(scene);
    int first = 0, second = 0;
    runner()->runTeachByIndex(0);
    runner()->onTeachEnd = [&first] { ++first; };
    frames(5);
    runner()->runTeachByIndex(1);
    // Replaces the runner's only callback while the first tutorial's end is still waiting. The
    // first callback must already have been set aside, or it would be lost here.
    runner()->onTeachEnd = [&second] { ++second; };
    EXPECT_EQ(runner()->teachIndex, 1);
    EXPECT_EQ(first, 0);
    frames(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ui()->getTeachLayer()->getChildrenCount(), 1u) << "the first layer has gone";
    // Enough for the 10 frames of waiting and the posted end.
    frames(15);
    EXPECT_EQ(runner()->teachIndex, -1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(TeachRunnerTest, ASceneChangeEndsTheTutorialAndDropsItsCallback) {
    TeachFile file;
    file.tutorial({file.step(0, {{0, kR}})});
    file.load();
    ui()->initUISystem(scene);
    int ends = 0;
    runner()->runTeachByIndex(0);
    runner()->onTeachEnd = [&ends] { ++ends; };
    frames(2);
    // The tutorial's layer goes with the old scene. The runner must notice and reset itself, but
    // the callback is dropped, as the code it was meant for belonged to that scene.
    eng::Director::instance()->replaceScene(eng::Scene::create());
    frames(3);
    EXPECT_EQ(runner()->teachIndex, -1) << "back key, pause form and hints come back";
    EXPECT_EQ(runner()->getTeachLayer(), nullptr);
    EXPECT_EQ(ends, 0);

    // The new scene was never given to initUISystem, so there is no layer to run in and the start
    // is refused.
    runner()->runTeachByIndex(0);
    EXPECT_EQ(runner()->teachIndex, -1) << "no tutorial layer, no tutorial";
}

} // namespace
