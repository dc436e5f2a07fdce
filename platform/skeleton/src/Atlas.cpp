/*
 * Builds an atlas from JSON text: pages that name picture files, and named regions that mark
 * rectangles on them. Loading from a file or from text ends in the same build step, which checks
 * the format, then the pages, then the regions that refer to them by index, and loads textures
 * last. A failure at any step logs a warning, fills the optional error string and returns null,
 * and the partly built atlas is freed. On success the caller owns the atlas, which owns its pages
 * and regions.
 */
#include "skel/Atlas.h"

#include <cstdint>
#include <new>

#include "JsonUtil.h"
#include "SkelLog.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/TextureCache.h"

namespace skel {

namespace {

// The one place page pictures come from.
eng::Texture2D* loadPageTexture(const std::string& path) {
    return eng::Director::instance()->getTextureCache()->addImage(path);
}

// Keeps the slash, so a file name can be appended directly: "ui/hero.json" gives "ui/". A path
// without a slash gives an empty prefix.
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns null so that a caller can log, pass on the reason and leave in one statement. The error
// pointer may be null.
Atlas* failLoad(const std::string& what, const std::string& reason, std::string* error) {
    eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "atlas not loaded: %s: %s", what.c_str(), reason.c_str());
    if (error) *error = reason;
    return nullptr;
}

} // namespace

// Without a texture the choice is only stored; the loader calls this again once the texture is
// there.
void AtlasPage::setFilter(AtlasFilter f) {
    filter = f;
    if (!texture) return;
    if (f == AtlasFilter::Nearest) texture->setAliasTexParameters();
    else texture->setAntiAliasTexParameters();
}

Atlas::~Atlas() = default;

// A linear search in file order, so the first of several regions with the same name wins. The
// atlas keeps ownership of the result.
AtlasRegion* Atlas::findRegion(const std::string& name) const {
    for (const auto& region : _regions) {
        if (region->name == name) return region.get();
    }
    return nullptr;
}

Atlas* Atlas::load(const std::string& path, std::string* error) {
    eng::FileUtils* files = eng::FileUtils::instance();
    const std::string full = files->fullPath(path);
    if (full.empty() || !files->exists(full)) return failLoad(path, "file not found", error);
    const std::string source = files->readText(full);
    if (source.empty()) return failLoad(path, "file empty or unreadable", error);
    // Pages are looked up beside the resolved file, while messages use the path as the caller gave
    // it.
    return build(source, directoryOf(full), path, error);
}

Atlas* Atlas::loadFromText(const std::string& source, const std::string& dir, std::string* error) {
    return build(source, dir, "atlas text", error);
}

