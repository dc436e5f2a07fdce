#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jni/JValue.h"

namespace jni {

// What the JVM would run: the static methods behind FindClass,
// GetStaticMethodID and CallStatic*Method. Implementations are called from any
// thread, and may be re-entered by natives they call back.
class JavaSide {
public:
    virtual ~JavaSide() = default;

    virtual bool hasClass(const std::string& cls) const = 0;
    virtual bool hasStaticMethod(const std::string& cls, const std::string& name, const std::string& sig) const = 0;
    // Arguments in signature order: booleans as Bool, byte/char/short/int as
    // Int, long as Long, float/double as Double, strings as String, null and
    // other objects as Void.
    virtual JValue invokeStatic(const std::string& cls, const std::string& name, const std::string& sig,
                                const std::vector<JValue>& args) = 0;
};

// Thread-safe. Null removes the side: every lookup then fails. A call already
// running keeps the side it started with alive until it returns.
void setJavaSide(std::shared_ptr<JavaSide> side);
std::shared_ptr<JavaSide> javaSide();

// No Java side, no live references or string copies, default activity class
// and log function, and no pending exception on the calling thread. Method ids
// stay valid, as they would while a class stays loaded.
void resetForTests();

// Local references (classes and strings) not yet deleted, on every thread.
long liveLocalRefsForTests();
// GetStringUTFChars copies not yet released.
long liveStringCharsForTests();

} // namespace jni
