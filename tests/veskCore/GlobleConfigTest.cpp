/*
 * Checks the paths, design size and start-up side effect of the configuration singleton, and the
 * order in which functions posted through Tools run. The singletons are destroyed around each
 * test, because setting the design size also activates the file encryption manager. Posted
 * functions run only when the Director runs a frame.
 */
#include "veskCore/component/GlobleConfig.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Scheduler.h"
#include "veskCore/component/FileEncryptManager.h"
#include "veskCore/component/Tools.h"

namespace {

using qk::GlobleConfig;

class GlobleConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        GlobleConfig::destroyInstance();
        qk::FileEncryptManager::destroyInstance();
    }
    void TearDown() override {
        GlobleConfig::destroyInstance();
        qk::FileEncryptManager::destroyInstance();
        eng::resetForTests();
    }
};

TEST_F(GlobleConfigTest, PathPatternsAndTheDesignSize) {
    const GlobleConfig* config = GlobleConfig::getInstance();
    EXPECT_EQ(config->getAnimationImagePath("a.png"), "vfs/a.png");
    EXPECT_EQ(config->getAnimationDataPath("hero"), "ANIMATION/hero.actor");
    EXPECT_EQ(config->getSpineAnimationDataPath("hero"), "ANIMATION/hero.sp");
    EXPECT_EQ(config->getSceneDataPath("main"), "Scene/main.sc");
    EXPECT_EQ(config->getSpineJsonDataPath("fx"), "EFFECT/fx.json");
    EXPECT_EQ(config->getSpineAtlasDataPath("fx"), "EFFECT/fx.atlas");
    EXPECT_EQ(config->getAnimationImagePath("%s"), "vfs/%s") << "a name is never read as a pattern";
    EXPECT_FLOAT_EQ(config->getScale(), 1.0f);
    EXPECT_FALSE(config->isStartUp());

    EXPECT_FALSE(qk::FileEncryptManager::getInstance()->isActive());
    // Goes through the instance because config is a pointer to const. Both name the same object,
    // so the reads below see the new size; the centre is half of 640 by 1136.
    GlobleConfig::getInstance()->setDesignResolutionSize(eng::Size(640, 1136));
    EXPECT_TRUE(qk::FileEncryptManager::getInstance()->isActive()) << "the asset layer comes first";
    EXPECT_FLOAT_EQ(config->getDesignSize().height, 1136);
    EXPECT_FLOAT_EQ(config->getDesignCenter().x, 320);
    EXPECT_FLOAT_EQ(config->getDesignCenter().y, 568);
}

TEST_F(GlobleConfigTest, PostedFunctionsRunAtTheQueuesNextTurnInOrder) {
    std::vector<int> ran;
    qk::Tools::pushFunctionToVelaThread([&] {
        ran.push_back(1);
        // Posted while the queue is being run, so it must wait for the next frame and not join the
        // current one.
        qk::Tools::pushFunctionToVelaThread([&] { ran.push_back(3); });
    });
    qk::Tools::pushFunctionToVelaThread([&] { ran.push_back(2); });
    // An empty function is accepted and must neither crash the frame nor disturb the order.
    qk::Tools::pushFunctionToVelaThread(nullptr);
    EXPECT_TRUE(ran.empty());
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
