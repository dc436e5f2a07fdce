/*
 * Records what a frame draws, as commands, clips and offscreen passes, instead of drawing at once.
 * While nodes are visited, each command goes to the innermost open pass, or to the frame's own
 * list if none is open, stamped with the clips in force. Closing a pass can hand it straight to an
 * optional rasterizer; endFrame sorts everything by global z, publishes the record as the last
 * frame and resets the building state. Pushes and pops of clips, and begins and ends of passes,
 * must balance within a frame. The rest queries a finished record or prints it as text.
 */
#include "eng/Renderer.h"

#include <algorithm>
#include <cstdio>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Rasterizer.h"

namespace eng {

DrawCommand DrawCommand::fromNode(Kind kind, const Node& node, const Mat4& worldTransform) {
    DrawCommand c;
    c.kind = kind;
    c.nodeId = node.getId();
    c.nodeName = node.getName();
    c.nodeTag = node.getTag();
    const Size& s = node.getContentSize();
    c.contentSize = s;
    // Corner order is (0,0), (w,0), (w,h), (0,h) in node space. frameTexels returns its texels in
    // the same order, so index i of one belongs to index i of the other.
    c.corners = {worldTransform.transformPoint(Vec2(0, 0)), worldTransform.transformPoint(Vec2(s.width, 0)),
                 worldTransform.transformPoint(Vec2(s.width, s.height)),
                 worldTransform.transformPoint(Vec2(0, s.height))};
    c.opacity = node.getDisplayedOpacity();
    c.color = node.getDisplayedColor();
    c.globalZ = node.getGlobalZOrder();
    return c;
}

std::string DrawCommand::detail(const std::string& key) const {
    auto it = details.find(key);
    return it == details.end() ? std::string() : it->second;
}

// Axis-aligned box around the four corners, so a rotated quad reports more than its own size:
// 10x10 turned by 45 degrees gives about 14.1x14.1.
Rect DrawCommand::worldBounds() const {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// For a rotated frame, rect keeps the upright width and height while the texels lie turned in the
// texture. With origin (10,20), size 30x40 and rotated set, the quad's top-left samples (50,20),
// its top-right (50,50) and its bottom-left (10,20).
std::array<Vec2, 4> frameTexels(const Rect& rect, bool rotated, bool flippedX, bool flippedY) {
    // (u, v) from the quad's top-left, v down; the texel each corner samples.
    auto at = [&](float u, float v) {
        // Flips come before the rotation, so they mirror along the quad's own axes and not the
        // texture's.
        if (flippedX) u = 1 - u;
        if (flippedY) v = 1 - v;
        if (rotated) return Vec2(rect.origin.x + (1 - v) * rect.size.height, rect.origin.y + u * rect.size.width);
        return Vec2(rect.origin.x + u * rect.size.width, rect.origin.y + v * rect.size.height);
    };
    return {at(0, 1), at(1, 1), at(1, 0), at(0, 0)};
}

Vec2 texelAt(const std::array<Vec2, 4>& frame, float u, float v) {
    return frame[0] + (frame[1] - frame[0]) * u + (frame[3] - frame[0]) * v;
}

const char* drawKindName(DrawCommand::Kind kind) {
    switch (kind) {
    case DrawCommand::Kind::Quad: return "Quad";
    case DrawCommand::Kind::Text: return "Text";
    case DrawCommand::Kind::Rect: return "Rect";
    case DrawCommand::Kind::Shapes: return "Shapes";
    case DrawCommand::Kind::Particles: return "Particles";
    case DrawCommand::Kind::Strip: return "Strip";
    case DrawCommand::Kind::SkeletonQuad: return "SkeletonQuad";
    case DrawCommand::Kind::Mesh: return "Mesh";
    case DrawCommand::Kind::Video: return "Video";
    case DrawCommand::Kind::TileLayer: return "TileLayer";
    case DrawCommand::Kind::PassQuad: return "PassQuad";
    }
    return "?";
}

// The pointers refer into commands and are good only while that vector stays unchanged. Commands
// inside passes are not searched. An empty predicate is caught first, since calling one would
// throw.
std::vector<const DrawCommand*> FrameRecord::find(const std::function<bool(const DrawCommand&)>& pred) const {
    std::vector<const DrawCommand*> out;
    if (!pred) return out;
    for (const DrawCommand& c : commands) {
        if (pred(c)) out.push_back(&c);
    }
    return out;
}

std::vector<const DrawCommand*> FrameRecord::forNode(const Node* node) const {
    if (!node) return {};
    const uint64_t id = node->getId();
    return find([id](const DrawCommand& c) { return c.nodeId == id; });
}

std::vector<std::string> FrameRecord::texts() const {
    std::vector<std::string> out;
    for (const DrawCommand& c : commands) {
        if (c.kind == DrawCommand::Kind::Text) out.push_back(c.text);
    }
    return out;
}

// Counts the frame's own list only; commands recorded into passes are left out.
std::size_t FrameRecord::count(DrawCommand::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [kind](const DrawCommand& c) { return c.kind == kind; }));
}

