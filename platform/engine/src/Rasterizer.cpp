/*
 * Paints recorded draw commands in software with Cairo, either into an image of the screen or into
 * the texture of a render pass. For each picture a Painter maps world coordinates to pixels,
 * builds the clip mask of each command, turns the command into a Geometry and a Cairo pattern, and
 * blends them in paint(). Textures are looked up by id at drawing time, so a pass has to be drawn
 * before the commands that sample its result. Loaded fonts and the fault counts of the passes live
 * in Impl across pictures; endFrame() logs and clears those counts once the frame's passes are
 * done.
 */
#include "eng/Rasterizer.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "Utf8.h"

namespace eng {

namespace {

// Past this many device pixels a coordinate is a broken scale, not a picture;
// Cairo's fixed-point paths would wrap long before its limits.
constexpr double kHugeCoordinate = 1 << 20;
// Below this area (device pixels squared) a quad has collapsed to a line or a point.
constexpr double kDegenerateArea = 1e-6;

const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Undrawable commands: an outline in this colour, with their kind as a label.
const Color4F kOutlineColor(1.0f, 0.0f, 1.0f, 1.0f);

bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Multiplies two 0..255 fractions, rounding to the nearest: 128 by 128 gives (16384 + 127) / 255 =
// 64, and 255 leaves the other operand unchanged.
uint8_t mul8(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Cairo keeps premultiplied ARGB in native-endian 32-bit words.
uint32_t packPremultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
    // The channels are placed by shifts in a word, not by byte address, so red is in bits 16 to 23
    // on either byte order. Readers of these pixels must shift in the same way.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A position in pixels of the target, with y growing downwards, as Painter::device() produces it.
struct DevicePoint {
    double x = 0, y = 0;
};

// How a command's blend is applied. Sources are premultiplied (as the phone's
// engine premultiplies images on load), so a SrcAlpha source factor is One.
enum class BlendMode { Over, Add, General };

// Using SrcAlpha on a colour that already contains its alpha would apply it twice: white at alpha
// 0.5 is stored as 0.5 and would contribute just 0.25.
BlendFactor effectiveSource(BlendFactor f) { return f == BlendFactor::SrcAlpha ? BlendFactor::One : f; }

// The two common pairs map to Cairo operators. SrcAlpha with OneMinusSrcAlpha also ends up as
// Over, and SrcAlpha with One as Add; other pairs take the slower pixel loop in paintGeneral().
BlendMode blendModeFor(const BlendFunc& blend) {
    const BlendFactor src = effectiveSource(blend.src);
    if (src == BlendFactor::One && blend.dst == BlendFactor::OneMinusSrcAlpha) return BlendMode::Over;
    if (src == BlendFactor::One && blend.dst == BlendFactor::One) return BlendMode::Add;
    return BlendMode::General;
}

// One GL blend factor for one channel; s and d premultiplied, 0..1.
double factor(BlendFactor f, double s, double sa, double d, double da) {
    // The caller also runs this for the alpha channel, where s equals sa and d equals da, so the
    // colour factors act as alpha factors there.
    switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 1;
    case BlendFactor::SrcColor: return s;
    case BlendFactor::OneMinusSrcColor: return 1 - s;
    case BlendFactor::SrcAlpha: return sa;
    case BlendFactor::OneMinusSrcAlpha: return 1 - sa;
    case BlendFactor::DstColor: return d;
    case BlendFactor::OneMinusDstColor: return 1 - d;
    case BlendFactor::DstAlpha: return da;
    case BlendFactor::OneMinusDstAlpha: return 1 - da;
    }
    return 0;
}

cairo_extend_t extendFor(Texture2D::Wrap wrap) {
    switch (wrap) {
    case Texture2D::Wrap::Repeat: return CAIRO_EXTEND_REPEAT;
    case Texture2D::Wrap::MirroredRepeat: return CAIRO_EXTEND_REFLECT;
    case Texture2D::Wrap::ClampToEdge: return CAIRO_EXTEND_PAD;
    case Texture2D::Wrap::ClampToBorder: return CAIRO_EXTEND_NONE;
    }
    return CAIRO_EXTEND_PAD;
}

// On a repeating axis a quad may sample texels far outside the image, so drawQuad() neither
// range-checks nor crops that axis.
bool repeats(Texture2D::Wrap wrap) {
    return wrap == Texture2D::Wrap::Repeat || wrap == Texture2D::Wrap::MirroredRepeat;
}

// The path of a shape, given to Cairo in device space, and how it covers.
struct Geometry {
    // May run more than once for one paint, first to measure and then to cover. It therefore has
    // to give the same path on each call and should own the points it captures.
    std::function<void(cairo_t*)> path;
    bool stroke = false;
    double width = 0;
    bool round = false;
};

// Replaces the context's current path and consumes it, since cairo_stroke() and cairo_fill() clear
// the path. The source and operator must be set beforehand.
void cover(cairo_t* cr, const Geometry& g) {
    cairo_new_path(cr);
    g.path(cr);
    if (g.stroke) {
        cairo_set_line_width(cr, g.width);
        cairo_set_line_cap(cr, g.round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, g.round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
}

// Device-space bounds of a geometry, clamped to the target; false when empty.
bool geometryBounds(cairo_t* cr, const Geometry& g, int width, int height, int& x0, int& y0, int& x1, int& y1) {
    // Measures with the same path and pen as cover(), because paint() and paintGeneral() use the
    // result as the limit of what they draw.
    cairo_new_path(cr);
    g.path(cr);
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (g.stroke) {
        // Width, caps and joins all change the extents of a stroke; settings that differ from
        // those in cover() would crop its ends or corners.
        cairo_set_line_width(cr, g.width);
        cairo_set_line_cap(cr, g.round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, g.round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_stroke_extents(cr, &ax, &ay, &bx, &by);
    } else {
        cairo_fill_extents(cr, &ax, &ay, &bx, &by);
    }
    // The extents calls leave the path in place. Without this, the clip rectangle that paint()
    // adds next would be joined to the shape.
    cairo_new_path(cr);
    // One pixel of margin is added on each side for antialiased edges, so 10.2 to 19.7 becomes 9
    // to 21. Cairo's extents ignore the surface size, hence the clamp; a shape wholly off the
    // target ends with x1 <= x0 or y1 <= y0.
    x0 = std::max(0, static_cast<int>(std::floor(ax)) - 1);
    y0 = std::max(0, static_cast<int>(std::floor(ay)) - 1);
    x1 = std::min(width, static_cast<int>(std::ceil(bx)) + 1);
    y1 = std::min(height, static_cast<int>(std::ceil(by)) + 1);
    return x1 > x0 && y1 > y0;
}

// Runs when Cairo drops its last reference to the font face, which may be later than the
// rasterizer's own release.
void destroyFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

FT_Library freetype() {
    // One for the process: Cairo may hold faces in its caches past any rasterizer.
    static FT_Library library = [] {
        // A failed start is remembered as null for the rest of the process, and load() then
        // records a failure for each file it is asked for.
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Opens the file rather than just looking for its name, so a file without read permission is
// refused too.
bool fileReadable(const std::string& path) {
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Cairo's text calls want valid UTF-8; anything else becomes U+FFFD, controls spaces.
std::string validUtf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        // The loop moves on by what decodeOne() returns, so it depends on that being at least 1,
        // for malformed bytes as well.
        i += utf8::decodeOne(text, i, cp);
        // This also turns a zero character into a space; the result is passed on as a C string and
        // would otherwise end there.
        if (cp < 0x20 && cp != '\t') cp = ' ';
        out += utf8::encodeUtf8(cp);
    }
    return out;
}

} // namespace

// ---- fonts ----

struct Rasterizer::Impl {
    std::string fallbackFile[2]; // regular, bold; empty: the default
    std::map<std::string, cairo_font_face_t*> faces; // null: that file failed
    bool warnedNoFont = false;
    Faults frameFaults; // the passes of the frame under construction

    ~Impl() {
        for (auto& kv : faces) {
            if (kv.second) cairo_font_face_destroy(kv.second);
        }
    }

    // Returns the cached face for a path, loading it on first use. Failures are cached as null as
    // well, so a missing file is tried once per rasterizer and not for each text. The map owns the
    // reference, and callers must not destroy the face.
    cairo_font_face_t* load(const std::string& path) {
        auto it = faces.find(path);
        if (it != faces.end()) return it->second;
        cairo_font_face_t* face = nullptr;
        FT_Library lib = freetype();
        FT_Face ft = nullptr;
        if (lib && fileReadable(path) && FT_New_Face(lib, path.c_str(), 0, &ft) == 0) {
            // Cairo does not take over the FreeType face by itself. Attaching it as user data with
            // destroyFace makes both end together; the key is static because Cairo identifies user
            // data by the key's address.
            face = cairo_ft_font_face_create_for_ft_face(ft, 0);
            static const cairo_user_data_key_t key{};
            if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
                cairo_font_face_set_user_data(face, &key, ft, destroyFace) != CAIRO_STATUS_SUCCESS) {
                // Reached before the user data is attached, so nothing links the two faces yet and
                // each is released by hand.
                cairo_font_face_destroy(face);
                FT_Done_Face(ft);
                face = nullptr;
            }
        }
        faces[path] = face;
        return face;
    }

    // The label's own font when it loads, else the fallback; null when none does.
    cairo_font_face_t* face(const std::string& own, bool bold) {
        // A label's own font wins whatever the bold flag says; bold chooses only among the
        // fallbacks.
        if (!own.empty()) {
            if (cairo_font_face_t* f = load(own)) return f;
        }
        const int i = bold ? 1 : 0;
        // A configured fallback replaces the default completely: if that file does not load, the
        // default font is not tried in its place.
        const std::string fallback = fallbackFile[i].empty() ? Rasterizer::defaultFontFile(bold) : fallbackFile[i];
        if (cairo_font_face_t* f = fallback.empty() ? nullptr : load(fallback)) return f;
        // Without a bold face the regular one is tried. The call passes false, so the recursion
        // goes one level deep at most.
        if (bold) return face(std::string(), false);
        if (!warnedNoFont) {
            warnedNoFont = true;
            logAt(LogLevel::Warning, kLogTag, "rasterizer: no font could be loaded; texts are drawn as boxes");
        }
        return nullptr;
    }
};

std::string Rasterizer::defaultFontFile(bool bold) {
    // Monospaced, as the metric model is: every glyph fits its box unsquashed.
    const std::string path = std::string(kFontFolder) + (bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf");
    // An empty result means that neither candidate can be read; face() takes it as having no
    // fallback file.
    if (fileReadable(path)) return path;
    const std::string sans = std::string(kFontFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    return fileReadable(sans) ? sans : std::string();
}

// ---- one picture ----

namespace {

// Adds each fault to two counters: the rasterizer's running total and the picture, or the frame's
// passes, to be logged. It holds borrowed pointers, so the copy inside a Painter still updates the
// caller's counters.
struct FaultTally {
    Rasterizer::Faults* total;
    Rasterizer::Faults* picture;
    void textureRect() { ++total->textureRect, ++picture->textureRect; }
    void scale() { ++total->scale, ++picture->scale; }
    void nonFinite() { ++total->nonFinite, ++picture->nonFinite; }
    void emptyClip() { ++total->emptyClip, ++picture->emptyClip; }
    void tooLarge() { ++total->tooLarge, ++picture->tooLarge; }
};

// Builds the tail of the log line and leaves out zero counts, for example "2 with a zero or huge
// scale, 1 with non-finite corners". logFaults() puts "skipped" in front.
std::string describeFaults(const Rasterizer::Faults& f) {
    std::string out;
    auto add = [&](int n, const char* what) {
        if (n <= 0) return;
        if (!out.empty()) out += ", ";
        out += std::to_string(n) + " " + what;
    };
    add(f.textureRect, "with a texture rectangle outside its image");
    add(f.scale, "with a zero or huge scale");
    add(f.nonFinite, "with non-finite corners");
    add(f.emptyClip, "clips with no polygon (drawn unclipped)");
    add(f.tooLarge, "passes above 4096 a side");
    return out;
}

// Draws commands onto one Cairo image surface: the screen or a pass.
class Painter {
public:
    Painter(Rasterizer::Impl& impl, FaultTally faults, cairo_surface_t* target, const Rect& worldRect,
            const std::vector<ClipShape>& clips, bool opaque)
        : _impl(impl), _faults(faults), _target(target), _clips(clips), _opaque(opaque) {
        _width = cairo_image_surface_get_width(target);
        _height = cairo_image_surface_get_height(target);
        // Pixels per world unit on each axis: 1136 pixels over 568 units give 2. The world size
        // must be above zero, which both callers ensure before they construct a Painter.
        _sx = _width / static_cast<double>(worldRect.size.width);
        _sy = _height / static_cast<double>(worldRect.size.height);
        _ox = worldRect.origin.x;
        _oy = worldRect.origin.y;
        _cr = cairo_create(target);
        _options = cairo_font_options_create();
        // Hinting would tie the picture to the FreeType build's hinter settings.
        cairo_font_options_set_hint_style(_options, CAIRO_HINT_STYLE_NONE);
        // With metrics unrounded, the extents that textPath() measures at size 1 can simply be
        // multiplied by the final size.
        cairo_font_options_set_hint_metrics(_options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(_options, CAIRO_ANTIALIAS_GRAY);
    }

    // Frees the cached masks and tinted textures. The target belongs to the caller, and _mask is
    // just a pointer to an entry of _masks, so neither is destroyed here.
    ~Painter() {
        for (auto& kv : _masks) {
            if (kv.second) cairo_surface_destroy(kv.second);
        }
        for (auto& kv : _sources) cairo_surface_destroy(kv.second);
        cairo_font_options_destroy(_options);
        cairo_destroy(_cr);
    }

    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // A Cairo context keeps its first error and ignores later drawing, so once this is false the
    // remaining commands would have no effect.
    bool ok() const { return cairo_status(_cr) == CAIRO_STATUS_SUCCESS; }

    // Draws one command over what is already on the target; the caller's order is the painting
    // order. The clip mask is chosen first because each kind ends in paint(), which reads it from
    // _mask.
    void draw(const DrawCommand& c) {
        // One bad corner drops the whole command and counts a single fault. The drawing methods,
        // drawOutline() among them, can then rely on finite corners.
        for (const Vec2& p : c.corners) {
            if (!finite(p)) {
                _faults.nonFinite();
                return;
            }
        }
        // Stays in force until the next command. Null means that the command is drawn unclipped.
        _mask = maskFor(c.clips);
        switch (c.kind) {
        case DrawCommand::Kind::Rect: drawRect(c); break;
        case DrawCommand::Kind::Quad:
        case DrawCommand::Kind::PassQuad:
        case DrawCommand::Kind::TileLayer: drawTextured(c); break;
        case DrawCommand::Kind::Particles: drawParticles(c); break;
        case DrawCommand::Kind::Text: drawText(c); break;
        case DrawCommand::Kind::Shapes:
        case DrawCommand::Kind::Strip: drawShapes(c); break;
        // These kinds are not rendered; a labelled outline marks their place in the picture.
        case DrawCommand::Kind::SkeletonQuad:
        case DrawCommand::Kind::Mesh:
        case DrawCommand::Kind::Video: drawOutline(c); break;
        }
    }

private:
    DevicePoint device(const Vec2& p) const {
        // World y grows upwards and surface y downwards, hence the subtraction from the height.
        // With a 960 by 640 surface over a 480 by 320 world at the origin, (100, 50) becomes (200,
        // 540).
        return {(p.x - _ox) * _sx, _height - (p.y - _oy) * _sy};
    }
    // World lengths to device lengths.
    double deviceScale() const { return std::sqrt(std::fabs(_sx * _sy)); }

    // A NaN would pass this test, since comparisons with it are false, so callers check finite()
    // on the world point as well.
    bool huge(const DevicePoint& p) const { return std::fabs(p.x) > kHugeCoordinate || std::fabs(p.y) > kHugeCoordinate; }

    // Checks the four corners of a quad; counts the fault when they are unusable.
    bool usableQuad(const std::array<Vec2, 4>& corners, std::array<DevicePoint, 4>& out) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (!finite(corners[i])) {
                _faults.nonFinite();
                return false;
            }
            out[i] = device(corners[i]);
            if (huge(out[i])) {
                _faults.scale();
                return false;
            }
        }
        // The cross product of the edges from corner 0 to corners 1 and 3 is the area they span:
        // 10 by 4 pixels give 40. The sign is dropped, so mirrored quads are accepted.
        const double ax = out[1].x - out[0].x, ay = out[1].y - out[0].y;
        const double bx = out[3].x - out[0].x, by = out[3].y - out[0].y;
        if (std::fabs(ax * by - ay * bx) < kDegenerateArea) {
            _faults.scale();
            return false;
        }
        return true;
    }

    // Makes a filled path through the points; callers turn it into an outline by setting stroke
    // and width. The closure holds its own copy of the points, so the Geometry may outlive the
    // caller's list.
    static Geometry polygon(const std::vector<DevicePoint>& pts, bool closed = true) {
        Geometry g;
        g.path = [pts, closed](cairo_t* cr) {
            for (std::size_t i = 0; i < pts.size(); ++i) {
                if (i == 0) {
                    cairo_move_to(cr, pts[i].x, pts[i].y);
                } else {
                    cairo_line_to(cr, pts[i].x, pts[i].y);
                }
            }
            if (closed) cairo_close_path(cr);
        };
        return g;
    }

    // ---- clips ----

    cairo_surface_t* maskFor(const std::vector<int>& ids) {
        // Builds one alpha mask of the target's size for the intersection of the listed clips.
        // Results are cached by the exact id list for the life of the Painter, null ones included,
        // and remain the cache's property.
        if (ids.empty()) return nullptr;
        auto it = _masks.find(ids);
        if (it != _masks.end()) return it->second;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, _width, _height);
        cairo_t* cr = cairo_create(mask);
        // Starts with full coverage, because each clip then multiplies the mask down; from an
        // empty mask nothing would ever show.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        bool any = false;
        for (int id : ids) {
            // An id outside the clip list is passed over without a fault and adds no restriction.
            if (id < 0 || static_cast<std::size_t>(id) >= _clips.size()) continue;
            const ClipShape& clip = _clips[static_cast<std::size_t>(id)];
            std::vector<std::vector<DevicePoint>> polys;
            for (const std::vector<Vec2>& poly : clip.polygons) {
                if (poly.size() < 3) continue;
                std::vector<DevicePoint> pts;
                bool ok = true;
                double area = 0;
                for (const Vec2& p : poly) {
                    if (!finite(p)) ok = false;
                    pts.push_back(device(p));
                    if (huge(pts.back())) ok = false;
                }
                // A polygon with one unusable point is dropped as a whole, while the clip's other
                // polygons still count.
                if (!ok) continue;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    const DevicePoint& a = pts[i];
                    const DevicePoint& b = pts[(i + 1) % pts.size()];
                    // Sums twice the signed area of the polygon; its sign tells the direction in
                    // which the points run.
                    area += a.x * b.y - b.x * a.y;
                }
                // One winding for all, so overlapping stencil shapes add up instead of cancelling.
                if (area < 0) std::reverse(pts.begin(), pts.end());
                polys.push_back(std::move(pts));
            }
            if (polys.empty()) {
                // The same clip can appear in several id lists, so the set makes it count once per
                // picture.
                if (_countedEmptyClips.insert(id).second) _faults.emptyClip();
                continue;
            }
            any = true;
            cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_A8, _width, _height);
            cairo_t* lc = cairo_create(layer);
            cairo_set_source_rgba(lc, 0, 0, 0, 1);
            // An inverted clip begins fully covered and has its polygons erased, so it shows what
            // lies outside them.
            if (clip.inverted) {
                cairo_paint(lc);
                cairo_set_operator(lc, CAIRO_OPERATOR_CLEAR);
            }
            cairo_set_fill_rule(lc, CAIRO_FILL_RULE_WINDING);
            // The polygons are gathered into one path and filled together. With a shared direction
            // the winding rule then gives their union.
            for (const auto& pts : polys) polygon(pts).path(lc);
            cairo_fill(lc);
            cairo_destroy(lc);
            cairo_surface_flush(layer);
            // IN multiplies the mask so far by the new layer's alpha: a pixel covered half by each
            // of two clips ends at a quarter.
            cairo_set_operator(cr, CAIRO_OPERATOR_IN);
            cairo_set_source_surface(cr, layer, 0, 0);
            cairo_paint(cr);
            cairo_surface_destroy(layer);
        }
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        // When none of the clips could be used, the mask is dropped and null is cached, so the
        // command is drawn unclipped instead of vanishing.
        if (!any) {
            cairo_surface_destroy(mask);
            mask = nullptr;
        }
        _masks[ids] = mask;
        return mask;
    }

    // ---- painting ----

    // Covers the geometry with the source under the blend and the clip mask in force.
    void paint(const Geometry& g, cairo_pattern_t* source, const BlendFunc& blend) {
        // Over and Add go to Cairo directly. The general path applies _mask itself, so it branches
        // off before the clipping below.
        const BlendMode mode = blendModeFor(blend);
        if (mode == BlendMode::General) {
            paintGeneral(g, source, blend);
            return;
        }
        const cairo_operator_t op = mode == BlendMode::Add ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER;
        cairo_save(_cr);
        // Cairo can mask a source but not a fill in the same call, so the shape is first drawn
        // into a group, and the group is then painted through the mask.
        if (_mask) {
            int x0, y0, x1, y1;
            if (!geometryBounds(_cr, g, _width, _height, x0, y0, x1, y1)) {
                // The state saved above has to be restored on this way out too, or the context's
                // stack would grow with each off-screen shape.
                cairo_restore(_cr);
                return;
            }
            // The group covers only the shape, not the whole target.
            cairo_rectangle(_cr, x0, y0, x1 - x0, y1 - y0);
            cairo_clip(_cr);
            cairo_push_group(_cr);
            cairo_set_source(_cr, source);
            cover(_cr, g);
            cairo_pop_group_to_source(_cr);
            // Set after the group is popped, so that the blend acts once, against the target.
            // Inside the group the shape is drawn with the default operator on a transparent
            // ground.
            cairo_set_operator(_cr, op);
            cairo_mask_surface(_cr, _mask, 0, 0);
        } else {
            cairo_set_operator(_cr, op);
            cairo_set_source(_cr, source);
            cover(_cr, g);
        }
        // Takes back the clip, source and operator, which would otherwise carry over into the next
        // paint.
        cairo_restore(_cr);
    }

    // Any other pair of blend factors, pixel by pixel over the shape's bounds:
    // out = S * src + D * dst, where the shape (and the clip) cover it.
    void paintGeneral(const Geometry& g, cairo_pattern_t* source, const BlendFunc& blend) {
        int x0, y0, x1, y1;
        if (!geometryBounds(_cr, g, _width, _height, x0, y0, x1, y1)) return;
        const int w = x1 - x0, h = y1 - y0;
        // Colour and coverage go to separate surfaces. The blend factors need the source's colour
        // undimmed by antialiased edges; coverage is applied after the blend.
        cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_t* cov = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cs = cairo_create(src);
        cairo_translate(cs, -x0, -y0);
        cairo_set_source(cs, source);
        cairo_paint(cs);
        cairo_destroy(cs);
        cairo_t* cc = cairo_create(cov);
        cairo_translate(cc, -x0, -y0);
        cairo_set_source_rgba(cc, 0, 0, 0, 1);
        cover(cc, g);
        if (_mask) {
            // The mask is aligned with the target, so it is drawn at minus the bounds' origin to
            // line up with this smaller surface.
            cairo_identity_matrix(cc);
            cairo_set_operator(cc, CAIRO_OPERATOR_IN);
            cairo_set_source_surface(cc, _mask, -x0, -y0);
            cairo_paint(cc);
        }
        cairo_destroy(cc);
        cairo_surface_flush(src);
        cairo_surface_flush(cov);
        // Cairo may hold drawing back; flushing is required before its pixels are read or written
        // directly, and mark_dirty afterwards tells it of the change.
        cairo_surface_flush(_target);

        const BlendFactor fs = effectiveSource(blend.src), fd = blend.dst;
        unsigned char* dst = cairo_image_surface_get_data(_target);
        const int dstStride = cairo_image_surface_get_stride(_target);
        const unsigned char* sp = cairo_image_surface_get_data(src);
        const int srcStride = cairo_image_surface_get_stride(src);
        const unsigned char* cp = cairo_image_surface_get_data(cov);
        const int covStride = cairo_image_surface_get_stride(cov);
        for (int y = 0; y < h; ++y) {
            // The scratch rows start at the bounds' corner while the target's rows start at its
            // own edge, hence y0 and x0 here and not in the other two rows.
            auto* drow = reinterpret_cast<uint32_t*>(dst + static_cast<std::size_t>(y + y0) * dstStride) + x0;
            const auto* srow = reinterpret_cast<const uint32_t*>(sp + static_cast<std::size_t>(y) * srcStride);
            const unsigned char* crow = cp + static_cast<std::size_t>(y) * covStride;
            for (int x = 0; x < w; ++x) {
                const double k = crow[x] / 255.0;
                // Uncovered pixels must stay exactly as they are, also under factors such as Zero
                // that would change the destination without any source.
                if (k <= 0) continue;
                const uint32_t s = srow[x], d = drow[x];
                double sc[4], dc[4];
                for (int i = 0; i < 4; ++i) {
                    sc[i] = ((s >> (8 * i)) & 0xFF) / 255.0; // b, g, r, a
                    dc[i] = ((d >> (8 * i)) & 0xFF) / 255.0;
                }
                uint32_t out = 0;
                for (int i = 0; i < 4; ++i) {
                    const double fsv = factor(fs, sc[i], sc[3], dc[i], dc[3]);
                    const double fdv = factor(fd, sc[i], sc[3], dc[i], dc[3]);
                    double v = sc[i] * fsv + dc[i] * fdv;
                    v = std::min(1.0, std::max(0.0, v));
                    // Coverage mixes the old value with the blended one. With DstColor and Zero,
                    // source 0.5 and destination 0.8 blend to 0.4; at half coverage the pixel
                    // becomes 0.8 + (0.4 - 0.8) * 0.5 = 0.6.
                    v = dc[i] + (v - dc[i]) * k;
                    out |= static_cast<uint32_t>(std::lround(v * 255.0)) << (8 * i);
                }
                // The screen is opaque whatever the blend does to alpha; elsewhere
                // premultiplied colour never exceeds its alpha.
                if (_opaque) out |= 0xFF000000u;
                const uint32_t a = out >> 24;
                for (int i = 0; i < 3; ++i) {
                    const uint32_t v = (out >> (8 * i)) & 0xFF;
                    if (v > a) out = (out & ~(0xFFu << (8 * i))) | (a << (8 * i));
                }
                drow[x] = out;
            }
        }
        cairo_surface_mark_dirty_rectangle(_target, x0, y0, w, h);
        cairo_surface_destroy(src);
        cairo_surface_destroy(cov);
    }

    // Takes straight colour, since Cairo premultiplies solid patterns itself; texture pixels, in
    // contrast, are premultiplied by sourceSurface(). The caller must destroy the pattern.
    static cairo_pattern_t* solid(const Color4F& c) {
        return cairo_pattern_create_rgba(c.r, c.g, c.b, std::min(1.0f, std::max(0.0f, c.a)));
    }

    // Alpha comes from the command's opacity; its colour supplies the other three channels.
    static Color4F commandColor(const DrawCommand& c) {
        return Color4F(c.color.r / 255.0f, c.color.g / 255.0f, c.color.b / 255.0f, c.opacity / 255.0f);
    }

    // ---- kinds ----

    void drawRect(const DrawCommand& c) {
        // An empty layer has nothing to show; only a collapsed transform is a fault.
        if (!(c.contentSize.width > 0) || !(c.contentSize.height > 0)) return;
        std::array<DevicePoint, 4> d;
        if (!usableQuad(c.corners, d)) return;
        cairo_pattern_t* p = solid(commandColor(c));
        paint(polygon({d.begin(), d.end()}), p, c.blend);
        cairo_pattern_destroy(p);
    }

    // The texels of the region, tinted and with the alpha folded in, as a
    // premultiplied surface; cached for the picture.
    cairo_surface_t* sourceSurface(const Texture2D& tex, int rx, int ry, int rw, int rh, const Color4B& tint) {
        // Quads that share texture, region and tint reuse one surface. The key names the texture
        // and not its contents, which works because drawPass() replaces pixels only after its
        // Painter is gone. The map owns the surface; a pattern takes its own reference.
        const auto key = std::make_tuple(tex.getId(), rx, ry, rw, rh,
                                         (static_cast<uint32_t>(tint.r) << 24) | (tint.g << 16) | (tint.b << 8) | tint.a);
        auto it = _sources.find(key);
        if (it != _sources.end()) return it->second;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rw, rh);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const Data& px = tex.getData();
        const int tw = tex.getPixelsWide();
        const bool premultiplied = tex.hasPremultipliedAlpha();
        for (int y = 0; y < rh; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            // Texture rows are packed at four bytes per texel, without the padding that a Cairo
            // row may have. hasPixels() has to be checked beforehand, as nothing is range-checked
            // here.
            const uint8_t* in = px.data() + (static_cast<std::size_t>(ry + y) * tw + rx) * 4;
            for (int x = 0; x < rw; ++x, in += 4) {
                const unsigned a = mul8(in[3], tint.a);
                unsigned r, g, b;
                // Premultiplied texels already contain their own alpha and need just the tint's;
                // straight ones need both, which is a. A straight red of 200 with alpha 128 under
                // tint alpha 128 has a = 64 and gives 50.
                if (premultiplied) {
                    r = mul8(mul8(in[0], tint.r), tint.a);
                    g = mul8(mul8(in[1], tint.g), tint.a);
                    b = mul8(mul8(in[2], tint.b), tint.a);
                } else {
                    r = mul8(mul8(in[0], tint.r), a);
                    g = mul8(mul8(in[1], tint.g), a);
                    b = mul8(mul8(in[2], tint.b), a);
                }
                // Each product is rounded separately, so a channel could land just above alpha,
                // which is not a valid premultiplied pixel.
                row[x] = packPremultiplied(std::min(r, a), std::min(g, a), std::min(b, a), a);
            }
        }
        cairo_surface_mark_dirty(s);
        _sources[key] = s;
        return s;
    }

    // One textured quad of a command; a broken one is counted and skipped.
    void drawQuad(const DrawCommand& c, const Texture2D& tex, const TexturedQuad& q) {
        std::array<DevicePoint, 4> d;
        if (!usableQuad(q.corners, d)) return;
        for (const Vec2& t : q.texels) {
            if (!finite(t)) {
                _faults.nonFinite();
                return;
            }
        }
        const int tw = tex.getPixelsWide(), th = tex.getPixelsHigh();
        const Texture2D::TexParams& params = tex.getTexParameters();
        // The texel corners may come in any order, since frames can be flipped or rotated, so the
        // range is gathered from all four.
        double minX = q.texels[0].x, maxX = minX, minY = q.texels[0].y, maxY = minY;
        for (const Vec2& t : q.texels) {
            minX = std::min(minX, static_cast<double>(t.x));
            maxX = std::max(maxX, static_cast<double>(t.x));
            minY = std::min(minY, static_cast<double>(t.y));
            maxY = std::max(maxY, static_cast<double>(t.y));
        }
        const bool repeatX = repeats(params.wrapS), repeatY = repeats(params.wrapT);
        // A quad that only partly leaves the image is accepted and gets the wrap mode's edge. On a
        // clamped axis a range wholly outside the image is a fault, as is a huge texel position on
        // either axis.
        if ((!repeatX && (maxX <= 0 || minX >= tw)) || (!repeatY && (maxY <= 0 || minY >= th)) || huge({minX, minY}) ||
            huge({maxX, maxY})) {
            _faults.textureRect();
            return;
        }
        // Texel space from the quad's unit square, and device space likewise.
        const Vec2 t0 = q.texels[0], t1 = q.texels[1], t3 = q.texels[3];
        cairo_matrix_t toTexel, toDevice;
        // Both matrices are built from corners 0, 1 and 3, so the texture is mapped as onto a
        // parallelogram; corner 2 shapes the painted outline but not the mapping.
        cairo_matrix_init(&toTexel, t1.x - t0.x, t1.y - t0.y, t3.x - t0.x, t3.y - t0.y, t0.x, t0.y);
        cairo_matrix_init(&toDevice, d[1].x - d[0].x, d[1].y - d[0].y, d[3].x - d[0].x, d[3].y - d[0].y, d[0].x, d[0].y);
        // Inverts in place: from here on toDevice leads from device space back to the unit square,
        // despite its name.
        if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) {
            _faults.scale();
            return;
        }
        cairo_matrix_t deviceToTexel;
        // cairo_matrix_multiply() applies its first operand first, so this goes from device to
        // unit square to texels, the direction that Cairo expects of a pattern matrix.
        cairo_matrix_multiply(&deviceToTexel, &toDevice, &toTexel);
        // A pattern matrix that cannot be inverted would put the context in an error state and end
        // the picture. The test works on a copy because inverting overwrites its argument.
        cairo_matrix_t check = deviceToTexel;
        if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) {
            _faults.textureRect(); // a rectangle of no width or height
            return;
        }

