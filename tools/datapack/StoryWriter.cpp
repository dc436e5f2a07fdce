/*
 * Checks a story's JSON and builds the chapter XML from it in a single pass. storyFromJson walks
 * the actors and then the conversations, and the helpers append their piece to the same growing
 * string as they check it. A helper that fails may leave half an element behind, so the text is
 * built in a local string and handed to the caller at the very end. Titles and values are the free
 * text in the output and go through xmlEscape; the other inserted values are integers.
 */
#include "datapack/StoryWriter.h"

#include "datapack/JsonSource.h"
#include "datapack/XmlText.h"

namespace datapack {

namespace {

using json::Json;
using json::Value;

// Bounds each list separately, not the total; the messages below spell the number out and must
// change with it.
constexpr std::size_t kMaxItems = 4096;


// A null v is a left-out list and still writes an empty Fields element. Pairs keep their order,
// and repeated titles are all written.
bool fields(Json& j, const Value* v, const std::string& where, std::string& out) {
    out += "<Fields>";
    if (v) {
        if (!j.array(v, where) || v->Size() > kMaxItems) return j.fail(where, "expected at most 4096 fields");
        for (rapidjson::SizeType i = 0; i < v->Size(); ++i) {
            const Value& pair = (*v)[i];
            const std::string at = where + "[" + std::to_string(i) + "]";
            std::string title, value;
            if (!pair.IsArray() || pair.Size() != 2) return j.fail(at, "expected [title, value]");
            if (!j.text(pair[0], at, title) || !j.text(pair[1], at, value)) return false;
            out += "<Field><Title>" + xmlEscape(title) + "</Title><Value>" + xmlEscape(value) + "</Value></Field>";
        }
    }
    out += "</Fields>";
    return true;
}

// A missing list is fine and gives size 0. Callers index the parent by name just inside loops
// bounded by size, so they do not reach for a member that is not there.
bool list(Json& j, const Value& parent, const char* name, const std::string& where, rapidjson::SizeType& size) {
    const Value* v = j.find(parent, name);
    size = 0;
    if (!v) return true;
    if (!j.array(v, where + "." + name)) return false;
    if (v->Size() > kMaxItems) return j.fail(where + "." + name, "more than 4096 items");
    size = v->Size();
    return true;
}

// "id" is required, while "fields" and "links" may be left out and then give empty elements. An id
// of 0 is valid, so a missing one is told by the null pointer and not by the number.
bool entry(Json& j, const Value& v, const std::string& where, std::string& out) {
    if (!j.members(v, where, {"id", "fields", "links"})) return false;
    int id = 0;
    const Value* idValue = j.find(v, "id");
    if (!idValue) return j.fail(where, "\"id\" missing");
    if (!j.integer(*idValue, where + ".id", id)) return false;
    // Read before anything is appended, though written after the fields.
    std::vector<int> links;
    if (const Value* l = j.find(v, "links")) {
        if (!j.integers(*l, where + ".links", links)) return false;
    }
    out += "<DialogEntry ID=\"" + std::to_string(id) + "\">";
    if (!fields(j, j.find(v, "fields"), where + ".fields", out)) return false;
    out += "<OutgoingLinks>";
    for (int link : links) out += "<Link DestinationDialogID=\"" + std::to_string(link) + "\"/>";
    out += "</OutgoingLinks></DialogEntry>";
    return true;
}

} // namespace

bool storyFromJson(const std::string& source, std::string& xml, std::string& error) {
    rapidjson::Document doc;
    if (!json::parseDocument(source, doc, error)) return false;
    Json j{error};
    // The allowed names at this level; "actors" and "conversations" may both be absent, which
    // gives a chapter with two empty lists.
    if (!j.members(doc, "story", {"format", "actors", "conversations"})) return false;
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Chapter><Assets><Actors>";
    rapidjson::SizeType count = 0;
    if (!list(j, doc, "actors", "story", count)) return false;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        const Value& a = doc["actors"][i];
        const std::string where = "actors[" + std::to_string(i) + "]";
        if (!j.members(a, where, {"id", "fields"})) return false;
        int id = 0;
        const Value* idValue = j.find(a, "id");
        if (!idValue) return j.fail(where, "\"id\" missing");
        if (!j.integer(*idValue, where + ".id", id)) return false;
        out += "<Actor ID=\"" + std::to_string(id) + "\">";
        if (!fields(j, j.find(a, "fields"), where + ".fields", out)) return false;
        out += "</Actor>";
    }
    out += "</Actors><Conversations>";
    // list sets count back to 0 itself, so the number of actors does not carry over.
    if (!list(j, doc, "conversations", "story", count)) return false;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        const Value& c = doc["conversations"][i];
        const std::string where = "conversations[" + std::to_string(i) + "]";
        if (!j.members(c, where, {"id", "level", "entries"})) return false;
        // Level starts at 0, so leaving it out and writing 0 come to the same.
        int id = 0, level = 0;
        const Value* idValue = j.find(c, "id");
        if (!idValue) return j.fail(where, "\"id\" missing");
        if (!j.integer(*idValue, where + ".id", id)) return false;
        if (const Value* l = j.find(c, "level")) {
            if (!j.integer(*l, where + ".level", level)) return false;
        }
        // A conversation takes no "fields" of its own from the source; its Fields element holds
        // the trigger level or nothing.
        out += "<Conversation ID=\"" + std::to_string(id) + "\"><Fields>";
        if (level != 0) {
            out += "<Field><Title>TriggerLevelId</Title><Value>" + std::to_string(level) + "</Value></Field>";
        }
        out += "</Fields><DialogEntries>";
        rapidjson::SizeType entries = 0;
        if (!list(j, c, "entries", where, entries)) return false;
        for (rapidjson::SizeType e = 0; e < entries; ++e) {
            if (!entry(j, c["entries"][e], where + ".entries[" + std::to_string(e) + "]", out)) return false;
        }
        out += "</DialogEntries></Conversation>";
    }
    out += "</Conversations></Assets></Chapter>\n";
    // Reached after all checks have passed, so xml keeps its old content on failure.
    xml = std::move(out);
    return true;
}

} // namespace datapack
