/*
 * Plays a skeleton and lets engine nodes ride on its slots. Each used slot gets a ClippingNode,
 * made on demand, whose first child is the slot node that callers hang their own nodes on. These
 * clip nodes are not in the child list, so this class itself retains, draws and releases them and
 * passes on enter, exit, cleanup, z order, opacity and camera mask. During drawing, clipStart sets
 * up stencils for the slots a clipping attachment covers, and clipEnd then moves a slot node to
 * its bone and draws it.
 */
#include "veskCore/component/animation/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/DrawNode.h"
#include "eng/FileUtils.h"
#include "eng/MessageBox.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/TextureCache.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/Atlas.h"
#include "skel/AtlasAttachmentLoader.h"
#include "skel/Bone.h"
#include "skel/BoneData.h"
#include "skel/ClippingAttachment.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/RegionAttachment.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "skel/Skin.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"
#include "skel/Timeline.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace qk {

namespace {

constexpr float kRadiansToDegrees = 57.29577951308232f;

// The negated test also sends NaN to 0, and the upper bound comes before the cast because
// converting a float outside the byte range is undefined. Fractions are cut, so 127.5 gives 127.
uint8_t truncatedByte(float v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// Zero counts as positive, so a scale of 0 does not wipe out the value it is multiplied with.
float sign(float v) { return v < 0 ? -1.0f : 1.0f; }

// The bone's world rotation as if the skeleton were not flipped.
float unflippedWorldRotation(const skel::Bone& bone) {
    const skel::Skeleton& skeleton = bone.getSkeleton();
    // Multiplying by the signs undoes the flip: with a skeleton x scale of -1, a bone with a = -1
    // and c = 0 gives atan2(0, 1), which is 0 degrees instead of 180.
    return std::atan2(bone.getC() * sign(skeleton.getScaleY()), bone.getA() * sign(skeleton.getScaleX())) *
           kRadiansToDegrees;
}

} // namespace

ClippingNode* ClippingNode::create() {
    return eng::finishCreate(new (std::nothrow) ClippingNode(), [](ClippingNode* n) { return n->init(); });
}

ClippingNode* ClippingNode::create(eng::Node* stencil) {
    return eng::finishCreate(new (std::nothrow) ClippingNode(), [&](ClippingNode* n) { return n->init(stencil); });
}

void ClippingNode::visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) {
    if (_stencil && _clippingEnabled) {
        eng::ClippingNode::visit(renderer, parentTransform, parentFlags);
    } else {
        // Without a stencil, or with clipping switched off, the children are still drawn, just as
        // plain nodes.
        eng::Node::visit(renderer, parentTransform, parentFlags);
    }
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& name) {
    return createWithData(EditorDataManager::getInstance()->getSpineAnimationDataBy(name));
}

SkeletonAnimation* SkeletonAnimation::createWithData(const std::shared_ptr<SpineAnimationData>& data) {
    if (!data || !data->getSkeletonData()) return nullptr;
    return eng::finishCreate(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* n) {
        // The node is told not to own the skeleton data, because the SpineAnimationData object has
        // it; holding that object in _shared keeps it alive as long as this node.
        if (!n->initWithData(data->getSkeletonData(), false)) return false;
        n->_shared = data;
        return true;
    });
}

// With ownsData true the caller gives the data away at the call, whatever the outcome, and must
// not delete it afterwards.
SkeletonAnimation* SkeletonAnimation::createWithData(skel::SkeletonData* data, bool ownsData) {
    SkeletonAnimation* node = new (std::nothrow) SkeletonAnimation();
    if (!node) {
        // No node exists yet to take over the data, so it has to be freed here or it would leak.
        if (ownsData) delete data;
        return nullptr;
    }
    return eng::finishCreate(node, [&](SkeletonAnimation* n) {
        n->_ownsSkeletonData = ownsData;
        return n->initWithData(data, ownsData);
    });
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& json, const std::string& atlas,
                                                         float scale) {
    return eng::finishCreate(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* n) {
        // Data loaded from files belongs to this node alone, which is why clone refuses such a
        // node.
        n->_ownsSkeletonData = true;
        return n->initWithJsonFile(json, atlas, scale);
    });
}

