/*
 * Checks the progress timer through the draw command it records: a bar is cut down to its visible
 * part, while a radial timer keeps the full rectangle and passes its settings along as text
 * details. A test sets up a timer in the running scene, runs one frame and reads the single quad
 * recorded for that node. World bounds are compared with hand-computed rectangles, so the timer's
 * place and the 64 x 32 sprite size are part of the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "eng/Director.h"
#include "eng/ProgressTimer.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"
#include "support/PngBytes.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::ProgressTimer;
using eng::Rect;
using eng::Vec2;

class ProgressTimerTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        auto memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/bar.png", testsupport::solidPngBytes(64, 32));
    }

    // Anchoring at (0, 0) makes the position the lower left corner, so expected rectangles can
    // start at (100, 50) with no half-size offset.
    ProgressTimer* makeTimer() {
        ProgressTimer* timer = ProgressTimer::create(eng::Sprite::create("bar.png"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(timer, nullptr);
        timer->setAnchorPoint(Vec2(0, 0));
        timer->setPosition(Vec2(100, 50));
        scene->addChild(timer);
        return timer;
    }

    const DrawCommand* drawnQuad(const ProgressTimer* timer) {
        // Settings reach the record when a frame is run, so this must follow the setters. Use the
        // returned pointer before the next frame, since it refers to the last frame's record.
        eng::Director::instance()->runFrame(1 / 60.f);
        auto found = eng::Director::instance()->getRenderer()->lastFrame().forNode(timer);
        if (found.size() != 1) {
            ADD_FAILURE() << "expected one command, got " << found.size();
            return nullptr;
        }
        return found[0];
    }
};

TEST_F(ProgressTimerTest, CreateNeedsASpriteAndTakesItsSize) {
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
    ProgressTimer* timer = makeTimer();
    EXPECT_EQ(timer->getContentSize(), eng::Size(64, 32));
    EXPECT_NE(timer->getSprite(), nullptr);
    timer->setSprite(nullptr); // refused, the old sprite stays
    EXPECT_NE(timer->getSprite(), nullptr);
}

TEST_F(ProgressTimerTest, PercentageIsClampedToTheRange) {
    struct Case {
        float in;
        float out;
    } cases[] = {{-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {150, 100},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 100}};
    ProgressTimer* timer = makeTimer();
    for (const Case& c : cases) {
        // Starts from 50, which no row expects, so an input that was ignored instead of clamped
        // would be noticed.
        timer->setPercentage(50);
        timer->setPercentage(c.in);
        EXPECT_EQ(timer->getPercentage(), c.out) << "in " << c.in;
    }
}

// Corners are world space: the timer sits at (100, 50) on a 64 x 32 sprite.
TEST_F(ProgressTimerTest, BarRecordsOnlyItsVisiblePart) {
    // The percentage shrinks the axes whose rate is 1, and the midpoint says which point stays
    // fixed. A quarter of 64 is 16: from the left it starts at 100, from the right at 100 + 64 -
    // 16 = 148. Half from the middle is 32 wide and starts at 100 + 16 = 116. An axis with rate 0
    // keeps its full size, and 0 percent still records a quad, of zero width.
    struct Case {
        const char* name;
        Vec2 midpoint;
        Vec2 rate;
        bool reverse;
        float percent;
        Rect world;
    } cases[] = {
        {"left to right, quarter", {0, 0}, {1, 0}, false, 25, {100, 50, 16, 32}},
        {"right to left, quarter", {1, 0}, {1, 0}, false, 25, {148, 50, 16, 32}},
        {"left anchored, reversed", {0, 0}, {1, 0}, true, 25, {148, 50, 16, 32}},
        {"from the middle, half", {0.5f, 0.5f}, {1, 0}, false, 50, {116, 50, 32, 32}},
        {"bottom to top, half", {0, 0}, {0, 1}, false, 50, {100, 50, 64, 16}},
        {"empty", {0, 0}, {1, 0}, false, 0, {100, 50, 0, 32}},
        {"full", {0, 0}, {1, 1}, false, 100, {100, 50, 64, 32}},
        {"clamped above", {0, 0}, {1, 0}, false, 300, {100, 50, 64, 32}},
    };
    // One timer serves all the rows, so each row sets midpoint, rate, direction and percentage
    // again; a setting left out would leak from the row before.
    ProgressTimer* timer = makeTimer();
    timer->setType(ProgressTimer::Type::Bar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percent);
        const DrawCommand* quad = drawnQuad(timer);
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->kind, DrawCommand::Kind::Quad);
        const Rect r = quad->worldBounds();
        EXPECT_FLOAT_EQ(r.origin.x, c.world.origin.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.world.origin.y);
        EXPECT_FLOAT_EQ(r.size.width, c.world.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.world.size.height);
        EXPECT_EQ(quad->detail("type"), "bar");
        EXPECT_FALSE(quad->textureKey.empty());
    }
}

TEST_F(ProgressTimerTest, RadialCoversTheSpriteAndRecordsItsSettings) {
    ProgressTimer* timer = makeTimer();
    timer->setType(ProgressTimer::Type::Radial);
    timer->setMidpoint(Vec2(2, -1)); // clamped per axis
    timer->setReverseDirection(true);
    timer->setPercentage(33);
    const DrawCommand* quad = drawnQuad(timer);
    ASSERT_NE(quad, nullptr);
    // At 33 percent the bounds are still the whole sprite; the swept part is described by the
    // details alone.
    const Rect r = quad->worldBounds();
    EXPECT_FLOAT_EQ(r.origin.x, 100);
    EXPECT_FLOAT_EQ(r.size.width, 64);
    EXPECT_FLOAT_EQ(r.size.height, 32);
    EXPECT_EQ(quad->detail("type"), "radial");
    EXPECT_EQ(quad->detail("percent"), "33");
    EXPECT_EQ(quad->detail("midpoint"), "1,0");
    EXPECT_EQ(quad->detail("reverse"), "true");
}

} // namespace
