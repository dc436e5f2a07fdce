#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"

#include <algorithm>

#include "eng/Log.h"
#include "eng/UserStore.h"
#include "profile/StoredList.h"
#include "veskCore/component/Tools.h"

namespace {
constexpr const char* kKey = "UserDefault_TimeLimitPropList";
constexpr std::size_t kFields = 6;
} // namespace

int64_t TimeLimitPropBase::getSurplusTime() const { return int64_t(start) + duration - qk::Tools::currentTime(); }

void TimeLimitPropSystem::load() {
    _props.clear();
    for (const auto& row : qk::Tools::split(eng::UserStore::instance()->getString(kKey), ",")) {
        std::vector<int> numbers;
        for (const auto& piece : qk::Tools::split(row, "_")) {
            int32_t v = 0;
            if (!StoredList::parseWholeInt(piece, v)) break;
            numbers.push_back(v);
        }
        // A row is six whole numbers; anything else is skipped.
        if (numbers.size() != kFields || row.back() != '_' || _props.size() >= kMaxProps) continue;
        _props.push_back({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
    }
    sort();
}

void TimeLimitPropSystem::save() {
    sort();
    std::vector<std::vector<int>> rows;
    for (const auto& p : _props) rows.push_back({p.start, p.duration, p.count, p.itemType, p.propType, p.state});
    eng::UserStore::instance()->setString(kKey, qk::Tools::toString(rows));
}

void TimeLimitPropSystem::addPropAtNow(int32_t seconds, int32_t itemType) {
    TimeLimitPropBase prop;
    prop.start = StoredList::clampInt(qk::Tools::currentTime());
    prop.duration = seconds;
    prop.itemType = itemType;
    prop.propType = itemType;
    addProp(prop);
}

void TimeLimitPropSystem::addProp(const TimeLimitPropBase& prop) {
    if (prop.state == 1) {
        for (auto& kept : _props) {
            if (kept.state == 1 && kept.propType == prop.propType && kept.itemType == prop.itemType) {
                kept.duration = StoredList::clampInt(int64_t(kept.duration) + prop.duration);
                save();
                return;
            }
        }
    }
    if (_props.size() >= kMaxProps) {
        eng::log("TimeLimitPropSystem: %zu timed boosters kept, booster %d dropped", _props.size(), prop.itemType);
        return;
    }
    _props.push_back(prop);
    save();
}

int TimeLimitPropSystem::getPropCountWithType(int32_t type) const {
    return int(std::count_if(_props.begin(), _props.end(), [type](const TimeLimitPropBase& p) { return p.propType == type; }));
}

void TimeLimitPropSystem::sort() {
    std::stable_sort(_props.begin(), _props.end(), [](const TimeLimitPropBase& a, const TimeLimitPropBase& b) {
        if (a.propType != b.propType) return a.propType < b.propType;
        if (a.state != b.state) return a.state > b.state;
        return a.getSurplusTime() < b.getSurplusTime();
    });
}
