#pragma once

#include <cstdint>

// Turns a watched rewarded video into its gift.
class ADsLogic {
public:
    // Registers the rewarded-ad handler with the bridge (the ad-shown slot carries nothing).
    static void init();
    // Main thread: kind 1 the pre-level booster video, 2 the revive video.
    static void onRewardAdResult(bool ok, int32_t kind);
};
