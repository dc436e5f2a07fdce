/*
 * Checks the values that an animation's timelines give a bone and a slot at chosen times. One
 * animation with rotate, translate, scale and colour keys is written, loaded and applied to a
 * skeleton, and the resulting pose is compared with a table. The animation must be filled in
 * before the load, since the skeleton is built from the loaded data.
 */
#include <gtest/gtest.h>

#include "skel/Animation.h"
#include "skel/Bone.h"
#include "skel/Color.h"
#include "skel/Skeleton.h"
#include "skel/Slot.h"
#include "skel/Timeline.h"
#include "skeleton/SkeletonFixture.h"

namespace {

using datapack::SkeletonWriter;

SkeletonWriter::Key key(float time, std::vector<float> values, bool stepped = false) {
    SkeletonWriter::Key k;
    k.time = time;
    k.values = std::move(values);
    k.stepped = stepped;
    return k;
}

class TimelineTest : public skeltest::SkeletonTest {};

// Keys at 0, 1 and 3: a time between the later keys must blend those two,
// not the first span, and a stepped key holds until the next.
TEST_F(TimelineTest, ValuesBlendTheKeysAroundTheTimeNotTheFirstSpan) {
    SkeletonWriter w;
    w.bone("root").bone("arm", "root").slot("hand", "arm", "hand").region("hand", "hand");
    SkeletonWriter::Animation& a = w.animation("move", 4);
    // The key at 3.5 is stepped, so at 3.75 the rotation is still 60, and at 4 it drops to 0.
    a.bones["arm"].rotate = {key(0, {0}), key(1, {10}), key(3, {50}), key(3.5f, {60}, true), key(4, {0})};
    a.bones["arm"].translate = {key(0, {0, 0}), key(1, {10, 0}), key(3, {30, 40})};
    a.bones["arm"].scale = {key(0, {1, 1}), key(2, {2, 1}), key(4, {4, 3})};
    SkeletonWriter::TextKey red, blue;
    red.time = 1;
    red.text = "ff0000ff";
    blue.time = 3;
    blue.text = "0000ffff";
    a.slots["hand"].color = {red, blue};
    skeltest::Loaded loaded = skeltest::load(w);
    ASSERT_TRUE(loaded.data) << loaded.error;
    skel::Skeleton skeleton(loaded.data.get());
    const skel::Animation* move = loaded.data->findAnimation("move");
    ASSERT_NE(move, nullptr);

    struct Case {
        float time;
        float rotation, x, y, scaleX, scaleY, red;
    };
    // At time 2 the rotation is halfway from 10 to 50, which is 30; carrying on the first span
    // would give 20. Past their last key, translation stays at (30, 40) and red at 0.
    const Case cases[] = {
        {0.5f, 5, 5, 0, 1.25f, 1, 1},   {2, 30, 20, 20, 2, 1, 0.5f}, {2.5f, 40, 25, 30, 2.5f, 1.5f, 0.25f},
        {3.75f, 60, 30, 40, 3.75f, 2.75f, 0}, {4, 0, 30, 40, 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Starts each case from the same pose, so nothing left by the previous time can hide a
        // value that was not applied.
        skeleton.setToSetupPose();
        move->apply(skeleton, -1, c.time, false, nullptr);
        const skel::Bone* arm = skeleton.findBone("arm");
        EXPECT_NEAR(arm->getRotation(), c.rotation, 1e-4);
        EXPECT_NEAR(arm->getX(), c.x, 1e-4);
        EXPECT_NEAR(arm->getY(), c.y, 1e-4);
        EXPECT_NEAR(arm->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(arm->getScaleY(), c.scaleY, 1e-4);
        EXPECT_NEAR(skeleton.findSlot("hand")->getColor().r, c.red, 1e-4);
    }
}

} // namespace
