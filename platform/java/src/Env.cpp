/*
 * Implements the subset of JNIEnv that the bridge uses, without a Java VM. Classes and strings
 * become entries in a process-wide reference table, and method ids point at permanent records. A
 * call checks its id, reads its arguments by the parsed signature and passes them to the installed
 * JavaSide. One mutex guards the shared tables and is released before the side is asked anything,
 * since the side may call back in. Pending exceptions and native frames belong to each thread.
 */
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "Internal.h"
#include "jni/Call.h"
#include "jni/JavaSide.h"
#include "jni/Log.h"
#include "jni/Native.h"
#include "jni/jni_types.h"

// Method ids point at these; they live as long as the process.
struct _jmethodID {
    // The three names form the lookup key. The parsed form is kept beside them so that each call
    // can read its arguments without parsing again.
    std::string cls;
    std::string name;
    std::string sig;
    jni::internal::Signature parsed;
};

namespace jni {

namespace {

// A game that forgets DeleteLocalRef in a loop fills this; past it new
// references fail instead of growing without bound.
constexpr std::size_t kMaxLiveRefs = 65536;
constexpr std::size_t kMaxLiveChars = 65536;
// Ids are never freed, so this bounds their growth. Asking again for a known method reuses its id
// and does not count.
constexpr std::size_t kMaxMethodIds = 4096;

// One of the two pointers is set, and the address it owns is the reference handed out. A set
// classObject marks the entry as a class.
struct RefEntry {
    uint64_t serial = 0;
    std::unique_ptr<_jclass> classObject;
    std::unique_ptr<_jstring> stringObject;
    std::string text; // the class name or the string's bytes
};

// The mutex guards all the other members. A deque holds the methods because push_back leaves
// existing elements where they are, which keeps ids valid. The index finds an id by its names, and
// the set tells whether a pointer is an id at all.
struct State {
    std::mutex mutex;
    std::shared_ptr<JavaSide> side;
    std::unordered_map<const _jobject*, RefEntry> refs;
    uint64_t nextSerial = 1;
    std::unordered_map<const char*, std::unique_ptr<char[]>> chars;
    std::deque<_jmethodID> methods;
    std::map<std::tuple<std::string, std::string, std::string>, _jmethodID*> methodIndex;
    std::unordered_set<const _jmethodID*> methodSet;
};

State& state() {
    // Never destroyed: method ids and Java threads may outlive static teardown.
    static State* s = new State;
    return *s;
}

struct FrameRef {
    const _jobject* ref;
    uint64_t serial;
};
// One list per open NativeFrame, innermost last. References made with no frame open stay until
// DeleteLocalRef or a reset.
thread_local std::vector<std::vector<FrameRef>> t_frames;

// Caller holds the lock.
jobject addRefLocked(State& s, bool isClass, std::string text) {
    if (s.refs.size() >= kMaxLiveRefs) {
        if (internal::firstTime("refs-full"))
            jni::log(LogLevel::Error, "local reference table full (%zu live); references are leaking", s.refs.size());
        return nullptr;
    }
    RefEntry entry;
    entry.serial = s.nextSerial++;
    entry.text = std::move(text);
    jobject ref;
    if (isClass) {
        entry.classObject = std::make_unique<_jclass>();
        ref = entry.classObject.get();
    } else {
        entry.stringObject = std::make_unique<_jstring>();
        ref = entry.stringObject.get();
    }
    if (!t_frames.empty()) t_frames.back().push_back({ref, entry.serial});
    // Moving the entry moves ownership but not the object, so ref stays valid as both key and
    // result.
    s.refs.emplace(ref, std::move(entry));
    return ref;
}

jobject addRef(bool isClass, std::string text) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return addRefLocked(s, isClass, std::move(text));
}

// The live entry of ref with the wanted kind, or null. Caller holds the lock.
const RefEntry* findLocked(State& s, const _jobject* ref, bool wantClass) {
    auto it = s.refs.find(ref);
    if (it == s.refs.end()) return nullptr;
    // A class passed where a string is wanted, or the reverse, counts as not found.
    if (wantClass != static_cast<bool>(it->second.classObject)) return nullptr;
    return &it->second;
}

// Returns an owning copy, so the side survives its use outside the lock even if setJavaSide
// replaces it meanwhile.
std::shared_ptr<JavaSide> currentSide() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.side;
}