        // The region the quad samples, with a texel of margin for filtering.
        int rx = 0, ry = 0, rw = tw, rh = th;
        // Copying just the sampled region keeps the tinted surface small when the quad shows one
        // frame of a big atlas. Texels 10.5 to 20.5 of 64 give rx = 9 and rw = 22 - 9 = 13. A
        // repeating axis keeps its full size, or the pattern would repeat the crop.
        if (!repeatX) {
            rx = std::max(0, static_cast<int>(std::floor(minX)) - 1);
            rw = std::min(tw, static_cast<int>(std::ceil(maxX)) + 1) - rx;
        }
        if (!repeatY) {
            ry = std::max(0, static_cast<int>(std::floor(minY)) - 1);
            rh = std::min(th, static_cast<int>(std::ceil(maxY)) + 1) - ry;
        }
        if (rw <= 0 || rh <= 0) {
            _faults.textureRect();
            return;
        }
        // The command's colour and the quad's own multiply, and so do the command's opacity and
        // the quad's alpha.
        const Color4B tint(mul8(c.color.r, q.color.r), mul8(c.color.g, q.color.g), mul8(c.color.b, q.color.b),
                           mul8(c.opacity, q.color.a));
        cairo_surface_t* surface = sourceSurface(tex, rx, ry, rw, rh, tint);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
        cairo_matrix_t shift;
        // The surface starts at texel (rx, ry), so that offset is taken off after the mapping to
        // texels.
        cairo_matrix_init_translate(&shift, -rx, -ry);
        cairo_matrix_t m;
        cairo_matrix_multiply(&m, &deviceToTexel, &shift);
        cairo_pattern_set_matrix(p, &m);
        // A clamped region's own edge is the texture's edge or the frame's, so padding it is the clamp.
        cairo_pattern_set_extend(p, (repeatX || repeatY) ? extendFor(repeatX ? params.wrapS : params.wrapT)
                                                         : extendFor(params.wrapS));
        cairo_pattern_set_filter(p, params.magFilter == Texture2D::Filter::Nearest ? CAIRO_FILTER_NEAREST
                                                                                    : CAIRO_FILTER_BILINEAR);
        paint(polygon({d.begin(), d.end()}), p, c.blend);
        cairo_pattern_destroy(p);
    }

