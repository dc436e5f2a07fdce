#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Math.h"

namespace eng {

class Node;
class Rasterizer;

// The texels of a sprite frame's corners (bottom-left, bottom-right,
// top-right, top-left) for its rectangle in the texture, rotated in the sheet
// and flipped as the phone's engine maps them.
std::array<Vec2, 4> frameTexels(const Rect& rect, bool rotated, bool flippedX, bool flippedY);
// The texel at (u, v) of a frame, u from its left and v from its bottom, 0..1.
Vec2 texelAt(const std::array<Vec2, 4>& frame, float u, float v);

// A textured parallelogram of a picture: world corners (bottom-left,
// bottom-right, top-right, top-left) and the texel each corner samples, in
// pixels from the texture's first row. Rotated and flipped frames are only
// another order of the texels.
struct TexturedQuad {
    std::array<Vec2, 4> corners{};
    std::array<Vec2, 4> texels{};
    // Multiplies the texels; alpha included.
    Color4B color = Color4B::White;
};

// A vector shape of a picture, in world space.
struct PictureShape {
    std::vector<Vec2> points;
    bool closed = false;
    Color4F fill = Color4F(0, 0, 0, 0); // closed shapes
    Color4F stroke = Color4F(0, 0, 0, 0);
    float strokeWidth = 0; // world units; 0 strokes nothing
    bool roundCaps = false;
};

// One glyph of a Text command, in the box the metric model gives it (world corners as above).
struct PictureGlyph {
    uint32_t codepoint = 0;
    std::array<Vec2, 4> corners{};
    // The font size over the box's height (0.8 for the model's line of 1.25 em).
    float emPerHeight = 0.8f;
};

// What a picture of a command needs and the record's other fields lack. The
// drawables fill it only while the renderer rasterizes, so the frame cost
// without a rasterizer stays as it was; only the rasterizer reads it.
struct DrawPicture {
    // Quad, PassQuad, Particles, TileLayer: drawn in order with the command's texture.
    std::vector<TexturedQuad> quads;
    // Shapes and Strip.
    std::vector<PictureShape> shapes;
    // Text; the colour is the text colour (the command's colour and opacity multiply it).
    std::vector<PictureGlyph> glyphs;
    Color4B textColor = Color4B::White;
    // A font file to try before the fallback font (a label's TTF file), resolved.
    std::string fontFile;
    bool filled = false; // set by every drawable that filled it
};

// One thing that would be drawn. Drawables fill what applies to them; the
// renderer stamps the visit index and the clip stack.
struct DrawCommand {
    enum class Kind { Quad, Text, Rect, Shapes, Particles, Strip, SkeletonQuad, Mesh, Video, TileLayer, PassQuad };

    Kind kind = Kind::Quad;

    uint64_t nodeId = 0;
    std::string nodeName;
    int nodeTag = -1;

    uint64_t textureId = 0;
    std::string textureKey;
    std::string spriteFrameName;

    // World corners: bottom-left, bottom-right, top-right, top-left.
    std::array<Vec2, 4> corners{};
    Size contentSize;
    uint8_t opacity = 255;
    Color3B color = Color3B::White;
    float globalZ = 0;
    // Order of addition within the frame record, counted across all lists.
    uint64_t visitIndex = 0;

    // Ids into FrameRecord::clips, outermost first.
    std::vector<int> clips;
    BlendFunc blend = BlendFunc::AlphaPremultiplied;
    uint64_t programStateId = 0;

    std::string text;
    // Kind details: percent, direction, letters shown, file, slot and attachment names...
    std::map<std::string, std::string> details;

    // Empty unless the renderer rasterizes (Renderer::isRasterizing).
    DrawPicture picture;

    // Identity, content rectangle in world space, displayed colour and global z of the node.
    static DrawCommand fromNode(Kind kind, const Node& node, const Mat4& worldTransform);
    // Empty when the key is absent.
    std::string detail(const std::string& key) const;
    // World bounding rectangle of the corners.
    Rect worldBounds() const;
};

const char* drawKindName(DrawCommand::Kind kind);

// A clip pushed during the frame; every command drawn inside carries its id.
struct ClipShape {
    std::vector<std::vector<Vec2>> polygons; // world space
    bool inverted = false;
    float alphaThreshold = 1.0f;
    uint64_t nodeId = 0;
    int id = -1; // index in FrameRecord::clips, set by pushClip

