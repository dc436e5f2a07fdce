/*
 * Checks that the bridge's method table is the limit of what either Java side will answer. The
 * same rules run against the scripted side from the fixture and a desktop side, each installed in
 * turn with setJavaSide, because lookups go to whichever side is current. Lookups and direct calls
 * are both tried, and the activity's class name is changed midway to show that its method moves
 * with it.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "JavaTestFixture.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/DesktopJavaSide.h"
#include "jni/ScriptedJavaSide.h"

namespace {

using jni::JValue;
using javatest::BridgeTest;

class BridgeTable : public BridgeTest {
protected:
    // Both Java sides, so that every rule is checked on each.
    std::vector<std::pair<const char*, std::shared_ptr<jni::JavaSide>>> sides() {
        // The desktop side is new on each call and has empty settings, while the scripted one is
        // the fixture's own and keeps its recorded calls.
        return {{"scripted", side}, {"desktop", std::make_shared<jni::DesktopJavaSide>(jni::DesktopSettings{})}};
    }
};

TEST_F(BridgeTable, EveryTableMethodIsThereOnBothSides) {
    for (auto& [label, javaSide] : sides()) {
        jni::setJavaSide(javaSide);
        for (const jni::BridgeMethod& m : jni::vela::kAll)
            EXPECT_TRUE(jni::findStaticMethod(jni::kVelaClass, m.name, m.signature).valid)
                << label << ": " << m.name << m.signature;
        EXPECT_TRUE(jni::findStaticMethod(jni::activityClassName(), jni::kCheckShaderEffectOpen.name,
                                          jni::kCheckShaderEffectOpen.signature)
                        .valid)
            << label;
    }
    // Pins the table's size, so adding or removing a method means changing this number too.
    EXPECT_EQ(std::size(jni::vela::kAll), 19u);
}

TEST_F(BridgeTable, CallsOutsideTheTableAreRefused) {
    struct Outside {
        std::string cls;
        const char* name;
        const char* sig;
    };
    const Outside outside[] = {
        {jni::kVelaClass, "pay", "(J)V"},                  // table name, other signature
        {jni::kVelaClass, "payAll", "()V"},                // not in the table
        {"com/android/client/Other", "pay", "(I)V"},       // other class
        {jni::activityClassName(), "pay", "(I)V"},         // Vela method on the activity
        {jni::kVelaClass, "checkShaderEffectOpen", "()Z"}, // activity method on Vela
        {jni::activityClassName(), "checkShaderEffectOpen", "()I"},
    };
    for (auto& [label, javaSide] : sides()) {
        jni::setJavaSide(javaSide);
        for (const Outside& o : outside) {
            EXPECT_FALSE(javaSide->hasStaticMethod(o.cls, o.name, o.sig)) << label << ": " << o.cls << "." << o.name;
            EXPECT_FALSE(jni::findStaticMethod(o.cls, o.name, o.sig).valid) << label << ": " << o.name << o.sig;
            // Opened anew for each case, so a refusal logged for an earlier one cannot satisfy
            // this check.
            eng::test::LogCapture capture;
            // Goes past the lookup straight to the side, which must therefore check the table
            // itself.
            EXPECT_TRUE(javaSide->invokeStatic(o.cls, o.name, o.sig, {}).isVoid());
            EXPECT_TRUE(capture.contains("refused")) << label << ": a direct call outside the table was answered";
        }
        EXPECT_FALSE(javaSide->hasClass("com/android/client/Other")) << label;
    }
    // The refused direct calls above also reached the scripted side, yet none may be recorded.
    EXPECT_TRUE(side->calls().empty());

    eng::test::LogCapture capture;
    // A script cannot add a method to the table or give an existing one another signature.
    EXPECT_FALSE(side->define("payAll", "()V", [](const std::vector<JValue>&) { return JValue(); }));
    EXPECT_FALSE(side->returns("pay", "(J)V", JValue()));
    EXPECT_TRUE(capture.contains("not a bridge method"));
}

TEST_F(BridgeTable, TheActivityClassIsASetting) {
    const std::string first = jni::activityClassName();
    ASSERT_FALSE(first.empty());
    side->returns("checkShaderEffectOpen", "()Z", true);
    EXPECT_EQ(jni::callStaticBool(first, "checkShaderEffectOpen", "()Z"), true);

    jni::setActivityClassName("org/demo/game/MainActivity");
    for (auto& [label, javaSide] : sides()) {
        jni::setJavaSide(javaSide);
        EXPECT_FALSE(jni::findStaticMethod(first, "checkShaderEffectOpen", "()Z").valid) << label;
        EXPECT_TRUE(jni::findStaticMethod("org/demo/game/MainActivity", "checkShaderEffectOpen", "()Z").valid)
            << label;
    }
    // The loop left the desktop side installed, so the scripted one is put back before its answer
    // is asked for.
    jni::setJavaSide(side);
    EXPECT_EQ(jni::callStaticBool("org/demo/game/MainActivity", "checkShaderEffectOpen", "()Z"), true)
        << "the scripted answer follows the renamed class";

    // An empty name brings back the name the test began with.
    jni::setActivityClassName("");
    EXPECT_EQ(jni::activityClassName(), first);
}

} // namespace