SkeletonAnimation::~SkeletonAnimation() {
    for (ClippingNode* clip : _clipNodes) {
        if (!clip) continue;
        // Someone else may still hold a reference to the clip node, so its parent pointer is
        // cleared before it could dangle. The release matches the retain in getClipNode.
        clip->setParent(nullptr);
        clip->release();
    }
    _clipNodes.clear();
    _shared.reset();
}

SkeletonAnimation* SkeletonAnimation::clone() const {
    // A copy would point into data tied to the life of this node, so owned data gives null.
    // Otherwise only the skeleton data and the time are carried over, not tracks, skins or slot
    // nodes.
    if (_ownsSkeletonData || !getSkeletonData()) return nullptr;
    SkeletonAnimation* copy = createWithData(getSkeletonData(), false);
    if (copy) copy->setTime(getTime());
    return copy;
}

float SkeletonAnimation::getTime() const {
    const float time = getSkeleton() ? getSkeleton()->getTime() : 0.0f;
    const float scale = getTimeScale();
    // Turns skeleton time back into unscaled time: 3 seconds at a time scale of 2 give 1.5. A
    // scale of 0 returns the raw time to avoid the division.
    return scale == 0 ? time : time / scale;
}

// The value goes to update as a time step and nothing is rewound first, so repeated calls add up.
void SkeletonAnimation::setTime(float seconds) { update(seconds); }

skel::Skin* SkeletonAnimation::findSkin(const std::string& name) const {
    return getSkeletonData() ? getSkeletonData()->findSkin(name) : nullptr;
}

skel::EventData* SkeletonAnimation::findEventData(const std::string& name) const {
    return getSkeletonData() ? getSkeletonData()->findEvent(name) : nullptr;
}

// Searches the event timelines in their stored order and returns the first key with this name;
// later keys of the same name are not reached.
skel::Event* SkeletonAnimation::findEvent(skel::TrackEntry* entry, const std::string& name) const {
    if (!entry || !entry->getAnimation()) return nullptr;
    for (skel::Timeline* timeline : entry->getAnimation()->getTimelines()) {
        auto* events = dynamic_cast<skel::EventTimeline*>(timeline);
        if (!events) continue;
        for (int i = 0; i < events->getFrameCount(); ++i) {
            skel::Event* event = events->getEvent(i);
            if (event && event->getData().getName() == name) return event;
        }
    }
    return nullptr;
}

skel::Slot* SkeletonAnimation::findSlot(int index) const {
    const skel::Skeleton* skeleton = getSkeleton();
    if (!skeleton || index < 0 || static_cast<std::size_t>(index) >= skeleton->getSlots().size()) return nullptr;
    return skeleton->getSlots()[static_cast<std::size_t>(index)];
}

skel::EventData* SkeletonAnimation::findSoundEventData() const {
    if (!getSkeletonData()) return nullptr;
    for (skel::EventData* data : getSkeletonData()->getEvents())
        if (!data->getAudioPath().empty()) return data;
    return nullptr;
}

skel::EventData* SkeletonAnimation::findSoundEventData(const std::string& name) const {
    skel::EventData* data = findEventData(name);
    return data && !data->getAudioPath().empty() ? data : nullptr;
}

// The order of events in the skeleton data decides, not their time in the animation: if "step" is
// listed before "hit", a "step" key is returned even when "hit" fires earlier.
skel::Event* SkeletonAnimation::findSoundEvent(skel::TrackEntry* entry) const {
    if (!getSkeletonData()) return nullptr;
    for (skel::EventData* data : getSkeletonData()->getEvents()) {
        if (data->getAudioPath().empty()) continue;
        if (skel::Event* event = findEvent(entry, data->getName())) return event;
    }
    return nullptr;
}

