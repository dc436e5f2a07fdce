#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Math.h"

namespace skel {
class Atlas;
class AtlasAttachmentLoader;
class SkeletonData;
} // namespace skel

namespace qk {

class InputStream;

// The action list of a skeleton ("ANIMATION/<name>.sp"): action names in id
// order with their attack and collision boxes.
struct SpineActionList {
    static constexpr int kMaxGroups = 4096;
    struct Action {
        std::string name;
        eng::Rect attackBox;
        eng::Rect collisionBox;
    };
    std::vector<Action> actions;

    // False (list empty) for a malformed stream.
    bool read(InputStream& stream);
};

// One skeleton file loaded once and shared by every node and player built on
// it: the atlas, the skeleton data, the attachment loader and the action list.
class SpineAnimationData {
public:
    // "EFFECT/<name>.json" with "EFFECT/<name>.atlas", or the atlas the atlas
    // map names for it; null when either is missing or fails to load.
    static std::shared_ptr<SpineAnimationData> createWithFileName(const std::string& name);

    ~SpineAnimationData();
    SpineAnimationData(const SpineAnimationData&) = delete;
    SpineAnimationData& operator=(const SpineAnimationData&) = delete;

    skel::SkeletonData* getSkeletonData() const { return _data.get(); }
    skel::Atlas* getAtlas() const { return _atlas.get(); }
    skel::AtlasAttachmentLoader* getAttachmentLoader() const { return _loader.get(); }
    const std::string& getJsonPath() const { return _jsonPath; }

    // A static empty name outside the list.
    const std::string& getActionNameByIndex(int index) const;
    int getActionIndexByName(const std::string& name) const;
    int getActionCount() const { return static_cast<int>(_actionNames.size()); }
    bool hasAnimation(const std::string& name) const;
    // The action's box (the frame is not used); the zero rectangle when it has none.
    eng::Rect getAttackBox(const std::string& action, int frame) const;
    eng::Rect getCollisionBox(const std::string& action, int frame) const;

    // The path "EFFECT/<atlas>.atlas" of the atlas the map names for name,
    // when that file exists; otherwise empty.
    static std::string findAtlas(const std::string& name);
    // Reads "EFFECT/atlas.map" while the map is empty; a missing or empty
    // file leaves one empty entry so it is not read again.
    static void loadAtlasMap();
    static std::map<std::string, std::string> ATLAS_MAP;

private:
    SpineAnimationData() = default;
    void setActions(const SpineActionList& list);

    std::unique_ptr<skel::Atlas> _atlas;
    std::unique_ptr<skel::AtlasAttachmentLoader> _loader;
    std::unique_ptr<skel::SkeletonData> _data;
    std::string _jsonPath;
    std::map<int, std::string> _actionNames;
    std::map<std::string, int> _actionIndexes;
    std::map<std::string, eng::Rect> _collisionBoxes;
    std::map<std::string, eng::Rect> _attackBoxes;
};

} // namespace qk
