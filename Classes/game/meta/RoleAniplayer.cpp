/*
 * Builds the character and merges the skins of the worn pieces into one skin that the object owns,
 * while its skeleton holds a plain pointer to it.
 */
#include "game/meta/RoleAniplayer.h"

#include "app/runData/RDRoleClothes.h"
#include "eng/Create.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "skel/Skin.h"

namespace vesk {

RoleAniplayer* RoleAniplayer::create() {
    qk::SkeletonAnimation* skeleton = qk::SkeletonAnimation::createWithFile(kFile);
    if (!skeleton) return nullptr;
    return eng::finishCreate(new (std::nothrow) RoleAniplayer(),
                             [&](RoleAniplayer* r) { return r->initWithSkeleton(skeleton); });
}

// Members are destroyed before the base class, so the skeleton must let go of the skin before
// _skin frees it.
RoleAniplayer::~RoleAniplayer() {
    if (skel::Skeleton* skeleton = getSkeleton(); skeleton && skeleton->getSkin() == _skin.get())
        skeleton->setSkin(static_cast<skel::Skin*>(nullptr));
}

void RoleAniplayer::setSkin(const Clothes* coat, const Clothes* pants, const Clothes* hair, const Clothes* dress,
                            const SuitDressed* suit) {
    skel::Skeleton* skeleton = getSkeleton();
    if (!skeleton || !skeleton->getData()) return;
    auto skin = std::make_unique<skel::Skin>(kSkinName);
    auto add = [&](const std::string& name) {
        if (const skel::Skin* part = skeleton->getData()->findSkin(name)) skin->addSkin(*part);
    };
    // A matched suit replaces the separate pieces; hair is added in both cases.
    if (suit) {
        add(suit->skin);
    } else {
        for (const Clothes* piece : {coat, pants, dress})
            if (piece) add(piece->skin);
    }
    if (hair) add(hair->skin);
    skeleton->setSkin(skin.get());
    skeleton->setToSetupPose();
    skeleton->update(0);
    skeleton->updateWorldTransform();
    // The old skin is freed here, after the skeleton has switched to the new one, so its pointer
    // does not dangle in between.
    _skin = std::move(skin);
}

} // namespace vesk