skel::Event* SkeletonAnimation::findSoundEvent(skel::TrackEntry* entry, const std::string& name) const {
    skel::Event* event = findEvent(entry, name);
    return event && !event->getData().getAudioPath().empty() ? event : nullptr;
}

// World values of the bone, which the drawing code also uses as positions inside this node. An
// unknown slot gives (0, 0), which cannot be told from a bone that really sits there.
eng::Vec2 SkeletonAnimation::getSlotPosition(const std::string& slotName) const {
    skel::Slot* slot = findSlot(slotName);
    if (!slot) return eng::Vec2();
    return eng::Vec2(slot->getBone().getWorldX(), slot->getBone().getWorldY());
}

eng::Vec2 SkeletonAnimation::getBonePosition(const std::string& boneName) const {
    skel::Bone* bone = findBone(boneName);
    return bone ? eng::Vec2(bone->getWorldX(), bone->getWorldY()) : eng::Vec2();
}

void SkeletonAnimation::setAliasTexParameters() {
    skel::Atlas* atlas = getAtlas();
    // Data created elsewhere brings its atlas through _shared. The filter is set on the atlas
    // pages themselves, so other nodes drawing from the same atlas change too.
    if (!atlas && _shared) atlas = _shared->getAtlas();
    if (!atlas) return;
    for (const auto& page : atlas->getPages()) page->setFilter(skel::AtlasFilter::Nearest);
}

int SkeletonAnimation::slotIndex(const std::string& slotName) const {
    if (slotName.empty() || !getSkeleton()) return -1;
    return getSkeleton()->findSlotIndex(slotName);
}

// The find functions never create anything and give null for a slot not used so far; the get
// functions create what is needed.
ClippingNode* SkeletonAnimation::findClipNode(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _clipNodes.size()) return nullptr;
    return _clipNodes[static_cast<std::size_t>(index)];
}

ClippingNode* SkeletonAnimation::getClipNode(int index) {
    if (ClippingNode* clip = findClipNode(index)) return clip;
    const skel::Skeleton* skeleton = getSkeleton();
    if (!skeleton || index < 0 || static_cast<std::size_t>(index) >= skeleton->getSlots().size()) return nullptr;
    // Sized once to the number of slots, so that an entry's position equals its slot index. The
    // other functions depend on this match.
    if (_clipNodes.empty()) _clipNodes.resize(skeleton->getSlots().size(), nullptr);
    ClippingNode* clip = ClippingNode::create();
    if (!clip) return nullptr;
    // setParent adds nothing to the child list, so without this retain nothing here would keep the
    // node alive.
    clip->retain();
    clip->setParent(this);
    clip->setCascadeOpacityEnabled(true);
    clip->setGlobalZOrder(getGlobalZOrder());
    // This node's own onEnter has already run when it is on stage, so a clip node made later has
    // to catch up on the calls it missed.
    if (isRunning()) {
        clip->onEnter();
        if (hasEnterTransitionFinished()) clip->onEnterTransitionDidFinish();
    }
    _clipNodes[static_cast<std::size_t>(index)] = clip;
    return clip;
}

ClippingNode* SkeletonAnimation::getClipNode(const std::string& slotName) {
    const int index = slotIndex(slotName);
    return index < 0 ? nullptr : getClipNode(index);
}

eng::Node* SkeletonAnimation::findSlotNode(int index) const {
    ClippingNode* clip = findClipNode(index);
    if (!clip || clip->getChildren().empty()) return nullptr;
    return clip->getChildren().front();
}

eng::Node* SkeletonAnimation::findSlotNode(const std::string& slotName) const {
    const int index = slotIndex(slotName);
    return index < 0 ? nullptr : findSlotNode(index);
}

eng::Node* SkeletonAnimation::findSlotNode(skel::Slot* slot) const {
    return slot ? findSlotNode(slot->getData().getIndex()) : nullptr;
}

