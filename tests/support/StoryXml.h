/*
 * Builds a story source as JSON text from plain structs and has datapack turn it into the XML that
 * chapter() returns. chapter() writes the actors first, then the conversations with their entries
 * and links, and leaves lists of titled values to fields() and quoted(). Ids, levels and links are
 * copied as given; nothing here checks that a link names an entry.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datapack/StoryWriter.h"

namespace testsupport {

// Story sources built in tests and compiled into chapter files.
namespace storyxml {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

inline std::string fields(const Fields& list) {
    std::string out = "[";
    // A length above 1 means a pair already follows the opening bracket, so a comma is due. Pairs,
    // unlike object keys, keep their order and may repeat a title.
    for (const auto& [title, value] : list) out += (out.size() > 1 ? "," : "") + ("[" + quoted(title) + "," + quoted(value) + "]");
    return out + "]";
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

// The chapter's story source, compiled by datapack's story writer.
inline std::string chapter(const std::vector<Actor>& actors, const std::vector<Conversation>& conversations) {
    std::string source = "{\"format\":\"story\",\"actors\":[";
    for (std::size_t i = 0; i < actors.size(); ++i) {
        // The bracketed part is a std::string; without the brackets two character pointers would
        // be added, which doesn't compile.
        source += (i ? "," : "") + ("{\"id\":" + std::to_string(actors[i].id) + ",\"fields\":" + fields(actors[i].fields) + "}");
    }
    source += "],\"conversations\":[";
    for (std::size_t i = 0; i < conversations.size(); ++i) {
        const Conversation& c = conversations[i];
        source += (i ? ",{" : "{") + ("\"id\":" + std::to_string(c.id) + ",\"level\":" + std::to_string(c.level) + ",\"entries\":[");
        for (std::size_t e = 0; e < c.entries.size(); ++e) {
            source += (e ? ",{" : "{") + ("\"id\":" + std::to_string(c.entries[e].id) + ",\"fields\":" + fields(c.entries[e].fields) + ",\"links\":[");
            for (std::size_t l = 0; l < c.entries[e].links.size(); ++l) source += (l ? "," : "") + std::to_string(c.entries[e].links[l]);
            source += "]}";
        }
        source += "]}";
    }
    source += "]}";
    std::string xml, error;
    // A refused source fails the test here, but the function still returns whatever xml holds.
    EXPECT_TRUE(datapack::storyFromJson(source, xml, error)) << error;
    return xml;
}

} // namespace storyxml
} // namespace testsupport
