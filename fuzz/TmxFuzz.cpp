// Input: a TMX map's text, beside a 64 x 8 tileset image. A map that loads
// stays inside the limits, every object carries its fixed keys with their
// types, every layer holds a full grid, and the map written back by the
// fixture writer (top-down again) loads to the same rectangles and tiles.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "datapack/PngWriter.h"
#include "datapack/TmxWriter.h"
#include "driver/FuzzSupport.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/TmxMap.h"

namespace {

using fuzzsupport::check;

// Tells whether a name is free of control characters. Bytes from 0x80 up pass, because the loop
// reads them as unsigned, so UTF-8 names are kept.
bool plain(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The tolerance grows with the first value but does not drop below 0.001: around 0 it is 0.001, at
// 10000 it is 10.
bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f * std::fmax(1.0f, std::fabs(a)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    static const std::vector<uint8_t> tiles = datapack::solidPng(64, 8, 255, 255, 255);

    eng::resetForTests();
    auto memory = std::make_shared<eng::MemoryFileSource>();
    memory->addFile("/assets/maps/test.tmx", eng::Data(data, data + size));
    memory->addFile("/assets/maps/tiles.png", tiles);
    eng::FileUtils::instance()->setFileSource(memory);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});

    eng::TmxMap* map = eng::TmxMap::create("maps/test.tmx");
    // A refused map ends the run here, after the reset that clears the files set up above.
    if (!map) {
        eng::resetForTests();
        return 0;
    }
    const eng::Size ms = map->getMapSize();
    const eng::Size ts = map->getTileSize();
    check(ms.width >= 1 && ms.width <= eng::TmxMap::kMaxTilesPerSide);
    check(ms.height >= 1 && ms.height <= eng::TmxMap::kMaxTilesPerSide);
    check(map->getContentSize() == eng::Size(ms.width * ts.width, ms.height * ts.height));
    check(map->getProperties().size() <= static_cast<std::size_t>(eng::TmxMap::kMaxProperties));

    // The fixture collects what was loaded, in the writer's own types, so the map can be written
    // and loaded a second time.
    datapack::TmxMapFile fixture;
    fixture.width = static_cast<int>(ms.width);
    fixture.height = static_cast<int>(ms.height);
    fixture.tileWidth = static_cast<int>(ts.width);
    fixture.tileHeight = static_cast<int>(ts.height);
    const float pixelHeight = ms.height * ts.height;

    std::size_t objects = 0;
    bool roundTrip = true;
    for (eng::TmxObjectGroup* group : map->getObjectGroups()) {
        datapack::TmxGroup g;
        g.name = plain(group->getGroupName()) ? group->getGroupName() : "group";
        for (const eng::Value& v : group->getObjects()) {
            ++objects;
            check(v.getType() == eng::Value::Type::Map);
            const eng::ValueMap& o = v.asValueMap();
            // The 7 are the fixed keys checked below: x, y, width, height, name, type and id. They
            // come on top of the capped properties.
            check(o.size() <= static_cast<std::size_t>(eng::TmxMap::kMaxProperties) + 7);
            for (const char* key : {"x", "y", "width", "height"}) {
                check(o.count(key) && o.at(key).getType() == eng::Value::Type::Double);
                check(std::isfinite(o.at(key).asDouble()));
            }
            check(o.count("name") && o.at("name").getType() == eng::Value::Type::String);
            check(o.count("type") && o.at("type").getType() == eng::Value::Type::String);
            check(o.count("id") && o.at("id").getType() == eng::Value::Type::Int);
            check(o.at("width").asFloat() >= 0 && o.at("height").asFloat() >= 0);
            datapack::TmxObject w;
            w.id = o.at("id").asInt();
            w.x = o.at("x").asFloat();
            w.width = o.at("width").asFloat();
            w.height = o.at("height").asFloat();
            // The loaded y counts up from the bottom of the map to the object's lower edge, while
            // the file counts down to its top edge. In a map 64 pixels high, an object at y 40
            // with height 8 is written at 64 - 40 - 8 = 16, and the reader turns 16 back into 40.
            // The sum is done in double to lose less before the final cast.
            w.y = static_cast<float>(static_cast<double>(pixelHeight) - o.at("y").asDouble() - w.height);
            // Float rounding near the reader's coordinate cap could push a value past it.
            for (float c : {w.x, w.y, w.width, w.height}) roundTrip = roundTrip && std::fabs(c) < 1e8f;
            // Only id and rectangle are carried over, so object names, types and extra properties
            // take no part in the comparison.
            g.objects.push_back(w);
        }
        fixture.groups.push_back(g);
    }
    check(objects <= static_cast<std::size_t>(eng::TmxMap::kMaxObjects));

    bool base64 = false;
    std::vector<const eng::TmxLayer*> layers;
    for (eng::Node* child : map->getChildren()) {
        const auto* layer = dynamic_cast<const eng::TmxLayer*>(child);
        // The map may have children that are not tile layers; they are skipped.
        if (!layer) continue;
        check(layer->getTiles().size() == static_cast<std::size_t>(fixture.width) * fixture.height);
        // The top three bits must be clear: TMX keeps its flip flags there, and a stored tile
        // number has to be free of them.
        for (uint32_t gid : layer->getTiles()) check(gid <= 0x1FFFFFFFu);
        datapack::TmxTileLayer l;
        // Made-up names are unique, so the lookup by name at the end finds the right layer even if
        // the input repeats a name.
        l.name = "layer" + std::to_string(layers.size());
        l.gids = layer->getTiles();
        // The encodings alternate, starting with CSV, so a map with two or more layers tries both.
        l.encoding = base64 ? datapack::TmxTileLayer::Encoding::Base64 : datapack::TmxTileLayer::Encoding::Csv;
        base64 = !base64;
        fixture.layers.push_back(l);
        // These are plain pointers into the first map, so it must stay alive until the tiles are
        // compared at the end.
        layers.push_back(layer);
    }

    // One coordinate of 1e8 or more skips the whole second load, tile comparison included.
    if (!roundTrip) {
        eng::resetForTests();
        return 0;
    }
    check(datapack::writeTmxFile(fixture, "/assets/maps/again.tmx"));
    eng::TmxMap* again = eng::TmxMap::create("maps/again.tmx");
    check(again != nullptr);
    check(again->getMapSize() == ms && again->getTileSize() == ts);
    check(again->getObjectGroups().size() == fixture.groups.size());
    // Groups and objects are paired by position, so the writer and the reader must both keep their
    // order.
    for (std::size_t gi = 0; gi < fixture.groups.size(); ++gi) {
        const eng::ValueVector& read = again->getObjectGroups()[gi]->getObjects();
        const eng::ValueVector& first = map->getObjectGroups()[gi]->getObjects();
        check(read.size() == first.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            const eng::ValueMap& a = first[i].asValueMap();
            const eng::ValueMap& b = read[i].asValueMap();
            // x, width and height are copied without arithmetic and must match exactly. Only y
            // went through the flip and back, so it alone is compared with a tolerance.
            check(a.at("x").asFloat() == b.at("x").asFloat());
            check(a.at("width").asFloat() == b.at("width").asFloat());
            check(a.at("height").asFloat() == b.at("height").asFloat());
            check(near(a.at("y").asFloat(), b.at("y").asFloat()));
            check(a.at("id").asInt() == b.at("id").asInt());
        }
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const eng::TmxLayer* l = again->getLayer(fixture.layers[i].name);
        // The whole grid must match, whichever encoding the layer was written with.
        check(l && l->getTiles() == layers[i]->getTiles());
    }
    eng::resetForTests();
    return 0;
}
