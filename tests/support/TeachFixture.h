#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/TeachDataWriter.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Event.h"
#include "eng/RenderView.h"
#include "support/FormFixture.h"
#include "support/PngBytes.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/teach/TeachDataManager.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/teach/TeachSteps.h"

namespace testsupport {

// A tutorial file of the standard step types, written by datapack and read by the game.
struct TeachFile {
    using Values = std::map<std::size_t, datapack::TeachValue>;
    datapack::TeachDataFile file;

    TeachFile() { file.types = datapack::standardTeachTypes(); }

    static datapack::TeachValue num(double v) { return {{v}, ""}; }
    static datapack::TeachValue text(const std::string& s) { return {{}, s}; }
    static datapack::TeachValue vec(double x, double y) { return {{x, y}, ""}; }
    static datapack::TeachValue rect(double x, double y, double w, double h) { return {{x, y, w, h}, ""}; }

    datapack::TeachStep step(int type, const Values& values = {}) const {
        return datapack::numberedTeachStep(file.types, static_cast<int16_t>(type), values);
    }
    int tutorial(std::vector<datapack::TeachStep> steps) {
        file.tutorials.push_back(std::move(steps));
        return static_cast<int>(file.tutorials.size()) - 1;
    }
    void load() const {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(datapack::writeTeachData(file, bytes, error)) << error;
        qk::InputStream in(bytes.data(), bytes.size());
        ASSERT_TRUE(qk::TeachDataManager::getInstance()->read(in));
    }
};

// A scene at 720x1280 design points over a 1080x1920 frame, with the form
// manager's layers, the image "hole.png", fresh tutorial managers with the
// core step types, and a full-screen probe under the forms that counts the
// touches reaching it.
struct ScriptTouch {
    int frame;
    eng::TouchPhase phase;
    eng::Vec2 at;
};
using TouchScript = std::vector<ScriptTouch>;
// Down before the frame, up before the next.
inline TouchScript tapAt(int frame, const eng::Vec2& at) {
    return {{frame, eng::TouchPhase::Began, at}, {frame + 1, eng::TouchPhase::Ended, at}};
}

class TeachTest : public FormTest {
protected:

    void SetUp() override {
        FormTest::SetUp();
        resetTeach();
        view()->setFrameSizeForTests(eng::Size(1080, 1920));
        view()->setDesignResolution(720, 1280, eng::FitPolicy::FixedWidth);
        files = useMemoryAssets();
        files->addFile("/assets/hole.png", solidPngBytes(10, 10));
        qk::registerUIDefaultTeachType();
        below = 0;
        probe = eng::Node::create();
        scene->addChild(probe, -1);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++below;
            return true;
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, probe);
    }
    void TearDown() override {
        resetTeach();
        FormTest::TearDown();
    }
    static void resetTeach() {
        qk::TeachManager::destroyInstance();
        qk::TeachDataManager::destroyInstance();
    }
    static qk::TeachManager* runner() { return qk::TeachManager::getInstance(); }
    void touch(eng::TouchPhase phase, const eng::Vec2& at) { view()->injectTouch(phase, 0, at); }

    // Loads the file, starts tutorial 0 and runs up to `frames` frames with the
    // script's touches put in before their frame; the frame after which the
    // tutorial had ended, or -1.
    int play(const TeachFile& teach, const TouchScript& script, int frames) {
        teach.load();
        if (!ui()->getMainFormLayer()) ui()->initUISystem(scene);
        runner()->runTeachByIndex(0);
        EXPECT_EQ(runner()->teachIndex, 0);
        for (int f = 0; f < frames; ++f) {
            for (const ScriptTouch& t : script)
                if (t.frame == f) touch(t.phase, t.at);
            eng::Director::instance()->runFrame(1 / 60.f);
            if (runner()->teachIndex < 0) return f;
        }
        return -1;
    }

    std::shared_ptr<eng::MemoryFileSource> files;
    eng::Node* probe = nullptr;
    int below = 0;
};

} // namespace testsupport
