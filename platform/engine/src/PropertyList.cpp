/*
 * Reads XML property lists into Value trees and writes such trees back as XML, using tinyxml2.
 * read() loads a file and hands its bytes to parse(), which checks size and syntax, picks the root
 * element and lets Reader convert it recursively. Whatever goes wrong on the way, the caller gets
 * a null Value and the log one warning with the reason. In the other direction write() prints the
 * tree through writeValue(), and writeToFile() stores that text.
 */
#include "eng/PropertyList.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace eng {

namespace {

// Holds the state of one conversion: the count of values so far and the first error. parse() makes
// a fresh one for each document, so limits and messages do not carry over.
struct Reader {
    std::size_t values = 0;
    const char* error = nullptr;

    // Returns false so that callers can write "return fail(...)". The first reason is kept, so the
    // log names the innermost cause.
    bool fail(const char* why) {
        if (!error) error = why;
        return false;
    }

    // GetText() is null for an element such as <string/>, so an empty string or key becomes ""
    // here, while an empty <integer/> is refused by the number parser.
    static const char* text(const tinyxml2::XMLElement* e) {
        const char* t = e->GetText();
        return t ? t : "";
    }

    bool parseInteger(const char* t, Value& out) {
        // strtoll reports overflow only through errno and does not clear it on success, so a stale
        // ERANGE would reject a good number.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(t, &end, 10);
        while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        // The whole text must be the number, apart from white space around it: "42 " gives 42,
        // "42x" and "" fail, and 9223372036854775808 fails as out of range.
        if (end == t || !end || *end != '\0' || errno == ERANGE) return fail("bad integer");
        out = Value(static_cast<int64_t>(v));
        return true;
    }

    bool parseReal(const char* t, Value& out) {
        errno = 0;
        char* end = nullptr;
        double v = std::strtod(t, &end);
        while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        // Overflow needs no errno test: 1e400 comes back infinite and is refused here along with
        // "inf" and "nan".
        if (end == t || !end || *end != '\0' || !std::isfinite(v)) return fail("bad real");
        out = Value(v);
        return true;
    }

    bool convert(const tinyxml2::XMLElement* e, int depth, Value& out) {
        // Containers count as well as leaves, keys do not: a dict holding two integers uses three
        // of the allowance. This bounds the work that one document can cause.
        if (++values > PropertyList::kMaxValues) return fail("too many values");
        const char* name = e->Name();
        if (std::strcmp(name, "dict") == 0) {
            // The root has depth 0, so containers may sit at depths 0 to kMaxDepth - 1. The limit
            // keeps this recursion from exhausting the stack.
            if (depth >= PropertyList::kMaxDepth) return fail("nested too deep");
            ValueMap map;
            // Children come as key, value, key, value. Setting k to the value at the end of the
            // body makes the loop step on to the next key.
            for (const tinyxml2::XMLElement* k = e->FirstChildElement(); k; k = k->NextSiblingElement()) {
                if (std::strcmp(k->Name(), "key") != 0) return fail("dict entry without a key");
                const tinyxml2::XMLElement* v = k->NextSiblingElement();
                if (!v) return fail("key without a value");
                Value child;
                if (!convert(v, depth + 1, child)) return false;
                map[text(k)] = std::move(child); // a repeated key keeps the last value
                k = v;
            }
            out = Value(std::move(map));
            return true;
        }
        if (std::strcmp(name, "array") == 0) {
            if (depth >= PropertyList::kMaxDepth) return fail("nested too deep");
            ValueVector vec;
            for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
                Value child;
                if (!convert(c, depth + 1, child)) return false;
                vec.push_back(std::move(child));
            }
            out = Value(std::move(vec));
            return true;
        }
        if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
            out = Value(std::string(text(e)));
            return true;
        }
        if (std::strcmp(name, "integer") == 0) return parseInteger(text(e), out);
        if (std::strcmp(name, "real") == 0) return parseReal(text(e), out);
        if (std::strcmp(name, "true") == 0) {
            out = Value(true);
            return true;
        }
        if (std::strcmp(name, "false") == 0) {
            out = Value(false);
            return true;
        }
        return fail("unknown element");
    }
};

