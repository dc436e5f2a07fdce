/*
 * Plays a small skeleton built in code and checks where its slot nodes are drawn, which events
 * reach listeners, how track time behaves and how the skeleton's files are found. heroSkeleton()
 * describes the bones, slots and animations, and the fixture stores them as files under the name
 * hero, from which the nodes load them. A test then steps frames or updates the node and reads the
 * renderer's last frame, the audio journal, the message boxes or the file read counts. The last
 * two tests go through Spine, whose deferred listeners wait in the scheduler's main-thread queue.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/MessageBox.h"
#include "eng/Sprite.h"
#include "eng/TestHooks.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/Bone.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/Timeline.h"
#include "support/AnimationFixture.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using datapack::SkeletonWriter;
using qk::SkeletonAnimation;
using qk::Spine;

// root; arm at (100, 0) turned 90 degrees; hand 10 along the arm. A clipping
// slot covers "mid" and ends at "hat".
SkeletonWriter heroSkeleton(const std::string& clipEnd = "hat") {
    SkeletonWriter w;
    // Positions are relative to the parent: the 90 degree turn of arm carries hand's 10 along x
    // upwards, so hand stands at (100, 10).
    w.bone("root").bone("arm", "root", 100, 0).bone("hand", "arm", 10, 0);
    w.bones[1].rotation = 90;
    // The order of the calls gives the slot numbers that the tests below use: back 0, clip 1, mid
    // 2, hat 3, front 4.
    w.slot("back", "root", "back").slot("clip", "root", "clip").slot("mid", "arm", "mid");
    w.slot("hat", "hand", "hat").slot("front", "root", "front");
    w.region("back", "back").region("mid", "mid").region("hat", "hat").region("front", "front");
    SkeletonWriter::Attachment clip;
    clip.slot = "clip";
    clip.name = "clip";
    clip.type = "clipping";
    clip.vertices = {0, 0, 200, 0, 200, 200, 0, 200};
    clip.end = clipEnd;
    w.attachment("default", clip);
    w.event("step");
    SkeletonWriter::EventDef boom;
    boom.name = "boom";
    boom.audio = "sounds/boom.mp3";
    w.events.push_back(boom);
    // The list already has its own copy, so the same struct serves again: boom_stop keeps the
    // audio path of boom, and its volume of 0 turns the event into a stop.
    boom.name = "boom_stop";
    boom.volume = 0;
    w.events.push_back(boom);
    SkeletonWriter::Animation& idle = w.animation("idle", 1);
    for (auto key : {std::make_pair(0.25f, "boom"), std::make_pair(0.5f, "step"), std::make_pair(0.75f, "boom_stop")}) {
        SkeletonWriter::EventKey event;
        event.time = key.first;
        event.name = key.second;
        idle.events.push_back(event);
    }
    // Track checks: "blink" touches slots 2 to 4, "tint" slot 3, "wink" slot 4 alone.
    SkeletonWriter::TextKey hide, red;
    red.text = "ff0000ff";
    w.animation("blink", 0.5f).slots["mid"].attachment = {hide};
    w.animations.back().slots["front"].color = {red};
    w.animation("tint", 0.5f).slots["hat"].color = {red};
    w.animation("wink", 0.5f).slots["front"].color = {red};
    SkeletonWriter::Key from, to;
    to.time = 0.5f;
    from.values = {0};
    to.values = {90};
    w.animation("walk", 0.5f).bones["arm"].rotate = {from, to};
    return w;
}

class SkeletonAnimationTest : public testsupport::AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        registerClasses({"hero"});
        addSkeleton(heroSkeleton(), "hero");
        addActions("hero", {"idle", "walk"});
        add("sounds/boom.mp3", std::string("mp3"));
    }

    // Matches a node by its name or a skeleton part by its slot. The pointers lead into the
    // renderer's last frame, so use them before the next frame() call.
    std::vector<const eng::DrawCommand*> commandsOf(const std::string& name) const {
        std::vector<const eng::DrawCommand*> out;
        for (const auto& c : eng::Director::instance()->getRenderer()->lastFrame().commands)
            if (c.nodeName == name || c.detail("slot") == name) out.push_back(&c);
        return out;
    }
    std::vector<std::string> drawOrder() const {
        std::vector<std::string> names;
        for (const auto& c : eng::Director::instance()->getRenderer()->lastFrame().commands)
            names.push_back(c.nodeName.empty() ? c.detail("slot") : c.nodeName);
        return names;
    }
};

eng::Sprite* marker(const std::string& name) {
    eng::Sprite* sprite = eng::Sprite::create();
    sprite->setName(name);
    sprite->setTextureRect(eng::Rect(0, 0, 4, 4));
    return sprite;
}

TEST_F(SkeletonAnimationTest, SlotNodesDrawAtTheirSlotInDrawOrderInsideTheClip) {
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    node->setPosition(eng::Vec2(300, 400));
    EXPECT_EQ(node->getSlotNode("mid"), node->getSlotNode("mid"));
    node->getSlotNode("mid")->addChild(marker("on-mid"));
    node->getSlotNode("hat")->addChild(marker("on-hat"));
    ASSERT_TRUE(node->addSlotChild("front", marker("on-front")));
    EXPECT_FALSE(node->addSlotChild("nowhere", marker("lost")));
    frame();
    // Each marker follows directly after its own slot. The clip slot draws nothing itself and so
    // is missing from the list.
    EXPECT_EQ(drawOrder(), (std::vector<std::string>{"back", "mid", "on-mid", "hat", "on-hat", "front", "on-front"}));
    EXPECT_FALSE(commandsOf("on-mid").at(0)->clips.empty());
    EXPECT_TRUE(commandsOf("on-front").at(0)->clips.empty());
    ASSERT_NE(node->findClipNode(2), nullptr);
    const eng::Node* stencil = node->findClipNode(2)->getStencil();
    ASSERT_NE(stencil, nullptr);
    frame();
    EXPECT_EQ(node->findClipNode(2)->getStencil(), stencil); // built once, then only moved

    // After a removal the slot node is new, and the clip node stays.
    eng::Node* before = node->findSlotNode("front");
    // findSlotNode only looks, while getSlotNode makes a node when there is none, so the null
    // check has to stand between the removal and that call.
    EXPECT_TRUE(node->removeSlotNode("front"));
    EXPECT_EQ(node->findSlotNode("front"), nullptr);
    EXPECT_NE(node->getSlotNode("front"), nullptr);
    EXPECT_NE(node->findClipNode(4), nullptr);
    (void)before;
}

TEST_F(SkeletonAnimationTest, AClipWithoutAnEndSlotClipsTheSlotNodesToTheLastSlot) {
    addSkeleton(heroSkeleton(""), "open");
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("open");
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    node->getSlotNode("front")->addChild(marker("on-front"));
    // back (0) comes before the clip (1), so its clip node exists but has no stencil, while front
    // (4) lies within the clip.
    node->getSlotNode("back")->addChild(marker("on-back"));
    frame();
    EXPECT_FALSE(commandsOf("on-front").at(0)->clips.empty());
    EXPECT_TRUE(commandsOf("on-back").at(0)->clips.empty());
    ASSERT_NE(node->findClipNode(4), nullptr);
    EXPECT_NE(node->findClipNode(4)->getStencil(), nullptr);
    EXPECT_EQ(node->findClipNode(0)->getStencil(), nullptr);
}

TEST_F(SkeletonAnimationTest, SlotNodesFollowTheirBoneAndStayUprightOnAFlippedSkeleton) {
    struct Case {
        float flip;
        eng::Vec2 hat;
        float rotation;
    };
    // Scaling x by -1 moves the hat from (100, 10) to (-100, 10). The bone points up either way,
    // and its 90 degrees become -90 because nodes count angles the other way round. The node's own
    // scale stays 1, so what hangs on it is not mirrored.
    for (const Case& c : {Case{1, {100, 10}, -90}, Case{-1, {-100, 10}, -90}}) {
        SCOPED_TRACE(c.flip);
        SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
        ASSERT_NE(node, nullptr);
        scene->addChild(node);
        node->getSkeleton()->setScaleX(c.flip);
        node->setOpacity(128);
        eng::Node* hat = node->getSlotNode("hat");
        frame();
        EXPECT_NEAR(hat->getPosition().x, c.hat.x, 1e-3);
        EXPECT_NEAR(hat->getPosition().y, c.hat.y, 1e-3);
        EXPECT_NEAR(hat->getRotation(), c.rotation, 1e-3);
        EXPECT_NEAR(hat->getScaleX(), 1, 1e-5);
        EXPECT_EQ(hat->getOpacity(), 128);
        node->removeFromParent();
    }
}

TEST_F(SkeletonAnimationTest, SoundEventsPlayAndStopAndNeverReachListeners) {
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    std::vector<std::string> heard;
    node->setEventListener([&](skel::TrackEntry*, skel::Event* e) { heard.push_back(e->getData().getName()); });
    node->setAnimation(0, "idle", false);
    frame(60);
    std::vector<std::string> audio;
    for (const auto& entry : eng::test::audioJournal())
        if (entry.path == "sounds/boom.mp3" || entry.operation == "stop") audio.push_back(entry.operation);
    EXPECT_EQ(audio, (std::vector<std::string>{"play2d", "stop"}));
    EXPECT_EQ(heard, std::vector<std::string>{"step"});
    EXPECT_TRUE(node->getPlayingSoundsForTests().empty());
    EXPECT_EQ(node->findSoundEventData()->getName(), "boom");
    EXPECT_EQ(node->findSoundEventData("step"), nullptr);
    EXPECT_EQ(node->findSoundEvent(node->getCurrent(0))->getTime(), 0.25f);
}

TEST_F(SkeletonAnimationTest, TimeReadsUnscaledWhenFrozenAndTracksReverseAndSkip) {
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "idle", true);
    node->setTimeScale(2);
    // The track stores 0.5 * 2 = 1.0 and getTime divides by the scale again, giving 0.5. At scale
    // 0 the stored 1.0 is read as it is, and the second setTime leaves it unchanged.
    node->setTime(0.5f);
    EXPECT_FLOAT_EQ(node->getTime(), 0.5f);
    node->setTimeScale(0);
    node->setTime(0.5f);
    EXPECT_FLOAT_EQ(node->getTime(), 1.0f);
    node->setTimeScale(1);

    // Reversing starts the entry at its end with a negative scale; doing it again puts the same
    // entry at its start. A track with nothing on it gives null.
    skel::TrackEntry* entry = node->reverseAnimation(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_LT(entry->getTimeScale(), 0);
    EXPECT_FLOAT_EQ(entry->getTrackTime(), entry->getAnimationEnd());
    node->reverseAnimation(0);
    EXPECT_FLOAT_EQ(entry->getTrackTime(), entry->getAnimationStart());
    EXPECT_EQ(node->reverseAnimation(3), nullptr);

    EXPECT_EQ(node->nextAnimation(0), nullptr);
    skel::TrackEntry* walk = node->addAnimation(0, "walk", false, 0);
    EXPECT_EQ(node->nextAnimation(0), walk);
    // The node is not in the scene, so the test drives it by hand. One step of 0.01 s is enough,
    // although idle lasts a second, because nextAnimation has ended the wait for it.
    node->update(0.01f);
    EXPECT_EQ(node->getCurrent(0), walk);
}

TEST_F(SkeletonAnimationTest, ARotateTimelineReplacesTheBonesKeys) {
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(node, nullptr);
    skel::TrackEntry* entry = node->setAnimation(0, "idle", true);
    const float duration = entry->getAnimation()->getDuration();
    EXPECT_EQ(node->addRotateTimeline(entry, "nowhere", {{0, 0}}), nullptr);
    // The name is a slot's; the keys go to its bone, hand, which has index 2 and shows up as
    // property id 2 below.
    ASSERT_NE(node->addRotateTimeline(entry, "hat", {{0, 0}, {2, 30}}), nullptr);
    // Replaces the two-second keys instead of adding to them. The new span is added to the
    // animation's own second: 1 + 0.5 = 1.5, with nothing left of the earlier 2.
    ASSERT_NE(node->addRotateTimeline(entry, "hat", {{0, 0}, {0.5f, 45}}), nullptr);
    int rotates = 0;
    for (skel::Timeline* t : entry->getAnimation()->getTimelines())
        if (t->getType() == skel::TimelineType::Rotate && t->getPropertyId() == 2) ++rotates;
    EXPECT_EQ(rotates, 1);
    EXPECT_FLOAT_EQ(entry->getAnimation()->getDuration(), duration + 0.5f);
    EXPECT_FLOAT_EQ(entry->getAnimationEnd(), duration + 0.5f);
    // No keys give null, and the added half second goes away again, back to 1.
    EXPECT_EQ(node->addRotateTimeline(entry, "hat", {}), nullptr);
    EXPECT_FLOAT_EQ(entry->getAnimation()->getDuration(), duration);
}

TEST_F(SkeletonAnimationTest, TheSkeletonFileIsReadOnceForTwoNodesAndCloneKeepsTheTime) {
    SkeletonAnimation* first = SkeletonAnimation::createWithFile("hero");
    SkeletonAnimation* second = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(eng::test::fileReadCount("EFFECT/hero.json"), 1);
    EXPECT_EQ(first->getSharedData(), second->getSharedData());
    first->setAnimation(0, "idle", true);
    first->setTime(0.3f);
    SkeletonAnimation* copy = first->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getTime(), 0.3f);
    EXPECT_EQ(copy->getSharedData(), nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithFile("nobody"), nullptr);
}

TEST_F(SkeletonAnimationTest, AtlasMapServesSkeletonsWithoutTheirOwnAtlas) {
    addSkeleton(heroSkeleton(), "ghost", "shared");
    add("EFFECT/nobody.json", heroSkeleton().toJson());
    // Each line is an atlas name, a colon and the skeletons that use it. The empty name between
    // the commas is passed over and the line ends are CR LF, so finding other shows that both are
    // handled.
    add("EFFECT/atlas.map", std::string("shared:ghost,,other\r\nmissing:nobody\r\n"));
    EXPECT_NE(qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("ghost"), nullptr);
    EXPECT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("nobody"), nullptr);
    EXPECT_EQ(qk::SpineAnimationData::findAtlas("other"), "EFFECT/shared.atlas");
    EXPECT_EQ(eng::test::fileReadCount("EFFECT/atlas.map"), 1);
}

TEST_F(SkeletonAnimationTest, AMissingOrEmptyAtlasMapIsReadOnce) {
    add("EFFECT/nobody.json", heroSkeleton().toJson());
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        // The map is static and outlives a lookup, so it is emptied to force a new read.
        qk::SpineAnimationData::ATLAS_MAP.clear();
        eng::test::clearFileReadCounts();
        if (empty) add("EFFECT/atlas.map", std::string("\r\n"));
        EXPECT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("nobody"), nullptr);
        EXPECT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("nobody"), nullptr);
        EXPECT_EQ(eng::test::fileReadCount("EFFECT/atlas.map"), empty ? 1 : 0);
        // One entry is kept even when nothing was mapped, so the second lookup finds the map
        // filled and does not read the file again.
        EXPECT_EQ(qk::SpineAnimationData::ATLAS_MAP.size(), 1u);
    }
}

TEST_F(SkeletonAnimationTest, TrackRangesThatOverlapRaiseTheDeveloperMessage) {
    SkeletonAnimation* node = SkeletonAnimation::createWithFile("hero");
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "idle", true);
    node->setAnimation(1, "walk", true);
    node->checkTrackIndex(1, "walk");
    EXPECT_TRUE(eng::test::messageBoxes().empty()); // neither touches a slot
    node->setAnimation(0, "tint", true);
    node->setAnimation(1, "wink", true);
    node->checkTrackIndex(1, "wink");
    EXPECT_TRUE(eng::test::messageBoxes().empty()); // 3 then 4: in order
    node->setAnimation(0, "blink", true);
    node->setAnimation(1, "tint", true);
    // blink on track 0 covers slots 2 to 4 and tint on track 1 uses 3, which lies inside, so the
    // message comes up. It names the track and the animation.
    node->checkTrackIndex(1, "tint");
    ASSERT_EQ(eng::test::messageBoxes().size(), 1u);
    EXPECT_EQ(eng::test::messageBoxes()[0].text, "Spine:1:tint");
    EXPECT_EQ(eng::test::messageBoxes()[0].title, "Error Animation trackIndex!");
}

// ---- qk::Spine: listeners through the main-thread queue.

TEST_F(SkeletonAnimationTest, SpineListenersRunAtTheNextQueueTurnAndMaySwitchTracks) {
    Spine* spine = Spine::create(qk::AnimationID(0, 1, 0, true, 1));
    ASSERT_NE(spine, nullptr);
    scene->addChild(spine);
    EXPECT_EQ(spine->getAnimationName(0), "walk");
    std::vector<std::string> calls;
    spine->setCompleteListener(
        [&](skel::TrackEntry* entry) {
            calls.push_back("deferred " + entry->getAnimation()->getName());
            // Switches the animation and removes itself, in its own call.
            spine->setCompleteListener(nullptr);
            // spine is read through the capture after the listener has been cleared, so the
            // running function must stay alive until it returns.
            spine->setAnimation(0, "idle", false);
        },
        [&](skel::TrackEntry*) { calls.push_back("immediate"); });
    int completeFrame = -1;
    // walk lasts half a second, 30 frames at 60 a second; 40 is the limit. The loop leaves in the
    // frame of completion, when the immediate listener has run and the deferred one is still
    // queued.
    for (int f = 1; f <= 40 && completeFrame < 0; ++f) {
        frame();
        if (!calls.empty()) completeFrame = f;
    }
    EXPECT_EQ(calls, std::vector<std::string>{"immediate"});
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"immediate", "deferred walk"}));
    EXPECT_EQ(spine->getAnimationName(0), "idle");
    // At 60 frames a second idle ends within these frames too. The count stays at 2 because
    // clearing the listener dropped the immediate one as well.
    frame(70);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SkeletonAnimationTest, ASpineDestroyedBeforeItsDeferredListenerRunsIsNotCalled) {
    Spine* spine = Spine::create("hero");
    ASSERT_NE(spine, nullptr);
    scene->addChild(spine);
    int completions = 0;
    spine->setCompleteListener([&](skel::TrackEntry*) { ++completions; });
    spine->setAnimation(0, "walk", false);
    // Compares the number of queued jobs before and after each frame; a rise marks the frame in
    // which walk completed and its listener was queued. -1 means that no job came within 40
    // frames.
    const int pending = [&] {
        for (int f = 0; f < 40; ++f) {
            const std::size_t before = eng::Director::instance()->getScheduler()->pendingMainThreadJobsForTests();
            frame();
            if (eng::Director::instance()->getScheduler()->pendingMainThreadJobsForTests() > before) return f;
        }
        return -1;
    }();
    // Without a waiting job the last check would pass for the wrong reason.
    ASSERT_GE(pending, 0);
    spine->removeFromParent();
    frame(2);
    EXPECT_EQ(completions, 0);
}

} // namespace
