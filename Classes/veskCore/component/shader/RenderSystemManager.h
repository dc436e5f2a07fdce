#pragma once

#include <map>

#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"

namespace eng {
class Texture2D;
}

namespace qk {

// The lookup textures of the shader effects, by number.
enum class ReloadTexEnum {
    Amplitude = 0,
    Attenuation = 1,
    Attenuation2 = 2,
    Excursion = 3,
    Speed = 4,
    SpeedHori = 5,
    AttenuationCross = 6,
    AttenuationHori = 7,
};
constexpr int kReloadTexCount = 8;

class RenderSystemManager : public SingletonT<RenderSystemManager> {
public:
    static const char* fileOf(ReloadTexEnum value);

    // An entry already loaded is kept; a missing file leaves none.
    void reloadTexture(ReloadTexEnum value);
    void reloadAllTexture();
    eng::Texture2D* getTexture(ReloadTexEnum value) const;
    void reloadShader() {}
    void reloadSpine() {}
    void reloadShaderWithName(const std::string& name);
    // Whether the activity switches the shader effects on; false without its method.
    bool check();

private:
    friend class SingletonT<RenderSystemManager>;
    RenderSystemManager() = default;

    std::map<ReloadTexEnum, eng::RefPtr<eng::Texture2D>> _textures;
};

} // namespace qk