// Looks the pointer up by value and never follows it first, so a garbage id is rejected without
// being read. The result can be used unlocked, as records are neither changed nor removed.
const _jmethodID* liveMethod(jmethodID id) {
    if (!id) return nullptr;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.methodSet.count(id) ? id : nullptr;
}

// A null, deleted or non-string reference becomes a default JValue, and the call still goes ahead.
JValue stringArgument(jobject ref, const _jmethodID& m) {
    if (!ref) return JValue();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const RefEntry* e = findLocked(s, ref, false)) return JValue(e->text);
    if (internal::firstTime("bad-arg:" + m.name))
        jni::log(LogLevel::Error, "%s%s: a string argument is not a live string reference", m.name.c_str(),
                 m.sig.c_str());
    return JValue();
}

// Reads the arguments the signature promises from "...".
std::vector<JValue> readArguments(const _jmethodID& m, va_list args) {
    std::vector<JValue> out;
    out.reserve(m.parsed.args.size());
    for (const std::string& type : m.parsed.args) {
        // Variadic arguments are promoted: bool and small integers arrive as int, float as double.
        // For (ZJF)V the reads are therefore int, jlong, double; another type or order would
        // misread what follows.
        switch (type[0]) {
        case 'Z': out.emplace_back(va_arg(args, int) != 0); break;
        case 'B': case 'C': case 'S': case 'I': out.emplace_back(static_cast<jint>(va_arg(args, int))); break;
        case 'J': out.emplace_back(static_cast<jlong>(va_arg(args, jlong))); break;
        case 'F': case 'D': out.emplace_back(va_arg(args, double)); break;
        default: {
            // Non-string objects have to be read as well, to move the list on to the next
            // argument, though their value is dropped.
            jobject ref = va_arg(args, jobject);
            out.push_back(internal::isStringType(type) ? stringArgument(ref, m) : JValue());
        }
        }
    }
    return out;
}

} // namespace

// Each thread gets its own environment, so an exception pending on one is not seen by another.
JNIEnv* env() {
    thread_local JNIEnv t_env;
    return &t_env;
}

void setJavaSide(std::shared_ptr<JavaSide> side) {
    State& s = state();
    std::shared_ptr<JavaSide> old;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        old = std::move(s.side);
        s.side = std::move(side);
    }
    // Dropped unlocked: a side's destructor may join a thread that is inside the environment.
    old.reset();
}

std::shared_ptr<JavaSide> javaSide() { return currentSide(); }

// The side goes first, so that a destructor which joins its thread does so before the tables are
// emptied. Method ids are kept, and ids cached by callers stay valid. Frames and the pending
// exception are reset for the calling thread only.
void resetForTests() {
    setJavaSide(nullptr);
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.refs.clear();
        s.chars.clear();
    }
    t_frames.clear();
    env()->ExceptionClear();
    internal::resetBridgeSettings();
    internal::resetLog();
}

long liveLocalRefsForTests() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<long>(s.refs.size());
}

long liveStringCharsForTests() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<long>(s.chars.size());
}

namespace detail {

NativeFrame::NativeFrame() { t_frames.emplace_back(); }

// Releases the references made on this thread while the frame was innermost, as a Java VM does
// when a native returns. Those already deleted are simply not found.
NativeFrame::~NativeFrame() {
    if (t_frames.empty()) return; // reset while the frame was open
    std::vector<FrameRef> made = std::move(t_frames.back());
    t_frames.pop_back();
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const FrameRef& r : made) {
            auto it = s.refs.find(r.ref);
            // The serial tells a reference made here from a later one at the same address.
            if (it != s.refs.end() && it->second.serial == r.serial) s.refs.erase(it);
        }
    }
    JNIEnv* e = env();
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        jni::log(LogLevel::Warning, "a native returned with an exception pending; dropped");
    }
}

