#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "eng/Value.h"

namespace eng {

class SpriteFrame;
class Texture2D;

// Named sprite frames, mostly from property-list sheets:
//   frames: name -> {frame "{{x,y},{w,h}}", offset "{x,y}", rotated, sourceSize "{w,h}"}
//   metadata.textureFileName (optional), relative to the sheet; by default the
//   sheet's name with ".png".
// Holds one reference to each frame. Main thread only.
class SpriteFrameCache {
public:
    // A sheet with more frames keeps the first ones (in name order).
    static constexpr std::size_t kMaxFrames = 20000;

    static SpriteFrameCache* instance();
    static void resetForTests();

    // False, logging "sprite sheet not loaded: %s", when the sheet or its
    // texture is missing or the sheet is not a frame list. Malformed frames
    // are skipped and logged. A sheet already loaded is not read again.
    bool addSpriteFramesWithFile(const std::string& sheet);
    bool addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& sheet, Texture2D* texture);
    // Frames from an already parsed sheet; sheetKey names them for removal.
    bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture, const std::string& sheetKey);
    bool isSpriteFramesWithFileLoaded(const std::string& sheet) const;

    // Replaces a frame of the same name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null for an unknown name, without logging: callers test and skip.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return _frames.count(name) != 0; }

    void removeSpriteFrames();
    // The frames this sheet added that no later sheet replaced.
    void removeSpriteFramesFromFile(const std::string& sheet);
    void removeSpriteFrameByName(const std::string& name);
    // Drops the frames nothing else holds.
    void removeUnusedSpriteFrames();
    std::size_t getSpriteFrameCount() const { return _frames.size(); }

    ~SpriteFrameCache();

private:
    SpriteFrameCache() = default;
    std::string sheetKey(const std::string& sheet) const;
    bool load(const std::string& sheet, Texture2D* texture);

    struct Entry {
        SpriteFrame* frame = nullptr;
        std::string sheet; // the sheet that added it, empty for addSpriteFrame
    };
    std::map<std::string, Entry> _frames;
    std::map<std::string, std::vector<std::string>> _sheets; // sheet key -> names it added
};

} // namespace eng
