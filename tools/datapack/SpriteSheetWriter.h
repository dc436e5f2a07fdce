#pragma once

#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Value.h"

namespace datapack {

// One frame of a property-list sprite sheet. A zero source size means untrimmed
// (the rectangle's size).
struct SheetFrame {
    std::string name;
    eng::Rect rect;
    bool rotated = false;
    eng::Vec2 offset;
    eng::Size sourceSize;
};

struct SpriteSheet {
    std::vector<SheetFrame> frames;
    // Written as metadata.textureFileName when set; the reader defaults to
    // the sheet's name with ".png".
    std::string textureFileName;
};

// "{x,y}" and "{{x,y},{w,h}}" as the sheet reader takes them.
std::string sheetPoint(float x, float y);
std::string sheetRect(const eng::Rect& rect);

eng::Value spriteSheetValue(const SpriteSheet& sheet);
// The property-list text.
std::string writeSpriteSheet(const SpriteSheet& sheet);
// Through eng::FileUtils' atomic write (absolute path).
bool writeSpriteSheetFile(const SpriteSheet& sheet, const std::string& path);

} // namespace datapack
