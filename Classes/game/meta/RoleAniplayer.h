#pragma once

#include <memory>
#include <string>

#include "veskCore/component/animation/Spine.h"

namespace skel {
class Skin;
}
namespace vesk {

class Clothes;
class SuitDressed;

// The player character skeleton "role_kesta" in the worn clothes. It owns the
// one combined skin it last built.
class RoleAniplayer : public qk::Spine {
public:
    static constexpr const char* kFile = "role_kesta";
    static constexpr const char* kSkinName = "custom-girl";

    static RoleAniplayer* create();
    ~RoleAniplayer() override;

    // A special suit's skin alone, else coat, pants and dress; then the hair.
    // Skins the skeleton does not have are skipped.
    void setSkin(const Clothes* coat, const Clothes* pants, const Clothes* hair, const Clothes* dress,
                 const SuitDressed* suit);
    const skel::Skin* getBuiltSkin() const { return _skin.get(); }

private:
    RoleAniplayer() = default;

    std::unique_ptr<skel::Skin> _skin;
};

} // namespace vesk
