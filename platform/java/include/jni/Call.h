#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "jni/jni_types.h"

namespace jni {

// Longest text that crosses the bridge either way.
constexpr std::size_t kMaxStringBytes = 16u * 1024u * 1024u;

// Owns one local reference and deletes it through the current thread's
// environment when it goes.
class LocalRef {
public:
    LocalRef() = default;
    explicit LocalRef(jobject ref) : _ref(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& other) noexcept : _ref(other.release()) {}
    LocalRef& operator=(LocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            _ref = other.release();
        }
        return *this;
    }

    jobject get() const { return _ref; }
    // Only for a reference that came from NewStringUTF or a string result.
    jstring string() const { return static_cast<jstring>(_ref); }
    jobject release() {
        jobject r = _ref;
        _ref = nullptr;
        return r;
    }
    void reset(jobject ref = nullptr);
    explicit operator bool() const { return _ref != nullptr; }

private:
    jobject _ref = nullptr;
};

// A static method looked up by name and signature. Owns its class reference.
struct StaticMethod {
    bool valid = false;
    jclass clazz = nullptr;
    jmethodID method = nullptr;

    StaticMethod() = default;
    StaticMethod(jclass c, jmethodID m) : valid(c && m), clazz(c), method(m) {}
    ~StaticMethod();
    StaticMethod(const StaticMethod&) = delete;
    StaticMethod& operator=(const StaticMethod&) = delete;
    StaticMethod(StaticMethod&& other) noexcept;
    StaticMethod& operator=(StaticMethod&& other) noexcept;
};

// A miss clears the pending exception and logs nothing; callers log if they want to.
StaticMethod findStaticMethod(const std::string& cls, const std::string& name, const std::string& sig);

// A new Java string; empty when the text is longer than kMaxStringBytes.
LocalRef toJava(const std::string& text);
// "" for null. Does not delete the reference.
std::string fromJava(jstring str);

// True when a call left an exception pending; clears it.
bool takePendingException();

namespace detail {

template <class T>
constexpr bool isText = std::is_same_v<T, std::string> || std::is_same_v<T, const char*> ||
                        std::is_same_v<T, char*>;

// One letter per argument: a JNI type letter, 's' for a string, 'o' for any
// other object handle, 'n' for a null.
template <class T>
constexpr char argCode() {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, jboolean>) return 'Z';
    else if constexpr (std::is_same_v<U, jbyte>) return 'B';
    else if constexpr (std::is_same_v<U, jchar>) return 'C';
    else if constexpr (std::is_same_v<U, jshort>) return 'S';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 4) return 'I';
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return 'J';
    else if constexpr (std::is_same_v<U, float>) return 'F';
    else if constexpr (std::is_same_v<U, double>) return 'D';
    else if constexpr (isText<U> || std::is_same_v<U, jstring>) return 's';
    else if constexpr (std::is_same_v<U, std::nullptr_t>) return 'n';
    else if constexpr (std::is_convertible_v<U, jobject>) return 'o';
    else {
        static_assert(sizeof(U) == 0, "this type cannot cross the bridge");
        return '?';
    }
}

// Whether sig takes the arguments in codes (NUL-terminated) and returns ret:
// a JNI type letter, 's' for a string, or '*' for anything. Logs a mismatch,
// since that is a fault in the caller. For a native the parameter types must
// match exactly: a null or an object handle stands only where the function
// takes that pointer type (a null is a jstring there).
bool argumentsFit(const std::string& sig, const char* codes, char ret, const std::string& what,
                  bool forNative = false);

template <char C> struct TypeOf;
template <> struct TypeOf<'Z'> { using native = jboolean; using passed = int; };
template <> struct TypeOf<'B'> { using native = jbyte; using passed = int; };
template <> struct TypeOf<'C'> { using native = jchar; using passed = int; };
template <> struct TypeOf<'S'> { using native = jshort; using passed = int; };
template <> struct TypeOf<'I'> { using native = jint; using passed = int; };
template <> struct TypeOf<'J'> { using native = jlong; using passed = jlong; };
template <> struct TypeOf<'F'> { using native = jfloat; using passed = double; };
template <> struct TypeOf<'D'> { using native = jdouble; using passed = double; };
template <> struct TypeOf<'s'> { using native = jstring; using passed = jstring; };
template <> struct TypeOf<'o'> { using native = jobject; using passed = jobject; };
template <> struct TypeOf<'n'> { using native = jstring; using passed = jobject; };

// Holds one argument for the length of a call: texts become Java strings
// that are deleted afterwards. passed() is what goes through "...",
// native() what an exported function takes.
template <class T, bool Text = isText<T>>
class Arg;