eng::Node* SkeletonAnimation::getSlotNode(int index) {
    ClippingNode* clip = getClipNode(index);
    if (!clip) return nullptr;
    // The first child of the clip node is by convention the slot node, so nothing else should be
    // added to the clip node ahead of it.
    if (!clip->getChildren().empty()) return clip->getChildren().front();
    eng::Node* node = eng::Node::create();
    if (!node) return nullptr;
    node->setCascadeOpacityEnabled(true);
    clip->addChild(node);
    return node;
}

eng::Node* SkeletonAnimation::getSlotNode(const std::string& slotName) {
    const int index = slotIndex(slotName);
    return index < 0 ? nullptr : getSlotNode(index);
}

eng::Node* SkeletonAnimation::getSlotNode(skel::Slot* slot) {
    return slot ? getSlotNode(slot->getData().getIndex()) : nullptr;
}

// Drops the slot node with all that hangs on it but keeps the clip node and its stencil. True
// means that a clip node existed, even if it was already empty.
bool SkeletonAnimation::removeSlotNode(int index) {
    ClippingNode* clip = findClipNode(index);
    if (!clip) return false;
    clip->removeAllChildren();
    return true;
}

bool SkeletonAnimation::removeSlotNode(const std::string& slotName) {
    const int index = slotIndex(slotName);
    return index >= 0 && removeSlotNode(index);
}

bool SkeletonAnimation::removeSlotNode(skel::Slot* slot) { return slot && removeSlotNode(slot->getData().getIndex()); }

bool SkeletonAnimation::addSlotChild(const std::string& slotName, eng::Node* node) {
    // The node is tested first, so a null argument does not leave an empty slot node behind.
    eng::Node* slotNode = node ? getSlotNode(slotName) : nullptr;
    if (!slotNode) return false;
    slotNode->addChild(node);
    return true;
}

eng::Node* SkeletonAnimation::getSlotChild(const std::string& slotName) const {
    eng::Node* slotNode = findSlotNode(slotName);
    return slotNode && !slotNode->getChildren().empty() ? slotNode->getChildren().front() : nullptr;
}

void SkeletonAnimation::removeSlotChild(const std::string& slotName, bool cleanup) {
    if (eng::Node* child = getSlotChild(slotName)) child->removeFromParentAndCleanup(cleanup);
}

eng::RefPtr<eng::Node> SkeletonAnimation::shiftSlotChild(const std::string& slotName, bool cleanup) {
    // The reference is taken before the removal, since the parent's may be the last one and the
    // child would otherwise be destroyed before it is returned.
    eng::RefPtr<eng::Node> child(getSlotChild(slotName));
    if (child) child->removeFromParentAndCleanup(cleanup);
    return child;
}

std::vector<eng::Node*> SkeletonAnimation::getSlotChildren(const std::string& slotName) const {
    eng::Node* slotNode = findSlotNode(slotName);
    if (!slotNode) return {};
    // A copy of the list, so the caller can remove children while looping over it.
    return std::vector<eng::Node*>(slotNode->getChildren().begin(), slotNode->getChildren().end());
}

void SkeletonAnimation::removeSlotAllChildren(const std::string& slotName, bool cleanup) {
    if (eng::Node* slotNode = findSlotNode(slotName)) slotNode->removeAllChildrenWithCleanup(cleanup);
}

// Flips the direction and jumps to the edge from which it now plays: a time scale of 1 becomes -1
// and starts at the animation end, and a second call starts forward again from the beginning.
skel::TrackEntry* SkeletonAnimation::reverseAnimation(int trackIndex) {
    skel::TrackEntry* entry = getCurrent(trackIndex);
    if (!entry) return nullptr;
    entry->setTimeScale(-entry->getTimeScale());
    entry->setTrackTime(entry->getTimeScale() >= 0 ? entry->getAnimationStart() : entry->getAnimationEnd());
    return entry;
}

