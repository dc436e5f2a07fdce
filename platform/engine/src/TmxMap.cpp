/*
 * Loads orthogonal Tiled maps from XML and draws their tile layers. initWithFile checks the file
 * and the map's attributes, walks the root's children in document order to collect tilesets,
 * layers and object groups, then gives each layer a tileset and adds it as a child. Loader does
 * the detailed reading and keeps the first error, and most malformed values refuse the whole map,
 * while a tileset image that cannot be used is just logged. The map keeps its own reference to
 * each layer and group until its destructor. Once loaded, TmxLayer::draw turns the stored tile ids
 * into draw commands.
 */
#include "eng/TmxMap.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tinyxml2.h>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

// Tiled keeps the flip and rotation flags in the top bits of each id.
constexpr uint32_t kGidMask = 0x1FFFFFFFu;

using tinyxml2::XMLElement;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Accepts blanks around the number but nothing else: " 12 " gives 12, while "12px" and an empty
// text fail. Null fails too, so calling this directly on an attribute makes the attribute
// mandatory. On failure out is unchanged.
bool parseInt(const char* t, long long lo, long long hi, long long& out) {
    if (!t) return false;
    // strtoll sets errno on overflow and does not clear it otherwise, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t, &end, 10);
    if (end == t) return false;
    while (*end && isSpace(*end)) ++end;
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseFloat(const char* t, double& out) {
    if (!t) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(t, &end);
    if (end == t) return false;
    while (*end && isSpace(*end)) ++end;
    // Map coordinates beyond this are nonsense and would overflow float.
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
    out = v;
    return true;
}

// An absent attribute gives the fallback; a present one must parse.
bool intAttr(const XMLElement* e, const char* name, long long lo, long long hi, long long fallback, long long& out) {
    const char* t = e->Attribute(name);
    if (!t) {
        // The fallback is not held to lo..hi; the caller answers for it.
        out = fallback;
        return true;
    }
    return parseInt(t, lo, hi, out);
}

// An absent attribute is zero, so a point object without width and height reads as one of size
// zero.
bool floatAttr(const XMLElement* e, const char* name, double& out) {
    const char* t = e->Attribute(name);
    if (!t) {
        out = 0;
        return true;
    }
    return parseFloat(t, out);
}

// Absent and empty look the same in the result; code that must tell them apart asks for the
// attribute itself.
std::string strAttr(const XMLElement* e, const char* name) {
    const char* t = e->Attribute(name);
    return t ? t : "";
}

// State shared by the readers of one map. The object count runs on across groups, so kMaxObjects
// limits the map as a whole.
struct Loader {
    std::string file;
    const char* error = nullptr;
    int objects = 0;

    // Always returns false, so a reader can fail in a single statement, and the first reason is
    // the one kept. The text is held by pointer, so it must be a literal or something that lives
    // as long.
    bool fail(const char* why) {
        if (!error) error = why;
        return false;
    }

    // Used for the map, its layers, its object groups and single objects; the limit applies to
    // each owner separately. No properties element is fine, and a repeated name keeps the last
    // value.
    bool readProperties(const XMLElement* owner, ValueMap& out) {
        const XMLElement* props = owner->FirstChildElement("properties");
        if (!props) return true;
        int count = 0;
        for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
            if (++count > TmxMap::kMaxProperties) return fail("too many properties");
            const char* name = p->Attribute("name");
            if (!name || !*name) return fail("property without a name");
            const char* value = p->Attribute("value");
            // Multi-line strings are written as the element's text.
            if (!value) value = p->GetText();
            // An empty value is a valid string, but as an int, a float or a bool it is refused
            // below.
            if (!value) value = "";
            const std::string type = strAttr(p, "type");
            Value v;
            if (type == "int") {
                long long i = 0;
                // The range is that of 32 bits, so the cast on the next line loses nothing.
                if (!parseInt(value, INT32_MIN, INT32_MAX, i)) return fail("bad int property");
                v = Value(static_cast<int>(i));
            } else if (type == "float") {
                double d = 0;
                if (!parseFloat(value, d)) return fail("bad float property");
                v = Value(d);
            } else if (type == "bool") {
                // Exact spelling counts: "True" is refused and not read as false.
                if (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0) {
                    v = Value(true);
                } else if (std::strcmp(value, "false") == 0 || std::strcmp(value, "0") == 0) {
                    v = Value(false);
                } else {
                    return fail("bad bool property");
                }
            } else {
                // Strings, and the types the game never reads (colour, file, object) as their text.
                v = Value(std::string(value));
            }
            out[name] = std::move(v);
        }
        return true;
    }

    // Turns each object into a value map and appends it to the group. A failure part way leaves
    // the earlier objects in the group, but the caller then refuses the map.
    bool readObjectGroup(const XMLElement* e, float mapPixelHeight, TmxObjectGroup* group) {
        if (!readProperties(e, group->getProperties())) return false;
        for (const XMLElement* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object")) {
            // Counted before the object is read, so the limit stops the work as well as the
            // storage.
            if (++objects > TmxMap::kMaxObjects) return fail("too many objects");
            ValueMap obj;
            if (!readProperties(o, obj)) return false;
            double x = 0, y = 0, w = 0, h = 0;
            long long id = 0;
            if (!floatAttr(o, "x", x) || !floatAttr(o, "y", y) || !floatAttr(o, "width", w) ||
                !floatAttr(o, "height", h)) {
                return fail("bad object coordinates");
            }
            if (w < 0 || h < 0) return fail("negative object size");
            if (!intAttr(o, "id", 0, INT32_MAX, 0, id)) return fail("bad object id");
            std::string type = strAttr(o, "type");
            // Newer editors call it "class".
            if (!o->Attribute("type")) type = strAttr(o, "class");
            // The fixed keys win over a property of the same name.
            obj["x"] = Value(static_cast<float>(x));
            // The file measures y downwards from the top edge, the node upwards from the bottom.
            // In a map 320 high, an object at y 32 with height 16 ends at 48 from the top, so its
            // bottom edge is at 320 - 32 - 16 = 272.
            obj["y"] = Value(static_cast<float>(mapPixelHeight - y - h));
            obj["width"] = Value(static_cast<float>(w));
            obj["height"] = Value(static_cast<float>(h));
            obj["name"] = Value(strAttr(o, "name"));
            obj["type"] = Value(type);
            obj["id"] = Value(static_cast<int>(id));
            group->getObjects().push_back(Value(std::move(obj)));
        }
        return true;
    }

    // Gives the six-bit value of a base64 character, for example 27 for 'b', or -1 for a character
    // outside the alphabet.
    static int base64Digit(char c) {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    }

    // Collects six bits per character and emits a byte whenever eight are ready. "AQAAAA==" has
    // digits 0, 16, 0, 0, 0, 0: after two digits 12 bits are held and the top eight give 1, then
    // three zero bytes follow and four spare bits are dropped. Too little data is not an error
    // here; the caller compares the size.
    bool decodeBase64(const char* text, std::size_t expectBytes, Data& out) {
        out.reserve(expectBytes);
        uint32_t acc = 0;
        int bits = 0;
        bool padding = false;
        for (const char* p = text; *p; ++p) {
            if (isSpace(*p)) continue;
            if (*p == '=') {
                padding = true;
                continue;
            }
            // Only blanks and more padding may follow the first '='.
            if (padding) return fail("base64 data after padding");
            const int d = base64Digit(*p);
            if (d < 0) return fail("bad base64 data");
            // Old bits run off the top of the accumulator, which does no harm because at most the
            // lowest 14 are still wanted.
            acc = (acc << 6) | static_cast<uint32_t>(d);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                // Tested before the byte is stored, so a long text cannot grow the buffer past the
                // layer's size.
                if (out.size() >= expectBytes) return fail("layer data longer than the layer");
                out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
            }
        }
        return true;
    }

    // Fills gids with one id per cell, row by row as in the file. Both encodings must yield
    // exactly count ids, because the layer is later indexed by its width.
    bool readLayerData(const XMLElement* layer, std::size_t count, std::vector<uint32_t>& gids) {
        const XMLElement* data = layer->FirstChildElement("data");
        if (!data) return fail("layer without data");
        const std::string encoding = strAttr(data, "encoding");
        if (data->Attribute("compression")) return fail("compressed layer data");
        const char* text = data->GetText();
        // An element without text becomes an empty one, which then fails the size test, as a map
        // has at least one cell.
        if (!text) text = "";
        gids.reserve(count);
        if (encoding == "csv") {
            const char* p = text;
            while (*p) {
                while (*p && (isSpace(*p) || *p == ',')) ++p;
                // Any run of commas and blanks is one separator, so a trailing comma passes and
                // "1,,2" gives two ids, not three.
                if (!*p) break;
                if (*p < '0' || *p > '9') return fail("bad csv layer data");
                uint64_t v = 0;
                while (*p >= '0' && *p <= '9') {
                    v = v * 10 + static_cast<uint64_t>(*p - '0');
                    // Tested after each digit, so v never comes near the limit of 64 bits however
                    // long the number is.
                    if (v > 0xFFFFFFFFull) return fail("csv tile id out of range");
                    ++p;
                }
                if (*p && !isSpace(*p) && *p != ',') return fail("bad csv layer data");
                if (gids.size() >= count) return fail("layer data longer than the layer");
                // Drops the flag bits so the rest is a plain id: 2147483653 is 0x80000005 and
                // becomes 5. The tile is then drawn without its flip.
                gids.push_back(static_cast<uint32_t>(v) & kGidMask);
            }
        } else if (encoding == "base64") {
            Data bytes;
            if (!decodeBase64(text, count * 4, bytes)) return false;
            // This must come before the loop, which reads four bytes for each of the count cells.
            if (bytes.size() != count * 4) return fail("layer data size differs from the layer");
            for (std::size_t i = 0; i < count; ++i) {
                const uint8_t* b = &bytes[i * 4];
                // Put together byte by byte with the lowest first, so the result does not depend
                // on the machine's byte order: 01 02 00 00 is 1 + 2 * 256 = 513.
                const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                   (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
                gids.push_back(v & kGidMask);
            }
        } else {
            return fail("layer data neither csv nor base64");
        }
        // Catches csv data that is too short; data that is too long has already failed above.
        if (gids.size() != count) return fail("layer data size differs from the layer");
        return true;
    }
};

