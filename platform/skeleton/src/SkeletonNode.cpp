/*
 * Plays an animated skeleton as a scene node and turns its pose into renderer commands. Set-up
 * builds a skeleton and an animation state from the same skeleton data and schedules updates;
 * until then the playback, lookup and draw calls do nothing or return null or false. Each update
 * advances the state, writes its pose into the skeleton and refreshes the world transforms, which
 * drawing and the bounding box then read. Events from the state go first to the listeners set on
 * the node, then to those set for the single track entry, and the entry's record is dropped once
 * it is disposed.
 */
#include "skel/SkeletonNode.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "eng/Create.h"
#include "eng/Renderer.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/Atlas.h"
#include "skel/Bone.h"
#include "skel/ClippingAttachment.h"
#include "skel/MeshAttachment.h"
#include "skel/RegionAttachment.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "skel/SkeletonJson.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"

namespace skel {

namespace {

// Maps 0..1 to 0..255 with clamping. The negated test also sends NaN to 0, which a plain v <= 0
// would let through to the rounding. For example 0.5 gives 127.5, which rounds to 128.
uint8_t toByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Bottom-left, bottom-right, top-right, top-left of the points' bounds.
std::array<eng::Vec2, 4> boundsCorners(const std::vector<eng::Vec2>& points) {
    // The scan below starts from points[0], so an empty list has to leave here.
    if (points.empty()) return {};
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const eng::Vec2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // getBoundingBox relies on this order: it reads index 0 as the minimum and index 2 as the
    // maximum.
    return {eng::Vec2(minX, minY), eng::Vec2(maxX, minY), eng::Vec2(maxX, maxY), eng::Vec2(minX, maxY)};
}

} // namespace

SkeletonNode::SkeletonNode() { _opacityModifyRGB = true; }

SkeletonNode::~SkeletonNode() {
    // The state lets go of its entries silently, before what they point at goes.
    _state.reset();
    _skeleton.reset();
    // The skeleton and the state were built on this data, so it goes after them, and only when
    // this node owns it. The atlas is a member and is released after this body, so it outlives the
    // data read with it.
    if (_ownsData) delete _data;
    _data = nullptr;
}

SkeletonNode* SkeletonNode::createWithData(SkeletonData* data, bool ownsData) {
    SkeletonNode* node = new (std::nothrow) SkeletonNode();
    if (!node) {
        // With ownsData the caller has already given the data up, so it must be freed even when
        // there is no node to hold it. Once setUp has stored it, the destructor takes over that
        // duty.
        if (ownsData) delete data;
        return nullptr;
    }
    return eng::finishCreate(node, [&](SkeletonNode* n) { return n->initWithData(data, ownsData); });
}

SkeletonNode* SkeletonNode::createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    SkeletonNode* node = new (std::nothrow) SkeletonNode();
    return eng::finishCreate(node, [&](SkeletonNode* n) { return n->initWithJsonFile(jsonFile, atlasFile, scale); });
}

bool SkeletonNode::initWithData(SkeletonData* data, bool ownsData) {
    if (!data) return false;
    return setUp(data, ownsData);
}

// Nothing is stored in the node until both files have loaded, so a failed load leaves the members
// as they were and the local pointer frees the atlas.
bool SkeletonNode::initWithJsonFile(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    std::unique_ptr<Atlas> atlas(Atlas::load(atlasFile));
    if (!atlas) return false;
    SkeletonJson reader(atlas.get());
    SkeletonData* data = reader.readSkeletonDataFile(jsonFile, scale);
    if (!data) return false;
    // The reader worked with a raw pointer to this atlas, so the node keeps it for as long as it
    // keeps the data.
    _atlas = std::move(atlas);
    return setUp(data, true);
}

