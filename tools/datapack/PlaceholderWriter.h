#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// Placeholder art: a sprite sheet of simple, distinct pictures drawn from a
// description, so that anything drawn from the demo data can be told apart
// in a rasterized frame. Styles:
//   "piece"   a filled rounded square in the colour, its letter large in the middle;
//   "cover"   a thick outline in the colour, its letter small at the top left;
//   "floor"   a faint fill and a thin outline in the colour, its letter small at the bottom right;
//   "tile"    a board cell: a flat fill in the colour with a darker rim.
// Letters come from a built-in 5 x 7 pixel font (A-Z, 0-9 and $ + - * > < ^ ?),
// so the pictures do not depend on any installed font.
struct PlaceholderFrame {
    std::string name;
    std::string style = "piece";
    uint32_t colour = 0xFFFFFF; // 0xRRGGBB
    std::string letter;         // up to 3 characters
    // Style "edge": rims on the sides t, b, l, r and corner marks 1 to 4
    // (top-left, top-right, bottom-left, bottom-right).
    std::string edges = std::string();
};

struct PlaceholderSheet {
    std::string texture; // the image's file name, beside the sheet
    int size = 72;       // each frame is size x size pixels
    int columns = 8;
    std::vector<PlaceholderFrame> frames;
};

// Reads the source document:
//   {"format": "placeholders", "texture": "imgs.png", "size": 72, "columns": 8,
//    "palette": {"red": "e53935"},
//    "frames": [{"name": "bubbles/1/1.png", "style": "piece", "colour": "red", "letter": "R"}]}
// A colour is "rrggbb" or a palette name. Errors name their place.
bool placeholdersFromJson(const std::string& json, PlaceholderSheet& sheet, std::string& error);

// The sheet's property-list text (frames in a grid, row by row) and the PNG of its image.
bool writePlaceholderSheet(const PlaceholderSheet& sheet, std::string& sheetText, std::vector<uint8_t>& png,
                           std::string& error);

// The RGBA pixels (top row first) of one frame, for tests.
std::vector<uint8_t> drawPlaceholder(const PlaceholderFrame& frame, int size);

} // namespace datapack