// Keeps the slash: "maps/one.tmx" gives "maps/", to which an image name can be added.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// --- TmxObjectGroup

TmxObjectGroup* TmxObjectGroup::create(const std::string& name) {
    return finishCreate(new (std::nothrow) TmxObjectGroup(), [&](TmxObjectGroup* g) {
        g->_name = name;
        return true;
    });
}

// Returns a copy, so changing it does not change the group. The first object of that name wins,
// and an empty map means there was none.
ValueMap TmxObjectGroup::getObject(const std::string& name) const {
    for (const Value& v : _objects) {
        if (v.getType() != Value::Type::Map) continue;
        const ValueMap& m = v.asValueMap();
        auto it = m.find("name");
        if (it != m.end() && it->second.asString() == name) return m;
    }
    return ValueMap();
}

// --- TmxLayer

TmxLayer* TmxLayer::create(const std::string& name, const Size& layerSize, const Size& tileSize,
                           std::vector<uint32_t> gids) {
    return finishCreate(new (std::nothrow) TmxLayer(), [&](TmxLayer* l) {
        if (!l->init()) return false;
        l->_layerName = name;
        l->_layerSize = layerSize;
        // The ids keep the file's order, top row first; fillPicture does the turn to the node's
        // upward axis.
        l->_gids = std::move(gids);
        l->setName(name);
        l->setContentSize(Size(layerSize.width * tileSize.width, layerSize.height * tileSize.height));
        return true;
    });
}