bool SkeletonNode::setUp(SkeletonData* data, bool ownsData) {
    // A node takes its data once; a second call returns false and leaves the current data,
    // skeleton and state in place.
    if (_data) return false;
    // Stored before the allocations, so that if one of them fails the destructor still frees owned
    // data.
    _data = data;
    _ownsData = ownsData;
    _skeleton.reset(new (std::nothrow) Skeleton(data));
    _state.reset(new (std::nothrow) AnimationState(data));
    if (!_skeleton || !_state) return false;
    // Capturing this is sound because the node owns the state and resets it in its destructor, so
    // the callback cannot outlast the node.
    _state->setListener([this](TrackEntry* entry, EventType type, Event* event) { deliver(entry, type, event); });
    scheduleUpdate();
    return true;
}

// The returned entry is also the key for the setTrack...Listener calls, and is accepted there only
// until it is disposed.
TrackEntry* SkeletonNode::setAnimation(int trackIndex, const std::string& name, bool loop) {
    return _state ? _state->setAnimation(trackIndex, name, loop) : nullptr;
}

TrackEntry* SkeletonNode::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    return _state ? _state->addAnimation(trackIndex, name, loop, delay) : nullptr;
}

void SkeletonNode::clearTrack(int trackIndex) {
    if (_state) _state->clearTrack(trackIndex);
}

void SkeletonNode::clearTracks() {
    if (_state) _state->clearTracks();
}

TrackEntry* SkeletonNode::getCurrent(int trackIndex) const { return _state ? _state->getCurrent(trackIndex) : nullptr; }

Bone* SkeletonNode::findBone(const std::string& name) const { return _skeleton ? _skeleton->findBone(name) : nullptr; }
Slot* SkeletonNode::findSlot(const std::string& name) const { return _skeleton ? _skeleton->findSlot(name) : nullptr; }

Animation* SkeletonNode::findAnimation(const std::string& name) const {
    return _data ? _data->findAnimation(name) : nullptr;
}

bool SkeletonNode::setSkin(const std::string& name) { return _skeleton && _skeleton->setSkin(name); }

void SkeletonNode::setToSetupPose() {
    if (_skeleton) _skeleton->setToSetupPose();
}

void SkeletonNode::setBonesToSetupPose() {
    if (_skeleton) _skeleton->setBonesToSetupPose();
}

void SkeletonNode::setSlotsToSetupPose() {
    if (_skeleton) _skeleton->setSlotsToSetupPose();
}

// update does this on every tick. A direct call is for bones changed in between, when draw or
// getBoundingBox must see the change before the next update.
void SkeletonNode::updateWorldTransform() {
    if (_skeleton) _skeleton->updateWorldTransform();
}

void SkeletonNode::update(float dt) {
    if (!_state || !_skeleton) return;
    // One scaled step drives both the state and the skeleton, so they stay in pace: 0.02 s at a
    // time scale of 0.5 advances each by 0.01 s, and a scale of 0 freezes both.
    const float scaled = dt * _timeScale;
    _state->update(scaled);
    _state->apply(*_skeleton);
    // Must follow apply: world transforms are derived from the pose just written, and computing
    // them earlier would draw the previous one.
    _skeleton->updateWorldTransform();
    _skeleton->update(scaled);
}

void SkeletonNode::deliver(TrackEntry* entry, EventType type, Event* event) {
    // A listener may remove this node; it then lives on to the end of the
    // frame, so the state's delivery never runs inside a destroyed node.
    retain();
    // The pair leaves the count balanced but delays the release: a count of 1 becomes 2, drops to
    // 1 if the listener removes the node, and reaches 0 only when the pool drains.
    autorelease();
    onStateEvent(entry, type, event);
    // Erased after delivery so that the entry's own dispose listener is still found. Leaving the
    // record would let a later entry allocated at the same address inherit these listeners.
    if (type == EventType::Dispose) _entryListeners.erase(entry);
}

