#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datapack/SkeletonWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "skel/Atlas.h"
#include "skel/Runtime.h"
#include "skel/SkeletonData.h"
#include "skel/SkeletonJson.h"

namespace skeltest {

constexpr const char* kDir = "/skel";

// The files of a writer, loaded the way the game loads them.
struct Loaded {
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::SkeletonData> data;
    std::string error;
};

inline std::string jsonPath(const std::string& name) { return std::string(kDir) + "/" + name + ".json"; }
inline std::string atlasPath(const std::string& name) { return std::string(kDir) + "/" + name + ".atlas.json"; }

// Fixture files live in memory; the texture cache reads them through FileUtils too.
inline std::shared_ptr<eng::MemoryFileSource> useMemoryFiles() {
    auto source = std::make_shared<eng::MemoryFileSource>();
    eng::FileUtils::instance()->setFileSource(source);
    return source;
}

inline Loaded load(const datapack::SkeletonWriter& writer, const std::string& name = "fixture", float scale = 1) {
    Loaded out;
    if (!writer.writeFiles(kDir, name, out.error)) return out;
    out.atlas.reset(skel::Atlas::load(atlasPath(name), &out.error));
    if (!out.atlas) return out;
    skel::SkeletonJson json(out.atlas.get());
    out.data.reset(json.readSkeletonDataFile(jsonPath(name), scale));
    out.error = json.getError();
    return out;
}

// Engine and runtime fresh, files in memory.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        skel::resetForTests();
        files = useMemoryFiles();
    }
    void TearDown() override {
        eng::resetForTests();
        skel::resetForTests();
    }

    std::shared_ptr<eng::MemoryFileSource> files;
};

} // namespace skeltest
