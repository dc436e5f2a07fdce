/*
 * Grants a gift through VideoManager for a watched revive or pre-level booster video; failed
 * results and other kinds grant nothing.
 */
#include "profile/ads/ADsLogic.h"

#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"

void ADsLogic::init() { VelaSDK::registerRewardAdCallback(&ADsLogic::onRewardAdResult); }

void ADsLogic::onRewardAdResult(bool ok, int32_t kind) {
    if (!ok) return;
    if (kind == VideoManager::ReviveVideo || kind == VideoManager::PrevPropVideo)
        VideoManager::getInstance()->getVideoGiftWithType(kind);
}
