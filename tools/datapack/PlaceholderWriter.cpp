/*
 * Draws simple lettered squares and packs them into one sheet image with its sprite-sheet text.
 * placeholdersFromJson checks a JSON description and fills a PlaceholderSheet;
 * writePlaceholderSheet then lays the frames out on a grid, has drawPlaceholder paint each one,
 * copies the pixels into the sheet and hands the result to the PNG and sprite-sheet writers.
 * Painting goes through Canvas, whose shapes and text all end in blend, pixel by pixel. The reader
 * accepts only letters the font holds and styles listed in kStyles, so a new letter or style has
 * to be added there as well as drawn.
 */
#include "datapack/PlaceholderWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "datapack/PngWriter.h"
#include "datapack/SpriteSheetWriter.h"

namespace datapack {

namespace {

// Frames are this far apart in the image, so filtering never reaches a neighbour.
constexpr int kGap = 2;
// Bounds both "size" and "columns" in the JSON. The pixel limit below is a separate check, since
// 512 columns of large frames would pass here.
constexpr int kMaxSize = 512;
constexpr int kMaxFrames = 4096;
// The longest side of the finished sheet, in pixels.
constexpr int kSheetLimit = 8192;

struct Glyph {
    char c;
    // Top row first, five characters a row; '#' is a set pixel and anything else is left
    // untouched.
    const char* rows[7];
};

// A 5 x 7 pixel font: the placeholders must not depend on an installed font.
const Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'$', {"  #  ", " ####", "# #  ", " ### ", "  # #", "#### ", "  #  "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    {'>', {"#    ", " #   ", "  #  ", "   # ", "  #  ", " #   ", "#    "}},
    {'<', {"    #", "   # ", "  #  ", " #   ", "  #  ", "   # ", "    #"}},
    {'^', {"  #  ", " # # ", "#   #", "     ", "     ", "     ", "     "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
};

// Lower case is folded to upper case, so the font needs one set of letters.
const Glyph* glyphFor(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont) {
        if (g.c == c) return &g;
    }
    // A space ends up here too: the JSON reader rejects such a character, while Canvas::text
    // leaves a blank of normal width.
    return nullptr;
}

// A square RGBA image, four bytes a pixel, rows from the top, fully transparent at the start.
struct Canvas {
    int size;
    std::vector<uint8_t> rgba;
    explicit Canvas(int s) : size(s), rgba(static_cast<std::size_t>(s) * s * 4, 0) {}

    // Source over, straight alpha.
    void blend(int x, int y, uint32_t rgb, double alpha) {
        // Clipping here lets callers draw past the border without checks of their own.
        if (x < 0 || y < 0 || x >= size || y >= size || alpha <= 0) return;
        alpha = std::min(1.0, alpha);
        uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
        const double da = p[3] / 255.0;
        // Two half-opaque layers give 0.5 + 0.5 * 0.5 = 0.75.
        const double oa = alpha + da * (1 - alpha);
        const double src[3] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
        for (int i = 0; i < 3; ++i) {
            const double d = p[i] / 255.0;
            // Dividing by the result's alpha keeps the stored colour unmultiplied. Over an empty
            // pixel da is 0, so v is exactly the source colour and a soft edge fades in alpha
            // alone, without turning dark.
            const double v = oa > 0 ? (src[i] * alpha + d * da * (1 - alpha)) / oa : 0;
            p[i] = static_cast<uint8_t>(std::lround(v * 255));
        }
        p[3] = static_cast<uint8_t>(std::lround(oa * 255));
    }

    // Signed distance from the pixel centre to a rounded square inset by `inset`.
    double distance(int x, int y, double inset, double radius) const {
        // Symmetry folds the pixel into one quadrant, and px and py are then measured from the
        // centre of that corner's circle. The result is negative inside the shape and positive
        // outside. With size 64, no inset and no radius, pixel (0, 32) has px = 31.5 - 32 = -0.5
        // and py = -31.5, which gives -0.5: half a pixel inside the left side.
        const double half = size / 2.0 - inset;
        const double px = std::fabs(x + 0.5 - size / 2.0) - (half - radius);
        const double py = std::fabs(y + 0.5 - size / 2.0) - (half - radius);
        const double outside = std::hypot(std::max(px, 0.0), std::max(py, 0.0));
        const double inside = std::min(std::max(px, py), 0.0);
        return outside + inside - radius;
    }

    void fillRounded(double inset, double radius, uint32_t rgb, double alpha) {
        for (int y = 0; y < size; ++y) {
            // Coverage falls from 1 to 0 across one pixel around the outline: a centre on the line
            // gets half the alpha, one half a pixel or more inside gets all of it.
            for (int x = 0; x < size; ++x) blend(x, y, rgb, alpha * std::min(1.0, std::max(0.0, 0.5 - distance(x, y, inset, radius))));
        }
    }

    void ringRounded(double inset, double radius, double width, uint32_t rgb, double alpha) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double d = distance(x, y, inset, radius);
                // The first factor cuts at the outline, the second at `width` inside it, each with
                // the same one-pixel softening. For a width of 2, d = -1 is fully covered, d = -2
                // half covered and d = -3 not at all.
                const double cover = std::min(1.0, std::max(0.0, 0.5 - d)) * std::min(1.0, std::max(0.0, d + width + 0.5));
                blend(x, y, rgb, alpha * cover);
            }
        }
    }

