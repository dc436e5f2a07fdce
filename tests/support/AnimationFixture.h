/*
 * Builds animation assets with the datapack writers, puts them in an in-memory file source and
 * lets tests load them through the engine's ordinary file lookup. The fixture resets the engine,
 * the skeleton runtime and the animation managers around each test, then starts a scene that tests
 * advance frame by frame. Its add methods turn a description into bytes and store them under
 * "/assets", while the register methods feed their bytes straight into a manager singleton. Assets
 * and classes therefore have to be added after SetUp and before the code under test looks them up.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datapack/AnimationWriter.h"
#include "datapack/PngWriter.h"
#include "datapack/SceneDataWriter.h"
#include "datapack/SkeletonWriter.h"
#include "eng/AudioEngine.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "skel/Runtime.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/EncryptManager.h"
#include "veskCore/component/animation/ShaderManager.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace testsupport {

// The class ids of the names, in order, through the scene catalogue.
inline void registerAnimationClasses(const std::vector<std::string>& names) {
    // The names go through the real writer and reader, so the catalogue is filled from serialised
    // bytes. A failed ASSERT leaves only this helper; the calling test runs on with the failure
    // recorded.
    datapack::SceneConfigFile config;
    for (const std::string& name : names) config.classes.push_back({true, 1, 0, 0, name});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(datapack::writeSceneConfig(config, bytes, error)) << error;
    qk::InputStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(qk::SceneCommonDataManager::getInstance()->initWithStream(stream));
}

// The name carries neither directory nor extension: "hero" is stored as
// "/assets/ANIMATION/hero.actor".
inline void addActorFile(eng::MemoryFileSource& files, const datapack::ActorFile& file, const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(datapack::writeActor(file, bytes, error)) << error;
    files.addFile("/assets/ANIMATION/" + name + ".actor", eng::Data(bytes.begin(), bytes.end()));
}

// "vfs/<image>" as a plain PNG and as its packed ".bin" of kind 0.
inline void addClipImage(eng::MemoryFileSource& files, const std::string& image, int width, int height) {
    const std::vector<uint8_t> png = datapack::solidPng(width, height, 200, 100, 50);
    files.addFile("/assets/vfs/" + image, eng::Data(png.begin(), png.end()));
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(datapack::writePackedImage(png, 0, packed, error)) << error;
    // The packed copy's path comes from EncryptManager's own key function, applied to the name
    // with its "vfs/" prefix, so it follows the key scheme the manager uses.
    files.addFile("/assets/" + qk::EncryptManager::packedKey("vfs/" + image), eng::Data(packed.begin(), packed.end()));
}

// Animation files in memory under "/assets", a running scene and every
// animation cache fresh. Classes are registered in the scene catalogue in the
// order they are added.
class AnimationTest : public ::testing::Test {
public:
    // The atlas map is a static container rather than a singleton, so it is cleared by hand;
    // otherwise entries from one test would still be there in the next.
    static void resetManagers() {
        qk::EditorDataManager::destroyInstance();
        qk::SceneCommonDataManager::destroyInstance();
        qk::SoundManager::destroyInstance();
        qk::EncryptManager::destroyInstance();
        qk::ShaderManager::destroyInstance();
        qk::GlobleConfig::destroyInstance();
        qk::SpineAnimationData::ATLAS_MAP.clear();
    }

protected:
    void SetUp() override {
        eng::resetForTests();
        skel::resetForTests();
        resetManagers();
        files = std::make_shared<eng::MemoryFileSource>();
        // The file source and search path are set before the scene runs, so the first frame
        // already sees the in-memory files.
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        _view = eng::RenderView::create("test");
        eng::Director::instance()->setRenderView(_view.get());
        scene = eng::Scene::create();
        eng::Director::instance()->runFirstScene(scene);
        // Steps one frame so that the test body starts with the scene already run once by the
        // director.
        frame();
    }
    void TearDown() override {
        _view.reset();
        resetManagers();
        eng::resetForTests();
        skel::resetForTests();
    }
    void frame(int n = 1) {
        // Time moves in fixed steps, independent of the wall clock: frame(30) advances half a
        // second.
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(1 / 60.f);
    }

    void add(const std::string& path, const std::vector<uint8_t>& bytes) {
        files->addFile("/assets/" + path, eng::Data(bytes.begin(), bytes.end()));
    }
    void add(const std::string& path, const std::string& text) { files->addFile("/assets/" + path, text); }

    void registerClasses(const std::vector<std::string>& names) { registerAnimationClasses(names); }
    void registerSounds(const std::vector<std::string>& names) {
        datapack::MusicFile music{names};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(datapack::writeMusic(music, bytes, error)) << error;
        qk::InputStream stream(bytes.data(), bytes.size());
        ASSERT_TRUE(qk::SoundManager::getInstance()->initWithStream(stream));
    }

    // "EFFECT/<name>.json" and its page; the atlas under atlasName (the same
    // name unless the atlas map is to find it).
    void addSkeleton(const datapack::SkeletonWriter& writer, const std::string& name, std::string atlasName = "") {
        // With name "hero" and atlasName "shared" the files are hero.json, shared.atlas and
        // shared.png; with no atlasName all three are called hero.
        if (atlasName.empty()) atlasName = name;
        add("EFFECT/" + name + ".json", writer.toJson());
        const datapack::SkeletonWriter::Atlas atlas = writer.makeAtlas(atlasName + ".png");
        add("EFFECT/" + atlasName + ".atlas", atlas.toJson());
        add("EFFECT/" + atlasName + ".png",
            datapack::SkeletonWriter::pagePng(atlas.pages.at(0).width, atlas.pages.at(0).height));
    }
    void addActions(const std::string& name, const std::vector<std::string>& actions) {
        datapack::SpineActionsFile file;
        // Actions keep the order given, and all of them get the same 0, 0, 40, 30 values.
        for (const std::string& action : actions) file.actions.push_back({action, {}, {0, 0, 40, 30}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(datapack::writeSpineActions(file, bytes, error)) << error;
        add("ANIMATION/" + name + ".sp", bytes);
    }
    void addActor(const datapack::ActorFile& file, const std::string& name) { addActorFile(*files, file, name); }
    void addImage(const std::string& image, int width, int height) { addClipImage(*files, image, width, height); }

    std::shared_ptr<eng::MemoryFileSource> files;
    // A plain pointer that is only good while the test runs; TearDown resets the engine without
    // clearing it.
    eng::Scene* scene = nullptr;

private:
    // Holds the fixture's reference to the view, as the director is handed just the raw pointer.
    eng::RefPtr<eng::RenderView> _view;
};

// One image of 16 x 8, one module, and as many one-layer frames as actions
// need; each action lists (frame, duration) pairs.
inline datapack::ActorFile simpleActor(const std::vector<std::vector<std::pair<int, int>>>& actions,
                                       int frameCount = 3) {
    datapack::ActorFile file;
    // This only names the image; its files have to be added separately, for instance with
    // addImage.
    file.images.push_back({"clip/sheet.png", {"clip/sheet_red"}});
    file.modules.push_back({0, 0, 0, 16, 8});
    // The number of frames comes from frameCount and not from the actions, so with the default of
    // 3 the frame numbers in actions should stay within 0 to 2; nothing here checks them.
    for (int f = 0; f < frameCount; ++f) {
        datapack::ActorFile::Frame frame;
        // Each frame's layer is shifted by ten more than the last (0, 10, 20), which lets a test
        // tell from the position which frame is showing.
        frame.layers.push_back({0, 0, 10 * f, 0, -1});
        file.frames.push_back(frame);
    }
    for (const auto& action : actions) {
        // An action given as {{0, 2}, {1, 3}} becomes frame 0 with duration 2, then frame 1 with
        // duration 3; an empty list gives an action without frames.
        datapack::ActorFile::Action a;
        for (const auto& f : action) {
            datapack::ActorFile::ActionFrame af;
            af.frame = f.first;
            af.duration = f.second;
            a.frames.push_back(af);
        }
        file.actions.push_back(a);
    }
    return file;
}

} // namespace testsupport
