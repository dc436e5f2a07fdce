/*
 * Plays the Java side of the bridge with handlers kept in a table, and records the calls made to
 * it. The constructor fills the table with default answers, define and returns replace them, and
 * invokeStatic looks a handler up, records the call and runs it. Table keys come from keyOf, which
 * gives an empty key for anything that is not a bridge method. One mutex guards both the table and
 * the call list, and handlers run outside it.
 */
#include "jni/ScriptedJavaSide.h"

#include <thread>

#include "Internal.h"
#include "jni/BridgeMethods.h"
#include "jni/Log.h"

namespace jni {

namespace {

JValue defaultFor(const std::string& sig) {
    internal::Signature parsed;
    if (!internal::parseSignature(sig, parsed)) return JValue();
    // A successful parse leaves at least one character in the result, so index 0 exists. Void,
    // arrays and objects other than strings fall to the default case.
    switch (parsed.result[0]) {
    case 'Z': return JValue(false);
    case 'B': case 'C': case 'S': case 'I': return JValue(jint(0));
    case 'J': return JValue(jlong(0));
    case 'F': case 'D': return JValue(0.0);
    default: return internal::isStringType(parsed.result) ? JValue("") : JValue();
    }
}

ScriptedJavaSide::Handler constant(JValue value) {
    return [value](const std::vector<JValue>&) { return value; };
}

} // namespace

// Gives the bridge methods an answer before any script is set, so a test need only define the ones
// it cares about. Name and signature are joined in the key, which keeps overloads apart.
ScriptedJavaSide::ScriptedJavaSide() {
    for (const BridgeMethod& m : vela::kAll)
        _methods[Key(kVelaClass, std::string(m.name) + m.signature)] = constant(defaultFor(m.signature));
    // The activity class is looked up per call, so its method is keyed without one.
    _methods[Key("", std::string(kCheckShaderEffectOpen.name) + kCheckShaderEffectOpen.signature)] =
        constant(JValue(false));
}

ScriptedJavaSide::Key ScriptedJavaSide::keyOf(const std::string& cls, const std::string& name,
                                              const std::string& sig) const {
    if (!isBridgeMethod(cls, name, sig)) return Key();
    // Any class other than kVelaClass is reduced to an empty one, to match the key the constructor
    // used for the activity's method.
    return Key(cls == kVelaClass ? cls : std::string(), name + sig);
}

bool ScriptedJavaSide::define(const std::string& name, const std::string& sig, Handler handler) {
    std::string cls = bridgeClassOf(name, sig);
    Key key = keyOf(cls, name, sig);
    if (key.second.empty()) {
        jni::log(LogLevel::Error, "ScriptedJavaSide: %s%s is not a bridge method", name.c_str(), sig.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // A null handler restores the default answer; storing it as it is would make a later
    // invokeStatic throw std::bad_function_call.
    _methods[key] = handler ? std::move(handler) : constant(defaultFor(sig));
    return true;
}

bool ScriptedJavaSide::returns(const std::string& name, const std::string& sig, JValue value) {
    return define(name, sig, constant(std::move(value)));
}

// Afterwards hasStaticMethod reports false and invokeStatic refuses the method, until define adds
// it again. This differs from defining a null handler, which keeps the method callable.
void ScriptedJavaSide::remove(const std::string& name, const std::string& sig) {
    Key key = keyOf(bridgeClassOf(name, sig), name, sig);
    std::lock_guard<std::mutex> lock(_mutex);
    _methods.erase(key);
}

std::vector<ScriptedJavaSide::Call> ScriptedJavaSide::calls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _calls;
}

std::vector<ScriptedJavaSide::Call> ScriptedJavaSide::callsOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Call> out;
    for (const Call& c : _calls)
        if (c.name == name) out.push_back(c);
    return out;
}

void ScriptedJavaSide::clearCalls() {
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.clear();
}

// Runs fn on a new thread and blocks until it ends, which is why capturing fn by reference works.
// The caller must not hold a lock that fn needs, or the join never returns.
void ScriptedJavaSide::onJavaThread(const std::function<void()>& fn) {
    std::thread thread([&fn] {
        if (fn) fn();
    });
    thread.join();
}

bool ScriptedJavaSide::hasClass(const std::string& cls) const { return isBridgeClass(cls); }

bool ScriptedJavaSide::hasStaticMethod(const std::string& cls, const std::string& name,
                                       const std::string& sig) const {
    Key key = keyOf(cls, name, sig);
    if (key.second.empty()) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    return _methods.count(key) != 0;
}

JValue ScriptedJavaSide::invokeStatic(const std::string& cls, const std::string& name, const std::string& sig,
                                      const std::vector<JValue>& args) {
    Key key = keyOf(cls, name, sig);
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = key.second.empty() ? _methods.end() : _methods.find(key);
        if (it == _methods.end()) {
            jni::log(LogLevel::Error, "ScriptedJavaSide: call to %s.%s%s refused", cls.c_str(), name.c_str(),
                     sig.c_str());
            return JValue();
        }
        handler = it->second;
        // Recorded before the handler runs, so a handler that reads calls() finds its own call
        // there. Refused calls are not recorded.
        _calls.push_back(Call{cls, name, sig, args});
    }
    // Runs on a copy with the mutex released, so a handler may call define, remove or invokeStatic
    // on this object without deadlock, even to replace itself.
    return handler(args);
}

} // namespace jni
