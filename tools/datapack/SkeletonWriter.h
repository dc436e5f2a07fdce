#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datapack {

// Describes a skeleton in a few lines of C++ and writes it as the runtime's
// "skel-json-1" skeleton file, with a "skel-atlas-1" atlas and a page PNG
// holding one region per attachment path.
class SkeletonWriter {
public:
    struct Bone {
        std::string name, parent; // no parent for the root, which comes first
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    };
    struct Slot {
        std::string name, bone;
        std::string color;      // "rrggbbaa"; empty leaves it out
        std::string dark;       // "rrggbb"; empty leaves it out
        std::string attachment; // setup attachment; empty for none
        std::string blend;      // empty leaves it out (normal)
    };
    // A region unless type says otherwise ("mesh", "clipping", "boundingbox").
    struct Attachment {
        std::string slot, name;
        std::string type = "region";
        std::string path; // empty: the name
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 16, height = 16;
        std::string color;
        std::vector<float> vertices, uvs;
        std::vector<int> triangles;
        std::string end; // clipping end slot
    };
    struct Skin {
        std::string name;
        std::vector<Attachment> attachments;
    };
    struct EventDef {
        std::string name;
        int intValue = 0;
        float floatValue = 0;
        std::string stringValue, audio;
        float volume = 1, balance = 0;
    };
    // Number keys (rotate [deg], translate/scale/shear [x, y]).
    struct Key {
        float time = 0;
        std::vector<float> values;
        bool stepped = false;
    };
    // Attachment keys (empty name writes null) and colour keys ("rrggbbaa").
    struct TextKey {
        float time = 0;
        std::string text;
        bool stepped = false;
    };
    struct EventKey {
        float time = 0;
        std::string name;
        bool hasInt = false;
        int intValue = 0;
        std::string stringValue; // written when not empty
    };
    struct DrawOrderKey {
        float time = 0;
        std::vector<std::string> slots; // back to front; empty for the setup order
    };
    struct BoneKeys {
        std::vector<Key> rotate, translate, scale, shear;
    };
    struct SlotKeys {
        std::vector<TextKey> attachment, color;
    };
    struct Animation {
        std::string name;
        float duration = -1; // negative leaves it out (the last key)
        std::map<std::string, BoneKeys> bones;
        std::map<std::string, SlotKeys> slots;
        std::vector<EventKey> events;
        std::vector<DrawOrderKey> drawOrder;
    };

    struct AtlasPage {
        std::string file;
        int width = 0, height = 0;
        std::string filter; // empty leaves it out (linear)
    };
    struct AtlasRegion {
        std::string name;
        int page = 0, x = 0, y = 0, width = 0, height = 0;
        bool rotate = false;
        float offsetX = 0, offsetY = 0;
        int originalWidth = 0, originalHeight = 0; // 0 leaves them out
    };
    struct Atlas {
        std::vector<AtlasPage> pages;
        std::vector<AtlasRegion> regions;
        std::string toJson() const;
    };

    float width = 0, height = 0;
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<Skin> skins;
    std::vector<EventDef> events;
    std::vector<Animation> animations;

    // A root bone, a bone, a slot with a default-skin region of that name, in one call each.
    SkeletonWriter& bone(const std::string& name, const std::string& parent = "", float x = 0, float y = 0);
    SkeletonWriter& slot(const std::string& name, const std::string& bone, const std::string& attachment = "");
    // Adds to the skin, making it when new.
    SkeletonWriter& attachment(const std::string& skin, const Attachment& a);
    SkeletonWriter& region(const std::string& slot, const std::string& name, float width = 16, float height = 16);
    SkeletonWriter& event(const std::string& name);
    Animation& animation(const std::string& name, float duration = -1);

    std::string toJson() const;
    // One page named pageFile; every region and mesh path gets a region in shelves.
    Atlas makeAtlas(const std::string& pageFile) const;
    // A page of one colour, as PNG bytes; empty for a bad size.
    static std::vector<uint8_t> pagePng(int width, int height, uint32_t rgba = 0xffffffffu);

    // dir/<name>.json, dir/<name>.atlas.json and dir/<name>.png, each
    // atomically through the engine's files (dir absolute, made when missing).
    bool writeFiles(const std::string& dir, const std::string& name, std::string& error) const;
};

} // namespace datapack
