#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "profile/net/Http.h"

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

// The logged-in social account, from the bridge's user JSON.
struct FBInfo {
    std::string id; // letters and digits: it names the picture file
    std::string name;
    std::string picture;
};

// Social login and cloud save: the server's copy of the player's progress,
// keyed by the social user id, and the profile picture.
//
// The server's protocol has no field for the platform's login token, so it
// must tie the user id to a login itself: this client cannot prove it.
class FBLogic {
public:
    static constexpr const char* kPushPath = "/api/rank/setUserData";
    static constexpr const char* kPullPath = "/api/rank/getUserData";
    // A conflict the player left open (stored): no push until it is settled.
    static constexpr const char* kConflictKey = "UserDefault_CloudConflict";
    static constexpr double kPictureConnectTimeout = 10;
    static constexpr std::size_t kMaxUserBytes = 16 * 1024;
    static constexpr std::size_t kMaxIdBytes = 64;
    static constexpr std::size_t kMaxTextBytes = 1024;
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

    using PushResult = std::function<void(bool)>;
    using PullResult = std::function<void(bool, const std::string&)>;

    // Needs "id" (letters and digits); "name" and "picture" are read when texts.
    static bool parseUserInfo(const std::string& text, FBInfo& info);
    // The result gets true only for a reply whose "status" is 1; every other
    // end, a refused push included, gets false. An empty result is allowed.
    static void pushUserData(const std::string& user, const std::string& snapshot, PushResult result);
    // (true, "data" as compact JSON) for status 1; (true, "") for status 0;
    // (false, "") otherwise. A removed tag drops the reply.
    static void pullUserData(const std::string& user, const std::string& tag, PullResult result);
    static void downloadFBIcon(const std::string& user);
    static std::string iconPath(const std::string& userId);
    static void send(const std::string& url, const std::string& body, Http::Reply reply);

    // Puts the cloud copy on the device; a copy without landmarks fills them
    // up to its top level and pushes the device's new snapshot.
    static void syncCloudToLocal(const CloudDataKit& kit);
    static bool isConflictOpen();
    static void setConflictOpen(bool open);

    // Old-format snapshots are told by "UnlockLv". False, and the kit left
    // unusable, when the text is no JSON object or its top level or gold is
    // out of range; unknown boosters, counts out of range, stars other than
    // 0 to 3 and landmarks at or above the top level are dropped.
    static bool parseUserDefaultInfo(const std::string& text, CloudDataKit& kit);
};
