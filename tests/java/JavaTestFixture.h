#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "eng/Engine.h"
#include "eng/Log.h"
#include "jni/JavaSide.h"
#include "jni/Log.h"
#include "jni/ScriptedJavaSide.h"

namespace jni {
inline void PrintTo(const JValue& value, std::ostream* out) { *out << value.describe(); }
} // namespace jni

namespace javatest {

inline eng::LogLevel toEng(jni::LogLevel level) {
    switch (level) {
    case jni::LogLevel::Debug: return eng::LogLevel::Debug;
    case jni::LogLevel::Info: return eng::LogLevel::Info;
    case jni::LogLevel::Warning: return eng::LogLevel::Warning;
    case jni::LogLevel::Error: return eng::LogLevel::Error;
    }
    return eng::LogLevel::Error;
}

// Routes the bridge's log into the engine's, as the host does, so that
// eng::test::LogCapture sees it.
inline void logThroughEngine() {
    jni::setLogFunction(
        [](jni::LogLevel level, const std::string& text) { eng::logAt(toEng(level), "jni", "%s", text.c_str()); });
}

// Fresh engine and bridge, with a scripted Java side installed.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        jni::resetForTests();
        logThroughEngine();
        side = std::make_shared<jni::ScriptedJavaSide>();
        jni::setJavaSide(side);
    }
    void TearDown() override {
        EXPECT_EQ(jni::liveLocalRefsForTests(), 0) << "a local reference leaked";
        EXPECT_EQ(jni::liveStringCharsForTests(), 0) << "string characters were not released";
        jni::resetForTests();
        eng::resetForTests();
    }

    std::shared_ptr<jni::ScriptedJavaSide> side;
};

} // namespace javatest