skel::TrackEntry* SkeletonAnimation::nextAnimation(int trackIndex) {
    skel::TrackEntry* entry = getCurrent(trackIndex);
    if (!entry || !entry->getNext() || !entry->getAnimation()) return nullptr;
    // Moves the track to the end of the current animation so that the queued entry is due; the
    // returned entry is not yet the current one. Without a queued entry nothing changes.
    entry->setTrackTime(entry->getAnimation()->getDuration());
    return entry->getNext();
}

// Lengthens both the entry and the animation, so 1.0 seconds plus 0.5 play for 1.5. The animation
// object itself changes, so other entries that play it are affected as well.
void SkeletonAnimation::addTimeline(skel::TrackEntry* entry, skel::Timeline* timeline, float duration) {
    skel::Animation* animation = entry->getAnimation();
    entry->setAnimationEnd(entry->getAnimationEnd() + duration);
    animation->addTimeline(timeline);
    animation->setDuration(animation->getDuration() + duration);
    animation->addProperty(timeline->getPropertyId());
}

void SkeletonAnimation::removeTimeline(skel::TrackEntry* entry, skel::Timeline* timeline) {
    skel::Animation* animation = entry->getAnimation();
    auto& list = animation->getTimelines();
    // A timeline that is not in this animation must not shorten it, so the list is checked before
    // any time is subtracted.
    if (std::find(list.begin(), list.end(), timeline) == list.end()) return;
    // Takes back what addRotateTimeline added, which was the time of its last key. Timelines of
    // other types leave the length as it is.
    const float d = timeline->getType() == skel::TimelineType::Rotate ? timeline->getLastFrameTime() : 0.0f;
    entry->setAnimationEnd(entry->getAnimationEnd() - d);
    animation->setDuration(animation->getDuration() - d);
    animation->removeProperty(timeline->getPropertyId());
    // Comes last because the property id is still read from the timeline in the step before.
    animation->removeTimeline(timeline);
}

// Replaces the rotation of the slot's bone in this entry. The keys must be in rising time order,
// because the last one is taken as the added duration.
skel::Timeline* SkeletonAnimation::addRotateTimeline(skel::TrackEntry* entry, const std::string& slotName,
                                                     const RotateKeys& keys) {
    skel::Slot* slot = findSlot(slotName);
    if (!slot || !entry || !entry->getAnimation() || !getSkeletonData()) return nullptr;
    const int bone = getSkeletonData()->findBoneIndex(slot->getBone().getData().getName());
    if (bone < 0) return nullptr;
    skel::Animation* animation = entry->getAnimation();
    // The bone index serves as the property id of the rotate timeline, so an existing one is found
    // by it.
    if (animation->hasProperty(bone)) {
        // A copy of the list, because removeTimeline changes the original during the loop.
        const std::vector<skel::Timeline*> timelines = animation->getTimelines();
        for (skel::Timeline* timeline : timelines)
            if (timeline->getPropertyId() == bone) removeTimeline(entry, timeline);
    }
    // Empty keys thus only remove the old rotation, and null is returned although the call did its
    // work.
    if (keys.empty()) return nullptr;
    auto* timeline = new (std::nothrow) skel::RotateTimeline(static_cast<int>(keys.size()), bone);
    if (!timeline) return nullptr;
    // Key angles are relative to the bone's local rotation at the time of the call: a key of 30 on
    // a bone at 10 is stored as 40.
    const float local = slot->getBone().getRotation();
    for (std::size_t i = 0; i < keys.size(); ++i)
        timeline->setFrame(static_cast<int>(i), keys[i].first, keys[i].second + local);
    addTimeline(entry, timeline, keys.back().first);
    return timeline;
}

bool SkeletonAnimation::setAttachmentImage(const std::string& slotName, const std::string& image) {
    return setAttachmentImage(slotName, slotName, image);
}

