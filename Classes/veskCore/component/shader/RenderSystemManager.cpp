/*
 * Keeps the lookup textures of the shader effects in a map that holds a reference to each, so
 * getTexture gives null until a reload method has loaded that entry. It also loads single shader
 * programs into the engine's cache and asks the Android activity over JNI whether shader effects
 * are on.
 */
#include "veskCore/component/shader/RenderSystemManager.h"

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/TextureCache.h"
#include "jni/BridgeMethods.h"
#include "jni/Call.h"
#include "veskCore/component/shader/ShaderProgramFiles.h"

namespace qk {

const char* RenderSystemManager::fileOf(ReloadTexEnum value) {
    // Indexed by the enum's number, so the order here must follow ReloadTexEnum.
    static const char* const files[kReloadTexCount] = {
        "shader/amplitude.png", "shader/attenuation.png",      "shader/attenuation2.png",    "shader/excursion.png",
        "shader/speed.png",     "shader/speedhori.png",        "shader/attenuationcross.png", "shader/attenuationhori.png",
    };
    const int i = int(value);
    return i >= 0 && i < kReloadTexCount ? files[i] : "";
}

void RenderSystemManager::reloadTexture(ReloadTexEnum value) {
    if (_textures.count(value)) return;
    const std::string file = fileOf(value);
    if (file.empty()) return;
    eng::Texture2D* texture = eng::Director::instance()->getTextureCache()->addImage(file);
    // A failed load stores nothing, so a later call tries the file again.
    if (texture) _textures[value] = texture;
}

void RenderSystemManager::reloadAllTexture() {
    for (int i = 0; i < kReloadTexCount; ++i) reloadTexture(ReloadTexEnum(i));
}

eng::Texture2D* RenderSystemManager::getTexture(ReloadTexEnum value) const {
    auto it = _textures.find(value);
    return it == _textures.end() ? nullptr : it->second.get();
}

void RenderSystemManager::reloadShaderWithName(const std::string& name) {
    // The state is dropped at the end of this call; what stays is the program that loading put in
    // the cache.
    eng::RefPtr<eng::ProgramState> state(loadShaderProgramState(name));
}

bool RenderSystemManager::check() {
    const std::optional<bool> open = jni::callStaticBool(jni::activityClassName(), jni::kCheckShaderEffectOpen.name,
                                                         jni::kCheckShaderEffectOpen.signature);
    // An empty optional means the call gave no answer, which is kept apart from an answer of false
    // only in the log.
    if (!open) {
        eng::log("RenderSystemCheck NoMethod ----------------------------------------- ");
        return false;
    }
    eng::log("RenderSystemCheck  ----------------------------------------- %d", *open ? 1 : 0);
    return *open;
}

} // namespace qk
