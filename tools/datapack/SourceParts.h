#pragma once

#include <string>

// A source "<name>.pack.json" may have parts in the folder "<name>.pack.d": each
// part is a JSON object of arrays, appended in file-name order to the source's
// arrays of the same name. A gamedata table of a part whose "number" names a
// bare placeholder of the source (no columns, no rows) takes its place.
namespace datapack {

bool isSourcePartsFolder(const std::string& path);

// Rewrites json (the text of sourcePath) with its parts merged in; leaves it
// alone when there are none.
bool mergeSourceParts(const std::string& sourcePath, std::string& json, std::string& error);

} // namespace datapack