bool SkeletonAnimation::setAttachmentImage(const std::string& slotName, const std::string& attachmentName,
                                           const std::string& image) {
    const std::string& name = attachmentName.empty() ? slotName : attachmentName;
    skel::Slot* slot = findSlot(slotName);
    if (!slot || !slot->getBone().isActive()) return false;
    // The attachment now shown is preferred; the lookup by name helps when the slot shows nothing
    // or something that is not a region.
    auto* region = dynamic_cast<skel::RegionAttachment*>(slot->getAttachment());
    if (!region) region = dynamic_cast<skel::RegionAttachment*>(getSkeleton()->getAttachment(slot->getData().getIndex(), name));
    if (!region || !region->getRenderData().texture) return false;
    skel::RegionRenderData& render = region->getRenderData();

    // An empty image name puts back the region from the atlas. This needs the loader in _shared,
    // so a node made from raw data or from a JSON file returns false here.
    if (image.empty()) {
        skel::AtlasRegion* atlasRegion =
            _shared && _shared->getAttachmentLoader() ? _shared->getAttachmentLoader()->findRegion(name) : nullptr;
        if (!atlasRegion) return false;
        region->setRegion(*atlasRegion);
        return true;
    }

    eng::Texture2D* texture = nullptr;
    eng::Size size;
    eng::Vec2 offset;
    bool rotated = false;
    // A file of this name wins over a sprite frame of the same name.
    if (eng::FileUtils::instance()->exists(image))
        texture = eng::Director::instance()->getTextureCache()->addImage(image);
    if (texture) {
        // The image is already in place, so false can also mean that nothing had to change.
        if (texture == render.texture.get()) return false;
        size = texture->getContentSize();
    } else {
        eng::SpriteFrame* frame = eng::SpriteFrameCache::instance()->getSpriteFrameByName(image);
        if (!frame || !frame->getTexture()) return false;
        texture = frame->getTexture();
        // The frame counts with its untrimmed size, and its offset places the trimmed picture
        // within it. A plain texture keeps the offset 0 and is not rotated.
        size = frame->getOriginalSizeInPixels();
        offset = frame->getOffsetInPixels();
        rotated = frame->isRotated();
    }
    // From here on the attachment itself is changed, not a copy, so anything else that draws this
    // attachment shows the new image too.
    render.texture = texture;
    region->setUVs(0, 0, 1, 1, rotated);
    region->setRegionOffsetX(offset.x);
    region->setRegionOffsetY(offset.y);
    region->setRegionWidth(size.width);
    region->setRegionHeight(size.height);
    region->setRegionOriginalWidth(size.width);
    region->setRegionOriginalHeight(size.height);
    // Recomputes the corner offsets from the sizes and offsets set above, so it has to follow
    // them.
    region->updateOffset();
    return true;
}

// Shows a message when the slot ranges touched by the playing tracks do not rise with the track
// number. The two arguments are used only for the message text; the check covers all current
// tracks.
void SkeletonAnimation::checkTrackIndex(int trackIndex, const std::string& name) {
    skel::AnimationState* state = getState();
    if (!state || state->getTrackCount() < 2) return;
    std::vector<std::pair<int, int>> ranges;
    for (int t = 0; t < state->getTrackCount(); ++t) {
        skel::TrackEntry* entry = state->getCurrent(t);
        if (!entry || !entry->getAnimation()) continue;
        int lowest = -1, highest = -1;
        for (skel::Timeline* timeline : entry->getAnimation()->getTimelines()) {
            int slot = -1;
            if (auto* a = dynamic_cast<skel::AttachmentTimeline*>(timeline)) slot = a->getSlotIndex();
            else if (auto* c = dynamic_cast<skel::ColorTimeline*>(timeline)) slot = c->getSlotIndex();
            else if (auto* d = dynamic_cast<skel::DeformTimeline*>(timeline)) slot = d->getSlotIndex();
            else if (auto* two = dynamic_cast<skel::TwoColorTimeline*>(timeline)) slot = two->getSlotIndex();
            if (slot < 0) continue;
            // The start value -1 would win every minimum, so the first slot found is taken as it
            // is. For the maximum, -1 does no harm.
            lowest = lowest < 0 ? slot : std::min(lowest, slot);
            highest = std::max(highest, slot);
        }
        // A track without slot timelines, or one that touches only slot 0, takes no part in the
        // comparison.
        if (lowest >= 0 && highest != 0) ranges.emplace_back(lowest, highest);
    }
    if (ranges.size() < 2) return;
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
        // Both ends must grow from one range to the next. Slots 0 to 5 followed by 3 to 8 pass
        // although they overlap, while 0 to 6 followed by 5 to 6 are reported because the upper
        // end stays the same.
        if (ranges[i].first < ranges[i + 1].first && ranges[i].second < ranges[i + 1].second) continue;
        char text[256];
        std::snprintf(text, sizeof text, "Spine:%d:%s", trackIndex, name.c_str());
        eng::messageBox(text, "Error Animation trackIndex!");
        return;
    }
}

