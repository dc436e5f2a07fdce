/*
 * Tests the layer that turns C++ calls into JNI calls and back, from method lookup through
 * argument checks and conversion to results and reference counts. Most calls go through helpers
 * such as callStaticVoid to the fixture's scripted side, which records what arrives; ProbeSide
 * replaces it where the bridge table has no method of the needed type. Some tests use the raw
 * environment instead and must then clear exceptions and delete references by hand. The counts of
 * live references and string copies are compared throughout to catch a missing or doubled release.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <mutex>

#include "JavaTestFixture.h"
#include "eng/Log.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"

namespace {

using jni::JValue;
using javatest::BridgeTest;

constexpr const char* kProbe = "test/Probe";
// Eleven parameters: the eight primitive types, two strings and an int array.
constexpr const char* kAllTypes = "(ZBCSIJFDLjava/lang/String;Ljava/lang/String;[I)V";

// Methods the bridge table lacks, to reach every type the environment decodes.
class ProbeSide : public jni::JavaSide {
public:
    bool hasClass(const std::string& cls) const override { return cls == kProbe; }
    // Name and signature must match together, as in a JVM, where overloads share a name.
    bool hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) const override {
        if (cls != kProbe) return false;
        return (name == "all" && sig == kAllTypes) || (name == "answerInt" && sig == "()I") ||
               (name == "answerLong" && sig == "()J") || (name == "answerDouble" && sig == "()D") ||
               (name == "hugeInt" && sig == "()I") || (name == "nullString" && sig == "()Ljava/lang/String;") ||
               (name == "echo" && sig == "(Ljava/lang/String;)Ljava/lang/String;");
    }
    JValue invokeStatic(const std::string&, const std::string& name, const std::string&,
                        const std::vector<JValue>& args) override {
        // Covers the write to received; the test reads the vector without the lock once its calls
        // have returned.
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(args);
        if (name == "answerInt") return JValue(jint(42));
        if (name == "answerLong") return JValue(jlong(1) << 40);
        if (name == "answerDouble") return JValue(2.5);
        // Hands back a double far beyond jint from a method declared to return int, so narrowing
        // is left to the caller's side of the bridge.
        if (name == "hugeInt") return JValue(1e300);
        if (name == "echo") return args.at(0);
        // An empty JValue serves both as the void result of "all" and as the null reference of
        // "nullString".
        return JValue();
    }
    std::mutex mutex;
    std::vector<std::vector<JValue>> received;
};

class CallLayer : public BridgeTest {};

TEST_F(CallLayer, FindsTableMethodsAndMissesQuietly) {
    {
        jni::StaticMethod m = jni::findStaticMethod(jni::kVelaClass, "pay", "(I)V");
        EXPECT_TRUE(m.valid);
        EXPECT_NE(m.clazz, nullptr);
        EXPECT_NE(m.method, nullptr);
        EXPECT_EQ(jni::liveLocalRefsForTests(), 1) << "the class reference is held by the result";
        // The move hands over the class reference and marks the source invalid, so leaving the
        // scope deletes it once and the count returns to 0.
        jni::StaticMethod moved = std::move(m);
        EXPECT_FALSE(m.valid);
        EXPECT_TRUE(moved.valid);
    }
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);

    // Takes a method that is in the table away from the scripted side, to give a miss of a
    // different kind from an unknown name.
    side->remove("me", "()Ljava/lang/String;");
    struct Miss {
        const char* cls;
        const char* name;
        const char* sig;
    };
    // Besides unknown names, the cases include the right name with a wrong signature, an unclosed
    // signature, and an empty class or method name.
    const Miss misses[] = {
        {"no/such/Class", "pay", "(I)V"},
        {jni::kVelaClass, "payLater", "(I)V"},
        {jni::kVelaClass, "pay", "(J)V"},
        {jni::kVelaClass, "me", "()Ljava/lang/String;"}, // removed
        {"", "pay", "(I)V"},
        {jni::kVelaClass, "pay", "(I"},
        {jni::kVelaClass, "", "(I)V"},
    };
    eng::test::LogCapture capture;
    for (const Miss& miss : misses) {
        jni::StaticMethod m = jni::findStaticMethod(miss.cls, miss.name, miss.sig);
        EXPECT_FALSE(m.valid) << miss.cls << "." << miss.name << miss.sig;
        EXPECT_EQ(m.clazz, nullptr);
        // JNI allows few calls while an exception is pending, so a lookup that left one would
        // spoil the next, unrelated call.
        EXPECT_FALSE(jni::env()->ExceptionCheck()) << "the miss left its exception pending";
    }
    EXPECT_TRUE(capture.entries().empty()) << "a miss is logged by the caller, not the layer";
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);
}

TEST_F(CallLayer, RawLookupFailureLeavesAPendingExceptionAsAJvmDoes) {
    // The raw environment does not clear up after a miss as findStaticMethod does, so each failed
    // lookup here is followed by ExceptionClear before the next step.
    JNIEnv* env = jni::env();
    EXPECT_EQ(env->FindClass("no/such/Class"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    EXPECT_FALSE(env->ExceptionCheck());

    jclass vela = env->FindClass(jni::kVelaClass);
    ASSERT_NE(vela, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(env->GetStaticMethodID(vela, "pay", "()V"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    jmethodID pay = env->GetStaticMethodID(vela, "pay", "(I)V");
    EXPECT_NE(pay, nullptr);
    EXPECT_EQ(env->GetStaticMethodID(vela, "pay", "(I)V"), pay) << "one id per method";

    // Exceptions belong to the thread that raised them.
    EXPECT_EQ(env->FindClass("no/such/Class"), nullptr);
    // Starts as true so that the check fails if the lambda never runs.
    bool otherThreadPending = true;
    side->onJavaThread([&] { otherThreadPending = jni::env()->ExceptionCheck(); });
    EXPECT_FALSE(otherThreadPending);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    // FindClass returned a plain local reference with no LocalRef to own it, so it is deleted by
    // hand.
    env->DeleteLocalRef(vela);
}

TEST_F(CallLayer, CallsReachTheJavaSideAndGiveNulloptWhenMissing) {
    side->returns("hasRewardAd", "(Ljava/lang/String;)Z", true);
    side->returns("getConfig", "(I)Ljava/lang/String;", "com.demo");

    // Compared as an optional: a missing method gives nullopt, which equals neither true nor
    // false.
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "hasRewardAd", "(Ljava/lang/String;)Z", "startad"), true);
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getConfig", "(I)Ljava/lang/String;", 1), "com.demo");
    EXPECT_TRUE(jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 7));

    const auto calls = side->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].cls, jni::kVelaClass);
    EXPECT_EQ(calls[0].args, std::vector<JValue>{JValue("startad")});
    EXPECT_EQ(calls[1].args, std::vector<JValue>{JValue(jint(1))});
    EXPECT_EQ(calls[2].name, "pay");
    EXPECT_EQ(calls[2].args, std::vector<JValue>{JValue(jint(7))});

    side->remove("hasRewardAd", "(Ljava/lang/String;)Z");
    side->remove("getConfig", "(I)Ljava/lang/String;");
    side->remove("pay", "(I)V");
    // Forgets the three calls made above, so the empty list checked below speaks for the second
    // round alone.
    side->clearCalls();
    eng::test::LogCapture capture;
    EXPECT_EQ(jni::callStaticBool(jni::kVelaClass, "hasRewardAd", "(Ljava/lang/String;)Z", "startad"), std::nullopt);
    EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getConfig", "(I)Ljava/lang/String;", 1), std::nullopt);
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", "(I)V", 7));
    EXPECT_TRUE(side->calls().empty());
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_FALSE(jni::env()->ExceptionCheck());

    // With no side installed the call must fail in the ordinary way rather than reach through a
    // null pointer.
    jni::setJavaSide(nullptr);
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "logout", "()V")) << "no Java side, no class";
}

TEST_F(CallLayer, StringsRoundTripBothWays) {
    // The angle brackets show that the answer really came from the Java side and is not the
    // argument handed back.
    side->define("getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;",
                 [](const std::vector<JValue>& args) { return JValue("<" + args.at(0).asString() + ">"); });
    // The third text holds UTF-8 characters of two, three and four bytes; the fourth has quotes
    // and commas, and the last is long.
    const std::string texts[] = {
        "", "plain", "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80", "{\"a\":[1,2],\"b\":\"c,d\"}",
        std::string(100000, 'x'),
    };
    for (const std::string& text : texts) {
        {
            // The inner scope ends the reference before the counts below are checked against 0.
            jni::LocalRef ref = jni::toJava(text);
            ASSERT_TRUE(ref);
            EXPECT_EQ(jni::fromJava(ref.string()), text);
            // The length is in bytes, not characters: the accented text has 9 characters but gives
            // 15.
            EXPECT_EQ(jni::env()->GetStringUTFLength(ref.string()), static_cast<jsize>(text.size()));
        }
        EXPECT_EQ(jni::callStaticString(jni::kVelaClass, "getRemoteConfigString",
                                        "(Ljava/lang/String;)Ljava/lang/String;", text),
                  "<" + text + ">");
        EXPECT_EQ(jni::liveLocalRefsForTests(), 0);
        EXPECT_EQ(jni::liveStringCharsForTests(), 0);
    }
    EXPECT_EQ(jni::fromJava(nullptr), "");

    eng::test::LogCapture capture;
    // One byte over the limit is enough: the result is an empty LocalRef and a log line, with no
    // exception left pending.
    EXPECT_FALSE(jni::toJava(std::string(jni::kMaxStringBytes + 1, 'y'))) << "oversized text crosses as nothing";
    EXPECT_FALSE(jni::env()->ExceptionCheck());
    EXPECT_TRUE(capture.contains("longer than"));
}

TEST_F(CallLayer, ArgumentsThatDoNotFitTheSignatureNeverReachJava) {
    eng::test::LogCapture capture;
    const std::string payVoid = "(I)V";
    // The eight calls cover a wrong type, too few and too many arguments, a wider integer, a bool
    // for an int, swapped arguments, and two helpers whose return type differs from the signature.
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", payVoid, "seven"));
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", payVoid));
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", payVoid, 7, 8));
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", payVoid, jlong(7)));
    // C++ would turn true into 1 without a word, but the check goes by the argument's own type.
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "pay", payVoid, true));
    EXPECT_FALSE(jni::callStaticBool(jni::kVelaClass, "pay", payVoid, 7).has_value());
    EXPECT_FALSE(jni::callStaticVoid(jni::kVelaClass, "showRewardAd", "(Ljava/lang/String;I)V", 1, "revive"));
    EXPECT_FALSE(jni::callStaticString(jni::kVelaClass, "isLogin", "()Z").has_value());
    EXPECT_TRUE(side->calls().empty());
    // One line for each refused call, unlike a missing method, which this layer leaves to its
    // caller to report.
    EXPECT_EQ(capture.count("do not fit"), 8u);
}

TEST_F(CallLayer, EnvironmentDecodesEveryArgumentType) {
    auto probe = std::make_shared<ProbeSide>();
    jni::setJavaSide(probe);
    // Types shrink on the way: byte, char and short arrive as jint values and float as a double.
    // The null string and the null array both arrive as an empty JValue.
    const std::vector<JValue> expected = {
        JValue(true), JValue(jint(-3)), JValue(jint(0x263A)), JValue(jint(-300)), JValue(jint(123456)),
        JValue(jlong(1) << 40), JValue(1.5), JValue(2.25), JValue("s"), JValue(), JValue(),
    };

    JNIEnv* env = jni::env();
    jclass cls = env->FindClass(kProbe);
    ASSERT_NE(cls, nullptr);
    jmethodID all = env->GetStaticMethodID(cls, "all", kAllTypes);
    ASSERT_NE(all, nullptr);
    jstring s = env->NewStringUTF("s");
    // C++ passes these through a variable argument list, which widens the small integers to int
    // and float to double. The environment must read each one back by its letter in the signature,
    // since one wrong size would shift those after it.
    env->CallStaticVoidMethod(cls, all, JNI_TRUE, jbyte(-3), jchar(0x263A), jshort(-300), jint(123456),
                              jlong(1) << 40, jfloat(1.5f), jdouble(2.25), s, nullptr, nullptr);
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(cls);

    // The same values through the typed helper, which must give the Java side exactly what the raw
    // call gave.
    EXPECT_TRUE(jni::callStaticVoid(kProbe, "all", kAllTypes, true, jbyte(-3), jchar(0x263A), jshort(-300), 123456,
                                    jlong(1) << 40, 1.5f, 2.25, std::string("s"), nullptr, nullptr));

    ASSERT_EQ(probe->received.size(), 2u);
    for (const auto& args : probe->received) {
        // Stops before the loop if the lengths differ, since the loop indexes both vectors.
        ASSERT_EQ(args.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(args[i], expected[i]) << "argument " << i << ": " << args[i].describe();
    }
}

TEST_F(CallLayer, ResultsConvertToTheCalledType) {
    jni::setJavaSide(std::make_shared<ProbeSide>());
    EXPECT_EQ(jni::callStaticInt(kProbe, "answerInt", "()I"), 42);
    EXPECT_EQ(jni::callStaticInt(kProbe, "hugeInt", "()I"), INT_MAX) << "out-of-range answers saturate";
    // A null answer becomes an empty string, not nullopt, because the method was found and called.
    EXPECT_EQ(jni::callStaticString(kProbe, "nullString", "()Ljava/lang/String;"), "");
    EXPECT_EQ(jni::callStaticString(kProbe, "echo", "(Ljava/lang/String;)Ljava/lang/String;", "back"), "back");

    JNIEnv* env = jni::env();
    jclass cls = env->FindClass(kProbe);
    EXPECT_EQ(env->CallStaticLongMethod(cls, env->GetStaticMethodID(cls, "answerLong", "()J")), jlong(1) << 40);
    EXPECT_EQ(env->CallStaticDoubleMethod(cls, env->GetStaticMethodID(cls, "answerDouble", "()D")), 2.5);
    // The raw environment keeps null as null; turning it into an empty string is the work of
    // callStaticString.
    EXPECT_EQ(env->CallStaticObjectMethod(cls, env->GetStaticMethodID(cls, "nullString", "()Ljava/lang/String;")),
              nullptr);
    env->DeleteLocalRef(cls);

    struct Case {
        JValue value;
        jint asInt;
        bool asBool;
    };
    // Numbers beyond jint stop at its limits, so 1 << 40 gives INT_MAX. NaN and null give 0 and
    // false, and text is not parsed, so "12" is 0 as well.
    const Case cases[] = {
        {JValue(-1e300), INT_MIN, true},   {JValue(std::nan("")), 0, false}, {JValue(jlong(1) << 40), INT_MAX, true},
        {JValue("12"), 0, false},          {JValue(), 0, false},             {JValue(true), 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.asInt(), c.asInt) << c.value.describe();
        EXPECT_EQ(c.value.asBool(), c.asBool) << c.value.describe();
    }
}

TEST_F(CallLayer, LocalRefDeletesOnScopeExitOnce) {
    {
        jni::LocalRef a = jni::toJava("x");
        EXPECT_EQ(jni::liveLocalRefsForTests(), 1);
        jni::LocalRef b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(jni::liveLocalRefsForTests(), 1);
        // The old "x" reference is deleted as the new one moves in; without that the count would
        // be 2.
        b = jni::toJava("y");
        EXPECT_EQ(jni::liveLocalRefsForTests(), 1) << "assignment deleted the old reference";
        EXPECT_EQ(jni::fromJava(b.string()), "y");
    }
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);

    // After release() the LocalRef no longer deletes anything, so the raw handle must be deleted
    // by hand.
    jobject raw = jni::toJava("kept").release();
    EXPECT_EQ(jni::liveLocalRefsForTests(), 1);
    jni::env()->DeleteLocalRef(raw);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);

    eng::test::LogCapture capture;
    // The handle is already dead, and a second delete is reported in the log rather than carried
    // out.
    jni::env()->DeleteLocalRef(raw);
    EXPECT_TRUE(capture.contains("deleted twice"));
}

TEST_F(CallLayer, StaleAndForeignHandlesAreRefusedNotFollowed) {
    eng::test::LogCapture capture;
    JNIEnv* env = jni::env();
    // The temporary LocalRef ends with this statement and deletes its reference, so the handle is
    // dead from the start.
    jstring stale = jni::toJava("gone").string();
    jni::env()->DeleteLocalRef(stale); // the LocalRef above already went; this is a second delete
    // An object on the stack that the environment never handed out, so its address is an unknown
    // handle.
    _jstring foreign;
    EXPECT_EQ(env->GetStringUTFChars(&foreign, nullptr), nullptr);
    EXPECT_EQ(env->GetStringUTFLength(&foreign), 0);
    // Not memory that GetStringUTFChars gave out, so releasing it must not try to free it.
    char chars[] = "not ours";
    env->ReleaseStringUTFChars(&foreign, chars);

    // A live reference of the wrong kind: it is a string that spells a class name, so checking
    // that the handle is live is not enough.
    jstring notAClass = env->NewStringUTF("com/android/client/Vela");
    EXPECT_EQ(env->GetStaticMethodID(reinterpret_cast<jclass>(notAClass), "pay", "(I)V"), nullptr);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    env->DeleteLocalRef(notAClass);

    jclass vela = env->FindClass(jni::kVelaClass);
    // Borrows the same stack address as a method id, which must be recognised as unknown and not
    // read through.
    _jmethodID* const bogus = reinterpret_cast<_jmethodID*>(&foreign);
    env->CallStaticVoidMethod(vela, bogus, 1);
    EXPECT_TRUE(env->ExceptionCheck());
    env->ExceptionClear();
    env->DeleteLocalRef(vela);
    EXPECT_TRUE(side->calls().empty());
    EXPECT_TRUE(capture.contains("invalid method id"));
    EXPECT_TRUE(capture.contains("not a live string reference"));
}

TEST_F(CallLayer, ResetDropsLeakedReferencesAndTheSide) {
    jni::toJava("leaked").release();
    // The temporary string goes at the end of the statement but its copied characters stay. That
    // is why both counts below are 1: the reference leaked above and this copy.
    jni::env()->GetStringUTFChars(jni::toJava("copied").string(), nullptr);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 1);
    EXPECT_EQ(jni::liveStringCharsForTests(), 1);
    jni::resetForTests();
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);
    EXPECT_EQ(jni::liveStringCharsForTests(), 0);
    // The reset takes the Java side away too, so code that runs after it must install one before
    // calling.
    EXPECT_EQ(jni::javaSide(), nullptr);
}

} // namespace
