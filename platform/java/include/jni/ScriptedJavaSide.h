#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jni/JavaSide.h"

namespace jni {

// A Java side for tests. It starts with every method of the bridge table
// present, answering the default of its return type (nothing, false, 0, "");
// the class of a method is the table's. Thread-safe.
class ScriptedJavaSide : public JavaSide {
public:
    using Handler = std::function<JValue(const std::vector<JValue>& args)>;

    struct Call {
        std::string cls;
        std::string name;
        std::string sig;
        std::vector<JValue> args;
    };

    ScriptedJavaSide();

    // False (logged) for a method outside the table. Handlers run outside the
    // side's lock, so they may call natives or the environment.
    bool define(const std::string& name, const std::string& sig, Handler handler);
    bool returns(const std::string& name, const std::string& sig, JValue value);
    // Makes the method missing, so that lookups fail.
    void remove(const std::string& name, const std::string& sig);

    // Every call that reached a present method, in order, with its arguments.
    std::vector<Call> calls() const;
    // Only the calls of one method.
    std::vector<Call> callsOf(const std::string& name) const;
    void clearCalls();

    // Runs fn on a second thread and joins it: a stand-in for the JVM's own threads.
    void onJavaThread(const std::function<void()>& fn);

    long liveLocalRefsForTests() const { return jni::liveLocalRefsForTests(); }
    long liveStringCharsForTests() const { return jni::liveStringCharsForTests(); }

    bool hasClass(const std::string& cls) const override;
    bool hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) const override;
    JValue invokeStatic(const std::string& cls, const std::string& name, const std::string& sig,
                        const std::vector<JValue>& args) override;

private:
    using Key = std::pair<std::string, std::string>;
    Key keyOf(const std::string& cls, const std::string& name, const std::string& sig) const;

    mutable std::mutex _mutex;
    std::map<Key, Handler> _methods; // keyed by class and name + signature
    std::vector<Call> _calls;
};

} // namespace jni
