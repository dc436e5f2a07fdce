/*
 * Tests the edit box, nine-slice sprite, loading bar, slider and video player on assets held in
 * memory. Widgets go into a running scene, are driven by injected touches, simulated typing or
 * frames of 1/60 s, and are judged by their callbacks and by the draw commands of the last frame.
 * The slider and video fixtures build on the common one and log events as text with the percent or
 * the frame number, so a single list comparison covers order, value and time. Several tests let a
 * handler detach or remove the widget that is calling it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/ui/EditBox.h"
#include "eng/ui/LoadingBar.h"
#include "eng/ui/Scale9Sprite.h"
#include "eng/ui/Slider.h"
#include "eng/ui/VideoPlayer.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::Rect;
using eng::Size;
using eng::Vec2;
using namespace eng::ui;

class UIWidgetsTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        memory = testsupport::useMemoryAssets();
        // The image sizes matter: tests derive their expected widths and insets from 200 x 20, 10
        // x 10 and 30 x 30.
        memory->addFile("/assets/bar.png", testsupport::solidPngBytes(200, 20));
        memory->addFile("/assets/ball.png", testsupport::solidPngBytes(10, 10));
        memory->addFile("/assets/frame.png", testsupport::solidPngBytes(30, 30));
        // The player tests need the file to exist, not to be playable; how long it runs comes from
        // the player's nominal duration.
        memory->addFile("/assets/intro.mp4", std::string("not really a video"));
    }

    void frame() { eng::Director::instance()->runFrame(1 / 60.f); }
    const eng::FrameRecord& lastFrame() const { return eng::Director::instance()->getRenderer()->lastFrame(); }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

// --- edit box ---------------------------------------------------------------

struct RecordingDelegate : EditBoxDelegate {
    std::vector<std::string> calls;
    bool dropOnReturn = false;

    void editingDidBegin(EditBox* box) override { calls.push_back("began:" + box->getText()); }
    void editingDidEnd(EditBox* box) override { calls.push_back("ended:" + box->getText()); }
    // Records the argument next to the box's own text, which shows that the box is already updated
    // when the delegate is called.
    void textChanged(EditBox* box, const std::string& text) override {
        calls.push_back("changed:" + text + "|" + box->getText());
    }
    void editingReturn(EditBox* box) override {
        calls.push_back("return");
        // Detaches the delegate from inside one of its own callbacks, in the middle of the
        // session.
        if (dropOnReturn) box->setDelegate(nullptr);
    }
    void editingDidEndWithAction(EditBox*, EndAction action) override {
        calls.push_back(action == EndAction::Return ? "endAction:return" : "endAction:unknown");
    }
};

TEST_F(UIWidgetsTest, EditBoxTypingCallsTheDelegateInOrder) {
    struct Case {
        bool pressReturn;
        std::vector<std::string> expected;
    } cases[] = {
        {true, {"began:old", "changed:new|new", "return", "ended:new", "endAction:return"}},
        {false, {"began:old", "changed:new|new", "ended:new", "endAction:unknown"}},
    };
    for (const Case& c : cases) {
        EditBox* box = EditBox::create(Size(100, 30), nullptr);
        ASSERT_NE(box, nullptr);
        RecordingDelegate delegate;
        // Set before the delegate is attached, so the list can hold nothing but the typing
        // session.
        box->setText("old");
        box->setDelegate(&delegate);
        box->simulateTyping("new", c.pressReturn);
        EXPECT_EQ(delegate.calls, c.expected) << "pressReturn " << c.pressReturn;
        EXPECT_FALSE(box->isEditing());
    }
}

TEST_F(UIWidgetsTest, EditBoxDelegateDroppedMidSessionHearsNothingMore) {
    EditBox* box = EditBox::create(Size(100, 30), nullptr);
    RecordingDelegate delegate;
    delegate.dropOnReturn = true;
    box->setDelegate(&delegate);
    box->simulateTyping("x", true);
    // The two end callbacks are missing because the box looks at its delegate again after
    // editingReturn. The typed text is kept all the same.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"began:", "changed:x|x", "return"}));
    EXPECT_EQ(box->getText(), "x");
}

TEST_F(UIWidgetsTest, EditBoxMaxLengthCountsCodePoints) {
    // The limit counts code points, not bytes: a maximum of 2 keeps two emoji, which are eight
    // bytes. A byte that does not belong to a complete sequence counts as one, so a cut-off
    // sequence can itself be cut between its bytes. A maximum of 0 means no limit.
    struct Case {
        const char* name;
        int max;
        std::string typed;
        std::string kept;
    } cases[] = {
        {"ascii", 3, "abcdef", "abc"},
        {"two-byte letters", 5, "h\xc3\xa9llo w\xc3\xb6rld", "h\xc3\xa9llo"},
        {"emoji", 2, "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"},
        {"cjk exactly at the limit", 2, "\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},
        {"stray bytes count one each", 3, "\xff\xfe" "ab", "\xff\xfe" "a"},
        {"truncated sequence at the end", 3, "ab\xe2\x82", "ab\xe2"},
        {"no limit", 0, "abcdef", "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox* box = EditBox::create(Size(100, 30), nullptr);
        RecordingDelegate delegate;
        box->setDelegate(&delegate);
        box->setMaxLength(c.max);
        box->simulateTyping(c.typed, false);
        EXPECT_EQ(box->getText(), c.kept);
        // Entry 0 is the begin call and entry 1 the change. The delegate must get the text after
        // the cut, not what was typed.
        ASSERT_GE(delegate.calls.size(), 2u);
        EXPECT_EQ(delegate.calls[1], "changed:" + c.kept + "|" + c.kept);
    }
    // Lowering the limit cuts what is already there.
    EditBox* box = EditBox::create(Size(100, 30), nullptr);
    box->setText("h\xc3\xa9llo");
    // Two code points are three bytes here, so the cut does not split the second letter.
    box->setMaxLength(2);
    EXPECT_EQ(box->getText(), "h\xc3\xa9");
}

TEST_F(UIWidgetsTest, EditBoxRecordsItsTextAndHidesPasswords) {
    Scale9Sprite* background = Scale9Sprite::create("frame.png", Rect(10, 10, 10, 10));
    ASSERT_NE(background, nullptr);
    EditBox* box = EditBox::create(Size(120, 40), background);
    ASSERT_NE(box, nullptr);
    scene->addChild(box);
    // The box stretches its background to its own size; the image alone would be 30 x 30.
    EXPECT_EQ(background->getContentSize(), Size(120, 40));

    box->setPlaceHolder("name");
    frame();
    EXPECT_EQ(lastFrame().texts(), (std::vector<std::string>{"name"}));

    box->setText("Ann");
    box->setReturnType(EditBox::KeyboardReturnType::Done);
    frame();
    // Filtered by node id, so the background, a node of its own, does not count. A single command
    // also shows that the placeholder is no longer drawn.
    auto texts = lastFrame().find([&](const DrawCommand& c) { return c.nodeId == box->getId(); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->kind, DrawCommand::Kind::Text);
    EXPECT_EQ(texts[0]->text, "Ann");
    EXPECT_EQ(texts[0]->detail("returnType"), "done");

    box->setInputFlag(EditBox::InputFlag::Password);
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // escape before it. The password has six code points in seven bytes, and six stars are
    // expected.
    box->setText("s\xc3\xa9" "cret");
    frame();
    EXPECT_EQ(lastFrame().texts(), (std::vector<std::string>{"******"}));
    EXPECT_EQ(lastFrame().dump().find("cret"), std::string::npos);
}

// --- nine-slice -------------------------------------------------------------

TEST_F(UIWidgetsTest, Scale9SpriteDrawsAtItsPreferredSizeWithItsInsets) {
    // The rectangle is the stretchable centre, measured from the top left of the 30 x 30 image.
    // That leaves 30 - 5 - 15 = 10 on the right and 30 - 10 - 12 = 8 at the bottom.
    Scale9Sprite* s = Scale9Sprite::create("frame.png", Rect(5, 10, 15, 12));
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->getInsetLeft(), 5);
    EXPECT_FLOAT_EQ(s->getInsetTop(), 10);
    EXPECT_FLOAT_EQ(s->getInsetRight(), 10);
    EXPECT_FLOAT_EQ(s->getInsetBottom(), 8);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPreferredSize(Size(90, 45));
    scene->addChild(s);
    frame();
    auto quads = lastFrame().forNode(s);
    ASSERT_EQ(quads.size(), 1u);
    // The sprite is recorded as one quad at the preferred size, with the insets as a detail, and
    // not as nine pieces.
    EXPECT_EQ(quads[0]->worldBounds().size, Size(90, 45));
    EXPECT_EQ(quads[0]->detail("insets"), "5,10,10,8");
    // A missing image or frame name gives null, unlike LoadingBar, which is created without its
    // texture.
    EXPECT_EQ(Scale9Sprite::create("missing.png", Rect::ZERO), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("absent", Rect::ZERO), nullptr);
}

// --- loading bar ------------------------------------------------------------

TEST_F(UIWidgetsTest, LoadingBarShowsPercentOfItsLengthFromItsDirection) {
    // A quarter of 200 is 50. Filling from the right, the quad starts at 10 + 200 - 50 = 160, and
    // at 0 percent it has no width and sits at the right end, 210. Percentages below 0 or above
    // 100 are clamped.
    struct Case {
        LoadingBar::Direction direction;
        float percent;
        Rect world; // the bar sits at (10, 20), 200 x 20
    } cases[] = {
        {LoadingBar::Direction::Left, 25, {10, 20, 50, 20}},
        {LoadingBar::Direction::Right, 25, {160, 20, 50, 20}},
        {LoadingBar::Direction::Left, 100, {10, 20, 200, 20}},
        {LoadingBar::Direction::Right, 0, {210, 20, 0, 20}},
        {LoadingBar::Direction::Left, -10, {10, 20, 0, 20}},
        {LoadingBar::Direction::Right, 180, {10, 20, 200, 20}},
    };
    LoadingBar* bar = LoadingBar::create("bar.png", TextureResType::Local, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(Vec2(10, 20));
    scene->addChild(bar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        frame();
        auto quads = lastFrame().forNode(bar);
        // One quad is expected even at 0 percent, where its width is zero.
        ASSERT_EQ(quads.size(), 1u);
        const Rect r = quads[0]->worldBounds();
        EXPECT_FLOAT_EQ(r.origin.x, c.world.origin.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.world.origin.y);
        EXPECT_FLOAT_EQ(r.size.width, c.world.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.world.size.height);
        EXPECT_EQ(quads[0]->detail("direction"), c.direction == LoadingBar::Direction::Left ? "left" : "right");
    }
}

TEST_F(UIWidgetsTest, LoadingBarKeepsASetSizeWithScale9AndSurvivesAMissingTexture) {
    LoadingBar* bar = LoadingBar::create("bar.png", TextureResType::Local, 50);
    bar->setScale9Enabled(true);
    bar->setCapInsets(Rect(2, 2, 196, 16));
    bar->setContentSize(Size(400, 30));
    bar->loadTexture("ball.png"); // a new texture keeps the stretched size
    EXPECT_EQ(bar->getContentSize(), Size(400, 30));
    // Half of the set width of 400, not of either texture's width.
    EXPECT_FLOAT_EQ(bar->visibleRect().size.width, 200);

    eng::test::LogCapture log;
    // The bar exists and can be added to the scene, but draws nothing; the problem is reported
    // through the log.
    LoadingBar* empty = LoadingBar::create("missing.png", TextureResType::Local, 50);
    ASSERT_NE(empty, nullptr);
    scene->addChild(empty);
    frame();
    EXPECT_TRUE(lastFrame().forNode(empty).empty());
    EXPECT_FALSE(log.entries().empty());
}

// --- slider -----------------------------------------------------------------

class SliderTest : public UIWidgetsTest {
protected:
    void SetUp() override {
        UIWidgetsTest::SetUp();
        slider = Slider::create("bar.png", "ball.png");
        // A fatal failure in SetUp keeps the test body from running with a null slider.
        ASSERT_NE(slider, nullptr);
        slider->loadProgressBarTexture("bar.png");
        slider->setAnchorPoint(Vec2(0, 0));
        slider->setPosition(Vec2(50, 100)); // 200 x 20
        // The percent is read while the event is delivered, so an entry shows whether the value
        // had already changed by then. The names must follow the order of the enum.
        slider->addEventListener([this](eng::Ref*, Slider::EventType type) {
            static const char* names[] = {"changed", "down", "up", "cancel"};
            events.push_back(std::string(names[static_cast<int>(type)]) + ":" +
                             std::to_string(slider->getPercent()));
        });
        scene->addChild(slider);
    }
    // The slider covers x 50 to 250 and y 100 to 120, so a touch at y 110 is always level with the
    // bar.
    void touch(eng::TouchPhase phase, float x) { view()->injectTouch(phase, 0, Vec2(x, 110)); }

    Slider* slider = nullptr;
    std::vector<std::string> events;
};

TEST_F(SliderTest, DragSetsPercentFromTheLocalX) {
    // With a maximum of 200 on a bar 200 points long, one point is one percent: x 100 is 50 points
    // in and gives 50.
    slider->setMaxPercent(200);
    struct Step {
        eng::TouchPhase phase;
        float x;
        int percent;
    } steps[] = {
        {eng::TouchPhase::Began, 100, 50},   // a quarter of the way
        {eng::TouchPhase::Moved, 150, 100},  // half
        {eng::TouchPhase::Moved, 150.9f, 100}, // floor: no change, no event
        {eng::TouchPhase::Moved, 10, 0},     // left of the bar
        {eng::TouchPhase::Moved, 400, 200},  // right of it: the maximum
        {eng::TouchPhase::Ended, 400, 200},
    };
    for (const Step& s : steps) {
        touch(s.phase, s.x);
        EXPECT_EQ(slider->getPercent(), s.percent) << "x " << s.x;
    }
    // The press is reported before the value follows the finger, hence down:0. The move to 150.9
    // leaves no entry because its value, rounded down, is still 100.
    EXPECT_EQ(events, (std::vector<std::string>{"down:0", "changed:50", "changed:100", "changed:0", "changed:200",
                                                "up:200"}));
}

TEST_F(SliderTest, TouchesOutsideAreNotClaimedAndCancelIsReported) {
    // The press is left of the bar, so the slider does not claim the touch, and the move onto the
    // bar afterwards has no effect.
    touch(eng::TouchPhase::Began, 20);
    touch(eng::TouchPhase::Moved, 150);
    touch(eng::TouchPhase::Ended, 150);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slider->getPercent(), 0);

    // The right edge still belongs to the slider and means the maximum. The cancel afterwards
    // keeps the new value instead of going back.
    touch(eng::TouchPhase::Began, 250);
    EXPECT_TRUE(slider->isBallPressed());
    touch(eng::TouchPhase::Cancelled, 250);
    EXPECT_FALSE(slider->isBallPressed());
    EXPECT_EQ(events, (std::vector<std::string>{"down:0", "changed:100", "cancel:100"}));
}

TEST_F(SliderTest, DrawsBarProgressAndBall) {
    slider->setPercent(25);
    frame();
    auto quads = lastFrame().forNode(slider);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0]->detail("part"), "bar");
    EXPECT_FLOAT_EQ(quads[0]->worldBounds().size.width, 200);
    EXPECT_EQ(quads[1]->detail("part"), "progress");
    EXPECT_FLOAT_EQ(quads[1]->worldBounds().size.width, 50);
    EXPECT_EQ(quads[2]->detail("part"), "ball");
    // The ball is centred on the end of the progress part: 50 + 50 = 100.
    EXPECT_FLOAT_EQ(quads[2]->worldBounds().midX(), 100);
}

// --- video player -----------------------------------------------------------

class VideoPlayerTest : public UIWidgetsTest {
protected:
    void SetUp() override {
        UIWidgetsTest::SetUp();
        player = VideoPlayer::create();
        ASSERT_NE(player, nullptr);
        player->addEventListener([this](eng::Ref*, VideoPlayer::EventType type) {
            static const char* names[] = {"playing", "paused", "stopped", "completed", "error"};
            // Uses the fixture's own frame counter, which starts at 0 with each test, so the
            // expected numbers are easy to add up.
            events.push_back(std::string(names[static_cast<int>(type)]) + "@" + std::to_string(frames));
        });
        scene->addChild(player);
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so an event sent during frame n is logged with n.
            ++frames;
            frame();
        }
    }

    VideoPlayer* player = nullptr;
    int frames = 0; // frames run since the test began
    std::vector<std::string> events;
};

TEST_F(VideoPlayerTest, CompletesOnTheExactFrameOnceAndReplaysAfterSeek) {
    player->setFileName("intro.mp4");
    player->play();
    EXPECT_TRUE(player->isPlaying());
    // The default nominal duration lasts 120 frames; after 119 the player must still be running.
    step(119);
    EXPECT_TRUE(player->isPlaying());
    step(1);
    EXPECT_FALSE(player->isPlaying());
    // Keeps going past the end to show that completion is reported once. It also moves the replay
    // to frame 150, so its end is due at 270.
    step(30);
    EXPECT_EQ(events, (std::vector<std::string>{"playing@0", "completed@120"}));

    player->seekTo(0);
    player->play();
    step(120);
    EXPECT_EQ(events, (std::vector<std::string>{"playing@0", "completed@120", "playing@150", "completed@270"}));
}

TEST_F(VideoPlayerTest, PauseHoldsThePositionAndStopRewinds) {
    player->setFileName("intro.mp4");
    player->setNominalDurationForTests(0.5); // 30 frames
    player->play();
    step(10);
    player->pause();
    step(50);
    player->resume();
    step(19);
    EXPECT_TRUE(player->isPlaying());
    step(1);
    // The 50 paused frames do not count: 10 before the pause and 20 after it make up the 30, which
    // puts the end at 10 + 50 + 20 = 80. resume() reports playing like a fresh start.
    EXPECT_EQ(events, (std::vector<std::string>{"playing@0", "paused@10", "playing@60", "completed@80"}));

    events.clear();
    player->play();
    step(5);
    player->stop();
    EXPECT_DOUBLE_EQ(player->getPositionForTests(), 0);
    // Twice the length of the video, so a completion that survived the stop would be seen.
    step(60);
    EXPECT_EQ(events, (std::vector<std::string>{"playing@80", "stopped@85"}));
}

TEST_F(VideoPlayerTest, MissingFileGivesOnlyErrorInTheNextFrame) {
    eng::test::LogCapture log;
    player->setFileName("absent.mp4");
    player->play();
    // play() returns before the failure is reported, so the caller's handler is not entered from
    // inside the call. No playing event is sent at all.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(player->isPlaying());
    step(1);
    EXPECT_EQ(events, (std::vector<std::string>{"error@1"}));
    step(200);
    EXPECT_EQ(events, (std::vector<std::string>{"error@1"}));
}

TEST_F(VideoPlayerTest, HandlersMayReplayOrDropThePlayer) {
    player->setFileName("intro.mp4");
    player->setNominalDurationForTests(0.5);
    int completions = 0;
    // Replaces the fixture's listener and logs the enum's number instead of its name.
    player->addEventListener([&](eng::Ref*, VideoPlayer::EventType type) {
        events.push_back(std::to_string(static_cast<int>(type)) + "@" + std::to_string(frames));
        if (type != VideoPlayer::EventType::Completed) return;
        // The first completion starts the video again, the second removes the player from inside
        // its own callback.
        if (++completions == 1) {
            player->seekTo(0);
            player->play(); // from inside the scheduler step: counts from the next frame
        } else {
            player->removeFromParent();
        }
    });
    // Taken while the player is alive, so the lower count at the end shows that removing it really
    // destroyed it and nothing kept a reference.
    const long live = eng::Ref::liveCountForTests();
    player->play();
    // Well past the second completion at frame 60, so a removed player that still ran would add
    // entries.
    step(100);
    // playing 0, completed 3, playing 0, completed 3
    EXPECT_EQ(events, (std::vector<std::string>{"0@0", "3@30", "0@30", "3@60"}));
    EXPECT_LT(eng::Ref::liveCountForTests(), live);
}

TEST_F(SliderTest, HandlerMayRemoveTheSliderMidTouch) {
    // Takes the place of the fixture's listener, so the list holds bare enum numbers: 1 for down,
    // 0 for changed.
    slider->addEventListener([this](eng::Ref*, Slider::EventType type) {
        events.push_back(std::to_string(static_cast<int>(type)));
        if (type == Slider::EventType::BallDown) slider->removeFromParent();
    });
    // The slider is removed during the down event but must stay alive until this press has also
    // reported its change of value.
    touch(eng::TouchPhase::Began, 100);
    touch(eng::TouchPhase::Moved, 150);
    touch(eng::TouchPhase::Ended, 150);
    frame();
    // The press finishes its own step (down, changed); the removed slider hears nothing after it.
    EXPECT_EQ(events, (std::vector<std::string>{"1", "0"}));
}

TEST_F(VideoPlayerTest, RecordsAVideoCommand) {
    player->setFileName("intro.mp4");
    player->setFullScreenEnabled(true);
    player->play();
    step(1);
    // The video is searched by its kind of command, and its file, state and full-screen flag are
    // carried along as text details.
    auto videos = lastFrame().find([](const DrawCommand& c) { return c.kind == DrawCommand::Kind::Video; });
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->detail("file"), "intro.mp4");
    EXPECT_EQ(videos[0]->detail("state"), "playing");
    EXPECT_EQ(videos[0]->detail("fullScreen"), "true");
}

} // namespace
