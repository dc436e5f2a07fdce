#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Chapter files as the dialogue system reads them, built in tests.
namespace storyxml {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string fields(const Fields& list) {
    std::string out = "<Fields>";
    for (const auto& [title, value] : list) {
        out += "<Field><Title>" + title + "</Title><Value>" + value + "</Value></Field>";
    }
    return out + "</Fields>";
}

struct Entry {
    int id;
    Fields fields;
    std::vector<int> links;
};

struct Conversation {
    int id;
    int level;
    std::vector<Entry> entries;
};

struct Actor {
    int id;
    Fields fields;
};

inline std::string chapter(const std::vector<Actor>& actors, const std::vector<Conversation>& conversations) {
    std::string out = "<?xml version=\"1.0\"?><Chapter><Assets><Actors>";
    for (const Actor& a : actors) out += "<Actor ID=\"" + std::to_string(a.id) + "\">" + fields(a.fields) + "</Actor>";
    out += "</Actors><Conversations>";
    for (const Conversation& c : conversations) {
        out += "<Conversation ID=\"" + std::to_string(c.id) + "\">" +
               fields({{"TriggerLevelId", std::to_string(c.level)}}) + "<DialogEntries>";
        for (const Entry& e : c.entries) {
            out += "<DialogEntry ID=\"" + std::to_string(e.id) + "\">" + fields(e.fields) + "<OutgoingLinks>";
            for (int link : e.links) out += "<Link DestinationDialogID=\"" + std::to_string(link) + "\"/>";
            out += "</OutgoingLinks></DialogEntry>";
        }
        out += "</DialogEntries></Conversation>";
    }
    return out + "</Conversations></Assets></Chapter>";
}

} // namespace storyxml
} // namespace testsupport