// Passes are kept in the order they were begun, so if one key was rendered several times this
// returns the earliest.
const RenderPass* FrameRecord::passFor(const std::string& textureKey) const {
    for (const RenderPass& p : passes) {
        if (p.textureKey == textureKey) return &p;
    }
    return nullptr;
}

namespace {

void dumpCommand(std::string& out, const DrawCommand& c, const char* indent) {
    char buf[512];
    Rect b = c.worldBounds();
    std::snprintf(buf, sizeof buf, "%s%s node=%llu", indent, drawKindName(c.kind),
                  static_cast<unsigned long long>(c.nodeId));
    // Only bounded fields go through the fixed buffer. Names, keys and texts are appended as
    // strings, so long ones are not cut off.
    out += buf;
    if (!c.nodeName.empty()) out += " name=\"" + c.nodeName + "\"";
    // A tag of -1 is treated as unset and left out.
    if (c.nodeTag != -1) out += " tag=" + std::to_string(c.nodeTag);
    std::snprintf(buf, sizeof buf, " rect=(%.1f,%.1f %.1fx%.1f) opacity=%u color=(%u,%u,%u)",
                  static_cast<double>(b.origin.x), static_cast<double>(b.origin.y),
                  static_cast<double>(b.size.width), static_cast<double>(b.size.height), c.opacity, c.color.r,
                  c.color.g, c.color.b);
    out += buf;
    if (c.globalZ != 0) {
        std::snprintf(buf, sizeof buf, " z=%g", static_cast<double>(c.globalZ));
        out += buf;
    }
    if (!c.textureKey.empty()) out += " texture=\"" + c.textureKey + "\"";
    if (!c.spriteFrameName.empty()) out += " frame=\"" + c.spriteFrameName + "\"";
    if (!c.clips.empty()) {
        out += " clips=";
        for (std::size_t i = 0; i < c.clips.size(); ++i) {
            if (i) out += ",";
            out += std::to_string(c.clips[i]);
        }
    }
    if (!c.text.empty()) out += " text=\"" + c.text + "\"";
    for (const auto& kv : c.details) out += " " + kv.first + "=" + kv.second;
    out += "\n";
}

} // namespace

std::string FrameRecord::dump() const {
    std::string out = "frame " + std::to_string(frame) + ": " + std::to_string(commands.size()) + " commands, " +
                      std::to_string(passes.size()) + " passes, " + std::to_string(clips.size()) + " clips\n";
    for (const DrawCommand& c : commands) dumpCommand(out, c, "  ");
    for (const RenderPass& p : passes) {
        // Two spaces per nesting level: a pass at depth 1 is indented by two and its commands by
        // four.
        std::string indent(2 * static_cast<std::size_t>(p.depth), ' ');
        out += indent + "pass \"" + p.textureKey + "\" depth=" + std::to_string(p.depth) + ": " +
               std::to_string(p.commands.size()) + " commands\n";
        indent += "  ";
        for (const DrawCommand& c : p.commands) dumpCommand(out, c, indent.c_str());
    }
    return out;
}

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// The stack holds indexes, not pointers, because beginning a nested pass can reallocate the passes
// vector. For the same reason the returned pointer must not be kept across beginPass.
std::vector<DrawCommand>* Renderer::currentList() {
    if (_passStack.empty()) return &_building.commands;
    return &_building.passes[_passStack.back()].commands;
}

void Renderer::addCommand(DrawCommand command) {
    if (!_recording) return;
    // Commands inside a refused pass have nowhere to go.
    if (_refusedPasses > 0) return;
    // One counter runs across the frame and its passes, so visit indexes show recording order even
    // after the z sort. The clip stack is copied, so later pops do not alter the command.
    command.visitIndex = _nextVisitIndex++;
    command.clips = _clipStack;
    currentList()->push_back(std::move(command));
}