// Makes a class reference without asking the side. A full table gives null and sets no exception.
jclass classRef(const std::string& cls) { return static_cast<jclass>(addRef(true, cls)); }

} // namespace detail

} // namespace jni

using jni::LogLevel;

jclass _JNIEnv::FindClass(const char* name) {
    if (!name || !*name || std::strlen(name) > jni::internal::kMaxNameBytes) {
        _pendingException = true;
        return nullptr;
    }
    // The shared pointer is taken under the lock, but hasClass runs without it.
    std::shared_ptr<jni::JavaSide> side = jni::currentSide();
    if (!side || !side->hasClass(name)) {
        _pendingException = true; // NoClassDefFoundError
        return nullptr;
    }
    jclass c = static_cast<jclass>(jni::addRef(true, name));
    if (!c) _pendingException = true;
    return c;
}

// Works in two locked steps with the side asked in between: first the class reference is turned
// into a name, then the id is found or created. Every failure returns null with an exception
// pending.
jmethodID _JNIEnv::GetStaticMethodID(jclass clazz, const char* name, const char* sig) {
    if (!clazz || !name || !sig || std::strlen(name) > jni::internal::kMaxNameBytes ||
        std::strlen(sig) > jni::internal::kMaxSignatureBytes) {
        _pendingException = true;
        return nullptr;
    }
    std::string cls;
    jni::State& s = jni::state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const jni::RefEntry* e = jni::findLocked(s, clazz, true);
        if (!e) {
            if (jni::internal::firstTime(std::string("bad-class:") + name))
                jni::log(LogLevel::Error, "GetStaticMethodID(%s): not a live class reference", name);
            _pendingException = true;
            return nullptr;
        }
        cls = e->text;
    }
    jni::internal::Signature parsed;
    std::shared_ptr<jni::JavaSide> side = jni::currentSide();
    if (!jni::internal::parseSignature(sig, parsed) || !side || !side->hasStaticMethod(cls, name, sig)) {
        _pendingException = true; // NoSuchMethodError
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    auto key = std::make_tuple(cls, std::string(name), std::string(sig));
    // Searched under the same lock as the insertion below, so two threads asking for one method
    // get the same id.
    auto it = s.methodIndex.find(key);
    if (it != s.methodIndex.end()) return it->second;
    if (s.methods.size() >= jni::kMaxMethodIds) {
        if (jni::internal::firstTime("methods-full")) jni::log(LogLevel::Error, "too many distinct method ids");
        _pendingException = true;
        return nullptr;
    }
    s.methods.push_back(_jmethodID{cls, name, sig, std::move(parsed)});
    _jmethodID* id = &s.methods.back();
    s.methodIndex.emplace(std::move(key), id);
    s.methodSet.insert(id);
    return id;
}

