/*
 * Exercises the AniPlayer wrapper and the skeleton player inside it on small test assets: choice
 * of player type, end of play, freezing, flipping, resetting and colour. The fixture registers
 * four class names, and the tests address them by their position, 0 to 3, with an action index
 * beside it. Time passes only through frame(), which also runs the queued removal of replaced
 * nodes, so several tests look at the node tree both before and after a frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Scheduler.h"
#include "skel/Skeleton.h"
#include "support/AnimationFixture.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/ClipAniPlayer.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/animation/SpineAniPlayer.h"

namespace {

using datapack::SkeletonWriter;
using qk::AniPlayer;
using qk::AnimationID;
using qk::BaseAniPlayer;
using qk::SpineAniPlayer;

// The two actions differ in length, so a duration alone tells a test which one it got.
SkeletonWriter smallSkeleton() {
    SkeletonWriter w;
    w.bone("root").slot("body", "root", "body").region("body", "body");
    w.animation("idle", 0.5f);
    w.animation("jump", 0.25f);
    return w;
}

// Class 0 a frame clip, 1 a skeleton, 2 a second skeleton, 3 nothing.
class AniPlayerTest : public testsupport::AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        // The order matters: it gives the names the class ids 0 to 3. The last name gets no files
        // below, so its id is known but has nothing to play.
        registerClasses({"clip", "blob", "other", "missing"});
        addActor(testsupport::simpleActor({{{0, 1}, {1, 1}}}), "clip");
        addImage("clip/sheet.png", 16, 8);
        for (const char* name : {"blob", "other"}) {
            addSkeleton(smallSkeleton(), name);
            // The list order makes idle action 0 and jump action 1.
            addActions(name, {"idle", "jump"});
        }
    }
};

TEST_F(AniPlayerTest, ThePlayerTypeFollowsWhichFileExists) {
    struct Case {
        int classId;
        int type;
    };
    // Type 1 is a frame clip and 2 a skeleton. Id 3 is registered without files and id 99 isn't
    // registered; both must give type 0, and a null player counts as 0 too.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 0}, Case{99, 0}}) {
        SCOPED_TRACE(c.classId);
        EXPECT_EQ(BaseAniPlayer::getPlayerType(AnimationID(c.classId, 0)), c.type);
        AniPlayer* player = AniPlayer::create(AnimationID(c.classId, 0));
        EXPECT_EQ(player ? player->getPlayerType() : 0, c.type);
    }
    // A frame clip wins over an action list of the same name.
    addActions("clip", {"idle"});
    EXPECT_EQ(BaseAniPlayer::getPlayerType(AnimationID(0, 0)), 1);
    EXPECT_EQ(AniPlayer::create(static_cast<BaseAniPlayer*>(nullptr)), nullptr);
}

TEST_F(AniPlayerTest, ASkeletonPlayerOnceSetsItsPlayOverFlagAndKeepsTheCallersFunction) {
    AniPlayer* player = AniPlayer::create(AnimationID(1, 1, 0, true, qk::AniPlayStateOnce));
    ASSERT_NE(player, nullptr);
    scene->addChild(player);
    int overs = 0;
    player->setPlayOverFunction([&](void* entry) {
        EXPECT_NE(entry, nullptr);
        ++overs;
    });
    // Set after the caller's function, so a play state that replaced that function with its own
    // would leave overs at 0.
    player->getPlayer()->setPlayState(qk::AniPlayStateOnce);
    EXPECT_FALSE(player->getPlayer()->isPlayOver());
    // The jump lasts 0.25 s, which is 15 frames at 60 a second; 20 frames pass its end, and it
    // must be reported once.
    frame(20);
    EXPECT_TRUE(player->getPlayer()->isPlayOver());
    EXPECT_EQ(overs, 1);
}

TEST_F(AniPlayerTest, ASkeletonPlayerFreezesForTwiceTheExtraDurationInDrawnFrames) {
    SpineAniPlayer* player = SpineAniPlayer::create(1, 0, 0, true, qk::AniPlayStateLoop, 0);
    ASSERT_NE(player, nullptr);
    scene->addChild(player);
    qk::SkeletonAnimation* skeleton = player->getSkeletonAnimation();
    ASSERT_NE(skeleton, nullptr);
    frame(2);
    // An extra duration of 3 gives 2 x 3 = 6 still frames, the run of false values expected below.
    player->setExDuration(3);
    std::vector<bool> moved;
    for (int f = 0; f < 9; ++f) {
        // Comparing the skeleton's time around a single frame shows whether that frame moved it.
        const float before = skeleton->getSkeleton()->getTime();
        frame();
        moved.push_back(skeleton->getSkeleton()->getTime() > before);
    }
    // The freeze starts with the update after the next draw.
    EXPECT_EQ(moved, (std::vector<bool>{true, false, false, false, false, false, false, true, true}));
}

TEST_F(AniPlayerTest, FlippingASkeletonPlayerNegatesTheHorizontalScale) {
    SpineAniPlayer* player = SpineAniPlayer::create("blob", 0, 0, true, 0, 0);
    ASSERT_NE(player, nullptr);
    skel::Skeleton* skeleton = player->getSkeletonAnimation()->getSkeleton();
    player->setFlippedX(true);
    EXPECT_EQ(skeleton->getScaleX(), -1);
    EXPECT_EQ(skeleton->getScaleY(), 1);
    // Flipping again to the same side must change nothing: the scale follows the flag and isn't
    // negated on each call.
    player->setFlippedX(true);
    EXPECT_EQ(skeleton->getScaleX(), -1);
    player->setFlippedX(false);
    EXPECT_EQ(skeleton->getScaleX(), 1);
}

TEST_F(AniPlayerTest, AnActionOutsideTheListShowsNoSkeleton) {
    // Action 7 is beyond the two in the list. The player is still created and knows its list, but
    // has no skeleton to show.
    SpineAniPlayer* player = SpineAniPlayer::create(1, 7, 0, true, 0, 0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getSkeletonAnimation(), nullptr);
    EXPECT_EQ(player->getActionCount(), 2);
}

TEST_F(AniPlayerTest, ResetKeepsAPlayerOfTheSameTypeAndReplacesOneOfAnother) {
    AniPlayer* player = AniPlayer::create(AnimationID(1, 0));
    ASSERT_NE(player, nullptr);
    scene->addChild(player);
    BaseAniPlayer* inner = player->getPlayer();
    qk::SkeletonAnimation* oldSkeleton = static_cast<SpineAniPlayer*>(inner)->getSkeletonAnimation();

    // Classes 1 and 2 are both skeletons, so the inner player stays and only its skeleton is
    // swapped.
    player->resetAnimation(AnimationID(2, 1));
    EXPECT_EQ(player->getPlayer(), inner);
    auto* spine = static_cast<SpineAniPlayer*>(inner);
    // The old skeleton is still a child at this point, so its address can't have been reused for
    // the new one.
    EXPECT_NE(spine->getSkeletonAnimation(), oldSkeleton);
    EXPECT_EQ(spine->getActionName(), "jump");
    EXPECT_EQ(inner->getChildren().size(), 2u); // the old skeleton, hidden, until the queue runs
    frame();
    EXPECT_EQ(inner->getChildren().size(), 1u);

    // A frame clip needs another kind of inner player. The old one stays beside the new one until
    // the next frame, hence 2 children and then 1.
    player->resetAnimation(AnimationID(0, 0));
    EXPECT_EQ(player->getPlayerType(), 1);
    EXPECT_EQ(player->getChildren().size(), 2u);
    frame();
    EXPECT_EQ(player->getChildren().size(), 1u);
    EXPECT_EQ(player->getPlayer()->getParent(), player);
}

TEST_F(AniPlayerTest, APlayerDestroyedBeforeItsDeferredRemovalRuns) {
    // Class 2 makes the skeleton player queue the removal of its old skeleton; class 0 makes the
    // wrapper queue the removal of its whole inner player.
    for (bool wrapper : {false, true}) {
        SCOPED_TRACE(wrapper ? "wrapper" : "skeleton player");
        AniPlayer* player = AniPlayer::create(AnimationID(1, 0));
        ASSERT_NE(player, nullptr);
        scene->addChild(player);
        player->resetAnimation(wrapper ? AnimationID(0, 0) : AnimationID(2, 0));
        player->removeFromParent();
        // Draining the pool gives up references left from creation, so the player can go before
        // the queue runs. There is no value to check afterwards: a removal that touched a dead
        // node would show as a crash.
        eng::AutoreleasePool::drain();
        frame(2); // the removals run on nodes they hold
    }
}

TEST_F(AniPlayerTest, TheColourGoesToTheInnerPlayerThroughANodePointer) {
    AniPlayer* player = AniPlayer::create(AnimationID(0, 0));
    ASSERT_NE(player, nullptr);
    eng::Node* node = player;
    // The call goes through the base class, so it reaches the inner player only if the setter is
    // virtual.
    node->setColor(eng::Color3B(10, 20, 30));
    EXPECT_EQ(player->getPlayer()->getColor(), eng::Color3B(10, 20, 30));
    EXPECT_EQ(node->getColor(), eng::Color3B(10, 20, 30));
    AniPlayer* copy = player->clone(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPlayerType(), 1);
}

TEST_F(AniPlayerTest, SkeletonDurationsComeFromTheActionList) {
    EXPECT_FLOAT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDurationBy(1, 1), 0.25f);
    // An action past the end of the list, and below a class without a list, give a duration of 0
    // instead of failing.
    EXPECT_FLOAT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDurationBy(1, 5), 0);
    EXPECT_FLOAT_EQ(qk::EditorDataManager::getInstance()->getSpineAnimationDurationBy(3, 0), 0);
    auto data = qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getCollisionBox("idle", 0), eng::Rect(0, 0, 40, 30));
    EXPECT_EQ(data->getActionNameByIndex(-1), "");
    EXPECT_TRUE(data->hasAnimation("jump"));
}

} // namespace