TmxLayer::~TmxLayer() {
    if (_texture) _texture->release();
}

// Counts y from the top row, as the file does. Outside the layer the answer is 0, the same as for
// an empty cell.
uint32_t TmxLayer::getTileGIDAt(int x, int y) const {
    const int w = static_cast<int>(_layerSize.width);
    const int h = static_cast<int>(_layerSize.height);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    // In a layer 10 wide, cell 3,2 is index 2 * 10 + 3 = 23. The test below covers a layer created
    // with fewer ids than cells.
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    return i < _gids.size() ? _gids[i] : 0;
}

void TmxLayer::setTilesetTexture(Texture2D* texture, const std::string& tilesetName) {
    // Retained before the old one is released, so setting the same texture again cannot free it.
    // Null clears the texture.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _tilesetName = tilesetName;
}

// The two sizes may differ: the tileset's gives the size of the drawn picture, the map's the
// spacing of the cells.
void TmxLayer::setTilesetGeometry(uint32_t firstGid, const Size& tilesetTileSize, const Size& mapTileSize) {
    _firstGid = firstGid;
    _tilesetTileSize = tilesetTileSize;
    _mapTileSize = mapTileSize;
}

// Adds one textured quad per visible tile to the command, with corners already transformed.
void TmxLayer::fillPicture(DrawCommand& c, const Mat4& transform) const {
    // Set before the early return, so a layer without a usable texture yields a filled picture
    // with no quads.
    c.picture.filled = true;
    if (!_texture || _tilesetTileSize.width <= 0 || _tilesetTileSize.height <= 0) return;
    const int texW = _texture->getPixelsWide();
    const int tw = static_cast<int>(_tilesetTileSize.width), th = static_cast<int>(_tilesetTileSize.height);
    // At least one column, since a texture narrower than a tile would otherwise cause a division
    // by zero below.
    const int columns = std::max(1, texW / tw);
    const int w = static_cast<int>(_layerSize.width), h = static_cast<int>(_layerSize.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t gid = getTileGIDAt(x, y);
            // 0 is an empty cell, and an id below _firstGid belongs to an earlier tileset whose
            // image this layer does not have. Skipping it also keeps the subtraction from
            // wrapping.
            if (gid == 0 || gid < _firstGid) continue;
            const uint32_t local = gid - _firstGid;
            // With _firstGid 1 and 8 columns, id 10 is local tile 9, which is column 1 of row 1;
            // for tiles of 32 pixels its picture starts at 32,32.
            const int col = static_cast<int>(local % static_cast<uint32_t>(columns));
            const int row = static_cast<int>(local / static_cast<uint32_t>(columns));
            // A tile past the image: the rasterizer counts its rectangle as outside.
            const Rect src(static_cast<float>(col * tw), static_cast<float>(row) * th, static_cast<float>(tw),
                           static_cast<float>(th));
            // Rows count from the top in the file, the node from the bottom; a tile sits on its cell's bottom left.
            const float x0 = static_cast<float>(x) * _mapTileSize.width;
            // In a map 10 rows high with cells of 32, the file's row 0 starts at 9 * 32 = 288 and
            // the last row at 0.
            const float y0 = static_cast<float>(h - 1 - y) * _mapTileSize.height;
            TexturedQuad q;
            // Corners go bottom left, bottom right, top right, top left. They use the tileset's
            // tile size, so a tile taller than its cell reaches up into the row above.
            q.corners = {transform.transformPoint(Vec2(x0, y0)), transform.transformPoint(Vec2(x0 + tw, y0)),
                         transform.transformPoint(Vec2(x0 + tw, y0 + th)), transform.transformPoint(Vec2(x0, y0 + th))};
            q.texels = frameTexels(src, false, false, false);
            c.picture.quads.push_back(q);
        }
    }
}

