#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace qk {

using RichAttributes = std::map<std::string, std::string>;

// A forgiving reader of the tag language: start tags with attributes, end
// tags and text. Anything that is not a well-formed tag stays text, so
// unclosed <br> and <img ...> work and a bare "&" is kept. Text and attribute
// values have the five standard entities decoded.
class RichTextParser {
public:
    struct Handler {
        std::function<void(const std::string& name, const RichAttributes& attributes)> startTag;
        std::function<void(const std::string& name)> endTag;
        std::function<void(const std::string& text)> text;
    };
    static constexpr std::size_t kMaxAttributes = 32;

    static void parse(const std::string& source, const Handler& handler);
    static std::string decodeEntities(const std::string& text);
};

} // namespace qk
