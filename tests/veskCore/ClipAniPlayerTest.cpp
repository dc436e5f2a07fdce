/*
 * Checks how a clip player turns animation data into frame numbers, layer sprites, sounds,
 * outlines and a play-over call. Most tests build an ActorFile in code, change a few fields,
 * register it as class "clip" and create a player from it, then advance the scene with frame() and
 * read the player, its sprites or an engine journal. One drawn frame is one tick, so expected
 * values are counted in ticks and not in seconds. The file must be complete before it is
 * registered, because loaded data is shared between players. The last test needs no fixture and
 * covers the packed image format on its own.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Scheduler.h"
#include "eng/TestHooks.h"
#include "eng/Texture2D.h"
#include "support/AnimationFixture.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/animation/AnimationData.h"
#include "veskCore/component/animation/ClipAniPlayer.h"
#include "veskCore/component/animation/EncryptManager.h"
#include "veskCore/component/animation/SpriteEx.h"

namespace {

using datapack::ActorFile;
using qk::AnimationData;
using qk::ClipAniPlayer;

// Registers one class, so "clip" has class ID 0, and two 16 x 8 images: the sheet and the red one
// that the suit test switches to.
class ClipAniPlayerTest : public testsupport::AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        registerClasses({"clip"});
        addImage("clip/sheet.png", 16, 8);
        addImage("clip/sheet_red.png", 16, 8);
    }

    // Adds the actor before creating the player, since create() loads the class's data. The player
    // updates itself (the true argument) and is then held by the scene, so the returned pointer
    // stays valid until it is removed. A null player is returned as it is, for the caller to
    // assert on.
    ClipAniPlayer* play(const ActorFile& file, int state, int type, int action = 0) {
        addActor(file, "clip");
        ClipAniPlayer* player = ClipAniPlayer::create(0, action, 0, true, state, type);
        if (player) {
            player->setPlayOverFunction([this](void*) { ++overs; });
            scene->addChild(player);
        }
        return player;
    }

    // Runs of the play-over function. SetUp() does not reset it, so a test that rebuilds the
    // fixture in a loop has to compare it with an earlier value.
    int overs = 0;
};

// The frame after each step (one step per drawn frame) and the steps at
// which the play-over function ran.
struct TimingCase {
    const char* name;
    int state, type, start;
    std::vector<std::pair<int, int>> frames; // (frame id, ticks)
    // Ticks added to the first frame: with 2 extra, a 2-2-2 clip leaves frame 0 at step 4 instead
    // of step 2 and ends at step 8 instead of 6.
    int exDuration;
    // Sequence ID read after each step, so it already includes that step's advance. For 2-2-2,
    // step 1 uses one tick of frame 0 and step 2 uses the second and moves on, which gives 0, 1,
    // 1, 2 and so on.
    std::vector<int> expectedFrames;
    // Steps count from 1. A clip played once reports a single time, after the last tick of its
    // last frame (2 + 2 + 2 = step 6), and then stays on that frame.
    std::vector<int> overSteps;
};

TEST_F(ClipAniPlayerTest, StepsFramesAndReportsTheEndAsTheTimingTablesSay) {
    const TimingCase cases[] = {
        {"once forward 2-2-2", qk::AniPlayStateOnce, qk::AniPlayTypeForward, 0, {{0, 2}, {1, 2}, {2, 2}}, 0,
         {0, 1, 1, 2, 2, 2, 2, 2}, {6}},
        {"once forward, extra ticks on the first frame", qk::AniPlayStateOnce, qk::AniPlayTypeForward, 0,
         {{0, 2}, {1, 2}, {2, 2}}, 2, {0, 0, 0, 1, 1, 2, 2, 2}, {8}},
        {"loop backward wraps from frame 0 to the last", qk::AniPlayStateLoop, qk::AniPlayTypeBackward, 0,
         {{0, 1}, {1, 1}, {2, 1}}, 0, {2, 1, 0, 2, 1, 0}, {}},
        {"once backward ends at frame 0", qk::AniPlayStateOnce, qk::AniPlayTypeBackward, 1, {{0, 1}, {1, 1}}, 0,
         {0, 0, 0}, {2}},
        {"loop forward", qk::AniPlayStateLoop, qk::AniPlayTypeForward, 0, {{0, 1}, {1, 1}}, 0, {1, 0, 1, 0}, {}},
        {"hold reports at every step", qk::AniPlayStateHold, qk::AniPlayTypeForward, 0, {{0, 1}, {1, 1}}, 0,
         {0, 0, 0}, {1, 2, 3}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own data under the same class name, and loaded data is kept, so the
        // fixture is rebuilt. The calls stay paired: this TearDown() closes the framework's
        // SetUp(), and the framework's TearDown() closes the last one here.
        TearDown();
        SetUp();
        ClipAniPlayer* player = play(testsupport::simpleActor({c.frames}), c.state, c.type);
        ASSERT_NE(player, nullptr);
        // Set after creation, so the backward cases start where the table says: the loop starts at
        // 0 and its first step wraps to frame 2.
        player->setSequenceID(c.start);
        player->setExDuration(c.exDuration);
        std::vector<int> frames, overSteps;
        for (std::size_t step = 1; step <= c.expectedFrames.size(); ++step) {
            // The counter carries over from earlier cases, so what matters is whether it changed
            // during this step.
            const int before = overs;
            frame();
            frames.push_back(player->getSequenceID());
            if (overs != before) overSteps.push_back(static_cast<int>(step));
        }
        EXPECT_EQ(frames, c.expectedFrames);
        EXPECT_EQ(overSteps, c.overSteps);
        // Steps are still counted after a clip played once has ended, and also while a held one
        // stays on its frame.
        EXPECT_EQ(player->getStepCount(), static_cast<int>(c.expectedFrames.size()));
    }
}

// The fourth argument of create() is false here. Being in the scene must then not advance the
// player: three drawn frames leave the step count at 0, and two explicit updates over one-tick
// frames go from 0 to 1 to 2.
TEST_F(ClipAniPlayerTest, WithoutSelfUpdateItStepsOnlyWhenItsHolderUpdatesIt) {
    addActor(testsupport::simpleActor({{{0, 1}, {1, 1}, {2, 1}}}), "clip");
    ClipAniPlayer* player = ClipAniPlayer::create(0, 0, 0, false, qk::AniPlayStateLoop, qk::AniPlayTypeForward);
    ASSERT_NE(player, nullptr);
    scene->addChild(player);
    frame(3);
    EXPECT_EQ(player->getStepCount(), 0);
    player->update(1 / 60.f);
    player->update(1 / 60.f);
    EXPECT_EQ(player->getSequenceID(), 2);
}

TEST_F(ClipAniPlayerTest, FrameSoundsPlayAtEachFrameChangeAndAOneFrameLoopPlaysOnce) {
    registerSounds({"tick.mp3", "tock.mp3"});
    ActorFile file = testsupport::simpleActor({{{0, 1}}, {{0, 1}, {1, 1}}});
    // Sounds are indices into the registered list: 0 is tick.mp3 and 1 is tock.mp3.
    file.actions[0].frames[0].sound = 0;
    file.actions[1].frames[0].sound = 0;
    file.actions[1].frames[1].sound = 1;
    auto plays = [] {
        std::vector<std::string> paths;
        // The journal may hold other audio operations, so the plays are picked out before
        // comparing.
        for (const auto& entry : eng::test::audioJournal())
            if (entry.operation == "play2d") paths.push_back(entry.path);
        return paths;
    };
    ClipAniPlayer* single = play(file, qk::AniPlayStateLoop, qk::AniPlayTypeForward, 0);
    frame(5);
    // Five steps of a one-frame loop come back to the same frame each time. That is no frame
    // change, so the sound is not repeated.
    EXPECT_EQ(plays(), std::vector<std::string>{"sounds/tick.mp3"});
    // Taken out of the scene so that it no longer steps beside the second player, whose plays are
    // to be counted from an empty journal.
    single->removeFromParent();
    eng::test::clearAudioJournal();
    ClipAniPlayer* two = play(file, qk::AniPlayStateLoop, qk::AniPlayTypeForward, 1);
    frame(4);
    // The list begins with frame 0's sound although the first step already ends on frame 1: a step
    // sounds the frame it starts on.
    EXPECT_EQ(plays(), (std::vector<std::string>{"sounds/tick.mp3", "sounds/tock.mp3", "sounds/tick.mp3",
                                                 "sounds/tock.mp3"}));
    two->setEnablePlaySound(false);
    frame(2);
    // The journal was not cleared, so a count still at 4 means that the two muted steps added
    // nothing.
    EXPECT_EQ(plays().size(), 4u);
}

// Module 16 x 8 placed at x = 10, y = 0: the sprite's mirroring, rotation and
// centre for each kind, plain and flipped.
TEST_F(ClipAniPlayerTest, PlacementKindsMirrorRotateAndPairUpWhenFlipped) {
    struct Case {
        int kind;
        bool flipped;
        bool mirrored;
        float rotation;
        // Y points down in the data and up in the scene. Unrotated, the centre is (10 + 16 / 2, -8
        // / 2) = (18, -4). A quarter turn swaps the sides, so it is (10 + 8 / 2, -16 / 2) = (14,
        // -8). Flipping the player negates x.
        eng::Vec2 centre;
    };
    // Flipping also exchanges the mirror state: kind 0 becomes mirrored and kind 4, mirrored when
    // plain, becomes unmirrored. Kind 9 is outside the known kinds and is placed like kind 0.
    const Case cases[] = {
        {0, false, false, 0, {18, -4}},   {1, false, false, 270, {14, -8}}, {4, false, true, 0, {18, -4}},
        {0, true, true, 0, {-18, -4}},    {4, true, false, 0, {-18, -4}},   {2, true, true, 180, {-18, -4}},
        {1, true, true, 90, {-14, -8}},   {6, true, false, 270, {-14, -8}}, {3, true, true, 270, {-14, -8}},
        {7, true, false, 90, {-14, -8}},  {9, false, false, 0, {18, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.flipped ? " flipped" : ""));
        TearDown();
        SetUp();
        ActorFile file = testsupport::simpleActor({{{0, 5}}}, 1);
        file.frames[0].layers[0].kind = c.kind;
        file.frames[0].layers[0].x = 10;
        ClipAniPlayer* player = play(file, qk::AniPlayStateLoop, qk::AniPlayTypeForward);
        ASSERT_NE(player, nullptr);
        player->setFlippedX(c.flipped);
        // The sprites are laid out during a step, so the flip has to be set before it.
        frame();
        ASSERT_EQ(player->getLayerSprites().size(), 1u);
        qk::SpriteEx* sprite = player->getLayerSprites()[0];
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_EQ(sprite->isFlippedX(), c.mirrored);
        EXPECT_FLOAT_EQ(sprite->getRotation(), c.rotation);
        EXPECT_FLOAT_EQ(sprite->getPosition().x, c.centre.x);
        EXPECT_FLOAT_EQ(sprite->getPosition().y, c.centre.y);
    }
}

TEST_F(ClipAniPlayerTest, AColourTransformTintsTurnsAndScalesTheLayer) {
    ActorFile file = testsupport::simpleActor({{{0, 5}}}, 1);
    file.frames[0].layers[0].kind = 1;
    file.frames[0].layers[0].transform = 0;
    // Rotation in degrees, x and y scale in percent, then the colour as alpha, red, green, blue:
    // 0x80 is the opacity and ff, 20, 10 the tint.
    file.transforms.push_back({30, 150, 50, 0x80ff2010u});
    ClipAniPlayer* player = play(file, qk::AniPlayStateLoop, qk::AniPlayTypeForward);
    ASSERT_NE(player, nullptr);
    frame();
    qk::SpriteEx* sprite = player->getLayerSprites()[0];
    EXPECT_EQ(sprite->getOpacity(), 0x80);
    EXPECT_EQ(sprite->getColor(), eng::Color3B(0xff, 0x20, 0x10));
    // Kind 1 turns the layer by 270 and the transform adds its 30.
    EXPECT_FLOAT_EQ(sprite->getRotation(), 300);
    // Swapped kind: the scales exchange.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.5f);
    player->setFlippedX(true);
    frame();
    // Flipped, kind 1 turns by 90 and the transform's angle counts the other way. The sum is 420
    // and is not reduced to below 360, so code that reads the rotation must not expect that range.
    EXPECT_FLOAT_EQ(sprite->getRotation(), 90 + 360 - 30);
}

TEST_F(ClipAniPlayerTest, SuitsSwapTheImageAtTheNextFrameChangeAndPackedImagesServeAfterStartUp) {
    // With start-up marked as done, textures come under the packed ".bin" key instead of the
    // ".png" name that the actor's image has.
    qk::GlobleConfig::getInstance()->setStartUp(true);
    ClipAniPlayer* player = play(testsupport::simpleActor({{{0, 1}, {1, 1}}}), qk::AniPlayStateLoop,
                                 qk::AniPlayTypeForward);
    ASSERT_NE(player, nullptr);
    frame();
    // The same sprite is read throughout the test, because a layer keeps its sprite and changes
    // its texture. Both frames last one tick, so each frame() below brings a frame change.
    qk::SpriteEx* sprite = player->getLayerSprites()[0];
    EXPECT_EQ(sprite->getTexture()->getKey(), "vfs/clip/sheet.bin");
    player->setSuitChange(0, 0);
    // The chosen suit can be read back at once, while the texture follows at the next step.
    EXPECT_EQ(player->getSuitChangeID(0), 0);
    frame();
    EXPECT_EQ(sprite->getTexture()->getKey(), "vfs/clip/sheet_red.bin");
    player->setSuitChange(0, 3); // not a suit of the image: its own file
    frame();
    EXPECT_EQ(sprite->getTexture()->getKey(), "vfs/clip/sheet.bin");
    player->setSuitChange(0, 0);
    // -1 removes the choice. It replaces suit 0 before a step has run, so the next step shows the
    // image's own file.
    player->setSuitChange(0, -1);
    EXPECT_EQ(player->getSuitChangeID(0), -1);
    frame();
    EXPECT_EQ(sprite->getTexture()->getKey(), "vfs/clip/sheet.bin");
}

TEST_F(ClipAniPlayerTest, TwoPlayersShareTheDataAndTheSecondReadsNoFile) {
    addActor(testsupport::simpleActor({{{0, 1}}}), "clip");
    ASSERT_NE(ClipAniPlayer::create(0, 0, 0, true, 0, 0), nullptr);
    EXPECT_EQ(eng::test::fileReadCount("ANIMATION/clip.actor"), 1);
    // Created by name this time. It has to lead to the same class ID and the same data object as
    // ID 0, with the read count still at 1.
    ClipAniPlayer* second = ClipAniPlayer::create("clip", 0, 0, true, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(eng::test::fileReadCount("ANIMATION/clip.actor"), 1);
    EXPECT_EQ(second->getClassID(), 0);
    EXPECT_EQ(second->getData(), qk::EditorDataManager::getInstance()->getAnimationDataBy(0));
    // Class 5 is not registered, and create() answers with null instead of an empty player.
    EXPECT_EQ(ClipAniPlayer::create(5, 0, 0, true, 0, 0), nullptr);
}

TEST_F(ClipAniPlayerTest, ADeferredResetToOtherDataSkipsAPlayerDestroyedFirst) {
    registerClasses({"clip", "other"});
    addActor(testsupport::simpleActor({{{0, 1}}}), "clip");
    addActor(testsupport::simpleActor({{{0, 1}, {1, 1}}}), "other");
    // Not added to the scene, so this reference is what keeps the player alive when the
    // autorelease pool drains.
    eng::RefPtr<ClipAniPlayer> kept(ClipAniPlayer::create(0, 0, 0, true, 0, 0));
    ASSERT_TRUE(kept);
    // A reset to another class waits for the next frame. Until then the player still holds the
    // data of class 0, which the next check relies on.
    kept->resetAnimation(qk::AnimationID(1, 0));
    EXPECT_EQ(kept->getData(), qk::EditorDataManager::getInstance()->getAnimationDataBy(0));
    frame();
    EXPECT_EQ(kept->getData(), qk::EditorDataManager::getInstance()->getAnimationDataBy(1));
    EXPECT_EQ(kept->getSequenceCount(), 2);

    ClipAniPlayer* doomed = ClipAniPlayer::create(0, 0, 0, true, 0, 0);
    doomed->resetAnimation(qk::AnimationID(1, 0));
    // Nothing else holds this player, so draining destroys it while its reset is still waiting.
    // The pointer must not be used after this line.
    eng::AutoreleasePool::drain();
    frame(); // the job finds the player gone
}

TEST_F(ClipAniPlayerTest, OutOfRangeIndicesAreCheckedAtLoad) {
    // Two frames exist. Action 0 names frame 0 and the absent frame 9, and action 1 has no frames
    // at all.
    ActorFile file = testsupport::simpleActor({{{0, 1}, {9, 1}}, {}}, 2);
    file.modules.push_back({7, 0, 0, 4, 4});                  // image 7 of 1
    file.frames[1].layers.push_back({0, 1, 0, 0, 5});         // the bad module, transform 5 of 0
    file.frames[1].layers.push_back({0, 42, 0, 0, -1});       // module 42 of 2
    file.frames[0].collisionBox = 3;                          // of 1
    file.collisionBoxes.push_back({0, 0, 10, 10});
    addActor(file, "clip");
    auto data = qk::EditorDataManager::getInstance()->getAnimationDataBy("clip");
    ASSERT_TRUE(data);
    // A bad index is replaced by -1 at load and the entry stays in place, so the numbering of its
    // neighbours does not shift.
    EXPECT_EQ(data->getModule(1)->image, -1);
    // Placements are numbered across frames: 0 belongs to frame 0, 1 is frame 1's own layer, and
    // the two added above are 2 and 3.
    EXPECT_EQ(data->getPlacement(2)->colorTransform, -1);
    EXPECT_EQ(data->getPlacement(3)->module, -1);
    EXPECT_EQ(data->getFrameID(0, 1), -1);
    EXPECT_EQ(data->getCollisionBox(0, 0), eng::Rect());
    // Frame 1 has its own layer and the two added ones. The layers with bad indices still count.
    EXPECT_EQ(data->getMaxLayers(), 3);

    ClipAniPlayer* player = ClipAniPlayer::create(0, 0, 0, true, qk::AniPlayStateLoop, 0);
    ASSERT_NE(player, nullptr);
    scene->addChild(player);
    frame(2); // frame 1 of action 0 names no frame: nothing shows
    // The second step starts on index 1, whose frame ID is -1. The sprites that frame 0 used must
    // be hidden then, not left showing.
    for (qk::SpriteEx* sprite : player->getLayerSprites()) EXPECT_FALSE(sprite->isVisible());
    player->setSequenceID(40);
    // Positions are clamped to the action's range: 40 becomes the last index, 1, and -3 becomes 0.
    EXPECT_EQ(player->getSequenceID(), 1);
    player->setSequenceID(-3);
    EXPECT_EQ(player->getSequenceID(), 0);
    // An action without frames never goes to frame -1.
    player->setPlayType(qk::AniPlayTypeBackward, false);
    player->setActionID(1, true);
    EXPECT_EQ(player->getSequenceID(), 0);
    frame(3);
    EXPECT_EQ(player->getSequenceID(), 0);
}

TEST_F(ClipAniPlayerTest, MalformedFilesGiveNoData) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(datapack::writeActor(testsupport::simpleActor({{{0, 1}}}), good, error)) << error;
    // Holds the messages logged for the broken files while it is in scope.
    eng::test::LogCapture quiet;
    // An empty file, one that lacks its last byte and one cut in half: the reader has to notice
    // the end wherever it comes.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
    };
    for (const auto& bytes : bad) {
        AnimationData data;
        qk::InputStream stream(bytes.data(), bytes.size());
        EXPECT_FALSE(data.initWithStream(stream));
        // A failed load must leave no actions behind, even if part of the file was read before the
        // error.
        EXPECT_EQ(data.getActionCount(), 0);
    }
    AnimationData data;
    qk::InputStream stream(good.data(), good.size());
    // The uncut bytes load, so the failures above come from the cutting and not from the sample
    // file.
    EXPECT_TRUE(data.initWithStream(stream));
}

TEST_F(ClipAniPlayerTest, KeyFrameValuesAnswerByActionFrame) {
    ActorFile file = testsupport::simpleActor({{{0, 1}, {1, 1}}});
    auto& first = file.actions[0].frames[0];
    // One value for each base type, in order. Zero counts as not set, so type 1 answers 7 while
    // type 0 does not exist.
    first.base = {0, 7, 0, 0};
    first.custom = {{3, 11}};
    // The zone's ID, 2, followed by x, y, width and height. An ID that the action frame lacks
    // gives a rectangle of four -1 values, distinct from an empty one.
    first.zones = {{2, 1, 2, 3, 4}};
    addActor(file, "clip");
    auto data = qk::EditorDataManager::getInstance()->getAnimationDataBy(0);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isKeyFrame(0, 0));
    EXPECT_FALSE(data->isKeyFrame(0, 1));
    // Action 4 does not exist. The question is answered with false and needs no range check by the
    // caller.
    EXPECT_FALSE(data->isKeyFrame(4, 0));
    EXPECT_EQ(data->getKeyFrameBaseData(0, 0, AnimationData::BaseType1), 7);
    EXPECT_FALSE(data->isKeyFrameBaseDataExist(0, 0, AnimationData::BaseType0));
    EXPECT_EQ(data->getKeyFrameCustomData(0, 0, 3), 11);
    EXPECT_EQ(data->getKeyFrameCustomZoneData(0, 0, 2), eng::Rect(1, 2, 3, 4));
    EXPECT_EQ(data->getKeyFrameCustomZoneData(0, 1, 2), eng::Rect(-1, -1, -1, -1));
}

TEST_F(ClipAniPlayerTest, TicksToTheNextAttackBox) {
    ActorFile file = testsupport::simpleActor({{{0, 3}, {1, 2}, {2, 4}}, {{0, 3}}});
    // Frames 0 and 1 point to the second attack box, which is empty and does not count as an
    // attack. Frame 2 is then the first with a real box, 3 + 2 = 5 ticks from the start.
    file.frames[0].attackBox = 1;
    file.frames[1].attackBox = 1;
    file.attackBoxes = {{0, 0, 5, 5}, {0, 0, 0, 0}};
    addActor(file, "clip");
    ClipAniPlayer* player = ClipAniPlayer::create(0, 0, 0, false, qk::AniPlayStateOnce, 0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getGoAttackSequenceFrame(), 5);
    // A step counts calls and not time: even with a delta of 0 one tick passes, and 4 remain.
    player->update(0);
    EXPECT_EQ(player->getGoAttackSequenceFrame(), 4);
    player->setSequenceID(2);
    EXPECT_EQ(player->getGoAttackSequenceFrame(), 0);
    player->setActionID(1, true);
    // Action 1 shows frame 0 alone, whose box is empty. 10000 is the answer when no attack lies
    // ahead, so callers must not take it for a real distance.
    EXPECT_EQ(player->getGoAttackSequenceFrame(), 10000);
}

TEST_F(ClipAniPlayerTest, DebugBoxesAndZonesAreOutlinedPerStep) {
    ActorFile file = testsupport::simpleActor({{{0, 5}, {1, 5}}});
    file.frames[0].collisionBox = 0;
    file.collisionBoxes = {{2, 3, 12, 9}};
    file.actions[0].frames[0].zones = {{5, 1, 1, 4, 4}};
    ClipAniPlayer* player = play(file, qk::AniPlayStateLoop, qk::AniPlayTypeForward);
    ASSERT_NE(player, nullptr);
    player->setShowColAtkBoxRect(true);
    player->setShowCustomZoneBox(5, true, eng::Color4F::Red);
    // Counts the shape commands of the last rendered frame, so a change to the debug settings
    // shows up after the next frame().
    auto outlines = [&] {
        int n = 0;
        for (const auto& c : eng::Director::instance()->getRenderer()->lastFrame().commands)
            if (c.kind == eng::DrawCommand::Kind::Shapes) ++n;
        return n;
    };
    frame();
    EXPECT_EQ(outlines(), 3); // collision, attack (an empty rectangle) and zone
    // Both frames last 5 ticks, so the steps of this test do not change the frame by themselves.
    player->setSequenceID(1);
    frame();
    EXPECT_EQ(outlines(), 2); // frame 1 has no zone 5
    player->setShowCustomZoneBox(5, false, eng::Color4F::Red);
    player->setShowColAtkBoxRect(false);
    frame();
    EXPECT_EQ(outlines(), 0);
}

TEST_F(ClipAniPlayerTest, ACustomFragmentShaderStaysOnTheLayersAcrossFrameChanges) {
    add("shader/glow.fsh", std::string("void main() {}"));
    qk::ShaderManager* shaders = qk::ShaderManager::getInstance();
    // With true the call hands out one shared state per file. With false it gives a separate
    // state, yet the shader file is still read once.
    eng::ProgramState* cached = shaders->getOrCreateWithGLProgram("shader/glow.fsh", true);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(shaders->getOrCreateWithGLProgram("shader/glow.fsh", true), cached);
    EXPECT_NE(shaders->getOrCreateWithGLProgram("shader/glow.fsh", false), cached);
    EXPECT_EQ(eng::test::fileReadCount("shader/glow.fsh"), 1);
    EXPECT_EQ(shaders->getOrCreateWithGLProgram("shader/none.fsh", true), nullptr);

    ClipAniPlayer* player = play(testsupport::simpleActor({{{0, 1}, {1, 1}}}), qk::AniPlayStateLoop,
                                 qk::AniPlayTypeForward);
    ASSERT_NE(player, nullptr);
    player->setUseCustomFSHShader("shader/glow.fsh");
    const eng::ProgramState* custom = player->getLayerSprites()[0]->getProgramState();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->getProgram()->getFragmentSource(), "void main() {}");
    player->setUniformFloat("u_strength", 0.5f);
    frame(3);
    // Each of the three steps changes the frame. The layer must keep the very same state object,
    // or the uniform set on it would be lost.
    EXPECT_EQ(player->getLayerSprites()[0]->getProgramState(), custom);
}

// Kind 0 is a PNG without its 8-byte signature and 12-byte IEND; kind 1 a whole file.
TEST(PackedImageTest, DecodesBothKindsAndRefusesBadLengthsAndKinds) {
    eng::resetForTests();
    const std::vector<uint8_t> png = datapack::solidPng(3, 2, 1, 2, 3);
    std::vector<uint8_t> bare, whole;
    std::string error;
    ASSERT_TRUE(datapack::writePackedImage(png, 0, bare, error));
    ASSERT_TRUE(datapack::writePackedImage(png, 1, whole, error));
    // The two packed forms have equal headers, so they differ by the 8 + 12 = 20 bytes that kind 0
    // leaves out.
    EXPECT_EQ(bare.size() + 20, whole.size());
    for (const auto* bytes : {&bare, &whole}) {
        eng::Image image;
        EXPECT_TRUE(qk::EncryptManager::decode(bytes->data(), bytes->size(), image));
        EXPECT_EQ(image.getWidth(), 3);
    }
    // The header is two big-endian 32-bit numbers, length and then kind. The shift runs 24, 16, 8,
    // 0, so a length of 300 is stored as 0, 0, 1, 44. The payload stays valid, so the header alone
    // causes the refusal.
    auto withHeader = [&](int32_t length, int32_t kind) {
        std::vector<uint8_t> out = whole;
        for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(kind >> (24 - 8 * i));
        return out;
    };
    eng::test::LogCapture quiet;
    // A negative length, one byte more than there is, an unknown kind with a correct length, and
    // data shorter than the header.
    for (const auto& bytes : {withHeader(-1, 1), withHeader(static_cast<int32_t>(png.size()) + 1, 1),
                              withHeader(static_cast<int32_t>(png.size()), 2), std::vector<uint8_t>{0, 0, 0}}) {
        eng::Image image;
        EXPECT_FALSE(qk::EncryptManager::decode(bytes.data(), bytes.size(), image));
    }
    // The last extension is what gets replaced: the dot in the directory name stays, and a name
    // without an extension is returned unchanged.
    EXPECT_EQ(qk::EncryptManager::packedKey("vfs/a.b/c.png"), "vfs/a.b/c.bin");
    EXPECT_EQ(qk::EncryptManager::packedKey("vfs/plain"), "vfs/plain");
    eng::resetForTests();
}

} // namespace
