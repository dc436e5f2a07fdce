/*
 * Decides whether an ad may show at a placement, asks VelaSDK to show it and hands out the gift
 * for a watched video. load fills the stored counts and one rule record per placement; it must run
 * first, because a placement without a record is refused. showVideoWithType starts with
 * getVideoCanShowWithType, which weighs the rule against the ad's readiness, the player's top
 * level and the counters. Some of these checks change state, so asking first and then showing
 * counts as two checks. The three daily counts and the ad-free flag outlive the run in UserStore,
 * while the other counters start again at 0.
 */
#include "profile/ads/VideoManager.h"

#include <functional>

#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "game/uiform/UIFormGame.h"
#include "profile/GameData.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"

namespace {

constexpr const char* kFreeReviveKey = "UserDefault_FreeReviveVideoCount";
constexpr const char* kExitKey = "UserDefault_ExitVideoCount";
constexpr const char* kOpenCountKey = "UserDefault_OpenVideoCount";
constexpr const char* kADFreeKey = "UserDefault_ADFree";
// A configuration text longer than this is not read.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// Ties a placement number to its remote key, its local default and the factory of its rule record.
// The record must cast to the type that getVideoCanShowWithType asks for under that number,
// because the cast result is used there without a null check.
struct Placement {
    int32_t number;
    const char* remoteKey;
    const char* file;
    std::function<std::unique_ptr<BaseVideoInfo>()> make;
};

template <class T>
std::unique_ptr<BaseVideoInfo> make() {
    return std::make_unique<T>();
}

const Placement kPlacements[] = {
    {1, "pre_level_video", "remote/pre_level_video.json", make<PrevPropVideoInfo>},
    {2, "revival_video_percent", "remote/revival_video_percent.json", make<ReviveVideoInfo>},
    {3, "show_home_inter", "remote/show_home_inter.json", make<HomeInterVideoInfo>},
    {4, "show_exit_inter", "remote/show_exit_inter.json", make<ExitInterVideoInfo>},
    {5, "show_open_inter", "remote/show_open_inter.json", make<OpenInterVideoInfo>},
    {6, "show_inter_win", "remote/show_inter_win.json", make<WinInterVideoInfo>},
    {7, "show_inter_fail", "remote/show_inter_fail.json", make<FailInterVideoInfo>},
    {8, "show_banner", "remote/show_banner.json", make<BannerVideoInfo>},
};

int32_t now() { return int32_t(eng::clock()->wallSeconds()); }

} // namespace

// The delayed opening ad is scheduled with this object as its target, so it is taken off the
// scheduler before the object goes.
VideoManager::~VideoManager() {
    eng::Director::instance()->getScheduler()->unschedule(kOpenKey, this);
}

void VideoManager::load() {
    eng::UserStore* store = eng::UserStore::instance();
    _freeReviveCount = store->getInt(kFreeReviveKey, 0);
    _exitCount = store->getInt(kExitKey, 0);
    _openCount = store->getInt(kOpenCountKey, 0);
    _adFree = store->getBool(kADFreeKey, false);

    for (const Placement& p : kPlacements) {
        // A second load reads the counts again but keeps the records already made, so pointers
        // handed out by getInfo stay valid.
        if (_configs.count(p.number)) continue;
        const std::string local = eng::FileUtils::instance()->readText(p.file);
        std::string text = VelaSDK::getRemoteConfigString(p.remoteKey, local);
        std::unique_ptr<BaseVideoInfo> record = p.make();
        rapidjson::Document doc;
        // The size is tested before any parsing. A text that fails here leaves the record with its
        // built-in values, and it is still stored below, so the placement keeps a configuration.
        // An empty text does the same without a warning.
        if (text.size() <= kMaxConfigBytes && rapidjson::Utils::read(text, doc) && doc.IsObject()) {
            record->read(doc);
        } else if (!text.empty()) {
            eng::logAt(eng::LogLevel::Warning, "qk", "VideoManager: the rules of \"%s\" are no JSON object",
                       p.remoteKey);
        }
        eng::log("%s", record->toString().c_str());
        _configs.emplace(p.number, std::move(record));
    }
}

