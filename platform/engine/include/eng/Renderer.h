#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"

namespace eng {

class Node;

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

// The commands drawn into one render texture between beginPass and endPass.
struct RenderPass {
    uint64_t textureId = 0;
    std::string textureKey;
    int depth = 1; // 1 for a pass begun outside any other
    std::vector<DrawCommand> commands;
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
    void endPass();
    int passDepth() const { return static_cast<int>(_passStack.size()) + _refusedPasses; }

    // Does the world rectangle meet the visible rectangle?
    bool isInVisibleArea(const Rect& worldRect) const;

    // With recording off, commands are dropped and each frame's record is empty.
    void setRecording(bool recording) { _recording = recording; }
    bool isRecording() const { return _recording; }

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
};

} // namespace eng
