/*
 * Turns a sprite sheet description into a property list, as a value tree, as text or as a file.
 * The three forms build on one another, so a change to the tree reaches the text and the file too.
 */
#include "datapack/SpriteSheetWriter.h"

#include <cstdio>

#include "eng/FileUtils.h"
#include "eng/PropertyList.h"

namespace datapack {

// For example, 1.5 and 2 give "{1.5,2}".
std::string sheetPoint(float x, float y) {
    char buf[96];
    // Nine digits bring every float back unchanged.
    std::snprintf(buf, sizeof buf, "{%.9g,%.9g}", static_cast<double>(x), static_cast<double>(y));
    return buf;
}

std::string sheetRect(const eng::Rect& rect) {
    return "{" + sheetPoint(rect.origin.x, rect.origin.y) + "," + sheetPoint(rect.size.width, rect.size.height) + "}";
}

eng::Value spriteSheetValue(const SpriteSheet& sheet) {
    eng::ValueMap frames;
    for (const SheetFrame& f : sheet.frames) {
        eng::Size source = f.sourceSize;
        // Both sides must be zero to mean untrimmed; a size with one zero side is written as it
        // stands.
        if (source.width == 0 && source.height == 0) source = f.rect.size;
        eng::ValueMap entry;
        entry["frame"] = sheetRect(f.rect);
        entry["offset"] = sheetPoint(f.offset.x, f.offset.y);
        entry["rotated"] = f.rotated;
        entry["sourceSize"] = sheetPoint(source.width, source.height);
        // Frames are keyed by name, so a later frame with the same name replaces the earlier one.
        frames[f.name] = eng::Value(std::move(entry));
    }
    eng::ValueMap root;
    root["frames"] = eng::Value(std::move(frames));
    eng::ValueMap metadata;
    metadata["format"] = 2;
    if (!sheet.textureFileName.empty()) metadata["textureFileName"] = sheet.textureFileName;
    root["metadata"] = eng::Value(std::move(metadata));
    return eng::Value(std::move(root));
}

std::string writeSpriteSheet(const SpriteSheet& sheet) { return eng::PropertyList::write(spriteSheetValue(sheet)); }

bool writeSpriteSheetFile(const SpriteSheet& sheet, const std::string& path) {
    return eng::FileUtils::instance()->writeText(path, writeSpriteSheet(sheet));
}

} // namespace datapack