template <class T>
T* VideoManager::info(int32_t placement) const {
    auto it = _configs.find(placement);
    return it == _configs.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

const BaseVideoInfo* VideoManager::getInfo(int32_t placement) const { return info<BaseVideoInfo>(placement); }

// Offers the video when enough of the level's targets are still open. With 3 of 10 remaining the
// share is 30, which passes a percent of 25 but not one of 40. A single remaining target is
// refused whatever its share. The count is compared with <=, so times of 2 passes at counts 0, 1
// and 2.
bool VideoManager::reviveRule(const ReviveVideoInfo& rule) const {
    const vesk::TargetShortfall shortfall = vesk::UIFormGame::getTargetShortfall();
    // A level with nothing to count offers no video.
    if (shortfall.total <= 0) return false;
    const float share = float(shortfall.remaining) / float(shortfall.total) * 100.f;
    return share >= float(rule.percent) && shortfall.remaining != 1 && _freeReviveCount <= rule.times;
}

// Shared by the win and fail placements, each with its own counter passed by reference. The
// counter grows on refused checks too, so it counts level results asked about, not ads shown.
bool VideoManager::interRule(int32_t placement, int32_t& checks) {
    const int32_t g = getTimesLimitWithLevel(placement);
    const BaseVideoInfo* rule = getInfo(placement);
    const bool full = VelaSDK::hasFullAd(kReadyTag);
    // g != 0 has to stand before the modulo, since 0 means that no range holds the top level and
    // would divide by zero. With g of 3, the checks numbered 0, 3 and 6 may show.
    const bool ok = rule && full && g != 0 && rule->getCanShow() && checks % g == 0 && !_adFree;
    ++checks;
    return ok;
}

// More than a query: HomeInter uses up the leave time, and WinInter and FailInter advance their
// counters, even when the answer is no. The two rewarded placements ignore _adFree; the
// interstitials and the banner are refused once it is set.
bool VideoManager::getVideoCanShowWithType(int32_t placement) {
    if (placement < PrevPropVideo || placement > Banner || !getInfo(placement)) return false;
    const int32_t top = UserManager::getInstance()->getTopLevelId();
    switch (placement) {
    case PrevPropVideo: {
        const auto* rule = info<PrevPropVideoInfo>(placement);
        // "times" of 0 or less sets no cycle.
        const bool cycle = rule->times <= 0 || _prevPropCount % rule->times == 0;
        return VelaSDK::hasRewardAd(kReadyTag) && rule->getCanShow() && top >= rule->level && cycle;
    }
    case ReviveVideo: {
        const auto* rule = info<ReviveVideoInfo>(placement);
        return VelaSDK::hasRewardAd(kReadyTag) && rule->getCanShow() && top >= rule->level && !reviveVideoUsed &&
               reviveRule(*rule);
    }
    case HomeInter: {
        const auto* rule = info<HomeInterVideoInfo>(placement);
        const int32_t left = _leaveTime;
        // One leaveGame serves one check; 0 means that no leave is waiting. Left at second 1000
        // with times of 30, a check at 1030 passes, and the next one fails until leaveGame is
        // called again.
        _leaveTime = 0;
        return VelaSDK::hasFullAd(kReadyTag) && rule->getCanShow() && left != 0 && now() - left >= rule->times &&
               !_adFree;
    }
    case ExitInter: {
        const auto* rule = info<ExitInterVideoInfo>(placement);
        return VelaSDK::hasFullAd(kReadyTag) && !isFirstRun && rule->getCanShow() && _exitCount <= rule->times &&
               !_adFree;
    }
    case OpenInter: {
        const auto* rule = info<OpenInterVideoInfo>(placement);
        return VelaSDK::hasFullAd(kReadyTag) && !isFirstRun && rule->getCanShow() && _openCount <= rule->times &&
               !_adFree;
    }
    case WinInter: return interRule(placement, _winChecks);
    case FailInter: return interRule(placement, _failChecks);
    case Banner: {
        const auto* rule = info<BannerVideoInfo>(placement);
        return VelaSDK::hasBanner(kReadyTag) && rule->getCanShow() && top >= rule->level && !_adFree;
    }
    default: return false;
    }
}

bool VideoManager::showVideoWithType(int32_t placement) {
    if (!getVideoCanShowWithType(placement)) return false;
    switch (placement) {
    case PrevPropVideo: VelaSDK::showRewardAd(kReadyTag, 1); break;
    case ReviveVideo: VelaSDK::showRewardAd(kReadyTag, 2); break;
    case HomeInter:
    case WinInter:
    case FailInter: VelaSDK::showFullAd(VelaSDK::kTagPassLevel); break;
    case ExitInter:
        ++_exitCount;
        // The new count is stored before the ad is asked for.
        save();
        VelaSDK::showFullAd(VelaSDK::kTagPassLevel);
        break;
    case OpenInter: {
        // A negative time from the configuration becomes 0. The show is counted when it is
        // scheduled, so true is returned here before the ad has been requested.
        const float delay = float(std::max(0, info<OpenInterVideoInfo>(placement)->time));
        eng::Director::instance()->getScheduler()->schedule(
            [](float) { VelaSDK::showFullAd(VelaSDK::kTagPassLevel); }, this, delay, 0u, delay, false, kOpenKey);
        ++_openCount;
        save();
        break;
    }
    case Banner:
        _bannerShown = true;
        VelaSDK::showBanner(4);
        break;
    default: return false;
    }
    return true;
}

// To be called once the video has been watched, as nothing here checks that. For a revive it also
// closes the placement until reviveVideoUsed is cleared.
void VideoManager::getVideoGiftWithType(int32_t placement) {
    if (placement == ReviveVideo) {
        reviveVideoUsed = true;
        addFreeReviveDailyCount();
        ProfileRefresh::send("RewardAD_FreeReviveVideo");
    } else if (placement == PrevPropVideo) {
        const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPrevPropData>();
        std::vector<const vesk::Prop*> props;
        if (table) props = table->getPropsWithIndex({3, 8, 2});
        // Null entries must go before the shuffle, because front() is dereferenced below. If none
        // is left, the method ends with no gift and no refresh message.
        props.erase(std::remove(props.begin(), props.end(), nullptr), props.end());
        if (props.empty()) {
            eng::logAt(eng::LogLevel::Warning, "qk", "VideoManager: no pre-level booster to give for the video");
            return;
        }
        qk::Tools::shuffle(props.begin(), props.end());
        GameData::getInstance()->prevProps.produce(GamePropsType(props.front()->id), GameProp::Teach);
        ProfileRefresh::send("RewardAD_PrevPropVideo");
    }
}

void VideoManager::closeBanner() {
    _bannerShown = false;
    VelaSDK::closeBanner();
}

// Written to the store directly, because save covers only the three counts.
void VideoManager::freeAD() {
    _adFree = true;
    eng::UserStore::instance()->setBool(kADFreeKey, true);
}

void VideoManager::leaveGame() { _leaveTime = now(); }

void VideoManager::addFreeReviveDailyCount() {
    ++_freeReviveCount;
    save();
}

// No date is kept in this class, so the caller decides when a day is over.
void VideoManager::resetVideoDailyCount() {
    _freeReviveCount = 0;
    _exitCount = 0;
    _openCount = 0;
    save();
}

void VideoManager::save() {
    eng::UserStore::Batch batch;
    eng::UserStore* store = eng::UserStore::instance();
    store->setInt(kFreeReviveKey, _freeReviveCount);
    store->setInt(kExitKey, _exitCount);
    store->setInt(kOpenCountKey, _openCount);
    batch.commit();
}

int32_t VideoManager::getTimesLimitWithLevel(int32_t placement) const {
    if (placement != WinInter && placement != FailInter) return 0;
    const auto* rule = info<WinInterVideoInfo>(placement);
    if (!rule) return 0;
    const int32_t top = UserManager::getInstance()->getTopLevelId();
    // Both ends of a range belong to it: with 1 to 20 at times 3 and 21 to 50 at times 2, top
    // level 20 gives 3, level 21 gives 2 and level 51 gives 0, which interRule takes as no ad.
    for (const InnerWinFailLevel& l : rule->levels) {
        if (l.startLevel <= top && top <= l.endLevel) return l.times;
    }
    return 0;
}