template <class T>
class Arg<T, true> {
public:
    using native_type = jstring;
    explicit Arg(const T& text) : _ref(toJava(text ? std::string(text) : std::string())) {}
    bool ok() const { return static_cast<bool>(_ref); }
    jstring passed() const { return _ref.string(); }
    jstring native() const { return _ref.string(); }

private:
    LocalRef _ref;
};

template <>
class Arg<std::string, true> {
public:
    using native_type = jstring;
    explicit Arg(const std::string& text) : _ref(toJava(text)) {}
    bool ok() const { return static_cast<bool>(_ref); }
    jstring passed() const { return _ref.string(); }
    jstring native() const { return _ref.string(); }

private:
    LocalRef _ref;
};

template <class T>
class Arg<T, false> {
    using Type = TypeOf<argCode<T>()>;

public:
    // A handle keeps its own pointer type, so a jclass reaches a jclass parameter.
    using native_type = std::conditional_t<argCode<T>() == 'o', T, typename Type::native>;
    explicit Arg(const T& value) : _value(value) {}
    bool ok() const { return true; }
    typename Type::passed passed() const { return convert<typename Type::passed>(); }
    native_type native() const { return convert<native_type>(); }

private:
    template <class R>
    R convert() const {
        if constexpr (std::is_same_v<R, jboolean>) return _value ? JNI_TRUE : JNI_FALSE;
        else if constexpr (argCode<T>() == 'Z') return _value ? 1 : 0;
        else return static_cast<R>(_value);
    }
    T _value;
};

template <class... Held>
bool allOk(const std::tuple<Held...>& held) {
    return std::apply([](const auto&... a) { return (true && ... && a.ok()); }, held);
}

template <class... Args>
using Held = std::tuple<Arg<std::decay_t<Args>>...>;

template <char Ret, class Call, class... Args>
auto callStatic(const std::string& cls, const std::string& name, const std::string& sig, Call call, Args&&... args)
    -> std::optional<decltype(call(std::declval<JNIEnv*>(), std::declval<const StaticMethod&>(),
                                   std::declval<Held<Args...>&>()))> {
    constexpr char codes[] = {argCode<Args>()..., '\0'};
    if (!argumentsFit(sig, codes, Ret, name)) return std::nullopt;
    StaticMethod m = findStaticMethod(cls, name, sig);
    if (!m.valid) return std::nullopt;
    Held<Args...> held{Arg<std::decay_t<Args>>(args)...};
    if (!allOk(held)) return std::nullopt;
    JNIEnv* e = env();
    auto result = call(e, m, held);
    if (takePendingException()) return std::nullopt;
    return result;
}

} // namespace detail

// Each call looks the method up, converts and releases strings, and gives
// nullopt when the method is missing, the arguments do not fit the
// signature, or the call left an exception.
template <class... Args>
bool callStaticVoid(const std::string& cls, const std::string& name, const std::string& sig, Args&&... args) {
    auto r = detail::callStatic<'V'>(
        cls, name, sig,
        [](JNIEnv* e, const StaticMethod& m, auto& held) {
            std::apply([&](auto&... a) { e->CallStaticVoidMethod(m.clazz, m.method, a.passed()...); }, held);
            return true;
        },
        std::forward<Args>(args)...);
    return r.has_value();
}

template <class... Args>
std::optional<bool> callStaticBool(const std::string& cls, const std::string& name, const std::string& sig,
                                   Args&&... args) {
    return detail::callStatic<'Z'>(
        cls, name, sig,
        [](JNIEnv* e, const StaticMethod& m, auto& held) {
            return std::apply(
                [&](auto&... a) { return e->CallStaticBooleanMethod(m.clazz, m.method, a.passed()...) != JNI_FALSE; },
                held);
        },
        std::forward<Args>(args)...);
}

template <class... Args>
std::optional<int> callStaticInt(const std::string& cls, const std::string& name, const std::string& sig,
                                 Args&&... args) {
    return detail::callStatic<'I'>(
        cls, name, sig,
        [](JNIEnv* e, const StaticMethod& m, auto& held) {
            return std::apply(
                [&](auto&... a) { return static_cast<int>(e->CallStaticIntMethod(m.clazz, m.method, a.passed()...)); },
                held);
        },
        std::forward<Args>(args)...);
}

// A null result reads as "".
template <class... Args>
std::optional<std::string> callStaticString(const std::string& cls, const std::string& name, const std::string& sig,
                                            Args&&... args) {
    return detail::callStatic<'s'>(
        cls, name, sig,
        [](JNIEnv* e, const StaticMethod& m, auto& held) {
            LocalRef result(
                std::apply([&](auto&... a) { return e->CallStaticObjectMethod(m.clazz, m.method, a.passed()...); }, held));
            return fromJava(result.string());
        },
        std::forward<Args>(args)...);
}

} // namespace jni