void SkeletonAnimation::onClipStart(eng::Renderer&, const eng::Mat4&, uint32_t, skel::Slot* slot) { clipStart(slot); }

void SkeletonAnimation::onSlotDrawn(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags,
                                    skel::Slot* slot) {
    clipEnd(renderer, transform, flags, slot);
}

void SkeletonAnimation::drowSlotNode(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags,
                                     skel::Slot* slot) {
    clipEnd(renderer, transform, flags, slot);
}

// Gives the clip nodes behind a clipping slot their stencil. It has to run before clipEnd draws
// those slots, or they would be drawn with the stencil of the previous frame or with none.
void SkeletonAnimation::clipStart(skel::Slot* slot) {
    if (_clipNodes.empty() || !slot) return;
    auto* clipping = dynamic_cast<skel::ClippingAttachment*>(slot->getAttachment());
    if (!clipping) return;
    const int count = static_cast<int>(_clipNodes.size());
    const int first = slot->getData().getIndex();
    // The end is exclusive and falls back to the slot count without an end slot. With the clipping
    // slot at 2 and the end slot at 5, clip nodes 3 and 4 are handled.
    const int end = std::min(clipping->getEndSlot() ? clipping->getEndSlot()->getIndex() : count, count);
    const skel::Bone& bone = slot->getBone();
    for (int i = std::max(first + 1, 0); i < end; ++i) {
        ClippingNode* clip = _clipNodes[static_cast<std::size_t>(i)];
        if (!clip || !clip->isClippingEnabled()) continue;
        // The shape is built once per clip node and then reused; later calls only adjust its
        // position and scale to the bone.
        if (!clip->getStencil()) {
            eng::DrawNode* stencil = eng::DrawNode::create();
            if (!stencil) continue;
            const std::vector<float>& v = clipping->getVertices();
            std::vector<eng::Vec2> points;
            // Vertices are x and y in turn; the bound k + 1 drops an odd last value.
            for (std::size_t k = 0; k + 1 < v.size(); k += 2) points.emplace_back(v[k], v[k + 1]);
            stencil->drawSolidPoly(points.data(), static_cast<unsigned>(points.size()), eng::Color4F::White);
            clip->setStencil(stencil);
            clip->setInverted(false);
        }
        eng::Node* stencil = clip->getStencil();
        stencil->setPosition(eng::Vec2(bone.getWorldX(), bone.getWorldY()));
        stencil->setScale(bone.getWorldScaleX(), bone.getWorldScaleY());
    }
}

