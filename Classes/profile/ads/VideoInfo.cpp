/*
 * Reads the ad placement rules from JSON objects and prints them as text. Each read() first lets
 * the base class take the show switch and then picks up the numbers of its own placement by key.
 * Members are checked for presence and type before use, so a partly wrong configuration still
 * gives its usable values. The value passed in must be a JSON object, because the member search of
 * rapidjson requires one.
 */
#include "profile/ads/VideoInfo.h"

#include "veskCore/component/Tools.h"

namespace {
using qk::Tools;

// Only an integer member is read.
void readInt(const rapidjson::Value& object, const char* key, int32_t& out) {
    // A number such as 3.0, a text such as "3" or an integer beyond 32 bits fails the type check
    // and leaves the target as it was.
    auto it = object.FindMember(key);
    if (it != object.MemberEnd() && it->value.IsInt()) out = it->value.GetInt();
}
} // namespace

void BaseVideoInfo::read(const rapidjson::Value& object) {
    auto it = object.FindMember("show");
    if (it != object.MemberEnd() && it->value.IsBool()) show = it->value.GetBool();
}

void PrevPropVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "level", level);
    readInt(object, "times", times);
}

std::string PrevPropVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : PrevPropVideoInfo : show = %d, level = %d ,time = %d", show, level, times);
}

void ReviveVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "level", level);
    readInt(object, "times", times);
    readInt(object, "percent", percent);
}

std::string ReviveVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : ReviveVideoInfo : show = %d, level = %d ,time = %d,percent = %d", show, level,
                  times, percent);
}

void HomeInterVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "times", times);
}

std::string HomeInterVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : HomeInterVideoInfo : show = %d, time = %d", show, times);
}

void ExitInterVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "times", times);
}

std::string ExitInterVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : ExitInterVideoInfo : show = %d, time = %d", show, times);
}

void OpenInterVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "times", times);
    readInt(object, "time", time);
}

std::string OpenInterVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : OpenInterVideoInfo : show = %d, times = %d ,time = %d", show, times, time);
}

std::string InnerWinFailLevel::toString() const {
    return Tools::format("startLevel = %d, endLevel = %d, times = %d", startLevel, endLevel, times);
}

// Entries are appended to levels without clearing it, so reading twice into one object keeps both
// sets; use a fresh object for a new configuration.
void WinInterVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    auto it = object.FindMember("level");
    // Without a list the show switch read above still stands and levels is unchanged.
    if (it == object.MemberEnd() || !it->value.IsArray()) return;
    for (const rapidjson::Value& e : it->value.GetArray()) {
        // The limit counts kept entries, so elements skipped for not being objects do not use it
        // up.
        if (levels.size() >= kMaxEntries) break;
        if (!e.IsObject()) continue;
        // A new entry for each element makes absent members 0 instead of carrying over the
        // previous values: an element with startlevel 10 and times 2 but no endlevel becomes 10,
        // 0, 2.
        InnerWinFailLevel entry;
        readInt(e, "startlevel", entry.startLevel);
        readInt(e, "endlevel", entry.endLevel);
        readInt(e, "times", entry.times);
        levels.push_back(entry);
    }
}

// The entries follow one another without a separator, so one entry's times value runs straight
// into the next startLevel. An empty list leaves nothing after "config = ".
std::string WinInterVideoInfo::describe(const char* name) const {
    std::string config;
    for (const InnerWinFailLevel& l : levels) config += l.toString();
    return Tools::Tools::format("BaseVideoInfo : %s : show = %d, config = ", name, show) + config;
}

std::string WinInterVideoInfo::toString() const { return describe("WinInterVideoInfo"); }

// Reading is inherited unchanged; only the name in the text differs from the win placement.
std::string FailInterVideoInfo::toString() const { return describe("FailInterVideoInfo"); }

void BannerVideoInfo::read(const rapidjson::Value& object) {
    BaseVideoInfo::read(object);
    readInt(object, "level", level);
}

std::string BannerVideoInfo::toString() const {
    return Tools::format("BaseVideoInfo : BannerVideoInfo : show = %d, level = %d", show, level);
}