    const Texture2D* textureOf(const DrawCommand& c) {
        const Texture2D* tex = c.textureId ? Texture2D::findForEngine(c.textureId) : nullptr;
        if (!tex) return nullptr;
        return tex;
    }

    // Checks that the buffer holds four bytes for each texel, which sourceSurface() relies on when
    // it reads. The width is widened before multiplying so that the product is not computed as an
    // int.
    static bool hasPixels(const Texture2D& tex) {
        return tex.getPixelsWide() > 0 && tex.getPixelsHigh() > 0 &&
               tex.getData().size() >= static_cast<std::size_t>(tex.getPixelsWide()) * tex.getPixelsHigh() * 4;
    }

    void drawTextured(const DrawCommand& c) {
        const Texture2D* tex = textureOf(c);
        // A tile layer's image is an atlas, so without its quads there is no sensible way to
        // spread it over the corners; the outline is drawn instead.
        if (c.kind == DrawCommand::Kind::TileLayer && (!c.picture.filled || !tex)) {
            drawOutline(c);
            return;
        }
        if (!tex) {
            // A tile layer without its image, or a texture already gone: its place at least.
            drawOutline(c);
            return;
        }
        // A render target nothing was drawn into yet shows nothing, as a fresh one would.
        if (!hasPixels(*tex)) {
            // The key's prefix tells a render target from an image, so a missing buffer is normal
            // here and a counted fault below.
            if (!tex->getKey().empty() && tex->getKey().compare(0, 3, "rt:") == 0) return;
            _faults.textureRect();
            return;
        }
        if (c.picture.filled) {
            // Each quad is checked by itself, so a broken one does not stop the others. A filled
            // picture with no quads draws nothing.
            for (const TexturedQuad& q : c.picture.quads) drawQuad(c, *tex, q);
            return;
        }
        // Drawn without a picture: the whole texture over the corners.
        TexturedQuad q;
        q.corners = c.corners;
        const float w = static_cast<float>(tex->getPixelsWide()), h = static_cast<float>(tex->getPixelsHigh());
        // Corners run from bottom left to bottom right, top right and top left. Pass textures keep
        // the bottom row first, so the bottom corners take texel row 0; ordinary images start with
        // the top row, so there the bottom corners take row h.
        if (c.kind == DrawCommand::Kind::PassQuad) {
            q.texels = {Vec2(0, 0), Vec2(w, 0), Vec2(w, h), Vec2(0, h)};
        } else {
            q.texels = {Vec2(0, h), Vec2(w, h), Vec2(w, 0), Vec2(0, 0)};
        }
        drawQuad(c, *tex, q);
    }

