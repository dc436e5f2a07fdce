/*
 * Builds a live skeleton from SkeletonData and keeps its bones, slots, draw order and current
 * skin. The constructor makes a Bone and a Slot for each data entry in the same order, so a data
 * index also picks the live object, then applies the setup pose and computes the world transforms.
 * Attachment lookups by slot and name try the current skin first and the default skin second.
 */
#include "skel/Skeleton.h"

#include <new>

#include "SkelLog.h"
#include "eng/Log.h"
#include "skel/Attachment.h"
#include "skel/Bone.h"
#include "skel/BoneData.h"
#include "skel/SkeletonData.h"
#include "skel/Skin.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"

namespace skel {

Skeleton::Skeleton(SkeletonData* data) : _data(data) {
    // Without data the lists stay empty, so lookups by name find nothing.
    if (!data) return;
    _bones.reserve(data->getBones().size());
    for (BoneData* boneData : data->getBones()) {
        BoneData* parentData = boneData->getParent();
        // The parent has to be built already, so its index must be below the number of bones so
        // far; otherwise the bone is made without a parent.
        Bone* parent = parentData && parentData->getIndex() < static_cast<int>(_bones.size())
                           ? _bones[static_cast<std::size_t>(parentData->getIndex())]
                           : nullptr;
        Bone* bone = new Bone(*boneData, *this, parent);
        if (parent) parent->_children.push_back(bone);
        _bones.push_back(bone);
    }
    _slots.reserve(data->getSlots().size());
    for (SlotData* slotData : data->getSlots()) {
        // Needs each slot's bone data to be set, with an index inside the bone list built above.
        Bone* bone = _bones[static_cast<std::size_t>(slotData->getBoneData()->getIndex())];
        _slots.push_back(new Slot(*slotData, *bone));
    }
    // Holds the same pointers as _slots, so the destructor deletes through _slots alone.
    _drawOrder = _slots;
    // The setup pose comes first because the world transforms are worked out from it.
    setToSetupPose();
    updateWorldTransform();
}

Skeleton::~Skeleton() {
    // Slots were built on references to bones, so they go before the bones do.
    for (Slot* s : _slots) delete s;
    for (Bone* b : _bones) delete b;
}

Bone* Skeleton::findBone(const std::string& name) const {
    for (Bone* b : _bones) {
        if (b->getData().getName() == name) return b;
    }
    return nullptr;
}

Slot* Skeleton::findSlot(const std::string& name) const {
    int index = findSlotIndex(name);
    return index < 0 ? nullptr : _slots[static_cast<std::size_t>(index)];
}

int Skeleton::findSlotIndex(const std::string& name) const {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (_slots[i]->getData().getName() == name) return static_cast<int>(i);
    }
    return -1;
}

bool Skeleton::setSkin(const std::string& name) {
    if (name.empty()) {
        setSkin(static_cast<Skin*>(nullptr));
        return true;
    }
    Skin* skin = _data ? _data->findSkin(name) : nullptr;
    if (!skin) {
        logOnce("skin:" + name, "skeleton: skin not found: %s", name.c_str());
        return false;
    }
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(Skin* skin) {
    // Must be set before the loop, since getAttachment reads _skin.
    _skin = skin;
    for (Slot* slot : _slots) {
        const std::string name = slot->getAttachmentName();
        // Looks up the name each slot already carries in the new skin. The result is null when
        // neither that skin nor the default one has it.
        slot->setAttachmentByName(name, name.empty() ? nullptr : getAttachment(slot->getData().getIndex(), name));
    }
}

Attachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const {
    if (name.empty()) return nullptr;
    if (_skin) {
        if (Attachment* a = _skin->getAttachment(slotIndex, name)) return a;
    }
    Skin* defaultSkin = _data ? _data->getDefaultSkin() : nullptr;
    return defaultSkin ? defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

Attachment* Skeleton::getAttachment(const std::string& slotName, const std::string& name) const {
    int index = findSlotIndex(slotName);
    return index < 0 ? nullptr : getAttachment(index, name);
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& name) {
    int index = findSlotIndex(slotName);
    if (index < 0) {
        eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "skeleton: slot not found: %s", slotName.c_str());
        return false;
    }
    Slot* slot = _slots[static_cast<std::size_t>(index)];
    // An empty name clears the slot and counts as success.
    if (name.empty()) {
        slot->setAttachment(nullptr);
        return true;
    }
    Attachment* attachment = getAttachment(index, name);
    if (!attachment) {
        eng::logAt(eng::LogLevel::Warning, kSkelLogTag, "skeleton: attachment not found: %s/%s", slotName.c_str(),
                   name.c_str());
        return false;
    }
    slot->setAttachment(attachment);
    return true;
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone* b : _bones) b->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    // Drops any changed draw order along with the slot changes.
    _drawOrder = _slots;
    for (Slot* s : _slots) s->setToSetupPose();
}

void Skeleton::updateWorldTransform() {
    // One pass is enough, because the constructor accepts just parents that come earlier in the
    // list.
    for (Bone* b : _bones) b->updateWorldTransform();
}

} // namespace skel
