#pragma once

#include <string>

namespace datapack {

// A story chapter file (XML) from its JSON source:
// {"format": "story",
//  "actors": [{"id": 1, "fields": [["Name", "Ann"], ["Pictures", "a.skel;idle"]]}],
//  "conversations": [{"id": 1, "level": 2,
//                     "entries": [{"id": 0, "fields": [[title, value], ...], "links": [1, 2]}]}]}
// Fields are [title, value] pairs in file order; a level of 0 writes no
// trigger level field.
bool storyFromJson(const std::string& json, std::string& xml, std::string& error);

} // namespace datapack