    void drawParticles(const DrawCommand& c) {
        if (c.picture.filled && !c.picture.quads.empty()) {
            const Texture2D* tex = textureOf(c);
            if (tex && hasPixels(*tex)) {
                for (const TexturedQuad& q : c.picture.quads) drawQuad(c, *tex, q);
                return;
            }
            // No texture: the quads in their colours.
            for (const TexturedQuad& q : c.picture.quads) {
                std::array<DevicePoint, 4> d;
                // usableQuad() has counted the fault; the remaining particles are still drawn.
                if (!usableQuad(q.corners, d)) continue;
                Color4F col(mul8(c.color.r, q.color.r) / 255.0f, mul8(c.color.g, q.color.g) / 255.0f,
                            mul8(c.color.b, q.color.b) / 255.0f, mul8(c.opacity, q.color.a) / 255.0f);
                cairo_pattern_t* p = solid(col);
                paint(polygon({d.begin(), d.end()}), p, c.blend);
                cairo_pattern_destroy(p);
            }
            return;
        }
        // The engine's own system simulates only its life: a small ring of
        // quads at the emitter while it is active stands for its particles.
        if (c.detail("active") == "0") return;
        const Rect b = c.worldBounds();
        const Vec2 centre(b.midX(), b.midY());
        const Texture2D* tex = textureOf(c);
        const float size = 8.0f / static_cast<float>(deviceScale() > 0 ? deviceScale() : 1);
        for (int i = 0; i < 8; ++i) {
            // Eight squares, 45 degrees apart, on a circle of 2.5 times their size, which is 20
            // pixels at an even scale.
            const float a = kPi * 2 * static_cast<float>(i) / 8;
            const float r = size * 2.5f;
            const Vec2 at(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
            TexturedQuad q;
            q.corners = {Vec2(at.x - size / 2, at.y - size / 2), Vec2(at.x + size / 2, at.y - size / 2),
                         Vec2(at.x + size / 2, at.y + size / 2), Vec2(at.x - size / 2, at.y + size / 2)};
            if (tex && hasPixels(*tex)) {
                const float w = static_cast<float>(tex->getPixelsWide()), h = static_cast<float>(tex->getPixelsHigh());
                q.texels = {Vec2(0, h), Vec2(w, h), Vec2(w, 0), Vec2(0, 0)};
                drawQuad(c, *tex, q);
            } else {
                std::array<DevicePoint, 4> d;
                if (!usableQuad(q.corners, d)) return;
                cairo_pattern_t* p = solid(commandColor(c));
                paint(polygon({d.begin(), d.end()}), p, c.blend);
                cairo_pattern_destroy(p);
            }
        }
    }

    // Device-space frame of a box: the top-left corner and the unit vectors
    // along its width and down its height, with the box's device size.
    struct BoxFrame {
        DevicePoint topLeft;
        double ex = 1, ey = 0, dx = 0, dy = 1;
        double width = 0, height = 0;
    };

    // Derives the frame from corners 0, 1 and 3 (bottom left, bottom right, top left). The unit
    // vectors carry any rotation, so text laid out in plain box coordinates turns with its label.
    // An upright 20 by 10 box gives (1, 0), (0, 1) and those sizes.
    bool boxFrame(const std::array<Vec2, 4>& corners, BoxFrame& f) {
        std::array<DevicePoint, 4> d;
        if (!usableQuad(corners, d)) return false;
        const double wx = d[1].x - d[0].x, wy = d[1].y - d[0].y;
        const double hx = d[0].x - d[3].x, hy = d[0].y - d[3].y;
        f.width = std::hypot(wx, wy);
        f.height = std::hypot(hx, hy);
        if (f.width <= 0 || f.height <= 0) {
            _faults.scale();
            return false;
        }
        f.topLeft = d[3];
        f.ex = wx / f.width;
        f.ey = wy / f.width;
        f.dx = hx / f.height;
        f.dy = hy / f.height;
        return true;
    }

    // Appends the text to the path of `cr`, fitted into the box: centred,
    // squeezed to the box's width and the font's height to the box's height.
    void textPath(cairo_t* cr, cairo_font_face_t* face, const std::string& utf8, const BoxFrame& f, double em,
                  bool centre) {
        // Measures at size 1 under an identity matrix, so the extents are fractions of an em and
        // independent of whatever transform the context had.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_font_face(cr, face);
        cairo_set_font_options(cr, _options);
        cairo_set_font_size(cr, 1.0);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        cairo_text_extents_t te;
        cairo_text_extents(cr, utf8.c_str(), &te);
        double sy = em, sx = em;
        const double tall = fe.ascent + fe.descent;
        // A line too tall for the box shrinks on both axes, keeping its proportions. With ascent
        // plus descent of 1.2 and em 20, the line needs 24; in a box 18 high the scale becomes 15.
        if (tall > 0 && tall * sy > f.height) sx = sy = f.height / tall;
        // Only the horizontal scale is reduced for a line that is too wide, so letters get
        // narrower and not lower. Text is not stretched to fill a box.
        if (te.x_advance > 0 && te.x_advance * sx > f.width) sx = f.width / te.x_advance;
        const double xoff = centre ? (f.width - te.x_advance * sx) / 2 : 0;
        // Centres the line's height in the box, then goes down by the ascent, because Cairo places
        // text by its baseline.
        const double baseline = (f.height - tall * sy) / 2 + fe.ascent * sy;
        cairo_matrix_t m;
        // Maps box coordinates, x along the width and y down the height, to device pixels. The
        // offset and scale that follow are therefore in the box's own directions.
        cairo_matrix_init(&m, f.ex, f.ey, f.dx, f.dy, f.topLeft.x, f.topLeft.y);
        cairo_set_matrix(cr, &m);
        cairo_translate(cr, xoff, baseline);
        cairo_scale(cr, sx, sy);
        cairo_move_to(cr, 0, 0);
        cairo_text_path(cr, utf8.c_str());
        // The path is not part of the saved state, so the outlines survive the restore, and
        // successive calls build up a single path.
        cairo_restore(cr);
    }

    static Color4B parseColor(const std::string& text, const Color4B& fallback) {
        unsigned r = 0, g = 0, b = 0, a = 255;
        const int n = std::sscanf(text.c_str(), "%u,%u,%u,%u", &r, &g, &b, &a);
        // At least three numbers are needed and alpha defaults to 255: "255,128,0" is opaque,
        // while "255,128" and "300,0,0" give the fallback.
        if (n < 3 || r > 255 || g > 255 || b > 255 || a > 255) return fallback;
        return Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                       static_cast<uint8_t>(a));
    }

