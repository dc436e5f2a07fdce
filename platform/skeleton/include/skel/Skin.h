#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace skel {

class Attachment;

// Attachments by (slot index, name). A skin owns none of them: they belong to
// the data, so a skin composed at run time may be deleted once the skeleton
// wears another.
class Skin {
public:
    using Key = std::pair<int, std::string>;

    explicit Skin(const std::string& name) : _name(name) {}

    const std::string& getName() const { return _name; }

    // A null attachment removes the entry.
    void setAttachment(int slotIndex, const std::string& name, Attachment* attachment);
    Attachment* getAttachment(int slotIndex, const std::string& name) const;
    // Copies every entry of other; on the same key, other's entry wins.
    void addSkin(const Skin& other);

    const std::map<Key, Attachment*>& getAttachments() const { return _attachments; }
    // The names this skin has for one slot, in name order.
    std::vector<std::string> getAttachmentNames(int slotIndex) const;

private:
    std::string _name;
    std::map<Key, Attachment*> _attachments;
};

} // namespace skel
