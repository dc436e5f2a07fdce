/*
 * Calls exported C functions through jni::callNative, as Java would call a native method, and
 * checks what the call leaves behind. The exported functions note what they see in file-level
 * globals, which the fixture empties before each test. The ad callback copies its text on the
 * calling thread and queues a job, so its record appears once the Director runs a frame; the other
 * natives write theirs at once under a mutex. The tests compare these records with the bridge's
 * counts of live local references and string copies.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "JavaTestFixture.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "jni/Native.h"

namespace {

struct Shown {
    jint kind;
    std::string tag;
    std::thread::id thread;
};
std::vector<Shown> g_shown; // main thread only
// Guards the four globals below while natives write them. The tests read them without the lock,
// relying on onJavaThread to have finished its work before it returns.
std::mutex g_nativeMutex;
std::vector<std::string> g_natives;
// Raw pointers from GetStringUTFChars: clearing the vector frees nothing, so a test that fills it
// must release them itself.
std::vector<const char*> g_keptChars;
JNIEnv* g_envSeen = nullptr;
bool g_classSeen = false;

} // namespace

// Shaped like the game's ad-shown callback: copy the text, let go of the Java
// characters at once, and hand the rest to the main thread.
extern "C" JNIEXPORT void Java_com_android_client_Vela_aws(JNIEnv* env, jclass, jint kind, jstring tag) {
    const char* chars = env->GetStringUTFChars(tag, nullptr);
    std::string text = chars ? chars : "";
    env->ReleaseStringUTFChars(tag, chars);
    // Captures copies because env and tag are valid only during the native call. The thread id is
    // taken inside the job, so it names the thread that delivers, not the one that called.
    eng::Director::instance()->getScheduler()->performInMainThread([kind, text] {
        g_shown.push_back({kind, text, std::this_thread::get_id()});
    });
}

// Forgets ReleaseStringUTFChars, so the leak count has something to find.
extern "C" JNIEXPORT void Java_test_Natives_keepChars(JNIEnv* env, jclass, jstring text) {
    std::lock_guard<std::mutex> lock(g_nativeMutex);
    g_keptChars.push_back(env->GetStringUTFChars(text, nullptr));
}

// Leaves its own local references behind; the native frame must clean them up.
extern "C" JNIEXPORT void Java_test_Natives_makeRefs(JNIEnv* env, jclass clazz, jint count) {
    // The returned references are dropped on purpose: a count of 5 leaves five behind for the
    // frame to delete.
    for (jint i = 0; i < count; ++i) env->NewStringUTF("scratch");
    std::lock_guard<std::mutex> lock(g_nativeMutex);
    g_envSeen = env;
    g_classSeen = clazz != nullptr;
}

// In a JNI symbol "_1" stands for an underscore in the Java name, so this is go_now of the class
// test/under_score.
extern "C" JNIEXPORT void Java_test_under_1score_go_1now(JNIEnv*, jclass, jlong a, jdouble b, jfloat c,
                                                          jboolean d, jstring e) {
    std::lock_guard<std::mutex> lock(g_nativeMutex);
    // std::to_string gives six decimals and prints the jboolean as a number, so 0.5 becomes
    // "0.500000" and true becomes "1". Null is tested first because fromJava would turn it into an
    // empty string.
    g_natives.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d) + " " + (e ? jni::fromJava(e) : "null"));
}

namespace {

using javatest::BridgeTest;

class BridgeCallbacks : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The globals outlive a test, so leftovers would upset the size checks and the "never
        // reached" checks.
        g_shown.clear();
        g_natives.clear();
        g_keptChars.clear();
        g_envSeen = nullptr;
        g_classSeen = false;
    }
};

TEST_F(BridgeCallbacks, ACallbackFromAJavaThreadRunsNothingBeforeTheNextQueueStep) {
    eng::Scheduler* scheduler = eng::Director::instance()->getScheduler();
    side->onJavaThread([] {
        // One call passes a literal and the next a std::string, so both forms must arrive as a
        // jstring.
        jni::callNative(jni::kVelaClass, "aws", "(ILjava/lang/String;)V", 2, "passlevel");
        jni::callNative(jni::kVelaClass, "aws", "(ILjava/lang/String;)V", 1, std::string("startad"));
    });
    EXPECT_TRUE(g_shown.empty()) << "the callback ran game code on the Java thread";
    // Two waiting jobs prove that the callbacks did run, so the empty g_shown above is not just a
    // missed call.
    EXPECT_EQ(scheduler->pendingMainThreadJobsForTests(), 2u);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0) << "a Java string leaked";
    EXPECT_EQ(jni::liveStringCharsForTests(), 0);

    eng::Director::instance()->runFrame();
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].kind, 2);
    EXPECT_EQ(g_shown[0].tag, "passlevel");
    EXPECT_EQ(g_shown[1].tag, "startad");
    EXPECT_EQ(g_shown[0].thread, std::this_thread::get_id());
    EXPECT_EQ(scheduler->pendingMainThreadJobsForTests(), 0u);
}

TEST_F(BridgeCallbacks, TheCountsCatchAForgottenRelease) {
    side->onJavaThread([] { jni::callNative("test/Natives", "keepChars", "(Ljava/lang/String;)V", "held"); });
    ASSERT_EQ(g_keptChars.size(), 1u);
    EXPECT_STREQ(g_keptChars[0], "held") << "the copy outlives its string";
    EXPECT_EQ(jni::liveStringCharsForTests(), 1);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 0);
    // The string itself went with the native frame, so null is passed and the count must fall by
    // the characters' pointer alone.
    jni::env()->ReleaseStringUTFChars(nullptr, g_keptChars[0]);
    EXPECT_EQ(jni::liveStringCharsForTests(), 0);
}

TEST_F(BridgeCallbacks, ANativeFrameDeletesTheReferencesMadeInside) {
    jni::LocalRef outside = jni::toJava("made before the call");
    side->onJavaThread([] { EXPECT_TRUE(jni::callNative("test/Natives", "makeRefs", "(I)V", 5)); });
    EXPECT_TRUE(g_classSeen);
    EXPECT_EQ(jni::liveLocalRefsForTests(), 1) << "only the reference made outside the frame is left";

    // Now called on the test's own thread, so g_envSeen is overwritten and can be compared with
    // this thread's environment.
    EXPECT_TRUE(jni::callNative("test/Natives", "makeRefs", "(I)V", 1));
    EXPECT_EQ(g_envSeen, jni::env()) << "called with the calling thread's environment";
    EXPECT_EQ(jni::fromJava(outside.string()), "made before the call");
}

TEST_F(BridgeCallbacks, CallNativeMangledNamesAndConvertsArguments) {
    EXPECT_EQ(jni::detail::nativeSymbolName("com/android/client/Vela", "pr"), "Java_com_android_client_Vela_pr");
    EXPECT_EQ(jni::detail::nativeSymbolName("test/under_score", "go_now"), "Java_test_under_1score_go_1now");
    // A name that cannot form a symbol, such as one with a dot or a semicolon, gives an empty
    // string.
    EXPECT_EQ(jni::detail::nativeSymbolName("bad.name", "x"), "");
    EXPECT_EQ(jni::detail::nativeSymbolName("a/B", "x;y"), "");

    // 1 << 33 is 8589934592, which needs more than 32 bits, so a jlong cut short would show up in
    // the text.
    EXPECT_TRUE(jni::callNative("test/under_score", "go_now", "(JDFZLjava/lang/String;)V", jlong(1) << 33, 0.5,
                                2.5f, true, "txt"));
    EXPECT_TRUE(
        jni::callNative("test/under_score", "go_now", "(JDFZLjava/lang/String;)V", jlong(-1), -1.0, 0.0f, false, nullptr));
    ASSERT_EQ(g_natives.size(), 2u);
    EXPECT_EQ(g_natives[0], "8589934592 0.500000 2.500000 1 txt");
    EXPECT_EQ(g_natives[1], "-1 -1.000000 0.000000 0 null");
}

TEST_F(BridgeCallbacks, CallNativeRefusesWhatItCannotCallSafely) {
    eng::test::LogCapture capture;
    EXPECT_FALSE(jni::callNative("test/Natives", "absent", "()V"));
    EXPECT_FALSE(jni::callNative("test/Natives", "absent", "()V"));
    EXPECT_EQ(capture.count("no exported native Java_test_Natives_absent"), 1u) << "a miss is logged once";

    // Wrong argument types would call the function with a mismatched frame.
    EXPECT_FALSE(jni::callNative("test/Natives", "makeRefs", "(I)V", "five"));
    // The literal 5 is a jint and is not widened to fit a long parameter.
    EXPECT_FALSE(jni::callNative("test/Natives", "makeRefs", "(J)V", 5));
    EXPECT_FALSE(jni::callNative("test/Natives", "makeRefs", "(I)I", 5)) << "only void natives";
    EXPECT_FALSE(jni::callNative("test/Natives", "makeRefs", "(I", 5));
    EXPECT_FALSE(jni::callNative("test.Natives", "makeRefs", "(I)V", 5));
    // The native takes a jstring there; a plain object handle would be another function type.
    EXPECT_FALSE(jni::callNative("test/under_score", "go_now", "(JDFZLjava/lang/String;)V", jlong(1), 1.0, 1.0f,
                                 true, jobject(nullptr)));
    EXPECT_TRUE(g_natives.empty());
    EXPECT_FALSE(g_classSeen) << "a refused call reached the native";
}

} // namespace