    void drawText(const DrawCommand& c) {
        const bool bold = c.detail("bold") == "true";
        const std::string own = c.picture.fontFile;
        // Null is allowed here: the boxes are still worked out below and drawn as outlines in
        // place of the glyphs.
        cairo_font_face_t* face = _impl.face(own, bold);
        struct Piece {
            std::string utf8;
            BoxFrame frame;
            double em;
            bool centre;
        };
        std::vector<Piece> pieces;
        Color4B text = c.picture.textColor;
        if (c.picture.filled) {
            for (const PictureGlyph& g : c.picture.glyphs) {
                BoxFrame f;
                // A collapsed or non-finite glyph box loses that glyph alone; boxFrame() has
                // already counted it.
                if (!boxFrame(g.corners, f)) continue;
                // The metric model's box is one line high: 1.25 em unless the label says otherwise.
                pieces.push_back({utf8::encodeUtf8(g.codepoint), f, f.height * static_cast<double>(g.emPerHeight), true});
            }
        } else {
            // Text without glyph boxes (an edit box): one line across the corners.
            text = parseColor(c.detail("textColor"), Color4B::White);
            BoxFrame f;
            if (!boxFrame(c.corners, f)) return;
            const std::string utf8 = validUtf8(c.text);
            if (utf8.empty()) return;
            // The same line-to-em ratio as for glyph boxes: a box 20 pixels high gives an em of
            // 16. The text starts at the left edge instead of being centred.
            pieces.push_back({utf8, f, f.height / 1.25, false});
        }
        if (pieces.empty()) return;
        const Color4F colour(mul8(text.r, c.color.r) / 255.0f, mul8(text.g, c.color.g) / 255.0f,
                             mul8(text.b, c.color.b) / 255.0f, mul8(text.a, c.opacity) / 255.0f);
        if (!face) {
            // No font at all: each glyph's box, so the text's place still shows.
            for (const Piece& p : pieces) {
                Geometry g = boxOutline(p.frame);
                cairo_pattern_t* src = solid(colour);
                paint(g, src, c.blend);
                cairo_pattern_destroy(src);
            }
            return;
        }
        Geometry g;
        // The glyphs share one path and one paint, so where translucent glyphs overlap the colour
        // is laid down once, and a clip mask needs just one group.
        g.path = [this, face, pieces](cairo_t* cr) {
            for (const Piece& p : pieces) textPath(cr, face, p.utf8, p.frame, p.em, p.centre);
        };
        cairo_pattern_t* src = solid(colour);
        paint(g, src, c.blend);
        cairo_pattern_destroy(src);
    }