void SkeletonNode::onStateEvent(TrackEntry* entry, EventType type, Event* event) {
    switch (type) {
    case EventType::Start: {
        // Each case calls a copy, because a listener may replace itself and assigning to the
        // member would destroy the function while it runs.
        StartListener fn = _startListener;
        if (fn) fn(entry);
        break;
    }
    case EventType::Interrupt: {
        InterruptListener fn = _interruptListener;
        if (fn) fn(entry);
        break;
    }
    case EventType::End: {
        EndListener fn = _endListener;
        if (fn) fn(entry);
        break;
    }
    case EventType::Dispose: {
        DisposeListener fn = _disposeListener;
        if (fn) fn(entry);
        break;
    }
    case EventType::Complete: {
        CompleteListener fn = _completeListener;
        if (fn) fn(entry);
        break;
    }
    case EventType::Event: {
        EventListener fn = _eventListener;
        if (fn) fn(entry, event);
        break;
    }
    }
    // The lookup comes after the node's own listener, so a start listener that attaches listeners
    // to its entry has them called for this same event.
    onEntryEvent(entry, type, event);
}

void SkeletonNode::onEntryEvent(TrackEntry* entry, EventType type, Event* event) {
    // Uses find rather than indexing, so events for entries without listeners do not add empty
    // records.
    auto it = _entryListeners.find(entry);
    if (it == _entryListeners.end()) return;
    // Copies: the call may replace or remove any of them.
    const EntryListeners listeners = it->second;
    switch (type) {
    case EventType::Start:
        if (listeners.start) listeners.start(entry);
        break;
    case EventType::Interrupt:
        if (listeners.interrupt) listeners.interrupt(entry);
        break;
    case EventType::End:
        if (listeners.end) listeners.end(entry);
        break;
    case EventType::Dispose:
        if (listeners.dispose) listeners.dispose(entry);
        break;
    case EventType::Complete:
        if (listeners.complete) listeners.complete(entry);
        break;
    case EventType::Event:
        if (listeners.event) listeners.event(entry, event);
        break;
    }
}

// Creates the record on first use. Disposed entries are refused because the Dispose event is what
// erases a record; one added afterwards would stay behind under a dead pointer.
SkeletonNode::EntryListeners* SkeletonNode::listenersFor(TrackEntry* entry) {
    if (!entry || entry->isDisposed()) return nullptr;
    return &_entryListeners[entry];
}

// As with the other setters below, a new listener replaces the old one of its kind, an empty
// function switches that kind off, and a null or disposed entry is ignored.
void SkeletonNode::setTrackStartListener(TrackEntry* entry, StartListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->start = std::move(listener);
}

void SkeletonNode::setTrackInterruptListener(TrackEntry* entry, InterruptListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->interrupt = std::move(listener);
}

void SkeletonNode::setTrackEndListener(TrackEntry* entry, EndListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->end = std::move(listener);
}

void SkeletonNode::setTrackDisposeListener(TrackEntry* entry, DisposeListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->dispose = std::move(listener);
}

void SkeletonNode::setTrackCompleteListener(TrackEntry* entry, CompleteListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->complete = std::move(listener);
}

void SkeletonNode::setTrackEventListener(TrackEntry* entry, EventListener listener) {
    if (EntryListeners* l = listenersFor(entry)) l->event = std::move(listener);
}

eng::BlendFunc SkeletonNode::blendFor(const Slot& slot) const {
    switch (slot.getData().getBlendMode()) {
    case BlendMode::Normal: return _blend;
    case BlendMode::Additive:
        // The source factor has to match drawColor. With red 0.8 and alpha 0.5, premultiplied red
        // is already 0.4 and is taken times One; otherwise 0.8 is taken times the alpha, which
        // also contributes 0.4.
        return {_opacityModifyRGB ? eng::BlendFactor::One : eng::BlendFactor::SrcAlpha, eng::BlendFactor::One};
    case BlendMode::Multiply: return {eng::BlendFactor::DstColor, eng::BlendFactor::OneMinusSrcAlpha};
    case BlendMode::Screen: return {eng::BlendFactor::One, eng::BlendFactor::OneMinusSrcColor};
    }
    // Reached only by a value outside the cases above.
    return _blend;
}