namespace {

// Runs one static call. Sets the pending exception and gives Void when the
// method id is bad or the side no longer has the method. *result gets the
// method's declared result type.
jni::JValue invoke(bool& pending, jmethodID methodID, va_list args, const char* call,
                   char expected, std::string* resultType) {
    const _jmethodID* m = jni::liveMethod(methodID);
    if (!m) {
        pending = true;
        if (jni::internal::firstTime(std::string("bad-method:") + call))
            jni::log(LogLevel::Error, "%s with an invalid method id", call);
        return jni::JValue();
    }
    // Set only once the id is known to be good; with a bad id the caller's string stays as it was.
    if (resultType) *resultType = m->parsed.result;
    // Reduces the declared result to one letter: a string gives 's', another object 'o', and a
    // primitive such as "I" its own letter.
    char actual = jni::internal::isStringType(m->parsed.result) ? 's'
                  : jni::internal::isObjectType(m->parsed.result) ? 'o'
                                                                   : m->parsed.result[0];
    // Object calls may also fetch strings. An int call on a method returning Z does not fit: it
    // still runs, with its effects, but its result is replaced by a default JValue.
    bool fits = actual == expected || (expected == 'o' && actual == 's');
    if (!fits && jni::internal::firstTime(std::string("bad-call:") + call + m->name))
        jni::log(LogLevel::Error, "%s on %s%s, which returns another type", call, m->name.c_str(), m->sig.c_str());
    std::vector<jni::JValue> values = jni::readArguments(*m, args);
    std::shared_ptr<jni::JavaSide> side = jni::currentSide();
    // Asked again on each call because an id outlives the side that approved it, and the activity
    // class name can change in between.
    if (!side || !side->hasStaticMethod(m->cls, m->name, m->sig)) {
        pending = true;
        return jni::JValue();
    }
    // No lock is held here, so the side can use the environment or call natives itself.
    jni::JValue r = side->invokeStatic(m->cls, m->name, m->sig, values);
    return fits ? r : jni::JValue();
}

} // namespace

// The class argument is ignored here and in the calls below, since the method id already names its
// class.
void _JNIEnv::CallStaticVoidMethodV(jclass, jmethodID methodID, va_list args) {
    invoke(_pendingException, methodID, args, "CallStaticVoidMethod", 'V', nullptr);
}

jboolean _JNIEnv::CallStaticBooleanMethodV(jclass, jmethodID methodID, va_list args) {
    return invoke(_pendingException, methodID, args, "CallStaticBooleanMethod", 'Z', nullptr).asBool()
               ? JNI_TRUE
               : JNI_FALSE;
}

jint _JNIEnv::CallStaticIntMethodV(jclass, jmethodID methodID, va_list args) {
    return invoke(_pendingException, methodID, args, "CallStaticIntMethod", 'I', nullptr).asInt();
}

jlong _JNIEnv::CallStaticLongMethodV(jclass, jmethodID methodID, va_list args) {
    return invoke(_pendingException, methodID, args, "CallStaticLongMethod", 'J', nullptr).asLong();
}

jdouble _JNIEnv::CallStaticDoubleMethodV(jclass, jmethodID methodID, va_list args) {
    return invoke(_pendingException, methodID, args, "CallStaticDoubleMethod", 'D', nullptr).asDouble();
}

// Gives null for a non-string result type, a value of another kind, or a string that cannot be
// created. Otherwise the caller gets a new local reference to release.
jobject _JNIEnv::CallStaticObjectMethodV(jclass, jmethodID methodID, va_list args) {
    std::string type;
    jni::JValue r = invoke(_pendingException, methodID, args, "CallStaticObjectMethod", 'o', &type);
    // Strings are the only objects this bridge models.
    if (!jni::internal::isStringType(type) || r.kind() != jni::JValue::Kind::String) return nullptr;
    return NewStringUTF(r.asString().c_str());
}

// The variadic forms only wrap their argument list for the V form. va_end must run in the function
// that called va_start, so results are held in a local until then.
void _JNIEnv::CallStaticVoidMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    CallStaticVoidMethodV(clazz, methodID, args);
    va_end(args);
}

jboolean _JNIEnv::CallStaticBooleanMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    jboolean r = CallStaticBooleanMethodV(clazz, methodID, args);
    va_end(args);
    return r;
}

jint _JNIEnv::CallStaticIntMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    jint r = CallStaticIntMethodV(clazz, methodID, args);
    va_end(args);
    return r;
}

jlong _JNIEnv::CallStaticLongMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    jlong r = CallStaticLongMethodV(clazz, methodID, args);
    va_end(args);
    return r;
}

