#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "eng/Value.h"

namespace eng {

class Texture2D;
struct DrawCommand;

// One object group of a map. Objects are ValueMaps with "x", "y", "width",
// "height" (floats, y already bottom-up in map space), "name", "type"
// (strings), "id" (int) and the object's own typed properties.
class TmxObjectGroup : public Ref {
public:
    static TmxObjectGroup* create(const std::string& name);

    const std::string& getGroupName() const { return _name; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    // The first object of that name, or an empty map.
    ValueMap getObject(const std::string& name) const;
    // In file order.
    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }

protected:
    TmxObjectGroup() = default;
    ~TmxObjectGroup() override = default;

private:
    std::string _name;
    ValueMap _properties;
    ValueVector _objects;
};

// One tile layer: a grid of global tile ids (flip bits cleared, 0 = empty),
// drawn as one TileLayer command.
class TmxLayer : public Node {
public:
    static TmxLayer* create(const std::string& name, const Size& layerSize, const Size& tileSize,
                            std::vector<uint32_t> gids);

    const std::string& getLayerName() const { return _layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    const std::vector<uint32_t>& getTiles() const { return _gids; }
    // Column x, row y counted from the top as in the file; 0 outside the grid.
    uint32_t getTileGIDAt(int x, int y) const;
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    // The texture of the tileset the layer's first tile belongs to (may be null).
    void setTilesetTexture(Texture2D* texture, const std::string& tilesetName);
    // Where that tileset's tiles sit in its image, for a rasterizer's picture.
    void setTilesetGeometry(uint32_t firstGid, const Size& tilesetTileSize, const Size& mapTileSize);
    Texture2D* getTilesetTexture() const { return _texture; }

    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TmxLayer() = default;
    ~TmxLayer() override;
    void fillPicture(DrawCommand& c, const Mat4& transform) const;

private:
    std::string _layerName;
    Size _layerSize;
    std::vector<uint32_t> _gids;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    std::string _tilesetName;
    uint32_t _firstGid = 1;
    Size _tilesetTileSize;
    Size _mapTileSize;
};

// An orthogonal tile map from a TMX file with embedded tilesets and CSV or
// uncompressed base64 layer data.
class TmxMap : public Node {
public:
    static constexpr int kMaxTilesPerSide = 1024;
    static constexpr int kMaxObjects = 10000;   // in the whole map
    static constexpr int kMaxProperties = 64;   // per object, group, layer or map
    static constexpr int kMaxLayers = 256;      // tile layers plus object groups
    static constexpr int kMaxTilesets = 64;
    static constexpr int kMaxTilePixels = 4096; // tile width or height
    static constexpr std::size_t kMaxFileBytes = 32u * 1024 * 1024;

    struct Tileset {
        std::string name;
        uint32_t firstGid = 1;
        Size tileSize;
        std::string image; // resolved path, empty without an image
        Texture2D* texture = nullptr; // held by the texture cache
    };

    // Null (logged) for a missing file, bad XML, no map element, a layout
    // other than orthogonal, or anything outside the limits.
    static TmxMap* create(const std::string& file);
    bool initWithFile(const std::string& file);

    // In tiles.
    const Size& getMapSize() const { return _mapSize; }
    // In pixels.
    const Size& getTileSize() const { return _tileSize; }

    TmxObjectGroup* getObjectGroup(const std::string& name) const;
    const std::vector<TmxObjectGroup*>& getObjectGroups() const { return _groups; }
    const ValueMap& getProperties() const { return _properties; }
    TmxLayer* getLayer(const std::string& name) const;
    const std::vector<Tileset>& getTilesets() const { return _tilesets; }

protected:
    TmxMap() = default;
    ~TmxMap() override;

private:
    Size _mapSize;
    Size _tileSize;
    ValueMap _properties;
    std::vector<TmxObjectGroup*> _groups;
    std::vector<TmxLayer*> _layers; // also children
    std::vector<Tileset> _tilesets;
};

} // namespace eng
