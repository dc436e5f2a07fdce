/*
 * Stores the attachments of a skin in one ordered map keyed by slot index and name. The map holds
 * plain pointers, and addSkin copies those pointers, so both skins then refer to the same
 * attachments.
 */
#include "skel/Skin.h"

namespace skel {

void Skin::setAttachment(int slotIndex, const std::string& name, Attachment* attachment) {
    if (!attachment) {
        _attachments.erase(Key(slotIndex, name));
        return;
    }
    _attachments[Key(slotIndex, name)] = attachment;
}

Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const {
    auto it = _attachments.find(Key(slotIndex, name));
    return it == _attachments.end() ? nullptr : it->second;
}

void Skin::addSkin(const Skin& other) {
    if (&other == this) return;
    for (const auto& entry : other._attachments) _attachments[entry.first] = entry.second;
}

std::vector<std::string> Skin::getAttachmentNames(int slotIndex) const {
    std::vector<std::string> names;
    // Keys sort by slot and then by name, so the default name lands on the slot's first entry.
    for (auto it = _attachments.lower_bound(Key(slotIndex, std::string())); it != _attachments.end(); ++it) {
        if (it->first.first != slotIndex) break;
        names.push_back(it->first.second);
    }
    return names;
}

} // namespace skel