void SkeletonAnimation::clipEnd(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags,
                                skel::Slot* slot) {
    if (_clipNodes.empty() || !slot) return;
    ClippingNode* clip = findClipNode(slot->getData().getIndex());
    eng::Node* node = findSlotNode(slot->getData().getIndex());
    // A slot that no caller has hung a node on has nothing to draw here.
    if (!clip || !node) return;
    const skel::Bone& bone = slot->getBone();
    node->setPosition(eng::Vec2(bone.getWorldX(), bone.getWorldY()));
    // The engine turns clockwise, the skeleton counter-clockwise.
    node->setRotation(-unflippedWorldRotation(bone));
    node->setScale(bone.getWorldScaleX(), bone.getWorldScaleY());
    const skel::Color& colour = slot->getColor();
    // Slot alpha and this node's opacity are multiplied: 0.5 at an opacity of 255 gives 127.
    node->setOpacity(truncatedByte(colour.a * static_cast<float>(getDisplayedOpacity())));
    node->setColor(eng::Color3B(truncatedByte(colour.r * 255), truncatedByte(colour.g * 255),
                                truncatedByte(colour.b * 255)));
    // The clip node is not in the child list, so the engine does not visit it by itself. Drawing
    // it here puts it at its slot's place in the drawing order.
    clip->visit(renderer, transform, flags);
}

// Events with an audio path are used up here and do not reach the base class; the rest are passed
// on unchanged.
void SkeletonAnimation::onStateEvent(skel::TrackEntry* entry, skel::EventType type, skel::Event* event) {
    if (type != skel::EventType::Event || !event || event->getData().getAudioPath().empty()) {
        skel::SkeletonNode::onStateEvent(entry, type, event);
        return;
    }
    const std::string& path = event->getData().getAudioPath();
    // The volume serves only as a switch: above 0 starts the sound, anything else stops it. Its
    // size is not passed to the player.
    if (event->getVolume() > 0) {
        // One id is kept per path, so when a sound starts again before it was stopped, only the
        // newest one can be stopped by an event.
        _playingSounds[path] = SoundManager::getInstance()->playSound(path, false, 1.0f, nullptr);
        return;
    }
    auto it = _playingSounds.find(path);
    if (it == _playingSounds.end()) return;
    SoundManager::getInstance()->setSoundStop(it->second);
    _playingSounds.erase(it);
}

void SkeletonAnimation::setGlobalZOrder(float z) {
    skel::SkeletonNode::setGlobalZOrder(z);
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->setGlobalZOrder(z);
}

void SkeletonAnimation::onEnter() {
    skel::SkeletonNode::onEnter();
    // The clip nodes enter after this node and, in onExit, leave before it, so they are on stage
    // only while it is.
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->onEnter();
}

void SkeletonAnimation::onEnterTransitionDidFinish() {
    skel::SkeletonNode::onEnterTransitionDidFinish();
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->onEnterTransitionDidFinish();
}

void SkeletonAnimation::onExit() {
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->onExit();
    skel::SkeletonNode::onExit();
}

void SkeletonAnimation::onExitTransitionDidStart() {
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->onExitTransitionDidStart();
    skel::SkeletonNode::onExitTransitionDidStart();
}

void SkeletonAnimation::cleanup() {
    skel::SkeletonNode::cleanup();
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->cleanup();
}

void SkeletonAnimation::updateDisplayedOpacity(uint8_t parentOpacity) {
    skel::SkeletonNode::updateDisplayedOpacity(parentOpacity);
    const skel::Skeleton* skeleton = getSkeleton();
    if (!skeleton) return;
    // Bounded by both lists, since the clip list stays empty until the first clip node is made.
    for (std::size_t i = 0; i < _clipNodes.size() && i < skeleton->getSlots().size(); ++i) {
        ClippingNode* clip = _clipNodes[i];
        if (!clip || clip->getChildren().empty()) continue;
        const float alpha = skeleton->getSlots()[i]->getColor().a;
        // Goes straight to the slot node and includes the slot's alpha: a parent opacity of 200
        // with alpha 0.5 gives 100.
        clip->getChildren().front()->updateDisplayedOpacity(truncatedByte(parentOpacity * alpha));
    }
}

void SkeletonAnimation::setCameraMask(unsigned short mask, bool applyChildren) {
    skel::SkeletonNode::setCameraMask(mask, applyChildren);
    // Clip nodes count as children here, so they keep their mask when the caller asks for this
    // node only.
    if (!applyChildren) return;
    for (ClippingNode* clip : _clipNodes)
        if (clip) clip->setCameraMask(mask, true);
}

} // namespace qk
