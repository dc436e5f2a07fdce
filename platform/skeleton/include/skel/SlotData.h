#pragma once

#include <string>

#include "skel/Color.h"

namespace skel {

class BoneData;

enum class BlendMode { Normal, Additive, Multiply, Screen };

// "normal", "additive", "multiply", "screen".
const char* blendModeName(BlendMode mode);

// Setup state of one slot: its bone, colours, attachment name and blend.
class SlotData {
public:
    SlotData(int index, const std::string& name, BoneData* bone) : _index(index), _name(name), _bone(bone) {}

    int getIndex() const { return _index; }
    const std::string& getName() const { return _name; }
    BoneData* getBoneData() const { return _bone; }

    const Color& getColor() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    // Alpha unused; only meaningful when hasDarkColor().
    const Color& getDarkColor() const { return _dark; }
    void setDarkColor(const Color& c) { _dark = c; _hasDark = true; }
    bool hasDarkColor() const { return _hasDark; }

    // Empty for none.
    const std::string& getAttachmentName() const { return _attachmentName; }
    void setAttachmentName(const std::string& name) { _attachmentName = name; }

    BlendMode getBlendMode() const { return _blend; }
    void setBlendMode(BlendMode mode) { _blend = mode; }

private:
    int _index;
    std::string _name;
    BoneData* _bone;
    Color _color;
    Color _dark{0, 0, 0, 1};
    bool _hasDark = false;
    std::string _attachmentName;
    BlendMode _blend = BlendMode::Normal;
};

} // namespace skel