// Reads the skeleton unchecked, so callers must have made sure it exists, as draw does.
Color SkeletonNode::drawColor(const Color& attachmentColor, const Slot& slot) const {
    const Color& skeleton = _skeleton->getColor();
    const Color& own = slot.getColor();
    Color c = skeleton * own * attachmentColor;
    // Node opacity runs from 0 to 255 and has to enter the alpha before the colours are multiplied
    // by it. With all colours white and opacity 128, alpha becomes about 0.502, and red, green and
    // blue follow when premultiplying.
    c.a *= static_cast<float>(getDisplayedOpacity()) / 255.0f;
    if (_opacityModifyRGB) {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
    return c;
}

void SkeletonNode::draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags) {
    if (!_skeleton) return;
    // The game's slot hook may reorder the skeleton; this frame keeps its order.
    const std::vector<Slot*> order = _skeleton->getDrawOrder();
    const SlotData* clipEnd = nullptr;
    bool clipping = false;
    // Shared by the meshes and clips of all slots to save allocations. The loops below trust its
    // size, so each computeWorldVertices call must leave it holding just that attachment's
    // vertices.
    std::vector<float> local;
    for (Slot* slot : order) {
        Attachment* attachment = slot->getAttachment();
        if (attachment && slot->getBone().isActive()) {
            const Color* attachmentColor = nullptr;
            eng::DrawCommand command;
            bool record = false;
            if (auto* region = dynamic_cast<RegionAttachment*>(attachment)) {
                command = eng::DrawCommand::fromNode(eng::DrawCommand::Kind::SkeletonQuad, *this, transform);
                const RegionRenderData& render = region->getRenderData();
                const std::array<eng::Vec2, 4> corners = region->computeWorldVertices(slot->getBone());
                for (std::size_t i = 0; i < 4; ++i) command.corners[i] = transform.transformPoint(corners[i]);
                // The corners are transformed, but this size stays the attachment's own, without
                // bone or node scale.
                command.contentSize = eng::Size(region->getWidth(), region->getHeight());
                if (render.texture) {
                    command.textureId = render.texture->getId();
                    command.textureKey = render.texture->getKey();
                }
                command.details["path"] = region->getPath();
                attachmentColor = &region->getColor();
                record = true;
            } else if (auto* mesh = dynamic_cast<MeshAttachment*>(attachment)) {
                command = eng::DrawCommand::fromNode(eng::DrawCommand::Kind::Mesh, *this, transform);
                mesh->computeWorldVertices(*slot, local);
                std::vector<eng::Vec2> points;
                // Vertices are flat x, y pairs, so 8 floats make 4 points; the i + 1 test keeps a
                // lone trailing value from being read as a pair.
                for (std::size_t i = 0; i + 1 < local.size(); i += 2) {
                    points.push_back(transform.transformPoint(eng::Vec2(local[i], local[i + 1])));
                }
                // A mesh has no four natural corners, so the command carries the upright box
                // around its transformed points.
                command.corners = boundsCorners(points);
                command.contentSize = eng::Size(mesh->getWidth(), mesh->getHeight());
                if (eng::Texture2D* texture = mesh->getTexture()) {
                    command.textureId = texture->getId();
                    command.textureKey = texture->getKey();
                }
                command.details["path"] = mesh->getPath();
                command.details["vertices"] = std::to_string(points.size());
                command.details["triangles"] = std::to_string(mesh->getTriangles().size() / 3);
                attachmentColor = &mesh->getColor();
                record = true;
            } else if (auto* clip = dynamic_cast<ClippingAttachment*>(attachment)) {
                // Clips do not nest: while one is active, further clipping attachments are passed
                // over without a push or a hook call.
                if (!clipping) {
                    onClipStart(renderer, transform, flags, slot);
                    clip->computeWorldVertices(*slot, local);
                    eng::ClipShape shape;
                    std::vector<eng::Vec2> polygon;
                    for (std::size_t i = 0; i + 1 < local.size(); i += 2) {
                        polygon.push_back(transform.transformPoint(eng::Vec2(local[i], local[i + 1])));
                    }
                    shape.polygons.push_back(std::move(polygon));
                    shape.nodeId = getId();
                    renderer.pushClip(std::move(shape));
                    clipping = true;
                    // If this is null it matches no slot below, and the clip lasts until the pop
                    // after the loop.
                    clipEnd = clip->getEndSlot();
                }
            }
            if (record) {
                const Color c = drawColor(*attachmentColor, *slot);
                command.color = eng::Color3B(toByte(c.r), toByte(c.g), toByte(c.b));
                command.opacity = toByte(c.a);
                command.blend = blendFor(*slot);
                command.details["slot"] = slot->getData().getName();
                command.details["attachment"] = attachment->getName();
                command.details["blend"] = blendModeName(slot->getData().getBlendMode());
                renderer.addCommand(std::move(command));
            }
        }
        // Runs for empty slots and inactive bones too, and before the clip is popped, so what the
        // hook draws for the end slot is still clipped.
        onSlotDrawn(renderer, transform, flags, slot);
        // The end slot itself lies inside the clip. The test sits outside the attachment check so
        // that a clip also ends on a slot that shows nothing.
        if (clipping && clipEnd == &slot->getData()) {
            renderer.popClip();
            clipping = false;
        }
    }
    // Keeps pushes and pops balanced when the end slot never came up after the clip began, so the
    // clip does not spill onto whatever is drawn next.
    if (clipping) renderer.popClip();
}