    // Rebuilds the four corners from the frame's origin, directions and sizes, and strokes them
    // one device pixel wide whatever the world scale.
    static Geometry boxOutline(const BoxFrame& f) {
        Geometry g;
        const DevicePoint tl = f.topLeft;
        const DevicePoint tr{tl.x + f.ex * f.width, tl.y + f.ey * f.width};
        const DevicePoint bl{tl.x + f.dx * f.height, tl.y + f.dy * f.height};
        const DevicePoint br{tr.x + f.dx * f.height, tr.y + f.dy * f.height};
        g = polygon({tl, tr, br, bl});
        g.stroke = true;
        g.width = 1;
        return g;
    }

    void drawShapes(const DrawCommand& c) {
        const double scale = deviceScale();
        if (!c.picture.filled) {
            drawOutline(c);
            return;
        }
        // Shapes bring their own colours, so of the command's tint only the opacity is applied.
        const float fade = c.opacity / 255.0f;
        for (const PictureShape& s : c.picture.shapes) {
            std::vector<DevicePoint> pts;
            bool ok = !s.points.empty();
            for (const Vec2& p : s.points) {
                // A single bad point drops the whole shape; leaving out just that point would draw
                // a different figure. The break also limits it to one fault per shape.
                if (!finite(p)) {
                    _faults.nonFinite();
                    ok = false;
                    break;
                }
                pts.push_back(device(p));
                if (huge(pts.back())) {
                    _faults.scale();
                    ok = false;
                    break;
                }
            }
            if (!ok || !std::isfinite(s.strokeWidth)) continue;
            // The fill comes first, so the inner half of the stroke lies on top of it. Open shapes
            // and those with fewer than three points have no inside to fill.
            if (s.closed && pts.size() >= 3 && s.fill.a > 0) {
                Color4F fill = s.fill;
                fill.a *= fade;
                cairo_pattern_t* p = solid(fill);
                paint(polygon(pts), p, c.blend);
                cairo_pattern_destroy(p);
            }
            // Stroke widths are in world units: a width of 1.5 at 2 pixels per unit is drawn 3
            // pixels wide.
            const double width = s.strokeWidth * scale;
            if (width > 0 && s.stroke.a > 0 && pts.size() >= 1) {
                if (width > kHugeCoordinate) {
                    _faults.scale();
                    continue;
                }
                Geometry g = polygon(pts, s.closed && pts.size() >= 3);
                // A lone point becomes a line of zero length, which Cairo draws as a dot with
                // round caps and not at all with butt caps.
                if (pts.size() == 1) g = polygon({pts[0], pts[0]}, false);
                g.stroke = true;
                g.width = width;
                g.round = s.roundCaps;
                Color4F stroke = s.stroke;
                stroke.a *= fade;
                cairo_pattern_t* p = solid(stroke);
                paint(g, p, c.blend);
                cairo_pattern_destroy(p);
            }
        }
    }

