/*
 * Opens two real forms and checks that the skeletons they load carry the skins, animations and
 * slots that the form code asks for by name. Each test finds its skeleton with spineUnder() and
 * compares names, so renaming an animation in the skeleton data shows up here.
 */
#include "MetaFormFixture.h"

#include "app/CommonTools.h"
#include "game/meta/UIFormSwitch.h"
#include "game/uiform/UIFormShowAward.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "veskCore/component/animation/Spine.h"

namespace gametest {
namespace {

class DemoSkeletonsTest : public MetaFormTest {
protected:
    // Looks only at the direct children of the holder and takes the first skeleton among them. A
    // null form, a missing holder and a holder without a skeleton all give null, so callers assert
    // once.
    static qk::Spine* spineUnder(qk::UIBase* form, const char* holder) {
        eng::Node* node = form ? form->getChildByName(holder) : nullptr;
        if (!node) return nullptr;
        for (eng::Node* child : node->getChildren())
            if (auto* spine = dynamic_cast<qk::Spine*>(child)) return spine;
        return nullptr;
    }
};

// The award box opens with its skin and the goods fly out of its "item" slot.
TEST_F(DemoSkeletonsTest, TheAwardBoxOpensAndTheGoodsLeaveThroughItsItemSlot) {
    vesk::ShowAwardData data;
    data.type = "sign_in";
    data.goods = {vesk::Goods(0, 10), vesk::Goods(1, 1), vesk::Goods(2, 1)};
    data.granted = true;
    qk::UIBase* form = CommonTools::showAward(data, nullptr);
    ASSERT_NE(form, nullptr);
    frames(1);
    qk::Spine* box = spineUnder(form, "or22");
    ASSERT_NE(box, nullptr) << "the demo box skeleton";
    ASSERT_NE(box->getSkeleton()->getSkin(), nullptr);
    EXPECT_EQ(box->getSkeleton()->getSkin()->getName(), "box_1");
    EXPECT_EQ(box->getAnimationName(0), "show_01_big");
    // These animations are not playing yet, so they are looked up by name.
    for (const char* name : {"open_big", "stand_open_big", "show_02_big"}) EXPECT_NE(box->findAnimation(name), nullptr) << name;
    // After about 1.7 s all three goods hang in the slot; right after opening it would be too
    // early to count them.
    for (int i = 0; i < 100; ++i) eng::Director::instance()->runFrame(1.0f / 60);
    eng::Node* slot = box->findSlotNode("item");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getChildrenCount(), 3u) << "each good flies from the box";
}

// The loading form's character stands in "or8" with the first standing
// animation while no chapter is finished.
TEST_F(DemoSkeletonsTest, TheLoadingFormsCharacterStands) {
    auto* form = dynamic_cast<vesk::UIFormSwitch*>(qk::UIManager::getInstance()->createFormByName("zhuanchang", false));
    ASSERT_NE(form, nullptr);
    // No frame runs after this, so the character has to be in place already.
    scene->addChild(form);
    qk::Spine* character = spineUnder(form, "or8");
    ASSERT_NE(character, nullptr) << "the demo \"loading_animation\"";
    EXPECT_EQ(character->getAnimationName(0), "stand_00");
    for (const char* name : {"stand_01", "stand_02"}) EXPECT_NE(character->findAnimation(name), nullptr) << name;
}

} // namespace
} // namespace gametest
