#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "profile/ads/VideoInfo.h"
#include "veskCore/component/SingletonT.h"

// The ad placements: whether one may show now, showing it through the
// bridge, the counts kept for the rules, and the gift of a watched video.
class VideoManager : public qk::SingletonT<VideoManager> {
public:
    enum RewardAd : int32_t {
        PrevPropVideo = 1,
        ReviveVideo = 2,
        HomeInter = 3,
        ExitInter = 4,
        OpenInter = 5,
        WinInter = 6,
        FailInter = 7,
        Banner = 8,
    };
    static constexpr const char* kReadyTag = "freevideo";
    static constexpr const char* kOpenKey = "innHomeVideo";

    ~VideoManager() override;

    // The daily counts and the ad-free flag, then the eight configurations
    // (the remote value of each, its "remote/*.json" file by default).
    void load();

    bool getVideoCanShowWithType(int32_t placement);
    // True when an ad was asked for.
    bool showVideoWithType(int32_t placement);
    void getVideoGiftWithType(int32_t placement);

    void closeBanner();
    bool bannerIsShow() const { return _bannerShown; }
    void freeAD();
    bool isADFree() const { return _adFree; }
    void leaveGame();
    void addFreeReviveDailyCount();
    void resetVideoDailyCount();
    void save();
    // Placement 6 or 7: "times" of the first entry whose range holds the top level; else 0.
    int32_t getTimesLimitWithLevel(int32_t placement) const;

    // Null when the placement has no configuration.
    const BaseVideoInfo* getInfo(int32_t placement) const;

    // Set by the preload for a new player: no exit or open interstitial this run.
    bool isFirstRun = false;
    // Cleared when a level starts.
    bool reviveVideoUsed = false;

    int32_t freeReviveVideoCount() const { return _freeReviveCount; }
    int32_t exitVideoCount() const { return _exitCount; }
    int32_t openVideoCount() const { return _openCount; }

private:
    friend class qk::SingletonT<VideoManager>;
    VideoManager() = default;

    template <class T>
    T* info(int32_t placement) const;
    bool reviveRule(const ReviveVideoInfo& rule) const;
    bool interRule(int32_t placement, int32_t& checks);

    std::map<int32_t, std::unique_ptr<BaseVideoInfo>> _configs;
    bool _adFree = false;
    bool _bannerShown = false;
    int32_t _prevPropCount = 0;
    int32_t _winChecks = 0;
    int32_t _failChecks = 0;
    int32_t _freeReviveCount = 0;
    int32_t _exitCount = 0;
    int32_t _openCount = 0;
    int32_t _leaveTime = 0;
};
