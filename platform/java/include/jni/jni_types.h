#pragma once

// The C side of the Java Native Interface, as much of it as the game uses.
// Names and member signatures follow the real jni.h so that game code builds
// unchanged against a phone's JVM.

#include <cstdarg>
#include <cstdint>

#define JNIEXPORT __attribute__((visibility("default")))
#define JNICALL

#define JNI_FALSE 0
#define JNI_TRUE 1

using jboolean = uint8_t;
using jbyte = int8_t;
using jchar = uint16_t;
using jshort = int16_t;
using jint = int32_t;
using jlong = int64_t;
using jfloat = float;
using jdouble = double;
using jsize = jint;

class _jobject {};
class _jclass : public _jobject {};
class _jstring : public _jobject {};
using jobject = _jobject*;
using jclass = _jclass*;
using jstring = _jstring*;

struct _jmethodID;
using jmethodID = _jmethodID*;

// One per thread (see jni::env()). A failed lookup returns null and leaves a
// pending exception on the calling thread, as a JVM does; ExceptionClear
// drops it. Unknown or already deleted references are logged and ignored.
struct _JNIEnv {
    _JNIEnv() = default;
    _JNIEnv(const _JNIEnv&) = delete;
    _JNIEnv& operator=(const _JNIEnv&) = delete;

    // A new local reference, or null with a pending exception.
    jclass FindClass(const char* name);
    // Null with a pending exception when the Java side has no such method.
    jmethodID GetStaticMethodID(jclass clazz, const char* name, const char* sig);

    void CallStaticVoidMethod(jclass clazz, jmethodID methodID, ...);
    jboolean CallStaticBooleanMethod(jclass clazz, jmethodID methodID, ...);
    jint CallStaticIntMethod(jclass clazz, jmethodID methodID, ...);
    jlong CallStaticLongMethod(jclass clazz, jmethodID methodID, ...);
    jdouble CallStaticDoubleMethod(jclass clazz, jmethodID methodID, ...);
    // A string result is a new local reference; other objects come back null.
    jobject CallStaticObjectMethod(jclass clazz, jmethodID methodID, ...);

    void CallStaticVoidMethodV(jclass clazz, jmethodID methodID, va_list args);
    jboolean CallStaticBooleanMethodV(jclass clazz, jmethodID methodID, va_list args);
    jint CallStaticIntMethodV(jclass clazz, jmethodID methodID, va_list args);
    jlong CallStaticLongMethodV(jclass clazz, jmethodID methodID, va_list args);
    jdouble CallStaticDoubleMethodV(jclass clazz, jmethodID methodID, va_list args);
    jobject CallStaticObjectMethodV(jclass clazz, jmethodID methodID, va_list args);

    // A new local reference; null for a null or oversized text.
    jstring NewStringUTF(const char* bytes);
    // A NUL-terminated copy that must go back through ReleaseStringUTFChars.
    const char* GetStringUTFChars(jstring str, jboolean* isCopy);
    void ReleaseStringUTFChars(jstring str, const char* chars);
    jsize GetStringUTFLength(jstring str);
    void DeleteLocalRef(jobject ref);

    jboolean ExceptionCheck();
    void ExceptionClear();

private:
    bool _pendingException = false;
};
using JNIEnv = _JNIEnv;

namespace jni {

// The calling thread's environment; every thread gets its own, attached on first use.
JNIEnv* env();

} // namespace jni