// The id is the clip's index in the frame's clip list. While recording is off nothing is stored,
// but the id is still pushed so that the matching popClip finds something to remove.
int Renderer::pushClip(ClipShape clip) {
    int id = static_cast<int>(_building.clips.size());
    clip.id = id;
    if (_recording) _building.clips.push_back(std::move(clip));
    _clipStack.push_back(id);
    return id;
}

void Renderer::popClip() {
    if (_clipStack.empty()) {
        logAt(LogLevel::Warning, kLogTag, "renderer: popClip without a clip");
        return;
    }
    // Only the stack shrinks. The shape stays in the frame's list because recorded commands refer
    // to it by id.
    _clipStack.pop_back();
}

bool Renderer::beginPass(uint64_t textureId, const std::string& textureKey) {
    return beginPass(textureId, textureKey, PassSetup());
}

bool Renderer::beginPass(uint64_t textureId, const std::string& textureKey, const PassSetup& setup) {
    if (passDepth() >= kMaxPassDepth) {
        logAt(LogLevel::Warning, kLogTag, "renderer: pass \"%s\" refused, %d passes deep already",
              textureKey.c_str(), kMaxPassDepth);
        // A refused pass still needs its endPass: the counter pairs the two up and meanwhile keeps
        // addCommand from putting its commands into the enclosing pass.
        ++_refusedPasses;
        return false;
    }
    RenderPass pass;
    pass.textureId = textureId;
    pass.textureKey = textureKey;
    pass.depth = static_cast<int>(_passStack.size()) + 1;
    pass.setup = setup;
    _building.passes.push_back(std::move(pass));
    _passStack.push_back(_building.passes.size() - 1);
    return true;
}

void Renderer::endPass() {
    // Refused passes are always the innermost ones, so they are closed before anything on the
    // stack.
    if (_refusedPasses > 0) {
        --_refusedPasses;
        return;
    }
    if (_passStack.empty()) {
        logAt(LogLevel::Warning, kLogTag, "renderer: endPass without a pass");
        return;
    }
    const std::size_t index = _passStack.back();
    _passStack.pop_back();
    if (_rasterizer && _recording) {
        // Nothing more comes into a closed pass: its order is final now.
        RenderPass& pass = _building.passes[index];
        // The sort is stable, so equal z keeps visit order: A at 0, B at -1, C at 0 becomes B, A,
        // C.
        std::stable_sort(pass.commands.begin(), pass.commands.end(),
                         [](const DrawCommand& a, const DrawCommand& b) { return a.globalZ < b.globalZ; });
        // Inner passes close first, so a nested pass is handed over before the one around it.
        _rasterizer->drawPass(pass, _building.clips);
    }
}

void Renderer::setRasterizer(std::unique_ptr<Rasterizer> rasterizer) { _rasterizer = std::move(rasterizer); }

bool Renderer::isInVisibleArea(const Rect& worldRect) const {
    Director* director = Director::instance();
    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
    return visible.intersectsRect(worldRect);
}

void Renderer::endFrame(uint64_t frame) {
    // Unbalanced calls are only reported; the clearing below keeps them from spilling into the
    // next frame.
    if (!_passStack.empty() || _refusedPasses > 0) {
        logAt(LogLevel::Warning, kLogTag, "renderer: frame ended inside %d open passes", passDepth());
    }
    if (!_clipStack.empty()) {
        logAt(LogLevel::Warning, kLogTag, "renderer: frame ended with %zu clips pushed", _clipStack.size());
    }
    auto byZ = [](const DrawCommand& a, const DrawCommand& b) { return a.globalZ < b.globalZ; };
    std::stable_sort(_building.commands.begin(), _building.commands.end(), byZ);
    // Passes already sorted in endPass come out unchanged. This is needed for those closed without
    // a rasterizer or never closed.
    for (RenderPass& p : _building.passes) std::stable_sort(p.commands.begin(), p.commands.end(), byZ);
    _building.frame = frame;
    if (_rasterizer) _rasterizer->endFrame(frame);
    _last = std::move(_building);
    // A moved-from record has no dependable contents; a fresh one makes clip ids and pass indexes
    // start at 0 again.
    _building = FrameRecord();
    _clipStack.clear();
    _passStack.clear();
    _refusedPasses = 0;
    _nextVisitIndex = 0;
}

} // namespace eng