// Sends one command for the whole layer, with the number of non-empty cells and the names as
// details.
void TmxLayer::draw(Renderer& renderer, const Mat4& transform, uint32_t) {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::TileLayer, *this, transform);
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    std::size_t used = 0;
    for (uint32_t g : _gids) used += g != 0 ? 1 : 0;
    c.details["layer"] = _layerName;
    c.details["tiles"] = std::to_string(used);
    c.details["tileset"] = _tilesetName;
    // Building a quad per tile is costly on large layers, so it is done only when the renderer
    // wants pixels.
    if (renderer.isRasterizing()) fillPicture(c, transform);
    renderer.addCommand(std::move(c));
}

// --- TmxMap

TmxMap* TmxMap::create(const std::string& file) {
    return finishCreate(new (std::nothrow) TmxMap(), [&](TmxMap* m) { return m->initWithFile(file); });
}

TmxMap::~TmxMap() {
    // Gives back the references taken in initWithFile, including those of a map that was refused
    // half way.
    for (TmxObjectGroup* g : _groups) g->release();
    for (TmxLayer* l : _layers) l->release();
}

// The first group of that name wins; the pointer is borrowed from the map, and null means no
// match.
TmxObjectGroup* TmxMap::getObjectGroup(const std::string& name) const {
    for (TmxObjectGroup* g : _groups) {
        if (g->getGroupName() == name) return g;
    }
    return nullptr;
}

TmxLayer* TmxMap::getLayer(const std::string& name) const {
    for (TmxLayer* l : _layers) {
        if (l->getLayerName() == name) return l;
    }
    return nullptr;
}