Atlas* Atlas::build(const std::string& source, const std::string& dir, const std::string& label, std::string* error) {
    std::string reason;
    json::Reader r(reason);
    rapidjson::Document doc;
    if (!json::parse(source, doc, 64, reason)) return failLoad(label, reason, error);

    std::string format;
    if (!r.reqString(doc, "format", format, "atlas")) return failLoad(label, reason, error);
    if (format != "skel-atlas-1") return failLoad(label, "unknown format '" + format + "'", error);

    // Held by a unique_ptr so that each early return below frees what has been built so far.
    std::unique_ptr<Atlas> atlas(new (std::nothrow) Atlas());
    if (!atlas) return failLoad(label, "out of memory", error);

    const json::Value* pages = nullptr;
    const json::Value* regions = nullptr;
    if (!r.optArray(doc, "pages", pages, "atlas") || !r.optArray(doc, "regions", regions, "atlas")) {
        return failLoad(label, reason, error);
    }
    // Regions may be left out, which gives an atlas without any, but the pages array must be
    // present.
    if (!pages) return failLoad(label, "atlas: pages is missing", error);
    if (pages->Size() > static_cast<rapidjson::SizeType>(kMaxPages)) {
        return failLoad(label, "more than " + std::to_string(kMaxPages) + " pages", error);
    }
    for (rapidjson::SizeType i = 0; i < pages->Size(); ++i) {
        const json::Value& p = (*pages)[i];
        const std::string where = "pages[" + std::to_string(i) + "]";
        if (!p.IsObject()) return failLoad(label, where + " must be an object", error);
        auto page = std::make_unique<AtlasPage>();
        std::string filter = "linear";
        if (!r.reqString(p, "file", page->file, where) || !r.reqInt(p, "width", page->width, where) ||
            !r.reqInt(p, "height", page->height, where) || !r.optString(p, "filter", filter, where)) {
            return failLoad(label, reason, error);
        }
        // The name is later appended to the directory as plain text, so it has to pass this check
        // before it is used.
        if (!eng::FileUtils::isSafeRelativePath(page->file)) return failLoad(label, where + ": unsafe file name", error);
        // The lower bound also matters further down, where texture coordinates are divided by
        // these sizes.
        if (page->width < 1 || page->height < 1 || page->width > kMaxPageSide || page->height > kMaxPageSide) {
            return failLoad(label, where + ": size out of range", error);
        }
        if (filter == "nearest") page->filter = AtlasFilter::Nearest;
        else if (filter != "linear") return failLoad(label, where + ": unknown filter '" + filter + "'", error);
        atlas->_pages.push_back(std::move(page));
    }

    const rapidjson::SizeType regionCount = regions ? regions->Size() : 0;
    if (regionCount > static_cast<rapidjson::SizeType>(kMaxRegions)) {
        return failLoad(label, "more than " + std::to_string(kMaxRegions) + " regions", error);
    }
    for (rapidjson::SizeType i = 0; i < regionCount; ++i) {
        const json::Value& g = (*regions)[i];
        const std::string where = "regions[" + std::to_string(i) + "]";
        if (!g.IsObject()) return failLoad(label, where + " must be an object", error);
        auto region = std::make_unique<AtlasRegion>();
        int pageIndex = 0;
        if (!r.reqString(g, "name", region->name, where) || !r.reqInt(g, "page", pageIndex, where) ||
            !r.reqInt(g, "x", region->x, where) || !r.reqInt(g, "y", region->y, where) ||
            !r.reqInt(g, "width", region->width, where) || !r.reqInt(g, "height", region->height, where) ||
            !r.optBool(g, "rotate", region->rotate, where) || !r.optFloat(g, "offsetX", region->offsetX, where) ||
            !r.optFloat(g, "offsetY", region->offsetY, where)) {
            return failLoad(label, reason, error);
        }
        // Set before the optional reads, so a region that doesn't give its original size takes its
        // own width and height.
        region->originalWidth = region->width;
        region->originalHeight = region->height;
        if (!r.optInt(g, "originalWidth", region->originalWidth, where) ||
            !r.optInt(g, "originalHeight", region->originalHeight, where)) {
            return failLoad(label, reason, error);
        }
        // Compared with the pages already built, which is why they are all read before the first
        // region.
        if (pageIndex < 0 || pageIndex >= static_cast<int>(atlas->_pages.size())) {
            return failLoad(label, where + ": no page " + std::to_string(pageIndex), error);
        }
        if (region->x < 0 || region->y < 0 || region->width < 1 || region->height < 1 || region->originalWidth < 1 ||
            region->originalHeight < 1) {
            return failLoad(label, where + ": position or size out of range", error);
        }
        AtlasPage* page = atlas->_pages[static_cast<std::size_t>(pageIndex)].get();
        // A rotated region lies on its side in the page: 100 by 40 takes up 40 by 100 there. The
        // 64-bit type keeps the sums with x and y below from overflowing on huge input values.
        const int64_t packedW = region->rotate ? region->height : region->width;
        const int64_t packedH = region->rotate ? region->width : region->height;
        if (region->x + packedW > page->width || region->y + packedH > page->height) {
            return failLoad(label, where + ": '" + region->name + "' lies outside its page", error);
        }
        // A plain pointer is enough: each page is its own heap object owned by the atlas, so it
        // stays put when the list is moved or grows.
        region->page = page;
        // Texture coordinates are fractions of the page: with x at 64, a packed width of 32 and a
        // page width of 256, u is 0.25 and u2 is 0.375. They span the packed rectangle, so a
        // rotated region has its sides swapped here.
        region->u = static_cast<float>(region->x) / static_cast<float>(page->width);
        region->v = static_cast<float>(region->y) / static_cast<float>(page->height);
        region->u2 = static_cast<float>(region->x + packedW) / static_cast<float>(page->width);
        region->v2 = static_cast<float>(region->y + packedH) / static_cast<float>(page->height);
        atlas->_regions.push_back(std::move(region));
    }

    // Only a file that read cleanly touches the texture cache.
    for (auto& page : atlas->_pages) {
        eng::Texture2D* texture = loadPageTexture(dir + page->file);
        // One missing picture fails the whole atlas, even if earlier pages have loaded.
        if (!texture) return failLoad(label, "page not loaded: " + page->file, error);
        page->texture = texture;
        // Applies the filter read earlier, which could not reach a texture until now.
        page->setFilter(page->filter);
    }
    return atlas.release();
}

} // namespace skel
