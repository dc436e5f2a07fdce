/*
 * Decides which Java classes and static methods the bridge accepts. One class is checked against a
 * fixed method table, while the activity class has a replaceable name and a single method. That
 * name is the only mutable state, and it is read and written as a copy under its mutex.
 */
#include "jni/BridgeMethods.h"

#include <cstring>
#include <mutex>

#include "Internal.h"

namespace jni {

namespace {

struct ActivitySetting {
    std::mutex mutex;
    std::string cls = kDefaultActivityClass;
};

ActivitySetting& activity() {
    // Never deleted, so a call during static teardown still finds a live mutex.
    static ActivitySetting* s = new ActivitySetting;
    return *s;
}

bool inVelaTable(const std::string& name, const std::string& sig) {
    for (const BridgeMethod& m : vela::kAll)
        if (name == m.name && sig == m.signature) return true;
    return false;
}

} // namespace

std::string activityClassName() {
    ActivitySetting& s = activity();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cls;
}

void setActivityClassName(const std::string& cls) {
    ActivitySetting& s = activity();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty name restores the default, which resetBridgeSettings relies on.
    s.cls = cls.empty() ? kDefaultActivityClass : cls;
}

bool isBridgeClass(const std::string& cls) { return cls == kVelaClass || cls == activityClassName(); }

bool isBridgeMethod(const std::string& cls, const std::string& name, const std::string& sig) {
    if (cls == kVelaClass) return inVelaTable(name, sig);
    return cls == activityClassName() && name == kCheckShaderEffectOpen.name &&
           sig == kCheckShaderEffectOpen.signature;
}

std::string bridgeClassOf(const std::string& name, const std::string& sig) {
    // The table goes first, so a pair found in both places resolves to kVelaClass.
    if (inVelaTable(name, sig)) return kVelaClass;
    if (name == kCheckShaderEffectOpen.name && sig == kCheckShaderEffectOpen.signature) return activityClassName();
    return "";
}

namespace internal {
void resetBridgeSettings() { setActivityClassName(""); }
} // namespace internal

} // namespace jni
