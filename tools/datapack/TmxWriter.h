#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "eng/Value.h"

namespace datapack {

// Properties in file order; the Value's type picks the written type
// (Int -> int, Double -> float, Bool -> bool, anything else -> string).
using TmxProperties = std::vector<std::pair<std::string, eng::Value>>;

// Ordinary top-down file coordinates, as an editor writes them.
struct TmxObject {
    int id = 0;
    std::string name;
    std::string type;
    float x = 0, y = 0, width = 0, height = 0;
    TmxProperties properties;
};

struct TmxGroup {
    std::string name;
    TmxProperties properties;
    std::vector<TmxObject> objects;
};

struct TmxTileLayer {
    enum class Encoding { Csv, Base64 };
    std::string name;
    Encoding encoding = Encoding::Csv;
    // Row by row from the top, width x height ids.
    std::vector<uint32_t> gids;
    bool visible = true;
    TmxProperties properties;
};

struct TmxTileset {
    uint32_t firstGid = 1;
    std::string name;
    int tileWidth = 0, tileHeight = 0; // 0: the map's
    std::string image;                 // beside the map; empty for none
};

struct TmxMapFile {
    int width = 1, height = 1;
    int tileWidth = 32, tileHeight = 32;
    std::string orientation = "orthogonal";
    TmxProperties properties;
    std::vector<TmxTileset> tilesets;
    std::vector<TmxTileLayer> layers;
    std::vector<TmxGroup> groups; // written after the layers
};

// The TMX text.
std::string writeTmx(const TmxMapFile& map);
// Through eng::FileUtils' atomic write (absolute path).
bool writeTmxFile(const TmxMapFile& map, const std::string& path);

// A source document of format "tmx": the map's size in tiles ("width",
// "height"), its tile size ("tileWidth", "tileHeight") and object groups
// ("groups": [{"name", "objects": [[x, y, width, height] or
// [x, y, width, height, name]]}]), in top-down file coordinates.
bool tmxFromJson(const std::string& json, TmxMapFile& map, std::string& error);

} // namespace datapack
