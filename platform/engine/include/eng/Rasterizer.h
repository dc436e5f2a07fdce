#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/Math.h"

namespace eng {

class Image;
struct ClipShape;
struct FrameRecord;
struct RenderPass;

// Turns a frame record into pixels with Cairo, so a frame can be looked at.
// Off unless a caller installs one on the renderer (Renderer::setRasterizer):
// then every pass is drawn into its render texture as it ends, and the screen
// is drawn on request (drawScreen). Commands it cannot draw (video, skeleton
// parts, shader effects it does not run) get a labelled outline; broken ones
// (a texture rectangle outside its image, a zero or huge scale, non-finite
// corners, a clip with no polygon) are skipped and logged, one line for each
// frame's passes and one for each screen picture.
class Rasterizer {
public:
    static constexpr int kMaxSide = 4096;

    // Counted since creation, for tests.
    struct Faults {
        int textureRect = 0; // a rectangle outside its image, or no texture pixels
        int scale = 0;       // zero or huge: nothing sensible to draw
        int nonFinite = 0;   // NaN or infinite corners, points or texels
        int emptyClip = 0;   // a clip with no polygon (drawn as if unclipped)
        int tooLarge = 0;    // a pass texture above kMaxSide
        int total() const { return textureRect + scale + nonFinite + emptyClip + tooLarge; }
    };

    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // The record's screen list at the render view's frame size (at most
    // kMaxSide a side, the aspect kept), scene points mapped to pixels as the
    // view maps them, over black. Without a view, the window size at one pixel a point.
    bool drawScreen(const FrameRecord& record, Image& out);
    // The world rectangle drawn into an image of width x height.
    bool drawScreen(const FrameRecord& record, const Rect& worldRect, int width, int height, Image& out);

    // Renderer: draws a pass that just ended into its render texture, over
    // what the texture held unless the pass clears. Its clips index `clips`.
    void drawPass(const RenderPass& pass, const std::vector<ClipShape>& clips);
    // Renderer: the passes' faults of the frame go to the log, one line.
    void endFrame(uint64_t frame);

    const Faults& faultsForTests() const { return _faults; }
    // The font for labels whose own font cannot be read; empty puts the default back.
    void setFallbackFontFile(const std::string& path);
    // The default fallback font (the one scripts/setup installs), or empty when it is missing.
    static std::string defaultFontFile(bool bold);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
    Faults _faults;
};

} // namespace eng
