#pragma once

#include <string>
#include <tuple>
#include <utility>

#include "jni/Call.h"

namespace jni {

namespace detail {

// The exported function Java_<class>_<method>, or null; a miss is logged once per name.
void* findNative(const std::string& cls, const std::string& method);
// The exported name as a JVM would look it up ("" when a name cannot be mangled).
std::string nativeSymbolName(const std::string& cls, const std::string& method);

// Like a JVM's native frame: local references made on this thread while it
// lives are deleted when it ends, and a pending exception is dropped (logged).
class NativeFrame {
public:
    NativeFrame();
    ~NativeFrame();
    NativeFrame(const NativeFrame&) = delete;
    NativeFrame& operator=(const NativeFrame&) = delete;
};

// A local reference to cls, known to the Java side or not.
jclass classRef(const std::string& cls);

} // namespace detail

// Calls the game's exported native for cls.method on the calling thread, as a
// JVM does: with jni::env(), the class, and the arguments converted to the
// signature's types (texts become Java strings for the length of the call).
// False when there is no such export or the arguments do not fit sig (only
// void natives are called). Executables that use it need ENABLE_EXPORTS.
template <class... Args>
bool callNative(const std::string& cls, const std::string& method, const std::string& sig, Args&&... args) {
    constexpr char codes[] = {detail::argCode<Args>()..., '\0'};
    if (!detail::argumentsFit(sig, codes, 'V', method, true)) return false;
    void* symbol = detail::findNative(cls, method);
    if (!symbol) return false;

    detail::NativeFrame frame;
    jclass clazz = detail::classRef(cls);
    detail::Held<Args...> held{detail::Arg<std::decay_t<Args>>(args)...};
    if (!clazz || !detail::allOk(held)) return false;
    using Function = void (*)(JNIEnv*, jclass, typename detail::Arg<std::decay_t<Args>>::native_type...);
    auto function = reinterpret_cast<Function>(symbol);
    std::apply([&](const auto&... a) { function(env(), clazz, a.native()...); }, held);
    return true;
}

} // namespace jni
