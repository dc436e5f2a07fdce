#pragma once

#include <string>

#include "eng/Math.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

// The core library's global configuration: the design size, the start-up
// flag and the patterns asset paths are built from.
class GlobleConfig : public SingletonT<GlobleConfig> {
public:
    // Installs the asset layer first, so every later read goes through it.
    void setDesignResolutionSize(const eng::Size& size);
    const eng::Size& getDesignResolutionSize() const { return _designSize; }
    const eng::Size& getDesignSize() const { return _designSize; }
    const eng::Vec2& getDesignCenter() const { return _designCenter; }

    void setStartUp(bool on) { _startUp = on; }
    bool isStartUp() const { return _startUp; }
    float getScale() const { return _scale; }

    std::string getAnimationImagePath(const std::string& name) const;
    std::string getAnimationDataPath(const std::string& name) const;
    std::string getSpineAnimationDataPath(const std::string& name) const;
    std::string getSceneDataPath(const std::string& name) const;
    std::string getSpineJsonDataPath(const std::string& name) const;
    std::string getSpineAtlasDataPath(const std::string& name) const;

private:
    friend class SingletonT<GlobleConfig>;
    GlobleConfig() = default;

    eng::Size _designSize{720, 1280};
    eng::Vec2 _designCenter{360, 640};
    bool _startUp = false;
    float _scale = 1.0f;
};

} // namespace qk
