/*
 * Checks the booster and prop tiles: which animation a request starts, when its callback hands the
 * effect on, and when the request leaves the queue. addPropsSkeleton() writes a skeleton with
 * known times, make() puts a tile on the scene, and play() queues one request and counts the
 * frames to both moments. A skeleton has to be added before the tile that uses it is made. The
 * tests then compare these counts with windows a few frames wide.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/CommonTools.h"
#include "boardview/tiles/TileProps.h"
#include "support/TileKit.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using State = TileSprite::State;
using testsupport::CallLog;

// Sets the row and column by name, so a call such as cell(3, 2) reads as row 3, column 2.
IntCoord cell(int row, int column) {
    IntCoord c;
    c.row = row;
    c.column = column;
    return c;
}

class TilePropsTest : public testsupport::TileTest {
protected:
    // Each animation 0.5 s (30 frames), its events at 0.25 s (frame 15).
    void addPropsSkeleton(const std::string& file, const std::vector<std::pair<std::string, std::string>>& animations,
                          const std::vector<std::string>& skins = {}) {
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        for (const std::string& skin : skins) {
            datapack::SkeletonWriter::Attachment piece;
            piece.slot = TileSprite::DEFAULT_SLOT_NAME;
            piece.name = "piece";
            writer.attachment(skin, piece);
        }
        for (const auto& a : animations) {
            // An animation without an event has an empty second string; neither the event nor its
            // key is then written, and the tile must fall back on the end of the animation.
            if (!a.second.empty()) writer.event(a.second);
            datapack::SkeletonWriter::Animation anim;
            anim.name = a.first;
            anim.duration = 0.5f;
            if (!a.second.empty()) {
                datapack::SkeletonWriter::EventKey key;
                key.time = 0.25f;
                key.name = a.second;
                anim.events.push_back(key);
            }
            writer.animations.push_back(anim);
        }
        addSkeleton(writer, file);
    }

    // Returns null for a kind that gives no tile. Otherwise the scene holds the tile, and the
    // caller gets a plain pointer to it.
    TileSprite* make(int32_t kind, AnimalTypeConfig color = AnimalColorNone) {
        TileSprite* tile = TileSprite::create(TileConst(kind), color);
        if (tile) scene->addChild(tile);
        return tile;
    }

    // The frame a request's callbacks came at and the frame its queue emptied.
    struct Timing {
        // Both values count from the frame of the request. They stay at -1 if the moment never
        // came, which lets a test tell "never" from "at once", which is 0.
        int called = -1;
        int ended = -1;
    };
    Timing play(TileSprite* tile, int32_t state, const std::vector<IntCoord>& cells = {}, int frames = 60) {
        Timing t;
        CallLog log(frameNo);
        TileSprite::Animation a = TileSprite::Animation().setCallback(log.note("called")).setCoord(cells);
        const int start = frameNo;
        tile->addAnimation(state, a);
        for (int i = 0; i < frames && t.ended < 0; ++i) {
            // The queue is looked at before the step, so a request that is finished as soon as it
            // is queued gives 0. The step still follows, and the loop ends after it.
            if (tile->animations().empty()) t.ended = frameNo - start;
            step();
        }
        if (log.at("called") >= 0) t.called = log.at("called") - start;
        // Each call of play() also checks that the callback came exactly once, whatever the test
        // itself looks at.
        EXPECT_EQ(log.count("called"), 1) << "callbacks run exactly once";
        return t;
    }

    // The shake runs as a scheduled job on the scene under a fixed key, so asking for the key
    // tells whether it is still going.
    bool shaking() const { return scene->isScheduled(CommonTools::kShakeKey); }
};

// The booster's effect reaches the board at the impact event when the
// skeleton names one, else when the use animation ends; without a skeleton
// the request ends after 0.02 s.
TEST_F(TilePropsTest, UseAnimationsHandTheEffectOnAtTheirMoment) {
    struct Case {
        int32_t kind;
        std::string file;
        std::vector<std::pair<std::string, std::string>> animations;
        int calledBy; // frames after the request
        bool atEvent;
    };
    // The numbers follow from the skeleton's times: an event at 0.25 s is frame 15, so its
    // callback is due by 16, and an end at 0.5 s is frame 30, so its callback is due by 31.
    // Without a skeleton 0.02 s is a little over one frame, so 2.
    const std::vector<Case> cases = {
        {10019, "item_teach", {{"item_01_use", "finished_01"}}, 16, true},
        {10019, "skill", {{"skill_01", "finished_01"}}, 16, true},
        {10020, "item_teach", {{"item_02_use", ""}}, 31, false},
        {10029, "skill", {{"skill_05", "finished_05"}}, 16, true},
        {10031, "skill", {{"skill_04", ""}}, 31, false},
        {10023, "combo", {{"shuffle", "shuffle"}}, 16, true},
        {10024, "item_teach", {{"item_04_use", "shuffle"}}, 16, true},
        {10025, "combo", {{"shuffle", "shuffle"}}, 16, true},
        {10021, "", {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " on " + (c.file.empty() ? "no skeleton" : c.file));
        // Ends the fixture and starts it again by hand, so that a skeleton from the case before
        // cannot serve this one.
        TearDown();
        SetUp();
        if (!c.file.empty()) addPropsSkeleton(c.file, c.animations);
        TileSprite* tile = make(c.kind);
        ASSERT_NE(tile, nullptr);
        const Timing t = play(tile, State::Show);
        EXPECT_LE(t.called, c.calledBy);
        // The window is three frames wide, for example 14 to 16 for an event. A callback that
        // never came leaves -1 and fails here, since even the shortest case needs at least 0.
        EXPECT_GE(t.called, c.calledBy - 2);
        if (c.atEvent) {
            EXPECT_LT(t.called, t.ended) << "the effect comes before the animation ends";
        }
        EXPECT_GE(t.ended, 0) << "the request ends";
    }
}

// The hammer shakes the scene once, at its impact event, not on show;
// without an impact event the cross shakes at once.
TEST_F(TilePropsTest, HammerShakesAtItsImpactEvent) {
    addPropsSkeleton("item_teach", {{"item_01_use", "finished_01"}, {"item_02_use", ""}});
    TileSprite* hammer = make(10019);
    hammer->show();
    // Ten frames end before the event at frame 15, and the next eight pass it.
    step(10);
    EXPECT_FALSE(shaking());
    step(8);
    EXPECT_TRUE(shaking());

    // Waits until the hammer's shake is over. Otherwise the check after the cross would see the
    // old shake and pass without a new one.
    step(60);
    ASSERT_FALSE(shaking());
    TileSprite* cross = make(10020);
    cross->show();
    step();
    EXPECT_TRUE(shaking());
}

// The board's effect request (active) plays as the show.
TEST_F(TilePropsTest, BoardsActiveRequestPlaysAsTheShow) {
    addPropsSkeleton("item_teach", {{"item_01_use", "finished_01"}});
    TileSprite* hammer = make(10019);
    CallLog log(frameNo);
    hammer->active(TileSprite::Animation().setCallback(log.note("called")));
    // The same moments as for show: nothing by frame 10, and the callback by frame 18, after the
    // event at frame 15.
    step(10);
    EXPECT_EQ(log.count("called"), 0);
    step(8);
    EXPECT_EQ(log.count("called"), 1);
}

// The forced swap plays towards its second cell and starts the pieces at
// "movestart"; a swap without its direction's animation ends at once.
TEST_F(TilePropsTest, ForcedSwapPlaysItsDirection) {
    struct Case {
        IntCoord to;
        std::string animation;
    };
    // The direction comes from the second cell relative to the first, which is row 2, column 2.
    // Rows grow downwards, so row 3 is down and row 1 is up.
    const std::vector<Case> cases = {
        {cell(2, 3), "item_04_use_01"}, // right
        {cell(2, 1), "item_04_use_02"}, // left
        {cell(3, 2), "item_04_use_03"}, // down
        {cell(1, 2), "item_04_use_04"}, // up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        TearDown();
        SetUp();
        // The skeleton holds just the animation of this direction, so a wrong choice would find
        // nothing to play.
        addPropsSkeleton("item_teach", {{c.animation, "movestart"}});
        TileSprite* swap = make(10026);
        swap->show(TileSprite::Animation().setCoord(std::vector<IntCoord>{cell(2, 2), c.to}));
        step();
        ASSERT_NE(swap->getSpine(), nullptr);
        EXPECT_EQ(swap->getSpine()->getAnimationName(0), c.animation);
        // This second request waits behind the one shown above. Two animations of 30 frames need
        // about 60, so the usual limit is raised to 90.
        const Timing t = play(swap, State::Show, {cell(2, 2), c.to}, 90);
        EXPECT_GE(t.ended, 0);
    }
    TearDown();
    SetUp();
    addPropsSkeleton("item_teach", {{"item_04_use_01", "movestart"}});
    TileSprite* swap = make(10026);
    // The skeleton only has the animation to the right, while the request goes up. It must still
    // call back and leave the queue, or whoever waits for the swap would be stuck.
    const Timing t = play(swap, State::Show, {cell(2, 2), cell(1, 2)});
    EXPECT_LE(t.ended, 1) << "no upward animation: at once";
}

// The colour-change ball plays broken, active and fly and lets every other
// request go at once.
TEST_F(TilePropsTest, PowerfulBallEndsEveryRequest) {
    addPropsSkeleton("allpowerfulball", {{"001_tips", ""}, {"002_stand", ""}, {"003_use", ""}, {"004_fly", ""}},
                     {"item3"});
    struct Case {
        int32_t state;
        int endsBy; // frames
        std::string playing;
    };
    // A limit of 31 means the request lasts as long as its 30-frame animation, 2 means it ends
    // while the animation goes on, and 0 means it is gone before the first frame.
    const std::vector<Case> cases = {
        {State::Show, 2, "002_stand"},    {State::Broken, 31, "003_use"}, {State::Active, 31, "001_tips"},
        {State::Fly, 2, "004_fly"},       {State::Bomb, 0, ""},           {State::Color, 0, ""},
        {State::Move, 0, ""},             {State::Destroy, 0, ""},        {State::Transform, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TileSprite* ball = make(10041, AnimalColor3);
        ASSERT_NE(ball->getSpine(), nullptr);
        const Timing t = play(ball, c.state);
        EXPECT_LE(t.ended, c.endsBy);
        // For a limit of 31 the request must last at least 29 frames, so a ball that skips its
        // animation fails too.
        EXPECT_GE(t.ended, c.endsBy == 0 ? 0 : c.endsBy - 2);
        // play() returns once the queue is empty. The name is checked for the two short requests,
        // whose animation is still on the track then, and not for those that run to their end.
        if (!c.playing.empty() && c.state != State::Broken && c.state != State::Active) {
            EXPECT_EQ(ball->getSpine()->getAnimationName(0), c.playing);
        }
        ball->removeFromParent();
    }
}

// The tip stands on its short name until its first show, then on its stand.
TEST_F(TilePropsTest, TipStandsAfterItsShow) {
    addPropsSkeleton("item_use_tips", {{"item_2", ""}, {"item_2_show", ""}, {"item_2_stand", ""}});
    TileSprite* tip = make(10036);
    ASSERT_NE(tip->getSpine(), nullptr);
    EXPECT_EQ(tip->getSpine()->getAnimationName(0), "item_2");
    const Timing t = play(tip, State::Show);
    // The show runs its full 30 frames, give or take one, before the request ends.
    EXPECT_GE(t.ended, 29);
    // Gives the tile two frames to change over from the show to the stand.
    step(2);
    EXPECT_EQ(tip->getSpine()->getAnimationName(0), "item_2_stand");
}

} // namespace
