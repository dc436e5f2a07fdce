#pragma once

#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "jni/JavaSide.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/SDKConfig.h"

// What a whole host run leaves in the process, undone between runs in one test binary.
inline void resetHostRunState() {
    eng::resetForTests();
    jni::resetForTests();
    SDKConfig::resetForTests();
    VelaSDK::resetForTests();
    LevelManager::destroyInstance();
    UserManager::destroyInstance();
    VideoManager::destroyInstance();
}