jdouble _JNIEnv::CallStaticDoubleMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    jdouble r = CallStaticDoubleMethodV(clazz, methodID, args);
    va_end(args);
    return r;
}

jobject _JNIEnv::CallStaticObjectMethod(jclass clazz, jmethodID methodID, ...) {
    va_list args;
    va_start(args, methodID);
    jobject r = CallStaticObjectMethodV(clazz, methodID, args);
    va_end(args);
    return r;
}

jstring _JNIEnv::NewStringUTF(const char* bytes) {
    if (!bytes) return nullptr;
    // Looks one byte past the limit, so a count of kMaxStringBytes + 1 means too long without
    // scanning the rest.
    std::size_t n = strnlen(bytes, jni::kMaxStringBytes + 1);
    if (n > jni::kMaxStringBytes) {
        if (jni::internal::firstTime("string-too-long"))
            jni::log(LogLevel::Error, "NewStringUTF: text longer than %zu bytes refused", jni::kMaxStringBytes);
        _pendingException = true; // OutOfMemoryError
        return nullptr;
    }
    jstring r = static_cast<jstring>(jni::addRef(false, std::string(bytes, n)));
    if (!r) _pendingException = true;
    return r;
}

// Returns a private copy that stays valid after the string reference is deleted, until
// ReleaseStringUTFChars. Failures give null but leave no exception pending.
const char* _JNIEnv::GetStringUTFChars(jstring str, jboolean* isCopy) {
    if (isCopy) *isCopy = JNI_TRUE;
    if (!str) return nullptr;
    jni::State& s = jni::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const jni::RefEntry* e = jni::findLocked(s, str, false);
    if (!e) {
        if (jni::internal::firstTime("bad-string"))
            jni::log(LogLevel::Error, "GetStringUTFChars: not a live string reference");
        return nullptr;
    }
    if (s.chars.size() >= jni::kMaxLiveChars) {
        if (jni::internal::firstTime("chars-full"))
            jni::log(LogLevel::Error, "too many string copies not released; ReleaseStringUTFChars is missing");
        return nullptr;
    }
    auto copy = std::make_unique<char[]>(e->text.size() + 1);
    std::memcpy(copy.get(), e->text.data(), e->text.size());
    copy[e->text.size()] = '\0';
    // Taken before the move, because the raw address serves as the map key and afterwards copy is
    // empty.
    const char* p = copy.get();
    s.chars.emplace(p, std::move(copy));
    return p;
}

// The address alone identifies the copy, so the string argument is not looked at.
void _JNIEnv::ReleaseStringUTFChars(jstring, const char* chars) {
    if (!chars) return;
    jni::State& s = jni::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.chars.erase(chars) && jni::internal::firstTime("bad-release"))
        jni::log(LogLevel::Error, "ReleaseStringUTFChars: characters not from GetStringUTFChars, or released twice");
}

// Counts bytes, not characters: "é" in UTF-8 gives 2. A null or dead reference gives 0.
jsize _JNIEnv::GetStringUTFLength(jstring str) {
    if (!str) return 0;
    jni::State& s = jni::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const jni::RefEntry* e = jni::findLocked(s, str, false);
    return e ? static_cast<jsize>(e->text.size()) : 0;
}

void _JNIEnv::DeleteLocalRef(jobject ref) {
    if (!ref) return;
    jni::State& s = jni::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The erase always runs, and the log key is touched only when nothing was erased. A frame may
    // still list the reference, and its destructor then skips it.
    if (!s.refs.erase(ref) && jni::internal::firstTime("bad-delete"))
        jni::log(LogLevel::Error, "DeleteLocalRef: not a live local reference, or deleted twice");
}

// The flag stays set through later successful calls until ExceptionClear, so a check can follow
// several calls but cannot tell which one failed.
jboolean _JNIEnv::ExceptionCheck() { return _pendingException ? JNI_TRUE : JNI_FALSE; }

void _JNIEnv::ExceptionClear() { _pendingException = false; }