// Returns false at the first fatal problem. The members may then be partly filled, which is why
// layers and groups are stored only with a reference the destructor can give back.
bool TmxMap::initWithFile(const std::string& file) {
    if (!Node::init()) return false;
    FileUtils* files = FileUtils::instance();
    const std::string path = files->fullPath(file);
    if (path.empty() || !files->exists(path)) {
        logAt(LogLevel::Warning, kLogTag, "tile map: file not found: %s", file.c_str());
        return false;
    }
    const Data bytes = files->readBytes(path);
    if (bytes.empty() || bytes.size() > kMaxFileBytes) {
        logAt(LogLevel::Warning, kLogTag, "tile map: %s is empty or too large", file.c_str());
        return false;
    }
    tinyxml2::XMLDocument doc;
    // The length is passed because the bytes carry no terminator of their own.
    if (doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != tinyxml2::XML_SUCCESS) {
        logAt(LogLevel::Warning, kLogTag, "tile map: %s is not well-formed XML", file.c_str());
        return false;
    }
    const XMLElement* root = doc.FirstChildElement("map");
    if (!root) {
        logAt(LogLevel::Warning, kLogTag, "tile map: %s has no map element", file.c_str());
        return false;
    }

    Loader loader;
    loader.file = file;
    // Logs the reason with the file's name and returns false, so each check can refuse the map in
    // one statement.
    auto failed = [&](const char* why) {
        logAt(LogLevel::Warning, kLogTag, "tile map: %s refused: %s", file.c_str(), why);
        return false;
    };

    const std::string orientation = strAttr(root, "orientation");
    // An absent orientation is taken as orthogonal.
    if (!orientation.empty() && orientation != "orthogonal") return failed("only orthogonal maps are supported");
    if (root->Attribute("infinite") && std::strcmp(root->Attribute("infinite"), "0") != 0) {
        return failed("infinite maps are not supported");
    }
    long long w = 0, h = 0, tw = 0, th = 0;
    // These attributes have no fallback: parseInt fails on null. Their limits also bound the layer
    // buffers, whose size is width times height.
    if (!parseInt(root->Attribute("width"), 1, kMaxTilesPerSide, w) ||
        !parseInt(root->Attribute("height"), 1, kMaxTilesPerSide, h)) {
        return failed("map size missing or outside 1..1024 tiles");
    }
    if (!parseInt(root->Attribute("tilewidth"), 1, kMaxTilePixels, tw) ||
        !parseInt(root->Attribute("tileheight"), 1, kMaxTilePixels, th)) {
        return failed("tile size missing or outside 1..4096 pixels");
    }
    _mapSize = Size(static_cast<float>(w), static_cast<float>(h));
    _tileSize = Size(static_cast<float>(tw), static_cast<float>(th));
    setContentSize(Size(_mapSize.width * _tileSize.width, _mapSize.height * _tileSize.height));
    const float pixelHeight = _mapSize.height * _tileSize.height;

    if (!loader.readProperties(root, _properties)) return failed(loader.error);

    const std::string folder = folderOf(path);
    TextureCache* textures = Director::instance()->getTextureCache();
    // Tile layers and object groups share this count and its limit.
    int layers = 0;
    // Elements of other kinds are passed over without an error; the map's own properties were read
    // above.
    for (const XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* kind = e->Name();
        if (std::strcmp(kind, "tileset") == 0) {
            if (static_cast<int>(_tilesets.size()) >= kMaxTilesets) return failed("too many tilesets");
            if (e->Attribute("source")) return failed("external tilesets are not supported");
            Tileset ts;
            long long first = 0, stw = 0, sth = 0;
            // Starting at 1 keeps 0 free for empty cells, and the upper limit is the largest id
            // left after the flag bits are masked off.
            if (!parseInt(e->Attribute("firstgid"), 1, kGidMask, first)) return failed("bad tileset firstgid");
            // Where the tileset gives no tile size, the map's is used.
            if (!intAttr(e, "tilewidth", 1, kMaxTilePixels, tw, stw) ||
                !intAttr(e, "tileheight", 1, kMaxTilePixels, th, sth)) {
                return failed("bad tileset tile size");
            }
            ts.name = strAttr(e, "name");
            ts.firstGid = static_cast<uint32_t>(first);
            ts.tileSize = Size(static_cast<float>(stw), static_cast<float>(sth));
            if (const XMLElement* image = e->FirstChildElement("image")) {
                const std::string source = strAttr(image, "source");
                // The image sits beside the map; a name escaping that folder is refused.
                if (!source.empty() && FileUtils::isSafeRelativePath(source)) {
                    ts.image = folder + source;
                    // A missing image does not refuse the map: the tileset stays in the list
                    // without a texture, and layers using it draw no tiles.
                    if (files->exists(ts.image)) {
                        ts.texture = textures->addImage(ts.image);
                    } else {
                        logAt(LogLevel::Warning, kLogTag, "tile map: %s: tileset image missing: %s", file.c_str(),
                              source.c_str());
                    }
                } else if (!source.empty()) {
                    logAt(LogLevel::Warning, kLogTag, "tile map: %s: tileset image path refused", file.c_str());
                }
            }
            _tilesets.push_back(ts);
        } else if (std::strcmp(kind, "layer") == 0) {
            if (++layers > kMaxLayers) return failed("too many layers");
            // Layers cover the whole map; partial layers are not something the game makes.
            long long lw = 0, lh = 0;
            // Absent sizes fall back to the map's, so they match.
            if (!intAttr(e, "width", 1, kMaxTilesPerSide, w, lw) || !intAttr(e, "height", 1, kMaxTilesPerSide, h, lh) ||
                lw != w || lh != h) {
                return failed("layer size differs from the map");
            }
            std::vector<uint32_t> gids;
            if (!loader.readLayerData(e, static_cast<std::size_t>(w * h), gids)) return failed(loader.error);
            TmxLayer* layer = TmxLayer::create(strAttr(e, "name"), _mapSize, _tileSize, std::move(gids));
            if (!layer) return failed("out of memory");
            if (!loader.readProperties(e, layer->getProperties())) return failed(loader.error);
            long long visible = 1;
            if (!intAttr(e, "visible", 0, 1, 1, visible)) return failed("bad layer visibility");
            layer->setVisible(visible != 0);
            double opacity = 1;
            if (e->Attribute("opacity")) {
                if (!parseFloat(e->Attribute("opacity"), opacity) || opacity < 0 || opacity > 1) {
                    return failed("bad layer opacity");
                }
            }
            // Rounded, not cut off: 0.5 * 255 is 127.5 and becomes 128. The range check above
            // keeps the result within a byte.
            layer->setOpacity(static_cast<uint8_t>(std::lround(opacity * 255)));
            // The map's own reference, separate from the one create handed out.
            layer->retain();
            _layers.push_back(layer);
        } else if (std::strcmp(kind, "objectgroup") == 0) {
            if (++layers > kMaxLayers) return failed("too many layers");
            TmxObjectGroup* group = TmxObjectGroup::create(strAttr(e, "name"));
            if (!group) return failed("out of memory");
            group->retain();
            // Stored before its objects are read, so a failure there still leaves the group to the
            // destructor.
            _groups.push_back(group);
            if (!loader.readObjectGroup(e, pixelHeight, group)) return failed(loader.error);
        }
    }

    // Each layer draws with the tileset its first tile comes from.
    for (TmxLayer* layer : _layers) {
        // Stays 0 for an empty layer. Since firstgid is at least 1, no tileset matches then and
        // the layer keeps no texture.
        uint32_t first = 0;
        for (uint32_t g : layer->getTiles()) {
            if (g) {
                first = g;
                break;
            }
        }
        const Tileset* owner = nullptr;
        for (const Tileset& ts : _tilesets) {
            // Picks the highest firstGid not above the tile. With tilesets starting at 1 and 65,
            // tile 64 belongs to the first and tile 70 to the second. This waits until the whole
            // file is read, so the order of elements does not matter.
            if (ts.firstGid <= first && (!owner || ts.firstGid > owner->firstGid)) owner = &ts;
        }
        if (owner) {
            layer->setTilesetTexture(owner->texture, owner->name);
            layer->setTilesetGeometry(owner->firstGid, owner->tileSize, _tileSize);
        }
    }
    // The z order follows the file. Children are added last, after every check has passed, so a
    // refused map never has layers attached as children.
    int z = 0;
    for (TmxLayer* layer : _layers) addChild(layer, z++);
    return true;
}

} // namespace eng
