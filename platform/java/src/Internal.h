#pragma once

#include <string>
#include <vector>

namespace jni {
namespace internal {

constexpr std::size_t kMaxSignatureBytes = 512;
constexpr std::size_t kMaxSignatureArgs = 32;
constexpr std::size_t kMaxNameBytes = 256;

// A method descriptor split into its argument and return types, e.g.
// "(Ljava/lang/String;I)V" -> {"Ljava/lang/String;", "I"}, "V".
struct Signature {
    std::vector<std::string> args;
    std::string result;
};
bool parseSignature(const std::string& text, Signature& out);
bool isStringType(const std::string& type);
bool isObjectType(const std::string& type);

// True the first time a key is seen since the last reset.
bool firstTime(const std::string& key);

void resetLog();
void resetBridgeSettings();

} // namespace internal
} // namespace jni
