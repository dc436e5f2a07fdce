#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boardview/tiles/TileSprite.h"
#include "datapack/PngWriter.h"
#include "datapack/SkeletonWriter.h"
#include "eng/Director.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/TextureCache.h"
#include "support/AnimationFixture.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"

namespace testsupport {

// Tile views on a running scene, stepped at a fixed 60 frames a second,
// with the class-wide tile state and the caches fresh.
class TileTest : public AnimationTest {
protected:
    static constexpr float kStep = 1.f / 60.f;

    void SetUp() override {
        AnimationTest::SetUp();
        TileSprite::resetForTests();
        qk::ExtendParticleDataManager::destroyInstance();
    }
    void TearDown() override {
        TileSprite::resetForTests();
        qk::ExtendParticleDataManager::destroyInstance();
        AnimationTest::TearDown();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frameNo;
            frame();
        }
    }
    void stepSeconds(float seconds) { step(int(seconds * 60.f + 0.5f)); }

    // Picture frames of the names, each width x width, in the sprite-frame cache.
    void addFrames(const std::vector<std::string>& names, int width = 35) {
        add("tiles.png", datapack::solidPng(width, width, 10, 20, 30));
        eng::Texture2D* page = eng::Director::instance()->getTextureCache()->addImage("tiles.png");
        ASSERT_NE(page, nullptr);
        for (const std::string& name : names) {
            eng::SpriteFrameCache::instance()->addSpriteFrame(
                eng::SpriteFrame::create(page, eng::Rect(0, 0, float(width), float(width))), name);
        }
    }
    // A skeleton file "EFFECT/<name>.json" with one slot "yuansu" and the animations.
    void addSkeletonFile(const std::string& name, const std::vector<std::string>& animations) {
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        for (const std::string& a : animations) writer.animation(a, 0.5f);
        addSkeleton(writer, name);
    }

    int frameNo = 0;
};

// The calls of named callbacks and the frame each came at.
class CallLog {
public:
    explicit CallLog(const int& frame) : _frame(frame) {}
    std::function<void()> note(const std::string& name) {
        return [this, name] { _calls[name].push_back(_frame); };
    }
    int count(const std::string& name) const {
        const auto it = _calls.find(name);
        return it == _calls.end() ? 0 : int(it->second.size());
    }
    // The frame of the first call, -1 when none came.
    int at(const std::string& name) const {
        const auto it = _calls.find(name);
        return it == _calls.end() || it->second.empty() ? -1 : it->second.front();
    }

private:
    const int& _frame;
    std::map<std::string, std::vector<int>> _calls;
};

} // namespace testsupport
