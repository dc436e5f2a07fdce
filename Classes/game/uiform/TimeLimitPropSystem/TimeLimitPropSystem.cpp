/*
 * Keeps a list of timed boosters in memory and rewrites the whole stored list after changes. Each
 * record is either running since its start or not started, and only running ones expire. Lookups
 * by type first remove expired records, which may itself save, and then rely on the sorted order
 * to pick one. The list owns its records, so a pointer from a lookup stays good through sorting
 * and growth but ends when that record is removed.
 */
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"

#include <algorithm>

#include "eng/Log.h"
#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "veskCore/component/Tools.h"

namespace {
constexpr const char* kKey = "UserDefault_TimeLimitPropList";
constexpr std::size_t kFields = 6;
constexpr const char* kFile = "Classes/game/uiform/TimeLimitPropSystem/TimeLimitPropBase";

// A mismatch is only logged under the caller's function name and number; the record is kept
// unchanged.
void checkType(const TimeLimitPropBase& p, const char* function, int line) {
    if (p.propType != p.itemType) eng::logAt(eng::LogLevel::Error, eng::kAssertTag, "%s function:%s line:%d", kFile, function, line);
}

// Six numbers, a duration and item type of at least 1 and a known state.
bool readRow(const std::string& row, TimeLimitPropBase& out) {
    // Pieces after the sixth are ignored. A row such as 1000_600_1_2_2_0 is a booster of type 2
    // running from 1000 to 1600. The output is filled only after all checks pass.
    std::vector<int32_t> n;
    for (const auto& piece : qk::Tools::split(row, "_")) {
        if (n.size() == kFields) break;
        int32_t v = 0;
        if (!StoredList::parseWholeInt(piece, v)) return false;
        n.push_back(v);
    }
    if (n.size() < kFields || n[1] < 1 || n[3] < 1 || (n[5] != 0 && n[5] != 1)) return false;
    out.start = n[0];
    out.duration = n[1];
    out.count = n[2];
    out.itemType = n[3];
    out.propType = n[4];
    out.state = n[5];
    return true;
}
} // namespace

TimeLimitPropBase::TimeLimitPropBase(const TimeLimitPropBase& other)
    : start(other.start), duration(other.duration), count(other.count), itemType(other.itemType),
      propType(other.propType), state(other.state) {
    checkType(*this, "TimeLimitPropBase", 46);
}

int64_t TimeLimitPropBase::getSurplusTime() const {
    checkType(*this, "getSurplusTime", 36);
    return endTime() - qk::Tools::currentTime();
}

// With the end at 1600, the record still counts at 1599 and is expired at 1600. One that has not
// started never expires.
bool TimeLimitPropBase::expired() const { return state == 0 && endTime() - qk::Tools::currentTime() < 1; }

void TimeLimitPropSystem::load() {
    _props.clear();
    bool dropped = false;
    for (const auto& row : qk::Tools::split(eng::UserStore::instance()->getString(kKey), ",")) {
        if (row.empty()) continue;
        auto prop = std::make_unique<TimeLimitPropBase>();
        // Rows beyond the limit are dropped like unreadable ones, and the shortened list is then
        // saved over the stored one.
        if (_props.size() >= kMaxProps || !readRow(row, *prop)) {
            dropped = true;
            continue;
        }
        _props.push_back(std::move(prop));
    }
    if (dropped) {
        eng::log("TimeLimitPropSystem: unreadable stored rows dropped");
        save();
    } else {
        sort();
    }
}

void TimeLimitPropSystem::save() {
    // Sorting first gives the store and the lookups the same order.
    sort();
    std::vector<std::vector<int>> rows;
    for (const auto& p : _props) rows.push_back({p->start, p->duration, p->count, p->itemType, p->propType, p->state});
    eng::UserStore::instance()->setString(kKey, qk::Tools::toString(rows));
}

// The record keeps the default state 0, so its time runs from this moment.
void TimeLimitPropSystem::addPropAtNow(int32_t seconds, int32_t itemType) {
    TimeLimitPropBase prop;
    prop.start = StoredList::clampInt(qk::Tools::currentTime());
    prop.duration = seconds;
    prop.itemType = itemType;
    prop.propType = itemType;
    addProp(prop);
}

void TimeLimitPropSystem::addProp(const TimeLimitPropBase& prop) {
    // Time not yet started can be pooled: 600 and 900 seconds of the same type become one record
    // of 1500, clamped to 32 bits. Running records stay separate, as each has its own start. This
    // comes before the limit check, so a full list can still be extended.
    if (prop.state == 1) {
        for (auto& kept : _props) {
            if (kept->state == 1 && kept->propType == prop.propType && kept->itemType == prop.itemType) {
                kept->duration = StoredList::clampInt(int64_t(kept->duration) + prop.duration);
                save();
                return;
            }
        }
    }
    if (_props.size() >= kMaxProps) {
        eng::log("TimeLimitPropSystem: %zu timed boosters kept, booster %d dropped", _props.size(), prop.itemType);
        return;
    }
    _props.push_back(std::make_unique<TimeLimitPropBase>(prop));
    save();
}

TimeLimitPropBase* TimeLimitPropSystem::getPropWithType(int32_t type) {
    dropExpired();
    for (const auto& p : _props) {
        if (p->propType == type) return p.get();
    }
    return nullptr;
}

int TimeLimitPropSystem::getPropCountWithType(int32_t type) {
    dropExpired();
    return int(std::count_if(_props.begin(), _props.end(), [type](const auto& p) { return p->propType == type; }));
}

// The pointer must not be used after a running record is spent, because removal frees it.
void TimeLimitPropSystem::useProp(TimeLimitPropBase* prop) {
    if (prop && prop->state != 1) removeProp(prop);
}

void TimeLimitPropSystem::useProp(int32_t type) { useProp(getPropWithType(type)); }

void TimeLimitPropSystem::removeProp(const TimeLimitPropBase* prop) {
    // Matches by address, so a copy with equal fields removes nothing.
    auto it = std::find_if(_props.begin(), _props.end(), [prop](const auto& p) { return p.get() == prop; });
    if (it == _props.end()) return;
    _props.erase(it);
    save();
}

void TimeLimitPropSystem::dropExpired() {
    const auto before = _props.size();
    _props.erase(std::remove_if(_props.begin(), _props.end(), [](const auto& p) { return p->expired(); }), _props.end());
    // Saves only when something was removed, so ordinary lookups do not write to the store.
    if (_props.size() != before) save();
}

// Within a type, records not yet started come first, then running ones by earliest end: 4000
// before 5000. Ties keep their order.
void TimeLimitPropSystem::sort() {
    std::stable_sort(_props.begin(), _props.end(), [](const auto& a, const auto& b) {
        if (a->propType != b->propType) return a->propType < b->propType;
        if (a->state != b->state) return a->state > b->state;
        return a->endTime() < b->endTime();
    });
}
