#pragma once

#include <string>

namespace jni {

struct BridgeMethod {
    const char* name;
    const char* signature;
};

// The Java bridge class and the static methods the game may call on it.
// Both Java sides refuse anything else.
constexpr const char* kVelaClass = "com/android/client/Vela";

namespace vela {
constexpr BridgeMethod pay{"pay", "(I)V"};
constexpr BridgeMethod getPaymentDatas{"getPaymentDatas", "()Ljava/lang/String;"};
constexpr BridgeMethod hasRewardAd{"hasRewardAd", "(Ljava/lang/String;)Z"};
constexpr BridgeMethod showRewardAd{"showRewardAd", "(Ljava/lang/String;I)V"};
constexpr BridgeMethod hasFull{"hasFull", "(Ljava/lang/String;)Z"};
constexpr BridgeMethod showFullAd{"showFullAd", "(Ljava/lang/String;)V"};
constexpr BridgeMethod hasBanner{"hasBanner", "(Ljava/lang/String;)Z"};
constexpr BridgeMethod showBanner{"showBanner", "(I)V"};
constexpr BridgeMethod closeBanner{"closeBanner", "()V"};
constexpr BridgeMethod getConfig{"getConfig", "(I)Ljava/lang/String;"};
constexpr BridgeMethod getRemoteConfigString{"getRemoteConfigString", "(Ljava/lang/String;)Ljava/lang/String;"};
// Name, then one "key,value" text.
constexpr BridgeMethod trackEvent{"trackEvent", "(Ljava/lang/String;Ljava/lang/String;)V"};
constexpr BridgeMethod login{"login", "()V"};
constexpr BridgeMethod logout{"logout", "()V"};
constexpr BridgeMethod isLogin{"isLogin", "()Z"};
constexpr BridgeMethod me{"me", "()Ljava/lang/String;"};
constexpr BridgeMethod rate{"rate", "()V"};
constexpr BridgeMethod query{"query", "(I)V"};
constexpr BridgeMethod cancelLocalMessage{"cancelLocalMessage", "(Ljava/lang/String;)V"};

constexpr BridgeMethod kAll[] = {
    pay, getPaymentDatas, hasRewardAd, showRewardAd, hasFull, showFullAd, hasBanner,
    showBanner, closeBanner, getConfig, getRemoteConfigString, trackEvent, login, logout,
    isLogin, me, rate, query, cancelLocalMessage,
};

// Natives of the class that the Java side calls back; the game exports them.
namespace native {
constexpr BridgeMethod pr{"pr", "(II)V"};    // pay id, result (0 success)
constexpr BridgeMethod rr{"rr", "(ZI)V"};    // ok, ad kind
constexpr BridgeMethod sns{"sns", "(IZI)V"}; // kind (1 login), ok, extra
} // namespace native
} // namespace vela

// The activity's own static method, on the activity class.
constexpr BridgeMethod kCheckShaderEffectOpen{"checkShaderEffectOpen", "()Z"};
constexpr const char* kDefaultActivityClass = "com/android/client/AppActivity";

// The activity class is a setting of the application; thread-safe.
std::string activityClassName();
// Empty restores the default.
void setActivityClassName(const std::string& cls);

// True when cls.name with sig is in the table above.
bool isBridgeMethod(const std::string& cls, const std::string& name, const std::string& sig);
// The table's class for a method, or "" when the table has no such method.
std::string bridgeClassOf(const std::string& name, const std::string& sig);
bool isBridgeClass(const std::string& cls);

} // namespace jni
