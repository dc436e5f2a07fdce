/*
 * Finds the exported C function behind a Java native method by building its short JNI symbol name
 * and looking that up with dlsym. An empty symbol name means the class or method name could not be
 * mangled, and the lookup then ends with null.
 */
#include "jni/Native.h"

#include <dlfcn.h>

#include "Internal.h"
#include "jni/Log.h"

namespace jni {
namespace detail {

namespace {

// Short JNI name mangling: '/' separates packages, '_' is escaped as "_1".
// Other characters would need Unicode escapes, which our class names never use.
bool mangle(const std::string& name, bool isClass, std::string& out) {
    if (name.empty() || name.size() > internal::kMaxNameBytes) return false;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
        else if (c == '_') out += "_1";
        else if (c == '/' && isClass) out += '_';
        else return false;
    }
    return true;
}

} // namespace

// For example, class "com/a_b/C" and method "run" give "Java_com_a_1b_C_run".
std::string nativeSymbolName(const std::string& cls, const std::string& method) {
    std::string out = "Java_";
    if (!mangle(cls, true, out)) return "";
    out += '_';
    if (!mangle(method, false, out)) return "";
    return out;
}

void* findNative(const std::string& cls, const std::string& method) {
    std::string symbol = nativeSymbolName(cls, method);
    if (symbol.empty()) {
        jni::log(LogLevel::Error, "callNative: '%.64s.%.64s' is not a native name", cls.c_str(), method.c_str());
        return nullptr;
    }
    void* address = dlsym(RTLD_DEFAULT, symbol.c_str());
    // Only the warning is limited to once per symbol; dlsym runs again on each call, so a library
    // loaded later can still supply the function.
    if (!address && internal::firstTime("native:" + symbol))
        jni::log(LogLevel::Warning, "no exported native %s (UnsatisfiedLinkError)", symbol.c_str());
    return address;
}

} // namespace detail
} // namespace jni