    // The text at (x, y), top left, in pixel blocks of `scale`.
    void text(const std::string& s, int x, int y, int scale, uint32_t rgb) {
        for (char c : s) {
            const Glyph* g = glyphFor(c);
            // The test of g skips the drawing of an unknown character but not the advance below.
            for (int row = 0; g && row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (g->rows[row][col] != '#') continue;
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) blend(x + col * scale + dx, y + row * scale + dy, rgb, 1);
                    }
                }
            }
            // Five columns and one blank one; textWidth counts on the same step.
            x += 6 * scale;
        }
    }
};

// Scales each channel by k, which must not be negative. The cap at 255 keeps a channel from
// spilling into the next one when k is above 1. 0x808080 at 0.55 gives 128 * 0.55 = 70.4, so
// 0x464646.
uint32_t shade(uint32_t rgb, double k) {
    auto ch = [&](int shift) {
        return static_cast<uint32_t>(std::lround(std::min(255.0, ((rgb >> shift) & 0xFF) * k))) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

bool light(uint32_t rgb) {
    // The usual luma weights, on a scale of 0 to 255. Yellow 0xFFFF00 comes to about 226 and
    // counts as light; pure green 0x00FF00 comes to about 149.7 and just does not.
    const double l = 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    return l > 150;
}

// The blank column after the last letter is not counted, so centred text sits true: two letters at
// scale 3 are (12 - 1) * 3 = 33 pixels wide.
int textWidth(const std::string& s, int scale) { return s.empty() ? 0 : (static_cast<int>(s.size()) * 6 - 1) * scale; }

// Palette names are tried first, so a name that looks like six hex digits wins over the number. On
// failure `out` is left unchanged.
bool parseColour(const std::string& text, const std::map<std::string, uint32_t>& palette, uint32_t& out) {
    auto it = palette.find(text);
    if (it != palette.end()) {
        out = it->second;
        return true;
    }
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex = hex.substr(1);
    // Exactly six digits, with or without the '#': no short form, and the value stays within 24
    // bits.
    if (hex.size() != 6) return false;
    uint32_t v = 0;
    for (char c : hex) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// A plain file name: the image sits beside its sheet.
bool isSafeRelativeNameForSheet(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// The "style" values the JSON reader lets through. drawPlaceholder compares the same words and
// paints whatever it does not match as a tile, so a style added only here would look like one.
const std::set<std::string> kStyles = {"piece", "cover", "floor", "tile", "edge"};

// A join piece: a flat fill whose open sides and corners carry a darker rim.
void drawEdge(Canvas& canvas, uint32_t colour, const std::string& edges) {
    const int size = canvas.size;
    // An eighth of the side, 8 pixels at size 64, but at least 2 so that small pieces still show a
    // rim.
    const int rim = std::max(2, size / 8);
    const uint32_t dark = shade(colour, 0.55);
    auto has = [&](char c) { return edges.find(c) != std::string::npos; };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool top = y < rim, bottom = y >= size - rim, left = x < rim, right = x >= size - rim;
            // A letter darkens a whole side, a digit only the rim-sized square in one corner: 1
            // top left, 2 top right, 3 bottom left, 4 bottom right. A digit therefore shows only
            // where neither side meeting at that corner is listed.
            const bool onRim = (top && has('t')) || (bottom && has('b')) || (left && has('l')) || (right && has('r')) ||
                               (top && left && has('1')) || (top && right && has('2')) ||
                               (bottom && left && has('3')) || (bottom && right && has('4'));
            canvas.blend(x, y, onRim ? dark : colour, 1);
        }
    }
}

} // namespace

// Returns size * size * 4 bytes of RGBA, rows from the top. Insets, radii and line widths are
// fractions of size, some with a minimum, so a style keeps its look at different sizes.
std::vector<uint8_t> drawPlaceholder(const PlaceholderFrame& f, int size) {
    Canvas canvas(size);
    const uint32_t dark = shade(f.colour, 0.55);
    if (f.style == "piece") {
        canvas.fillRounded(size * 0.06, size * 0.18, f.colour, 1);
        // Same inset and radius as the fill and drawn after it, so the ring covers the fill's
        // outer band.
        canvas.ringRounded(size * 0.06, size * 0.18, std::max(2.0, size * 0.04), dark, 1);
        // Letters start at about half the height and shrink until they fit 70% of the width. At
        // size 64 the scale starts at 32 / 7 = 4; three letters are then 68 pixels wide against
        // 44.8 allowed, 51 at scale 3, and fit with 34 at scale 2.
        int scale = std::max(1, size / 2 / 7);
        while (scale > 1 && textWidth(f.letter, scale) > size * 0.7) --scale;
        // Centred both ways, in near-black on a light fill and white on a dark one.
        canvas.text(f.letter, (size - textWidth(f.letter, scale)) / 2, (size - 7 * scale) / 2, scale,
                    light(f.colour) ? 0x282828 : 0xFFFFFF);
    } else if (f.style == "cover") {
        // No fill: the middle stays transparent, so whatever lies under a cover remains visible.
        canvas.ringRounded(size * 0.03, size * 0.14, std::max(3.0, size * 0.08), f.colour, 1);
        const int scale = std::max(1, size / 24);
        // Pale covers (snow, ice) keep a readable letter.
        canvas.text(f.letter, static_cast<int>(size * 0.14), static_cast<int>(size * 0.14), scale,
                    light(f.colour) ? shade(f.colour, 0.6) : f.colour);
    } else if (f.style == "floor") {
        // The faint fill lets things behind show through, while the ring after it is opaque.
        canvas.fillRounded(size * 0.02, size * 0.06, f.colour, 0.3);
        canvas.ringRounded(size * 0.02, size * 0.06, std::max(1.5, size * 0.03), f.colour, 1);
        const int scale = std::max(1, size / 24);
        // Anchored at the bottom right by taking off the text's own size: at size 64 and scale 2,
        // one letter starts at x = 64 - 6 - 10 = 48 and y = 64 - 6 - 14 = 44.
        canvas.text(f.letter, size - static_cast<int>(size * 0.1) - textWidth(f.letter, scale),
                    size - static_cast<int>(size * 0.1) - 7 * scale, scale, dark);
    } else if (f.style == "edge") {
        drawEdge(canvas, f.colour, f.edges);
    } else { // tile
        // Without inset or radius the border pixels lie half a pixel inside and get full coverage,
        // so tiles laid side by side show no transparent seam.
        canvas.fillRounded(0, 0, f.colour, 1);
        canvas.ringRounded(0, 0, std::max(1.0, size * 0.03), shade(f.colour, 0.8), 1);
    }
    return canvas.rgba;
}

// Works in two passes, top-level members first and frames second. On false, `error` says why and
// `sheet` may be partly filled, so it should not be used.
bool placeholdersFromJson(const std::string& json, PlaceholderSheet& sheet, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError()) {
        error = std::string("JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the document must be an object";
        return false;
    }
    sheet = PlaceholderSheet();
    std::map<std::string, uint32_t> palette;
    for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m) {
        const std::string key = m->name.GetString();
        const rapidjson::Value& v = m->value;
        if (key == "format") continue;
        if (key == "texture") {
            if (!v.IsString() || !isSafeRelativeNameForSheet(v.GetString())) {
                error = "\"texture\" must be a file name beside the sheet";
                return false;
            }
            sheet.texture = v.GetString();
        } else if (key == "size" || key == "columns") {
            if (!v.IsInt() || v.GetInt() < 1 || v.GetInt() > kMaxSize) {
                error = "\"" + key + "\" must be an integer from 1 to " + std::to_string(kMaxSize);
                return false;
            }
            (key == "size" ? sheet.size : sheet.columns) = v.GetInt();
        } else if (key == "palette") {
            if (!v.IsObject()) {
                error = "\"palette\" must be an object of colour names";
                return false;
            }
            for (auto p = v.MemberBegin(); p != v.MemberEnd(); ++p) {
                uint32_t c = 0;
                // The empty palette means an entry must be a hex colour and cannot refer to
                // another entry by name.
                if (!p->value.IsString() || !parseColour(p->value.GetString(), {}, c)) {
                    error = std::string("palette \"") + p->name.GetString() + "\": expected \"rrggbb\"";
                    return false;
                }
                // If a name is given twice, the later colour stands.
                palette[p->name.GetString()] = c;
            }
        } else if (key != "frames") {
            // "frames" passes through the loop untouched and is read below; any other unknown key
            // is refused, so a misspelt one does not go unnoticed.
            error = "unknown member \"" + key + "\"";
            return false;
        }
    }
    if (sheet.texture.empty()) {
        error = "\"texture\" is required";
        return false;
    }
    // Read after the loop so that the palette is complete even when it comes after the frames in
    // the document.
    auto frames = doc.FindMember("frames");
    if (frames == doc.MemberEnd() || !frames->value.IsArray() || frames->value.Empty()) {
        error = "\"frames\" must be a non-empty array";
        return false;
    }
    if (frames->value.Size() > kMaxFrames) {
        error = "more than " + std::to_string(kMaxFrames) + " frames";
        return false;
    }
    std::set<std::string> names;
    for (rapidjson::SizeType i = 0; i < frames->value.Size(); ++i) {
        const rapidjson::Value& f = frames->value[i];
        const std::string where = "frame " + std::to_string(i);
        if (!f.IsObject()) {
            error = where + ": expected an object";
            return false;
        }
        PlaceholderFrame frame;
        for (auto m = f.MemberBegin(); m != f.MemberEnd(); ++m) {
            const std::string key = m->name.GetString();
            // Comes before the key is looked at, as every frame member is a string.
            if (!m->value.IsString()) {
                error = where + ": \"" + key + "\" must be a string";
                return false;
            }
            const std::string value = m->value.GetString();
            if (key == "name") {
                frame.name = value;
            } else if (key == "style") {
                if (!kStyles.count(value)) {
                    error = where + ": style \"" + value + "\" is not piece, cover, floor, tile or edge";
                    return false;
                }
                frame.style = value;
            } else if (key == "colour") {
                if (!parseColour(value, palette, frame.colour)) {
                    error = where + ": colour \"" + value + "\" is neither \"rrggbb\" nor in the palette";
                    return false;
                }
            } else if (key == "letter") {
                // Counts bytes, which is enough because the font holds only ASCII: the loop below
                // refuses each byte of a longer UTF-8 character. An empty value passes and draws
                // no letter.
                if (value.size() > 3) {
                    error = where + ": at most 3 letters";
                    return false;
                }
                for (char c : value) {
                    if (!glyphFor(c)) {
                        error = where + ": no letter \"" + std::string(1, c) + "\" in the placeholder font";
                        return false;
                    }
                }
                frame.letter = value;
            } else if (key == "edges") {
                // Order and repeats make no difference, as drawEdge only asks whether a character
                // is present.
                if (value.size() > 8 || value.find_first_not_of("tblr1234") != std::string::npos) {
                    error = where + ": \"edges\" holds at most 8 of t, b, l, r, 1, 2, 3, 4";
                    return false;
                }
                frame.edges = value;
            } else {
                error = where + ": unknown member \"" + key + "\"";
                return false;
            }
        }
        if (frame.name.empty()) {
            error = where + ": \"name\" is required";
            return false;
        }
        // The comparison is exact, so names that differ only in case are both accepted.
        if (!names.insert(frame.name).second) {
            error = where + ": the name \"" + frame.name + "\" is taken";
            return false;
        }
        sheet.frames.push_back(std::move(frame));
    }
    return true;
}

