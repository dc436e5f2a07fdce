/*
 * Prepares a widget test on top of the player profile: it loads the demo data into the managers,
 * starts the UI on the profile's scene and starts a player. SetUp and TearDown both go through
 * resetData(), since the managers are singletons that would otherwise carry state from one test to
 * the next. The static helpers then let a test step frames, count played sounds and read what a
 * control shows.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/RuntimeConfigManager.h"
#include "app/runData/RunDataManager.h"
#include "board/model/LevelManager.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"
#include "eng/SpriteFrameCache.h"
#include "game/uiform/Control/LocalControls.h"
#include "profile/ProfileFixture.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace gametest {

// A player's profile on the compiled demo data: layouts, tables, particles,
// skeletons and target pictures, on a manual clock.
class WidgetTest : public profiletest::ProfileTest {
protected:
    // A failed ASSERT here leaves SetUp at once; gtest then skips the test body but still runs
    // TearDown, so resetData() has to cope with a partly loaded state.
    void SetUp() override {
        ProfileTest::SetUp();
        resetData();
        // Has to come before the loads below, whose relative paths are looked up in this folder.
        eng::FileUtils::instance()->setSearchPaths({DEMO_ASSETS_DIR});
        qk::UIManager* ui = qk::UIManager::getInstance();
        ASSERT_TRUE(ui->initUIDataWithFile("UI/uiform.bin"));
        ASSERT_TRUE(ui->initUIControlDataWithFile("UI/uicontrol.bin"));
        ASSERT_TRUE(qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin"));
        vesk::registerLocalControls();
        vesk::RuntimeConfigManager::getInstance()->registerUI();
        qk::VelaActionCreater::getInstance()->init();
        ui->initUISystem(scene);
        ASSERT_TRUE(qk::EditorDataManager::getInstance()->initGameDataWithFile("gamedata.bin"));
        vesk::RunDataManager::getInstance()->initDatas();
        ASSERT_TRUE(qk::ExtendParticleDataManager::getInstance()->initWithFile("ParticleEx/particle.bin"));
        qk::SceneCommonDataManager::getInstance()->initWithFile("Scene/scene.config");
        ASSERT_TRUE(eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/targets.plist"));
        LevelManager::getInstance()->initialize();
        user = start();
        // Comes last so that plays() leaves out sounds made while setting up.
        eng::test::clearAudioJournal();
    }
    void TearDown() override {
        // The managers go before the base fixture takes down what it set up, the reverse of the
        // order in SetUp.
        resetData();
        ProfileTest::TearDown();
    }
    static void resetData() {
        vesk::RuntimeConfigManager::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        qk::EditorDataManager::destroyInstance();
        qk::ExtendParticleDataManager::destroyInstance();
        qk::SceneCommonDataManager::destroyInstance();
        qk::VelaActionDataManager::destroyInstance();
        qk::VelaActionCreater::destroyInstance();
        qk::SoundManager::destroyInstance();
        LevelManager::destroyInstance();
    }

    static void frames(int n) {
        // Each step is a fixed 1/60 s, so frames(60) advances the engine by about one second
        // however long the test really takes.
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    }
    static int plays(const std::string& path) {
        int n = 0;
        // The comparison adds 1 or 0. Only "play2d" entries with exactly this path count, so other
        // operations on the same sound are ignored.
        for (const auto& e : eng::test::audioJournal()) n += e.operation == "play2d" && e.path == path;
        return n;
    }
    static bool shown(const eng::Node* node) { return node && node->isVisible(); }
    // A label's text; "-" for no label.
    static std::string text(qk::UIBase* label) {
        // The cast also yields null for a control that is not a label, so "-" covers that case as
        // well as a null pointer.
        auto* l = dynamic_cast<qk::UILabelBase*>(label);
        return l ? l->getString() : "-";
    }

    UserManager* user = nullptr;
};

} // namespace gametest
