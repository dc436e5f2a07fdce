/*
 * Splits a JNI method descriptor into its argument and return types in one pass from left to
 * right. parseSignature handles the parentheses and limits, and readType consumes one type at a
 * time, moving the shared position past it.
 */
#include "Internal.h"

namespace jni {
namespace internal {

namespace {

constexpr int kMaxArrayDepth = 8;

// One field type starting at pos; pos moves past it.
bool readType(const std::string& text, std::size_t& pos, bool allowVoid, std::string& out) {
    std::size_t start = pos;
    int depth = 0;
    while (pos < text.size() && text[pos] == '[') {
        if (++depth > kMaxArrayDepth) return false;
        ++pos;
    }
    if (pos >= text.size()) return false;
    char c = text[pos];
    switch (c) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': case 'J': case 'F': case 'D':
        ++pos;
        break;
    case 'V':
        // Void is accepted only as a plain return type, so "(V)V" and "()[V" both fail.
        if (!allowVoid || depth > 0) return false;
        ++pos;
        break;
    case 'L': {
        std::size_t end = text.find(';', pos);
        // A class name needs at least one character and no nested descriptors.
        if (end == std::string::npos || end == pos + 1) return false;
        for (std::size_t i = pos + 1; i < end; ++i)
            if (text[i] == '(' || text[i] == ')' || text[i] == '[' || text[i] == '.') return false;
        pos = end + 1;
        break;
    }
    default: return false;
    }
    // Copies from before the brackets, so an array type such as "[[I" stays whole.
    out.assign(text, start, pos - start);
    return true;
}

} // namespace

// Use out only when this returns true: a failure part way leaves the arguments read so far. In
// "(I[J)V" the loop reads "I" at 1 and "[J" at 2, stops at the ')' at 4, and the result read at 5
// ends at 6, the text's size.
bool parseSignature(const std::string& text, Signature& out) {
    out = Signature{};
    if (text.size() > kMaxSignatureBytes || text.size() < 3 || text[0] != '(') return false;
    std::size_t pos = 1;
    while (pos < text.size() && text[pos] != ')') {
        if (out.args.size() >= kMaxSignatureArgs) return false;
        std::string type;
        if (!readType(text, pos, false, type)) return false;
        out.args.push_back(std::move(type));
    }
    if (pos >= text.size()) return false;
    ++pos;
    // The whole text must be used up, so "()VI" is rejected.
    if (!readType(text, pos, true, out.result) || pos != text.size()) return false;
    return true;
}

bool isStringType(const std::string& type) { return type == "Ljava/lang/String;"; }

bool isObjectType(const std::string& type) { return !type.empty() && (type[0] == 'L' || type[0] == '['); }

} // namespace internal
} // namespace jni