    // What cannot be drawn: its outline, crossed, with its kind and file as a label.
    void drawOutline(const DrawCommand& c) {
        std::array<DevicePoint, 4> d;
        // usableQuad() is not used here, because a command collapsed to a line should still leave
        // a visible mark; only huge coordinates are refused.
        for (std::size_t i = 0; i < 4; ++i) {
            d[i] = device(c.corners[i]);
            if (huge(d[i])) {
                _faults.scale();
                return;
            }
        }
        Geometry box = polygon({d.begin(), d.end()});
        box.stroke = true;
        box.width = 2;
        Geometry cross = polygon({d[0], d[2]}, false);
        // Replaces the single diagonal from polygon() by both. The two moves make separate
        // subpaths, so no line joins the ends of the diagonals.
        cross.path = [d](cairo_t* cr) {
            cairo_move_to(cr, d[0].x, d[0].y);
            cairo_line_to(cr, d[2].x, d[2].y);
            cairo_move_to(cr, d[1].x, d[1].y);
            cairo_line_to(cr, d[3].x, d[3].y);
        };
        cross.stroke = true;
        cross.width = 1;
        // The marker ignores the command's own blend, which might make it invisible. Its clip mask
        // still applies.
        const BlendFunc over = BlendFunc::AlphaPremultiplied;
        cairo_pattern_t* p = solid(kOutlineColor);
        paint(box, p, over);
        paint(cross, p, over);
        cairo_pattern_destroy(p);

        std::string label = drawKindName(c.kind);
        // Only the first of these details with a value is added, so the order of the list is an
        // order of preference.
        for (const char* key : {"file", "url", "attachment", "path", "layer"}) {
            const std::string v = c.detail(key);
            if (!v.empty()) {
                label += " " + v;
                break;
            }
        }
        cairo_font_face_t* face = _impl.face(std::string(), false);
        if (!face) return;
        // The label starts at the upper left of the corners' bounds and keeps BoxFrame's default
        // directions, so it stays upright on a rotated quad.
        double minX = d[0].x, minY = d[0].y;
        for (const DevicePoint& q : d) {
            minX = std::min(minX, q.x);
            minY = std::min(minY, q.y);
        }
        BoxFrame f;
        f.topLeft = {minX + 3, minY + 2};
        // Allows 0.62 em per byte at an em of 12, so ten bytes get 74.4 pixels. If the font runs
        // wider, textPath() squeezes the text to fit.
        f.width = 12.0 * 0.62 * static_cast<double>(label.size());
        f.height = 15;
        Geometry text;
        const std::string utf8 = validUtf8(label);
        text.path = [this, face, utf8, f](cairo_t* cr) { textPath(cr, face, utf8, f, 12, false); };
        cairo_pattern_t* tp = solid(kOutlineColor);
        paint(text, tp, over);
        cairo_pattern_destroy(tp);
    }

    // The font cache shared by all pictures of the rasterizer; it must outlive the Painter, as
    // must the target and the clip list below.
    Rasterizer::Impl& _impl;
    FaultTally _faults;
    cairo_surface_t* _target;
    const std::vector<ClipShape>& _clips;
    bool _opaque;
    cairo_t* _cr = nullptr;
    cairo_font_options_t* _options = nullptr;
    int _width = 0, _height = 0;
    double _sx = 1, _sy = 1, _ox = 0, _oy = 0;
    // Mask of the command being drawn, borrowed from _masks and set by draw(); null when
    // unclipped.
    cairo_surface_t* _mask = nullptr;
    std::map<std::vector<int>, cairo_surface_t*> _masks;
    std::set<int> _countedEmptyClips;
    std::map<std::tuple<uint64_t, int, int, int, int, uint32_t>, cairo_surface_t*> _sources;
};

void logFaults(const char* what, uint64_t frame, const Rasterizer::Faults& f) {
    if (f.total() == 0) return;
    logAt(LogLevel::Warning, kLogTag, "rasterizer: frame %llu %s: skipped %s",
          static_cast<unsigned long long>(frame), what, describeFaults(f).c_str());
}

} // namespace

// ---- Rasterizer ----

Rasterizer::Rasterizer() : _impl(new Impl()) {}

Rasterizer::~Rasterizer() = default;

// Uses one file for both weights, so bold fallback text then looks like regular text. An empty
// path brings back the default fonts.
void Rasterizer::setFallbackFontFile(const std::string& path) {
    _impl->fallbackFile[0] = path;
    _impl->fallbackFile[1] = path;
}

