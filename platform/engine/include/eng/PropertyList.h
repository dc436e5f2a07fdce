#pragma once

#include <cstddef>
#include <string>

#include "eng/Value.h"

namespace eng {

// XML property lists (sprite sheets, particle lists), read into Values:
// dict -> ValueMap, array -> ValueVector, string/date/data -> string,
// integer -> int, real -> double, true/false -> bool.
class PropertyList {
public:
    static constexpr int kMaxDepth = 64;                      // nested dicts and arrays
    static constexpr std::size_t kMaxBytes = 16u * 1024 * 1024; // whole document
    static constexpr std::size_t kMaxValues = 1000000;        // values in one document

    // Null (logged) for a missing file or anything that is not a well-formed
    // list within the caps. The root is the plist's single value.
    static Value read(const std::string& path);
    static Value parse(const std::string& text, const std::string& nameForLog = "");
    static Value parse(const char* data, std::size_t size, const std::string& nameForLog = "");

    // The XML text of a value; nulls inside a dict or array are left out.
    static std::string write(const Value& root);
    // Through FileUtils' atomic write.
    static bool writeToFile(const Value& root, const std::string& path);
};

} // namespace eng
