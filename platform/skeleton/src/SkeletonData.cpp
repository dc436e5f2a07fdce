/*
 * Holds the bones, slots, skins, events, animations and attachments a skeleton is made from, and
 * finds most of them by name. The add methods create an item and append it, while addAnimation and
 * adoptAttachment take one made elsewhere. Name lookups scan in order, so the first of two equal
 * names wins; duplicates aren't refused here, and SkeletonJson checks for them before adding.
 */
#include "skel/SkeletonData.h"

#include <new>

#include "skel/Animation.h"
#include "skel/Attachment.h"
#include "skel/BoneData.h"
#include "skel/EventData.h"
#include "skel/Skin.h"
#include "skel/SlotData.h"

namespace skel {

namespace {
template <class T>
T* findByName(const std::vector<T*>& list, const std::string& name) {
    for (T* item : list) {
        if (item->getName() == name) return item;
    }
    return nullptr;
}
} // namespace

SkeletonData::SkeletonData() = default;

SkeletonData::~SkeletonData() {
    // Animations first: deform timelines point at attachments.
    for (Animation* a : _animations) delete a;
    // The destructor body runs before members such as _attachments are destroyed, so these objects
    // go before that list does.
    for (Skin* s : _skins) delete s;
    for (EventData* e : _events) delete e;
    for (SlotData* s : _slots) delete s;
    for (BoneData* b : _bones) delete b;
}

BoneData* SkeletonData::findBone(const std::string& name) const { return findByName(_bones, name); }

int SkeletonData::findBoneIndex(const std::string& name) const {
    BoneData* bone = findBone(name);
    return bone ? bone->getIndex() : -1;
}

SlotData* SkeletonData::findSlot(const std::string& name) const { return findByName(_slots, name); }

int SkeletonData::findSlotIndex(const std::string& name) const {
    SlotData* slot = findSlot(name);
    return slot ? slot->getIndex() : -1;
}

Skin* SkeletonData::findSkin(const std::string& name) const { return findByName(_skins, name); }
EventData* SkeletonData::findEvent(const std::string& name) const { return findByName(_events, name); }
Animation* SkeletonData::findAnimation(const std::string& name) const { return findByName(_animations, name); }

BoneData* SkeletonData::addBone(const std::string& name, BoneData* parent) {
    // The index is the position the bone is about to take in _bones; Skeleton relies on that to
    // match data with live bones.
    BoneData* bone = new (std::nothrow) BoneData(static_cast<int>(_bones.size()), name, parent);
    // When memory runs out the list stays as it was and the caller gets null.
    if (bone) _bones.push_back(bone);
    return bone;
}

SlotData* SkeletonData::addSlot(const std::string& name, BoneData* bone) {
    SlotData* slot = new (std::nothrow) SlotData(static_cast<int>(_slots.size()), name, bone);
    if (slot) _slots.push_back(slot);
    return slot;
}

Skin* SkeletonData::addSkin(const std::string& name) {
    Skin* skin = new (std::nothrow) Skin(name);
    if (!skin) return nullptr;
    _skins.push_back(skin);
    // The first skin called "default" becomes the fallback; a later one with that name doesn't
    // replace it.
    if (name == "default" && !_defaultSkin) _defaultSkin = skin;
    return skin;
}

EventData* SkeletonData::addEvent(const std::string& name) {
    EventData* event = new (std::nothrow) EventData(name);
    if (event) _events.push_back(event);
    return event;
}

void SkeletonData::addAnimation(Animation* animation) {
    if (animation) _animations.push_back(animation);
}

Attachment* SkeletonData::adoptAttachment(Attachment* attachment) {
    if (attachment) _attachments.emplace_back(attachment);
    return attachment;
}

// Numbers constraint names in order of first use, separately for each kind. On fresh data, ik "a",
// ik "b" and ik "a" give 0, 1 and 0, while transform "a" starts at 0 again. A kind other than "ik"
// or "transform" uses the path list.
int SkeletonData::constraintIndex(const std::string& kind, const std::string& name) {
    std::vector<std::string>* names = kind == "ik" ? &_ikNames : kind == "transform" ? &_transformNames : &_pathNames;
    for (std::size_t i = 0; i < names->size(); ++i) {
        if ((*names)[i] == name) return static_cast<int>(i);
    }
    names->push_back(name);
    return static_cast<int>(names->size() - 1);
}

} // namespace skel
