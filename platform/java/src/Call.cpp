/*
 * Wraps raw JNI calls in owning types and turns JNI failures into plain return values, clearing
 * the pending exception on the way. It also checks a Java signature against one-letter argument
 * codes before a call is made. The owners delete their references through the calling thread's
 * env().
 */
#include "jni/Call.h"

#include <cstring>

#include "Internal.h"
#include "jni/Log.h"

namespace jni {

void LocalRef::reset(jobject ref) {
    jobject old = _ref;
    _ref = ref;
    if (old) env()->DeleteLocalRef(old);
}

StaticMethod::~StaticMethod() {
    if (clazz) env()->DeleteLocalRef(clazz);
}

StaticMethod::StaticMethod(StaticMethod&& other) noexcept
    : valid(other.valid), clazz(other.clazz), method(other.method) {
    // Emptied so that only one of the two objects deletes the class reference.
    other.valid = false;
    other.clazz = nullptr;
    other.method = nullptr;
}

StaticMethod& StaticMethod::operator=(StaticMethod&& other) noexcept {
    if (this != &other) {
        if (clazz) env()->DeleteLocalRef(clazz);
        valid = other.valid;
        clazz = other.clazz;
        method = other.method;
        other.valid = false;
        other.clazz = nullptr;
        other.method = nullptr;
    }
    return *this;
}

// On success the result owns the class reference. If only the method lookup fails, the reference
// is deleted here, since no owner exists yet.
StaticMethod findStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) {
    JNIEnv* e = env();
    jclass clazz = e->FindClass(cls.c_str());
    if (!clazz) {
        e->ExceptionClear();
        return StaticMethod();
    }
    jmethodID method = e->GetStaticMethodID(clazz, name.c_str(), sig.c_str());
    if (!method) {
        e->ExceptionClear();
        e->DeleteLocalRef(clazz);
        return StaticMethod();
    }
    return StaticMethod(clazz, method);
}

LocalRef toJava(const std::string& text) {
    // Java strings end at the first NUL here, as modified UTF-8 cannot hold one anyway.
    JNIEnv* e = env();
    jstring s = e->NewStringUTF(text.c_str());
    if (!s) e->ExceptionClear();
    return LocalRef(s);
}

std::string fromJava(jstring str) {
    if (!str) return std::string();
    JNIEnv* e = env();
    const char* chars = e->GetStringUTFChars(str, nullptr);
    if (!chars) return std::string();
    // Copies at most kMaxStringBytes, and must come before the release, which ends the life of
    // chars.
    std::string out(chars, strnlen(chars, kMaxStringBytes));
    e->ReleaseStringUTFChars(str, chars);
    return out;
}

bool takePendingException() {
    JNIEnv* e = env();
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

namespace detail {

namespace {

// Primitives must match exactly, so 'I' fits only "I". For a native, 'n' narrows to strings and
// 'o' excludes them.
bool fits(char code, const std::string& type, bool forNative) {
    switch (code) {
    case 's': return internal::isStringType(type);
    case 'n': return forNative ? internal::isStringType(type) : internal::isObjectType(type);
    case 'o': return internal::isObjectType(type) && !(forNative && internal::isStringType(type));
    case '*': return true;
    default: return type.size() == 1 && type[0] == code;
    }
}

} // namespace

bool argumentsFit(const std::string& sig, const char* codes, char ret, const std::string& what, bool forNative) {
    internal::Signature parsed;
    if (!internal::parseSignature(sig, parsed)) {
        jni::log(LogLevel::Error, "%s: bad signature '%.64s'", what.c_str(), sig.c_str());
        return false;
    }
    std::size_t count = std::strlen(codes);
    // Comparing the counts first keeps parsed.args[i] in range. Codes "sI" with result 'V' fit
    // (Ljava/lang/String;I)V, but "s" alone fails on one against two.
    bool ok = count == parsed.args.size() && fits(ret, parsed.result, false);
    for (std::size_t i = 0; ok && i < count; ++i) ok = fits(codes[i], parsed.args[i], forNative);
    if (!ok) jni::log(LogLevel::Error, "%s: the arguments or result do not fit %s", what.c_str(), sig.c_str());
    return ok;
}

} // namespace detail
} // namespace jni