// Appends one value to the printer, recursing through arrays and dicts. The element names mirror
// those that Reader::convert() accepts.
void writeValue(tinyxml2::XMLPrinter& p, const Value& v) {
    switch (v.getType()) {
    case Value::Type::Null: break;
    case Value::Type::Bool:
        p.OpenElement(v.asBool() ? "true" : "false", true);
        p.CloseElement(true);
        break;
    case Value::Type::Int:
        p.OpenElement("integer", true);
        p.PushText(std::to_string(v.asInt64()).c_str());
        p.CloseElement(true);
        break;
    case Value::Type::Double: {
        char buf[64];
        // Seventeen significant digits are enough to read back the same double.
        std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
        p.OpenElement("real", true);
        p.PushText(buf);
        p.CloseElement(true);
        break;
    }
    case Value::Type::String:
        p.OpenElement("string", true);
        p.PushText(v.asString().c_str());
        p.CloseElement(true);
        break;
    case Value::Type::Vector:
        p.OpenElement("array");
        for (const Value& c : v.asValueVector()) writeValue(p, c);
        p.CloseElement();
        break;
    case Value::Type::Map:
        p.OpenElement("dict");
        for (const auto& kv : v.asValueMap()) {
            // A null has no element, so its key must be left out too; otherwise the next key would
            // be taken for its value on reading.
            if (kv.second.isNull()) continue;
            p.OpenElement("key", true);
            p.PushText(kv.first.c_str());
            p.CloseElement(true);
            writeValue(p, kv.second);
        }
        p.CloseElement();
        break;
    }
}

} // namespace

Value PropertyList::read(const std::string& path) {
    FileUtils* files = FileUtils::instance();
    std::string full = files->fullPath(path);
    if (full.empty()) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (missing)", path.c_str());
        return Value();
    }
    // A file that yields no bytes is not caught here; parse() reports it as empty.
    Data bytes = files->readBytes(full);
    return parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path);
}

Value PropertyList::parse(const std::string& text, const std::string& nameForLog) {
    return parse(text.data(), text.size(), nameForLog);
}

Value PropertyList::parse(const char* data, std::size_t size, const std::string& nameForLog) {
    const char* name = nameForLog.empty() ? "(text)" : nameForLog.c_str();
    if (!data || size == 0) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (empty)", name);
        return Value();
    }
    // Checked before tinyxml2 builds its tree, which takes more memory than the text.
    if (size > kMaxBytes) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (%zu bytes)", name, size);
        return Value();
    }
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (%s)", name, doc.ErrorName());
        return Value();
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The plist wrapper is optional: a bare <dict> is accepted as the root. Inside a wrapper
    // exactly one child is required, so none or two leave root null.
    if (root && std::strcmp(root->Name(), "plist") == 0) {
        const tinyxml2::XMLElement* only = root->FirstChildElement();
        if (only && only->NextSiblingElement()) only = nullptr;
        root = only;
    }
    if (!root) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (no single root value)", name);
        return Value();
    }
    Reader reader;
    Value out;
    if (!reader.convert(root, 0, out)) {
        logAt(LogLevel::Warning, kLogTag, "property list not read: %s (%s)", name, reader.error ? reader.error : "?");
        return Value();
    }
    return out;
}

std::string PropertyList::write(const Value& root) {
    tinyxml2::XMLPrinter p;
    p.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    p.OpenElement("plist");
    p.PushAttribute("version", "1.0");
    writeValue(p, root);
    p.CloseElement();
    // CStrSize() counts the terminating zero, which must not end up inside the string.
    return std::string(p.CStr(), p.CStrSize() > 0 ? p.CStrSize() - 1 : 0);
}

bool PropertyList::writeToFile(const Value& root, const std::string& path) {
    return FileUtils::instance()->writeText(path, write(root));
}

} // namespace eng