void SkeletonNode::onClipStart(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, Slot* slot) {
    (void)renderer;
    (void)transform;
    (void)flags;
    (void)slot;
}

void SkeletonNode::onSlotDrawn(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags, Slot* slot) {
    (void)renderer;
    (void)transform;
    (void)flags;
    (void)slot;
}

// Gives the box in the parent's space, from the regions and meshes on active bones. Clipping and
// colour play no part, so clipped or fully transparent attachments still count.
eng::Rect SkeletonNode::getBoundingBox() const {
    std::vector<eng::Vec2> points;
    if (_skeleton) {
        std::vector<float> local;
        for (Slot* slot : _skeleton->getDrawOrder()) {
            Attachment* attachment = slot->getAttachment();
            if (!attachment || !slot->getBone().isActive()) continue;
            if (auto* region = dynamic_cast<RegionAttachment*>(attachment)) {
                for (const eng::Vec2& p : region->computeWorldVertices(slot->getBone())) points.push_back(p);
            } else if (auto* mesh = dynamic_cast<MeshAttachment*>(attachment)) {
                mesh->computeWorldVertices(*slot, local);
                for (std::size_t i = 0; i + 1 < local.size(); i += 2) points.emplace_back(local[i], local[i + 1]);
            }
        }
    }
    // With nothing to measure, the size stored in the data stands in, starting at the node's
    // origin.
    if (points.empty() && _data) {
        points = {eng::Vec2(0, 0), eng::Vec2(_data->getWidth(), _data->getHeight())};
    }
    // Without data either, a single point gives an empty rectangle at the node's transformed
    // origin.
    if (points.empty()) points.emplace_back(0, 0);
    const eng::Mat4& toParent = getNodeToParentTransform();
    // Attachment points are transformed before the bounds are taken, so a rotated node gets a box
    // fitted to its vertices rather than one around a rotated box.
    for (eng::Vec2& p : points) p = toParent.transformPoint(p);
    const std::array<eng::Vec2, 4> c = boundsCorners(points);
    // Turns minimum and maximum into origin and size: (-10, 5) and (30, 25) give origin (-10, 5),
    // width 40 and height 20.
    return eng::Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

} // namespace skel
