#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "veskCore/component/SingletonT.h"

namespace qk {

class InputStream;

// "Scene/scene.config": the animation classes, the scenes and the images
// that blend additively.
class SceneCommonDataManager : public SingletonT<SceneCommonDataManager> {
public:
    using ActorResType = int8_t;

    struct AnimationClass {
        bool flag = false;
        ActorResType resType = 0;
        int8_t value2 = 0;
        int8_t value3 = 0;
        std::string fileName;
    };
    struct Image {
        std::string name;
        bool additive = false;
    };

    // A missing or malformed file leaves every catalogue empty (logged).
    bool initWithFile(const std::string& fileName);
    bool initWithStream(InputStream& stream);
    void clear();

    // "__cantFind__" out of range.
    const std::string& getAniFileNameByClassID(int id) const;
    int getClassIDByAniFileName(const std::string& name) const;
    // Empty out of range.
    const std::string& getSceneFileNameBySceneID(int id) const;
    bool isImageNeedBlendAdditive(const std::string& fullPath) const;
    int getImageMaskByName(const std::string& fullPath) const;
    const std::string& getClipAnimationTextureFullPath(const std::string& name);
    bool isClipAnimationTextureFullPathExist(const std::string& name) const;

    // The ids of the flagged classes, in id order; a class's compact number is its position here.
    const std::vector<int>& getCompactClassIDs() const { return _compact; }

    // As read, for the data tools.
    const std::array<int16_t, 4>& getHeader() const { return _header; }
    const std::vector<AnimationClass>& getClasses() const { return _classes; }
    const std::vector<std::array<std::string, 4>>& getScenes() const { return _scenes; }
    const std::vector<Image>& getImages() const { return _images; }

private:
    friend class SingletonT<SceneCommonDataManager>;
    SceneCommonDataManager() = default;

    std::array<int16_t, 4> _header{};
    std::vector<AnimationClass> _classes;
    std::map<std::string, int> _classByName;
    std::vector<int> _compact;
    std::vector<std::array<std::string, 4>> _scenes;
    std::vector<Image> _images;
    std::map<std::string, int> _additive; // full path -> position in the image list
    std::map<std::string, int> _imageMasks;
    std::map<std::string, std::string> _clipTexturePaths;
};

} // namespace qk
