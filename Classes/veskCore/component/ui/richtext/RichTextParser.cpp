/*
 * Splits tagged text into start tags, end tags and text runs and reports them through callbacks in
 * source order. parse() collects characters in a pending run; at a '<' it lets readTag() try, and
 * on success sends the pending run first, then the tag. On failure the '<' joins the run and the
 * scan goes on with the next character. Entities are decoded after the split, so an encoded '<'
 * comes out as text and opens no tag. End tags are not matched to start tags here.
 */
#include "veskCore/component/ui/richtext/RichTextParser.h"

#include <cctype>

namespace qk {
namespace {

// The cast matters for bytes above 127, as in UTF-8: where char is signed they would be negative,
// which isalnum does not accept.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':';
}
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

struct Entity {
    const char* name;
    char value;
};
constexpr Entity kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Reads a tag starting at s[pos] == '<'; false when it is not a tag.
bool readTag(const std::string& s, std::size_t pos, std::size_t& end, bool& closing, std::string& name,
             RichAttributes& attributes, bool& selfClosing) {
    std::size_t i = pos + 1;
    closing = i < s.size() && s[i] == '/';
    if (closing) ++i;
    const std::size_t nameBegin = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    // A name has to start with a letter, so "<3" and "< b" stay text.
    if (i == nameBegin || !std::isalpha(static_cast<unsigned char>(s[nameBegin]))) return false;
    name = s.substr(nameBegin, i - nameBegin);
    selfClosing = false;
    while (true) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) return false;
        if (s[i] == '>') break;
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
            selfClosing = true;
            ++i;
            break;
        }
        if (closing || !isNameChar(s[i])) return false;
        const std::size_t keyBegin = i;
        while (i < s.size() && isNameChar(s[i])) ++i;
        std::string key = s.substr(keyBegin, i - keyBegin);
        while (i < s.size() && isSpace(s[i])) ++i;
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && isSpace(s[i])) ++i;
            if (i >= s.size()) return false;
            if (s[i] == '"' || s[i] == '\'') {
                // Everything up to the matching quote is the value, '>' included. In <a b="xy">
                // the opening quote is at 5 and close is 8, so substr(6, 2) gives xy and i goes on
                // at 9.
                const std::size_t close = s.find(s[i], i + 1);
                if (close == std::string::npos) return false;
                value = s.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t valueBegin = i;
                while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '<') ++i;
                value = s.substr(valueBegin, i - valueBegin);
            }
        }
        // Past the limit attributes are still read, so that the end of the tag is found, but not
        // stored. Below it a repeated key keeps its last value.
        if (attributes.size() < RichTextParser::kMaxAttributes)
            attributes[key] = RichTextParser::decodeEntities(value);
    }
    // Both ways out of the loop leave i on the '>'.
    end = i + 1;
    return true;
}

} // namespace

// Works in one pass and does not read its output again: "&amp;lt;" becomes "&lt;", not "<". An
// unknown or cut-off entity is copied as it stands.
std::string RichTextParser::decodeEntities(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == '&') {
            for (const Entity& e : kEntities) {
                if (text.compare(i, std::char_traits<char>::length(e.name), e.name) == 0) {
                    out += e.value;
                    i += std::char_traits<char>::length(e.name);
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) out += text[i++];
    }
    return out;
}

void RichTextParser::parse(const std::string& source, const Handler& handler) {
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        if (handler.text) handler.text(decodeEntities(pending));
        pending.clear();
    };
    for (std::size_t i = 0; i < source.size();) {
        if (source[i] == '<') {
            std::size_t end = 0;
            bool closing = false, selfClosing = false;
            std::string name;
            RichAttributes attributes;
            if (readTag(source, i, end, closing, name, attributes, selfClosing)) {
                flush();
                if (closing) {
                    if (handler.endTag) handler.endTag(name);
                } else {
                    if (handler.startTag) handler.startTag(name, attributes);
                    // A self-closing tag reports its end at once, so handlers see the same calls
                    // as for an empty pair of tags.
                    if (selfClosing && handler.endTag) handler.endTag(name);
                }
                i = end;
                continue;
            }
        }
        pending += source[i++];
    }
    flush();
}

} // namespace qk
