#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "eng/Texture2D.h"

namespace skel {

enum class AtlasFilter { Linear, Nearest };

// One texture page. It holds its texture (+1) for the atlas' lifetime.
struct AtlasPage {
    std::string file; // as written in the atlas, relative to it
    int width = 0;
    int height = 0;
    AtlasFilter filter = AtlasFilter::Linear;
    eng::RefPtr<eng::Texture2D> texture;

    // Records the filter and applies it to the texture.
    void setFilter(AtlasFilter f);
};

// A packed picture on a page, in pixels. A rotated region is stored turned
// 90 degrees clockwise, so it takes height x width on the page.
struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    bool rotate = false;
    float offsetX = 0, offsetY = 0;
    int originalWidth = 0, originalHeight = 0;
    // Page UVs of the packed rectangle: (u, v) top-left, (u2, v2) bottom-right.
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// A "skel-atlas-1" file and its page textures, which load through the
// engine's texture cache when the atlas loads.
class Atlas {
public:
    // Caps on what one file may declare.
    static constexpr int kMaxPages = 256;
    static constexpr int kMaxRegions = 100000;
    static constexpr int kMaxPageSide = 8192;

    // Null (logged, with the reason in *error when given) for a missing or
    // malformed file or a page whose texture does not load. The caller owns it.
    static Atlas* load(const std::string& path, std::string* error = nullptr);
    // The same from text; page files are resolved against dir ("" or ending in "/").
    static Atlas* loadFromText(const std::string& text, const std::string& dir, std::string* error = nullptr);

    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return _pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return _regions; }
    // Null when absent; the first of that name wins.
    AtlasRegion* findRegion(const std::string& name) const;

private:
    Atlas() = default;
    // label names the atlas in the log.
    static Atlas* build(const std::string& text, const std::string& dir, const std::string& label, std::string* error);

    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<std::unique_ptr<AtlasRegion>> _regions;
};

} // namespace skel
