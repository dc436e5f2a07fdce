/*
 * Plays the cookie's bake and take with small skeletons served from memory, and checks that the
 * animation gate shut by the take opens again. SetUp writes the skeleton files and plain forms;
 * the test then bakes, takes the gift and leaves in two ways, once by closing the task form
 * mid-pose and once by letting the pose and the award form run their course. The skeletons are
 * children of the task form, while the task manager is only handed pointers to them.
 */
#include <gtest/gtest.h>

#include "app/CommonTools.h"
#include "datapack/SkeletonWriter.h"
#include "eng/FileUtils.h"
#include "meta/MetaFixture.h"
#include "skel/Runtime.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/ui/UIBase.h"

namespace {

using datapack::SkeletonWriter;

// The cook and clock of the task form, with every pose they play.
class CookieAnimationTest : public metatest::MetaTest {
protected:
    void SetUp() override {
        MetaTest::SetUp();
        skel::resetForTests();
        // Has to exist before addSkeleton, which writes its files through this pointer.
        files = std::make_shared<eng::MemoryFileSource>();
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        addSkeleton("cook", {"cook_stand_01", "cook_stand_02", "cook_show_01_02", "cook_show_02_03", "cook_show_03_01"});
        addSkeleton("clock", {"clock_dead", "clock_stand_off", "clock_show", "clock_stand_on"});
        plainForm("task");
        // The award form that opens after the cook's pose.
        plainForm("tips_2", {"bt1", "bt2"});
    }
    void TearDown() override {
        MetaTest::TearDown();
        // This map is static and outlives the test, so atlases of this test would otherwise still
        // be there for the next one.
        qk::SpineAnimationData::ATLAS_MAP.clear();
        skel::resetForTests();
    }
    void addSkeleton(const std::string& name, const std::vector<std::string>& animations) {
        SkeletonWriter w;
        w.bone("root").slot("body", "root", "body").region("body", "body");
        // Each animation lasts half a second, 30 frames at sixty a second; the frame counts in the
        // test build on that.
        for (const std::string& a : animations) w.animation(a, 0.5f);
        add("EFFECT/" + name + ".json", w.toJson());
        const SkeletonWriter::Atlas atlas = w.makeAtlas(name + ".png");
        add("EFFECT/" + name + ".atlas", atlas.toJson());
        // The image takes its size from the atlas page, and its file name is the one given to
        // makeAtlas, so the three files agree.
        const auto png = SkeletonWriter::pagePng(atlas.pages.at(0).width, atlas.pages.at(0).height);
        files->addFile("/assets/EFFECT/" + name + ".png", eng::Data(png.begin(), png.end()));
    }
    // The prefix is the search path set in SetUp, so the code under test finds these files by
    // their relative names.
    void add(const std::string& path, const std::string& text) { files->addFile("/assets/" + path, text); }

    std::shared_ptr<eng::MemoryFileSource> files;
};

// Taking the cookie plays the cook's pose with the gate shut; the task form
// leaving mid-animation leaves no skeleton behind and opens the gate.
TEST_F(CookieAnimationTest, TheGateOpensWhenTheTaskFormGoesMidAnimation) {
    start(metatest::metaData(), 10);
    eng::UserStore::instance()->setBool("UserDefault_EventUnlock", true);
    loadMeta();
    TaskSystemManager* tasks = TaskSystemManager::getInstance();
    for (int item = 14; item <= 17; ++item) UserManager::getInstance()->addItem(item, 1);

    // The early leave comes first, so the second round also shows that a full bake and take still
    // work after it.
    for (bool leaveEarly : {true, false}) {
        qk::UIBase* form = CommonTools::popUp<qk::UIBase>("task");
        ASSERT_NE(form, nullptr);
        qk::Spine* cook = qk::Spine::create("cook");
        qk::Spine* clock = qk::Spine::create("clock");
        ASSERT_NE(cook, nullptr);
        ASSERT_NE(clock, nullptr);
        form->addChild(cook);
        form->addChild(clock);
        tasks->setSkeletons(cook, clock);
        tasks->update();
        ASSERT_TRUE(tasks->cookieCanMake());
        tasks->makeCookie();
        eng::UserStore::instance()->setInt("UserDefault_TaskCookieTime", 0);
        // The local skeleton named clock hides the fixture's clock, hence this->. 3600 seconds is
        // the full baking time.
        this->clock->advance(3600);
        tasks->update();
        ASSERT_TRUE(tasks->makeCookieOver());
        const int gold = UserManager::getInstance()->getGolds();
        tasks->getCookieGift();
        EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 50) << "granted by the take";
        EXPECT_FALSE(tasks->animationGateOpen());
        // Turns false once the skeleton is destroyed, which the raw pointer could not tell.
        eng::WeakRef<qk::Spine> weakCook(cook);
        if (leaveEarly) {
            CommonTools::removePopUp("task");
            frames(3);
            EXPECT_FALSE(weakCook) << "no skeleton outlives the form";
            // With the cook gone its pose cannot play to its end, so the gate is read after an
            // update instead.
            tasks->update();
            EXPECT_TRUE(tasks->animationGateOpen());
        } else {
            // 40 frames are about 0.67 s, longer than the half-second pose, so the award form is
            // open by now.
            frames(40);
            ASSERT_TRUE(ui()->isPopUpFormExit("tips_2")) << "the award shows after the cook's pose";
            EXPECT_EQ(UserManager::getInstance()->getGolds(), gold + 50) << "shown, not granted again";
            EXPECT_FALSE(tasks->animationGateOpen());
            CommonTools::removePopUp("tips_2");
            frames(3);
            EXPECT_TRUE(tasks->animationGateOpen());
            CommonTools::removePopUp("task");
            frames(3);
        }
        // The bake used up one of each material; without new ones the next round would fail at
        // cookieCanMake.
        for (int item = 14; item <= 17; ++item) UserManager::getInstance()->addItem(item, 1);
    }
}

} // namespace