    // The rectangle (0, 0)-(size) of a node's space, taken to world space.
    static ClipShape rectangle(uint64_t nodeId, const Mat4& world, const Size& size) {
        ClipShape clip;
        clip.nodeId = nodeId;
        clip.polygons.push_back(worldQuad(world, size));
        return clip;
    }
    static std::vector<Vec2> worldQuad(const Mat4& world, const Size& size) {
        return {world.transformPoint(Vec2(0, 0)), world.transformPoint(Vec2(size.width, 0)),
                world.transformPoint(Vec2(size.width, size.height)), world.transformPoint(Vec2(0, size.height))};
    }
};

// How a pass draws into its texture: the world rectangle the texture covers
// (a render texture covers the window's middle, the way the phone's engine
// projects it) and whether it starts from a clear colour or from what the
// texture held.
struct PassSetup {
    Rect worldRect;
    bool clear = false;
    Color4F clearColor = Color4F(0, 0, 0, 0);
};

// The commands drawn into one render texture between beginPass and endPass.
struct RenderPass {
    uint64_t textureId = 0;
    std::string textureKey;
    int depth = 1; // 1 for a pass begun outside any other
    std::vector<DrawCommand> commands;
    PassSetup setup;
};

struct FrameRecord {
    uint64_t frame = 0;
    // The screen's list; passes keep theirs apart.
    std::vector<DrawCommand> commands;
    std::vector<RenderPass> passes;
    std::vector<ClipShape> clips;

    // These look at the screen's list only; use passes[i].commands for a pass.
    std::vector<const DrawCommand*> find(const std::function<bool(const DrawCommand&)>& pred) const;
    std::vector<const DrawCommand*> forNode(const Node* node) const;
    // The texts of Text commands, in drawing order.
    std::vector<std::string> texts() const;
    std::size_t count(DrawCommand::Kind kind) const;
    // Null when no pass drew into that texture this frame.
    const RenderPass* passFor(const std::string& textureKey) const;
    // One line per command, passes after the screen, indented.
    std::string dump() const;
};

// Collects the draw commands of a frame. Between frames it keeps collecting
// into the record under construction, so a pass drawn from an update appears
// in that frame's record.
class Renderer {
public:
    static constexpr int kMaxPassDepth = 8;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void addCommand(DrawCommand command);

    // Returns the clip's id in this frame's clip table.
    int pushClip(ClipShape clip);
    void popClip();
    std::size_t clipDepth() const { return _clipStack.size(); }

    // False (logged) past kMaxPassDepth; the matching endPass is still expected.
    bool beginPass(uint64_t textureId, const std::string& textureKey);
    bool beginPass(uint64_t textureId, const std::string& textureKey, const PassSetup& setup);
    // With a rasterizer, the pass is drawn into its texture here, so its pixels
    // are there as soon as the pass ends (a capture can be read at once).
    void endPass();
    int passDepth() const { return static_cast<int>(_passStack.size()) + _refusedPasses; }

    // Does the world rectangle meet the visible rectangle?
    bool isInVisibleArea(const Rect& worldRect) const;

    // With recording off, commands are dropped and each frame's record is empty.
    void setRecording(bool recording) { _recording = recording; }
    bool isRecording() const { return _recording; }

    // Off unless set: tests and the host opt in. Null turns it off again.
    void setRasterizer(std::unique_ptr<Rasterizer> rasterizer);
    Rasterizer* getRasterizer() const { return _rasterizer.get(); }
    // Drawables fill DrawCommand::picture only while this is true.
    bool isRasterizing() const { return _rasterizer != nullptr && _recording; }

    // Director: closes the record under construction (sorting every list by
    // global z, stably) and makes it lastFrame().
    void endFrame(uint64_t frame);
    const FrameRecord& lastFrame() const { return _last; }

private:
    std::vector<DrawCommand>* currentList();

    FrameRecord _building;
    FrameRecord _last;
    std::vector<int> _clipStack;
    std::vector<std::size_t> _passStack; // indexes into _building.passes
    int _refusedPasses = 0;
    uint64_t _nextVisitIndex = 0;
    bool _recording = true;
    std::unique_ptr<Rasterizer> _rasterizer;
};

} // namespace eng