bool Rasterizer::drawScreen(const FrameRecord& record, Image& out) {
    Director* director = Director::instance();
    Size frame = Platform::getFrameSize();
    Rect world(Vec2(), director->getWinSize());
    if (RenderView* view = director->getRenderView()) {
        frame = view->getFrameSize();
        const float sx = view->getScaleX() > 0 ? view->getScaleX() : 1;
        const float sy = view->getScaleY() > 0 ? view->getScaleY() : 1;
        // The world shown is the frame measured in design units: 1136 by 640 pixels at scale 2
        // show 568 by 320 units from the origin.
        world = Rect(0, 0, frame.width / sx, frame.height / sy);
    } else {
        world = Rect(0, 0, frame.width, frame.height);
    }
    double w = std::floor(frame.width), h = std::floor(frame.height);
    // Written as a negated test so that a NaN size fails as well; converting it to int further
    // down would be undefined.
    if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h)) {
        logAt(LogLevel::Warning, kLogTag, "rasterizer: no frame size to draw the screen at");
        return false;
    }
    // Capped, the aspect kept.
    const double k = std::min({1.0, kMaxSide / w, kMaxSide / h});
    // A very flat frame could round down to no pixels at all after scaling, so each side keeps at
    // least one.
    w = std::max(1.0, std::floor(w * k));
    h = std::max(1.0, std::floor(h * k));
    return drawScreen(record, world, static_cast<int>(w), static_cast<int>(h), out);
}

bool Rasterizer::drawScreen(const FrameRecord& record, const Rect& worldRect, int width, int height, Image& out) {
    // The comparisons on the world size are negated to refuse NaN along with zero and negative
    // values. Painter divides by these sizes, so nothing may get past here unchecked.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !(worldRect.size.width > 0) ||
        !(worldRect.size.height > 0) || !std::isfinite(worldRect.origin.x) || !std::isfinite(worldRect.origin.y) ||
        !std::isfinite(worldRect.size.width) || !std::isfinite(worldRect.size.height)) {
        logAt(LogLevel::Warning, kLogTag, "rasterizer: screen picture of %dx%d refused", width, height);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    Faults picture;
    bool ok = true;
    {
        // The inner block ends the Painter, and with it the context on the surface, before the
        // pixels are read. Passing true makes paintGeneral() keep the screen's alpha at full.
        Painter painter(*_impl, FaultTally{&_faults, &picture}, surface, worldRect, record.clips, true);
        cairo_t* cr = cairo_create(surface);
        // The screen starts as opaque black, so areas without commands come out black and not
        // transparent.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        for (const DrawCommand& c : record.commands) {
            painter.draw(c);
            if (!painter.ok()) {
                ok = false;
                break;
            }
        }
    }
    logFaults("screen", record.frame, picture);
    // A failed picture is still converted and returned with what was drawn so far; the log line is
    // what tells it from a complete one.
    if (!ok) {
        logAt(LogLevel::Warning, kLogTag, "rasterizer: frame %llu: Cairo failed, the picture is incomplete",
              static_cast<unsigned long long>(record.frame));
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Data rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        uint8_t* o = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, o += 4) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Undoes the premultiplication with rounding, since the image takes straight colour:
            // 64 at alpha 128 becomes (16320 + 64) / 128 = 128. At alpha 255 values pass
            // unchanged, and alpha 0 must not be divided by.
            auto straight = [a](unsigned v) {
                return static_cast<uint8_t>(a == 0 ? 0 : std::min(255u, (v * 255u + a / 2) / a));
            };
            o[0] = straight(r);
            o[1] = straight(g);
            o[2] = straight(b);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    return out.initWithRawData(rgba.data(), rgba.size(), width, height, 8);
}

void Rasterizer::drawPass(const RenderPass& pass, const std::vector<ClipShape>& clips) {
    // Draws one pass into its texture. The id is resolved at this moment, and a pass whose texture
    // no longer exists is skipped without a fault.
    Texture2D* tex = pass.textureId ? Texture2D::findForEngine(pass.textureId) : nullptr;
    if (!tex) return;
    const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    // Pass faults are gathered over the whole frame and logged by endFrame(), unlike those of the
    // screen, which drawScreen() logs at once.
    FaultTally faults{&_faults, &_impl->frameFaults};
    if (w <= 0 || h <= 0) return;
    if (w > kMaxSide || h > kMaxSide) {
        // The texture keeps the pixels it had, since nothing is written back on this path.
        faults.tooLarge();
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Row length in the texture, without padding. The surface has a row length of its own,
    // sstride, and the two must not be mixed.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    // The texture keeps its rows bottom first; the surface top first.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int sstride = cairo_image_surface_get_stride(surface);
    const Data& old = tex->getData();
    if (pass.setup.clear) {
        const Color4F& c = pass.setup.clearColor;
        auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255)); };
        const unsigned a = byte(c.a);
        // The clear colour comes as straight alpha and is premultiplied here: white at 0.5 gives a
        // = 128 and 128 in each channel.
        const uint32_t px = packPremultiplied(mul8(byte(c.r), a), mul8(byte(c.g), a), mul8(byte(c.b), a), a);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(y) * sstride);
            std::fill(row, row + w, px);
        }
    } else if (old.size() == stride * static_cast<std::size_t>(h)) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(y) * sstride);
            // Without a clear, the pass draws on top of the earlier result, which is loaded upside
            // down: with h = 4, surface row 0 comes from texture row 3. The bytes are already
            // premultiplied, as the loop at the end stores them.
            const uint8_t* in = old.data() + static_cast<std::size_t>(h - 1 - y) * stride;
            for (int x = 0; x < w; ++x, in += 4) row[x] = packPremultiplied(in[0], in[1], in[2], in[3]);
        }
    } else {
        // Neither a clear nor a buffer of the right size: the pass begins fully transparent.
        for (int y = 0; y < h; ++y) std::memset(data + static_cast<std::size_t>(y) * sstride, 0, stride);
    }
    cairo_surface_mark_dirty(surface);
    Rect world = pass.setup.worldRect;
    // Without a usable world rectangle one unit equals one pixel, which also keeps Painter from
    // dividing by zero.
    if (!(world.size.width > 0) || !(world.size.height > 0)) world = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    bool ok = true;
    {
        // Passing false lets the result keep its transparency. The texture itself is untouched
        // while this Painter runs, so a command that samples it sees the pixels from before the
        // pass.
        Painter painter(*_impl, faults, surface, world, clips, false);
        for (const DrawCommand& c : pass.commands) {
            painter.draw(c);
            if (!painter.ok()) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) logAt(LogLevel::Warning, kLogTag, "rasterizer: pass %s: Cairo failed", pass.textureKey.c_str());
    cairo_surface_flush(surface);
    data = cairo_image_surface_get_data(surface);
    Data pixels(stride * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * sstride);
        // Rows are flipped back to the texture's order, bottom first, matching the way they were
        // loaded above.
        uint8_t* o = pixels.data() + static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x, o += 4) {
            const uint32_t p = row[x];
            // The colour stays premultiplied, in contrast to drawScreen(), so a later pass without
            // a clear can load it again without loss.
            o[0] = static_cast<uint8_t>((p >> 16) & 0xFF);
            o[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
            o[2] = static_cast<uint8_t>(p & 0xFF);
            o[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    cairo_surface_destroy(surface);
    // Hands over the finished buffer in one step. The reference to the old data must not be used
    // after this.
    tex->setRenderedPixelsForEngine(std::move(pixels));
}

// Call it once after the passes of a frame: it logs their faults together and resets the counts,
// which would otherwise be reported again under the next frame. The running totals in _faults are
// kept.
void Rasterizer::endFrame(uint64_t frame) {
    logFaults("passes", frame, _impl->frameFaults);
    _impl->frameFaults = Faults();
}

} // namespace eng