bool writePlaceholderSheet(const PlaceholderSheet& sheet, std::string& sheetText, std::vector<uint8_t>& png,
                           std::string& error) {
    const int cell = sheet.size + kGap;
    const int count = static_cast<int>(sheet.frames.size());
    // No more columns than frames, which avoids empty space at the right. The lower bound of 1
    // keeps the division below valid when there are no frames.
    const int columns = std::max(1, std::min(sheet.columns, count));
    // Rounds up: 10 frames in 4 columns take (10 + 3) / 4 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int width = columns * cell, height = rows * cell;
    // Tested before the image is allocated. The layout is not rearranged to fit: at size 512 a
    // cell is 514 pixels, so 15 columns make 7710 and pass, while 16 make 8224 and fail.
    if (count == 0 || width > kSheetLimit || height > kSheetLimit) {
        error = "the sheet would be " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    // All zero, so the gaps between frames stay transparent.
    std::vector<uint8_t> image(static_cast<std::size_t>(width) * height * 4, 0);
    SpriteSheet out;
    out.textureFileName = sheet.texture;
    for (int i = 0; i < count; ++i) {
        const PlaceholderFrame& f = sheet.frames[static_cast<std::size_t>(i)];
        // Half the gap goes on each side of a frame, which leaves one pixel at the sheet's border
        // and two between neighbours. With size 64 and 4 columns, frame 5 is in column 1 of row 1
        // and starts at (67, 67).
        const int x0 = (i % columns) * cell + kGap / 2, y0 = (i / columns) * cell + kGap / 2;
        const std::vector<uint8_t> px = drawPlaceholder(f, sheet.size);
        for (int y = 0; y < sheet.size; ++y) {
            // Copied row by row, because a row of the sheet is longer than a row of the frame.
            std::copy_n(px.data() + static_cast<std::size_t>(y) * sheet.size * 4, static_cast<std::size_t>(sheet.size) * 4,
                        image.data() + (static_cast<std::size_t>(y0 + y) * width + x0) * 4);
        }
        SheetFrame frame;
        frame.name = f.name;
        // The rectangle covers the drawn square alone, without its gap.
        frame.rect = eng::Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(sheet.size),
                               static_cast<float>(sheet.size));
        out.frames.push_back(frame);
    }
    png = encodePng(image, width, height, PngFormat(), &error);
    // An empty result is taken as failure, with encodePng given `error` to fill; sheetText has not
    // been touched at this point.
    if (png.empty()) return false;
    sheetText = writeSpriteSheet(out);
    return true;
}

} // namespace datapack
