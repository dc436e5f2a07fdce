/*
 * Checks actions built from data trees by running them on a control and comparing the control's
 * state after a set number of frames. Trees are added to the fixture first and then loaded
 * together; an entry's id is its place in that order, which is why loops can use their index as
 * the id. runActionByNode then starts a copy of the built action, and the frame steps move it
 * forward. Other tests cover trees that build nothing, values of the wrong kind, caching, the
 * initial state of an entry, instant calls and refused files.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Action.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "support/FormFixture.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

using datapack::GameActionNode;
using testsupport::FormFixture;
using F = testsupport::FormFixture;

// Writes the whole visible state as one line, so a case also catches a property that should not
// have changed. Rounding hides small float errors from interpolation. The parent flag comes last
// so that an expected text may leave it out.
std::string state(eng::Node* n) {
    char text[320];
    const eng::Vec3 r = n->getRotation3D();
    std::snprintf(text, sizeof text,
                  "pos=(%.1f,%.1f) scale=(%.2f,%.2f) rot=(%.0f,%.0f,%.0f) skew=(%.0f,%.0f) opacity=%d "
                  "color=(%d,%d,%d) visible=%d running=%zu parent=%d",
                  n->getPositionX(), n->getPositionY(), n->getScaleX(), n->getScaleY(), r.x, r.y, r.z,
                  n->getSkewX(), n->getSkewY(), n->getOpacity(), n->getColor().r, n->getColor().g, n->getColor().b,
                  n->isVisible(), n->getNumberOfRunningActions(), n->getParent() != nullptr);
    return text;
}

class VelaActionTest : public testsupport::FormTest {
protected:
    // A control at (100, 100), opacity 100, in the scene.
    qk::UIBase* target() {
        // The start values are chosen to tell actions apart: at (100, 100) a move to and a move by
        // end in different places, and opacity 100 leaves room for both fading in and fading out.
        // The scene holds the node; tests that remove it keep their own RefPtr.
        qk::UIBase* node = qk::UIBase::create();
        node->setPosition(eng::Vec2(100, 100));
        node->setOpacity(100);
        scene->addChild(node);
        return node;
    }
    static qk::VelaActionDataManager* actions() { return qk::VelaActionDataManager::getInstance(); }
};

// One row of the table test: the tree to run, how many frames to step, and the text that state()
// must begin with.
struct Case {
    const char* name;
    GameActionNode tree;
    int frames;
    const char* expected;
};

// Type 5 moves by an offset; only x changes here, so the end position is easy to add up.
GameActionNode moveBy(double seconds, double dx) { return F::node(5, {F::num(seconds), F::vec(dx, 0)}); }

// Spline values: duration (and tension), then ten points, unused ones (-1, -1).
std::vector<datapack::GameActionValue> spline(std::vector<datapack::GameActionValue> head,
                                              std::vector<datapack::GameActionValue> points) {
    while (points.size() < 10) points.push_back(F::vec(-1, -1));
    // The points are filled up to ten first, so a spline always has the full set of values: two
    // head values and three given points make 12 values, seven of them filler.
    head.insert(head.end(), points.begin(), points.end());
    return head;
}

TEST_F(VelaActionTest, EachTypeLeavesTheNodeInItsStateAfterNFrames) {
    // A frame counts as 1/60 s, so 0.5 s ends at frame 30. The sequence needs 12 frames for 10 and
    // then 5, giving x 115. The spawn is read at frame 6: the move has ended, but the 0.2 s fade
    // is half done, so opacity is 50 and one action still runs. Repeat forever fits five moves of
    // 10 into 30 frames and reaches 150. Values wider than a byte keep their low byte: 0x180 gives
    // opacity 128 and 0x10a gives red 10. Tint by adds to white, so -55 gives 200.
    const std::vector<Case> cases = {
        {"sequence", F::node(0, {}, {moveBy(0.1, 10), moveBy(0.1, 5)}), 12,
         "pos=(115.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"spawn", F::node(1, {}, {moveBy(0.1, 10), F::node(17, {F::num(0.2)})}), 6,
         "pos=(110.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=50 color=(255,255,255) visible=1 running=1"},
        {"repeat forever", F::node(2, {}, {moveBy(0.1, 10)}), 30,
         "pos=(150.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=1"},
        {"repeat three", F::node(3, {F::num(3)}, {moveBy(0.1, 10)}), 24,
         "pos=(130.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"repeat zero runs once", F::node(3, {F::num(0)}, {moveBy(0.1, 10)}), 24,
         "pos=(110.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"repeat negative runs once", F::node(3, {F::num(-4)}, {moveBy(0.1, 10)}), 24,
         "pos=(110.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"move to", F::node(4, {F::num(0.5), F::vec(200, 50)}), 30,
         "pos=(200.0,50.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"move by half way", F::node(5, {F::num(0.5), F::vec(10, -6)}), 15,
         "pos=(105.0,97.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=1"},
        {"scale to", F::node(6, {F::num(0.5), F::num(2), F::num(3)}), 30,
         "pos=(100.0,100.0) scale=(2.00,3.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"scale by", F::node(7, {F::num(0.5), F::num(2), F::num(0.5)}), 30,
         "pos=(100.0,100.0) scale=(2.00,0.50) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"rotate to", F::node(8, {F::num(0.5), F::vec3(10, 20, 90)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(10,20,90) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"rotate by", F::node(9, {F::num(0.5), F::vec3(0, 0, 45)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,45) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"skew to", F::node(10, {F::num(0.5), F::num(10), F::num(20)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(10,20) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"skew by", F::node(11, {F::num(0.5), F::num(5), F::num(-5)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(5,-5) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"jump to", F::node(12, {F::num(0.5), F::vec(150, 100), F::num(30), F::num(2)}), 30,
         "pos=(150.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"jump by", F::node(13, {F::num(0.5), F::vec(-50, 0), F::num(30), F::num(2)}), 30,
         "pos=(50.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"bezier to", F::node(14, {F::num(0.5), F::vec(0, 0), F::vec(300, 0), F::vec(300, 300)}), 30,
         "pos=(300.0,300.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"bezier by", F::node(15, {F::num(0.5), F::vec(0, 10), F::vec(10, 10), F::vec(20, 0)}), 30,
         "pos=(120.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"fade in", F::node(16, {F::num(0.5)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=255 color=(255,255,255) visible=1 running=0"},
        {"fade out", F::node(17, {F::num(0.5)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=0 color=(255,255,255) visible=1 running=0"},
        {"fade to, low byte", F::node(18, {F::num(0.5), F::num(0x180)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=128 color=(255,255,255) visible=1 running=0"},
        {"tint to, low bytes", F::node(19, {F::num(0.5), F::num(0x10a), F::num(20), F::num(30)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(10,20,30) visible=1 running=0"},
        {"tint by", F::node(20, {F::num(0.5), F::num(-55), F::num(0), F::num(-255)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(200,255,0) visible=1 running=0"},
        {"blink, mid way", F::node(21, {F::num(0.5), F::num(2)}), 4,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=0 running=1"},
        {"zero blinks wait out the duration", F::node(21, {F::num(0.5), F::num(0)}), 29,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=1"},
        {"delay", F::node(22, {F::num(0.5)}), 29,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=1"},
        {"cardinal spline skips (-1, y) points", F::node(24, spline({F::num(0.5), F::num(0.5)}, {F::vec(0, 0), F::vec(-1, 7), F::vec(40, 0)})), 30,
         "pos=(40.0,0.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"catmull-rom to", F::node(26, spline({F::num(0.5)}, {F::vec(100, 100), F::vec(200, 200)})), 30,
         "pos=(200.0,200.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"orbit camera", F::node(23, {F::num(0.5), F::num(1), F::num(0), F::num(0), F::num(90), F::num(0), F::num(0)}), 30,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,90) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"cardinal spline by", F::node(25, spline({F::num(0.5), F::num(0.5)}, {F::vec(0, 0), F::vec(40, 20)})), 30,
         "pos=(140.0,120.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"catmull-rom by", F::node(27, spline({F::num(0.5)}, {F::vec(0, 0), F::vec(-30, 0)})), 30,
         "pos=(70.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"an ease ends where its child ends", F::node(30, {}, {F::node(6, {F::num(0.3), F::num(1.5), F::num(1.5)})}), 18,
         "pos=(100.0,100.0) scale=(1.50,1.50) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"an ease around an instant", F::node(41, {}, {F::node(50)}), 1,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=0 running=0"},
        {"hide then show", F::node(0, {}, {F::node(50), F::node(51)}), 1,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
        {"remove self, through the queue", F::node(53), 2,
         "pos=(100.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0 parent=0"},
        {"a sequence without its unbuildable children", F::node(0, {}, {F::node(59), F::node(2), F::node(28), moveBy(0.1, 10)}), 6,
         "pos=(110.0,100.0) scale=(1.00,1.00) rot=(0,0,0) skew=(0,0) opacity=100 color=(255,255,255) visible=1 running=0"},
    };
    // Adding the trees in table order makes each row's index its action id, which the loop below
    // relies on.
    for (const Case& c : cases) fixture.action(c.tree);
    fixture.load();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The RefPtr keeps the node alive for the row that removes it from the scene, whose state
        // is read afterwards.
        eng::RefPtr<qk::UIBase> node(target());
        actions()->runActionByNode(node.get(), static_cast<int>(i));
        frames(cases[i].frames);
        const std::string expected = cases[i].expected;
        // Only as much text as the row gives is compared. The row for removing itself adds
        // parent=0; the others say nothing about the parent.
        EXPECT_EQ(state(node.get()).substr(0, expected.size()), expected);
        // Some rows stop while their action is still running, such as repeat forever, so it is
        // ended here before the next row steps frames.
        node->stopAllActions();
        node->removeFromParent();
    }
}

// Every ease type ends where its child ends, an instant child included.
TEST_F(VelaActionTest, EveryEaseTypeWrapsItsChild) {
    // Each of the 15 ease types gets two entries in a row, one around a timed move and one around
    // an instant hide.
    for (int type = 28; type <= 42; ++type) {
        fixture.action(F::node(type, {}, {moveBy(0.2, 10)}));
        fixture.action(F::node(type, {}, {F::node(50)}));
    }
    fixture.load();
    for (int type = 28; type <= 42; ++type) {
        SCOPED_TRACE(type);
        // Undoes that pairing: type 30 gives 4 for the move and 5 for the hide.
        const int id = (type - 28) * 2;
        eng::RefPtr<qk::UIBase> moved(target());
        eng::RefPtr<qk::UIBase> hidden(target());
        actions()->runActionByNode(moved.get(), id);
        actions()->runActionByNode(hidden.get(), id + 1);
        // Six frames are half of the 0.2 s move. Each ease bends the path differently, so only the
        // fact that it still runs is checked here, not the position.
        frames(6);
        EXPECT_EQ(moved->getNumberOfRunningActions(), 1u);
        frames(6);
        // After 12 frames all curves must meet at the same end, 100 + 10, with nothing left
        // running.
        EXPECT_EQ(moved->getPosition(), eng::Vec2(110, 100));
        EXPECT_EQ(moved->getNumberOfRunningActions(), 0u);
        EXPECT_FALSE(hidden->isVisible());
        moved->removeFromParent();
        hidden->removeFromParent();
    }
}

TEST_F(VelaActionTest, DescriptionsThatBuildNothingRunNothing) {
    // These are repeats, eases and sequences without a child, splines with no usable point, and
    // types that build no action. A point with -1 in either coordinate is skipped, so the spline
    // with (5, -1) and (-1, 5) is as empty as the one without points.
    const std::vector<GameActionNode> trees = {
        F::node(59),
        F::node(2),
        F::node(28),
        F::node(3, {F::num(2)}),
        F::node(0),
        F::node(24, spline({F::num(0.5), F::num(0.5)}, {F::vec(5, -1), F::vec(-1, 5)})),
        F::node(27, spline({F::num(0.5)}, {})),
        F::node(-1),
        F::node(77),
    };
    for (const GameActionNode& tree : trees) fixture.action(tree);
    fixture.load();
    for (std::size_t i = 0; i < trees.size(); ++i) {
        SCOPED_TRACE(i);
        // Both ways in are tried: asking for the action gives null, and running it must cope with
        // that null and start nothing on the node.
        EXPECT_EQ(actions()->getGameActionBy(static_cast<int>(i)), nullptr);
        eng::RefPtr<qk::UIBase> node(target());
        actions()->runActionByNode(node.get(), static_cast<int>(i));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
    // A failed build must not take a place in the cache.
    EXPECT_EQ(actions()->cachedActionCountForTests(), 0u);
}

// An unknown kind keeps its slot, so value 1 is still the position; a value
// of another pool reads as the getter's default.
TEST_F(VelaActionTest, AnUnknownKindOrAnotherPoolReadsAsTheDefaultWithoutShiftingLaterValues) {
    // Kinds are declared per type and matched to values by position. Type 4 gets the unknown kind
    // 99 for its duration but keeps kind 4 for the point that follows it.
    fixture.actions.types[4].kinds = {99, 4};
    // Type 5 now declares its duration as text. The number getter does not parse "0.5" but returns
    // its default.
    fixture.actions.types[5].kinds = {7, 4};
    fixture.action(F::node(4, {{{}, ""}, F::vec(200, 50)}));
    fixture.action(F::node(5, {F::text("0.5"), F::vec(10, 0)}));
    fixture.load();
    eng::RefPtr<qk::UIBase> moved(target());
    actions()->runActionByNode(moved.get(), 0);
    // One frame is enough because the duration fell back to 0; a duration of 0.5 would have needed
    // 30. Landing exactly on the point shows that value 1 was not shifted.
    frames(1);
    EXPECT_EQ(moved->getPosition(), eng::Vec2(200, 50));
    eng::RefPtr<qk::UIBase> shifted(target());
    actions()->runActionByNode(shifted.get(), 1);
    frames(1);
    EXPECT_EQ(shifted->getPosition(), eng::Vec2(110, 100));
}

TEST_F(VelaActionTest, EntriesAreBuiltOnceAndEveryRunGetsItsOwnCopy) {
    const int id = fixture.action(F::node(5, {F::num(0.5), F::vec(60, 0)}));
    fixture.load();
    eng::RefPtr<qk::UIBase> a(target());
    eng::RefPtr<qk::UIBase> b(target());
    // The tag 7 is given to this run alone, so it can be looked up on the node later.
    actions()->runActionByNode(a.get(), id, 7);
    frames(15);
    // b starts 15 frames after a from the same entry. At frame 30, a has gone the full 60 and
    // stands at 160, while b is half way at 130, so the two runs share no progress.
    actions()->runActionByNode(b.get(), id);
    EXPECT_EQ(actions()->cachedActionCountForTests(), 1u);
    frames(15);
    EXPECT_EQ(a->getPosition(), eng::Vec2(160, 100));
    EXPECT_EQ(b->getPosition(), eng::Vec2(130, 100));
    // A finished action leaves the node, and its tag goes with it.
    EXPECT_EQ(a->getActionByTag(7), nullptr);
    eng::Action* copy = actions()->getGameActionBy(id);
    ASSERT_NE(copy, nullptr);
    // Callers get a new copy each time, not the cached action itself.
    EXPECT_NE(copy, actions()->getGameActionBy(id));

    // The capture starts just before the call, so the single entry counted below comes from using
    // an id that was never set.
    eng::test::LogCapture log;
    EXPECT_EQ(actions()->getGameActionBy(qk::IDBaseT<qk::GameActionID, int>()), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "InvalidValue Used");
}

TEST_F(VelaActionTest, InitialStateIsAppliedAtEveryRunAndTheOffsetAdds) {
    // This entry has an initial state but no action tree, so everything checked here comes from
    // applying that state.
    datapack::GameActionEntry entry;
    entry.hasInit = true;
    entry.position = {10, -5};
    entry.scale = {0.5, 2};
    entry.rotation = {0, 0, 30};
    // The top byte is the opacity and the rest is red, green and blue: 0x80 gives 128 and ff0000
    // gives pure red.
    entry.color = 0x80ff0000u;
    fixture.actions.entries.push_back(entry);
    fixture.load();
    eng::RefPtr<qk::UIBase> node(target());
    actions()->runActionByNode(node.get(), 0);
    // No frame is stepped: the state is applied inside the call. The position is an offset, so
    // (100, 100) becomes (110, 95).
    EXPECT_EQ(node->getPosition(), eng::Vec2(110, 95));
    // On the second run the offset adds again, to (120, 90), while scale, rotation and color are
    // set anew: scale x stays 0.50 and does not shrink to 0.25.
    actions()->runActionByNode(node.get(), 0);
    EXPECT_EQ(state(node.get()),
              "pos=(120.0,90.0) scale=(0.50,2.00) rot=(0,0,30) skew=(0,0) opacity=128 color=(255,0,0) visible=1 "
              "running=0 parent=1");
    // Id 1 lies past the single entry, and the second call has no node. Both must return and leave
    // the position as it was.
    actions()->runActionByNode(node.get(), 1);
    actions()->runActionByNode(nullptr, 0);
    EXPECT_EQ(node->getPosition(), eng::Vec2(120, 90));
}

TEST_F(VelaActionTest, InstantCallsOnTheTargetAndTheCustomHandler) {
    // The sounds exist only in memory, under the search path, so playing them needs no real files.
    auto files = std::make_shared<eng::MemoryFileSource>();
    files->addFile("/assets/sounds/tap.mp3", "sound");
    files->addFile("/assets/music/map.mp3", "music");
    eng::FileUtils::instance()->setFileSource(files);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});
    // The journal is shared between tests; clearing it lets the checks below count from the first
    // entry.
    eng::test::clearAudioJournal();

    // A zero duration move finishes on its first step. Its id is then passed as a number to the
    // action that runs it, so it has to be added first.
    const int nested = fixture.action(F::node(5, {F::num(0), F::vec(7, 0)}));
    const int runNested = fixture.action(F::node(44, {F::num(nested)}));
    const int custom = fixture.action(F::node(43, {F::num(42)}));
    const int sound = fixture.action(F::node(52, {F::text("sounds/tap.mp3")}));
    const int music = fixture.action(F::node(56, {F::text("music/map.mp3")}));
    const int silence = fixture.action(F::node(56, {F::text("")}));
    const int touchOff = fixture.action(F::node(57, {F::num(0)}));
    const int touchTwo = fixture.action(F::node(57, {F::num(2)}));
    fixture.load();
    std::vector<int> handled;
    qk::VelaActionCreater::getInstance()->setCustomActionFunction([&](int v) { handled.push_back(v); });

    eng::RefPtr<qk::UIBase> node(target());
    // The order matters for touch: the value 0 switches it off first, so the run with 2 can show
    // that it changes nothing.
    for (int id : {runNested, custom, sound, music, touchOff, touchTwo}) actions()->runActionByNode(node.get(), id);
    frames(2);
    EXPECT_EQ(node->getPositionX(), 107);
    EXPECT_EQ(handled, std::vector<int>{42});
    EXPECT_FALSE(node->getEnableUserTouch()) << "2 leaves the flag as 0 set it";

    // While the node is hidden, a sound is not played and the music is not stopped. Only the
    // second stop, after the node is shown again, may reach the audio engine.
    node->setVisible(false);
    actions()->runActionByNode(node.get(), sound);
    actions()->runActionByNode(node.get(), silence);
    frames(1);
    node->setVisible(true);
    actions()->runActionByNode(node.get(), silence);
    frames(1);
    std::vector<std::string> audio;
    // Other journal operations are left out, so the list keeps only what was played or stopped, in
    // order.
    for (const auto& e : eng::test::audioJournal()) {
        if (e.operation == "play2d" || e.operation == "stop") audio.push_back(e.operation + " " + e.path);
    }
    ASSERT_GE(audio.size(), 2u);
    EXPECT_EQ(audio[0], "play2d sounds/tap.mp3");
    EXPECT_EQ(audio[1], "play2d music/map.mp3");
    EXPECT_TRUE(eng::test::audioJournal().back().operation == "stop") << "music stops only when visible";
    // A count of one proves that the run on the hidden node did not play the sound again.
    EXPECT_EQ(std::count(audio.begin(), audio.end(), "play2d sounds/tap.mp3"), 1);
    // Drops the sound manager singleton that this test used, so its state does not carry over to
    // later tests.
    qk::SoundManager::destroyInstance();
}

// Truncations of a valid file and hostile counts are refused without a crash.
TEST_F(VelaActionTest, BrokenFilesAreRefused) {
    // A nested tree with numbers, a point and a text gives the cuts below many different places to
    // fall.
    fixture.action(F::node(0, {}, {moveBy(0.1, 10), F::node(52, {F::text("sounds/tap.mp3")})}));
    const std::vector<uint8_t> good = fixture.actionBytes();
    // Holds back the messages logged while the broken files are refused.
    eng::test::LogCapture quiet;
    // Tries each length from 0 up to one byte short of the full file, so a cut falls inside every
    // field once. The full length is left out because that file is valid.
    for (std::size_t n = 0; n < good.size(); ++n) {
        qk::InputStream in(good.data(), n);
        EXPECT_FALSE(actions()->read(in)) << n;
        // A refused read must also leave no entries behind, not even those read before the cut.
        EXPECT_TRUE(actions()->getControlActions().empty());
    }
    // A chain nested deeper than the cap.
    GameActionNode deep = moveBy(0.1, 1);
    // Wraps the move in 40 sequences, one inside the other, which makes 41 levels.
    for (int i = 0; i < 40; ++i) deep = F::node(0, {}, {deep});
    // A separate fixture keeps the deep tree out of the valid file built above.
    FormFixture deepFixture;
    datapack::GameActionEntry entry;
    entry.hasAction = true;
    entry.action = deep;
    deepFixture.actions.entries.push_back(entry);
    std::vector<uint8_t> bytes;
    std::string error;
    // The writer reports the depth by returning false, so such a tree is stopped before a file is
    // made from it.
    EXPECT_FALSE(datapack::writeGameAction(deepFixture.actions, bytes, error)) << "the writer refuses it too";
}

} // namespace
