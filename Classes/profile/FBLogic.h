#pragma once

#include <cstdint>
#include <map>
#include <string>

// A cloud copy of the player's progress, as read from a snapshot.
struct CloudDataKit {
    int32_t topLevel = 0;
    int32_t prologueLevel = 0;
    int32_t golds = 0;
    int32_t legacyValue = 0;
    bool loginInFBFirstTime = true;
    std::map<int, int> stars;
    std::map<int, int> props;
    std::map<int, int> goldLandmarks;
};

// Social login and cloud save; so far the snapshot parser.
class FBLogic {
public:
    // Old-format snapshots are told by "UnlockLv". False, and the kit left
    // unusable, when the text is no JSON object or its top level or gold is
    // out of range; unknown boosters, counts out of range, stars other than
    // 0 to 3 and landmarks at or above the top level are dropped.
    static bool parseUserDefaultInfo(const std::string& text, CloudDataKit& kit);
};
