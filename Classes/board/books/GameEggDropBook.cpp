/*
 * Holds the weighted list of things an egg can hatch into, read from JSON. Reading appends entries
 * one by one and skips bad ones, lookups walk the list in order, and allocate_probability then
 * completes the percents to 100. Allocation belongs after the last read, because it spreads the
 * rest over the entries present at that moment.
 */
#include "board/books/GameEggDropBook.h"

#include <climits>
#include <string>

#include "eng/Log.h"
#include "veskCore/component/RandomObject.h"

namespace {

// Digits only, at most nine of them, so the kind always fits.
bool parseKind(const std::string& text, int32_t& out) {
    // "egg_12" and "12" both give 12, while "egg_" leaves no digits and fails.
    const std::size_t cut = text.rfind('_');
    const std::string digits = cut == std::string::npos ? text : text.substr(cut + 1);
    if (digits.empty() || digits.size() > 9) return false;
    int32_t value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    out = value;
    return true;
}

} // namespace

bool GameEggDrop::read(const rapidjson::Value& value) {
    std::string key;
    int32_t k = 0;
    int32_t v = 0;
    if (!rapidjson::Utils::read(value, "k", key) || !parseKind(key, k)) return false;
    if (!rapidjson::Utils::read(value, "v", v) || v < 0 || v > 100) return false;
    // Fields are set only after both values passed, so a failed read leaves the entry whole. The
    // color is not part of the JSON and is reset.
    kind = static_cast<TileConst>(k);
    color = AnimalColorNone;
    percent = v;
    return true;
}

void GameEggDrop::write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const {
    value.SetObject();
    rapidjson::Value k;
    // The kind goes out as text because read expects a string under "k".
    rapidjson::Utils::write(k, std::to_string(static_cast<int32_t>(kind)), allocator);
    value.AddMember("k", k, allocator);
    rapidjson::Value v;
    rapidjson::Utils::write(v, percent, allocator);
    value.AddMember("v", v, allocator);
}

bool GameEggDropBook::read(const rapidjson::Value& list) {
    if (!list.IsArray()) return false;
    bool whole = true;
    for (const auto& element : list.GetArray()) {
        // Counts entries already in the book too, since reading does not clear it first.
        if (_drops.size() >= kMaxDrops) {
            eng::logAt(eng::LogLevel::Warning, "qk", "egg drops: more than %zu, the rest ignored", kMaxDrops);
            return false;
        }
        GameEggDrop drop;
        if (!drop.read(element)) {
            eng::logAt(eng::LogLevel::Warning, "qk", "egg drops: an unreadable entry ignored");
            whole = false;
            continue;
        }
        _drops.push_back(drop);
    }
    return whole;
}

GameEggDrop* GameEggDropBook::get(TileConst kind) {
    // The cast only removes the const added for this call; the book itself is not const here.
    return const_cast<GameEggDrop*>(static_cast<const GameEggDropBook*>(this)->get(kind));
}

const GameEggDrop* GameEggDropBook::get(TileConst kind) const {
    // With duplicate kinds the first entry wins, whatever its color.
    for (const GameEggDrop& d : _drops) {
        if (d.kind == kind) return &d;
    }
    return nullptr;
}

GameEggDrop* GameEggDropBook::get(const std::pair<TileConst, AnimalTypeConfig>& kind) {
    return const_cast<GameEggDrop*>(static_cast<const GameEggDropBook*>(this)->get(kind));
}

const GameEggDrop* GameEggDropBook::get(const std::pair<TileConst, AnimalTypeConfig>& kind) const {
    for (const GameEggDrop& d : _drops) {
        if (d.kind == kind.first && d.color == kind.second) return &d;
    }
    return nullptr;
}

bool GameEggDropBook::allocate_probability() {
    if (_drops.empty()) return true;
    long long sum = 0;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < _drops.size(); ++i) {
        sum += _drops[i].percent;
        // A percent of 0 means "not set", so such an entry takes part in the sharing.
        if (_drops[i].percent == 0) open.push_back(i);
    }
    // At 100 or more nothing is shared out: unset entries stay at 0, and only an exact 100
    // succeeds.
    if (sum >= 100) return sum == 100;
    // Percents below 0 can only come from code, never from read().
    if (open.empty() || sum < 0) return false;
    const int32_t rest = static_cast<int32_t>(100 - sum);
    const int32_t n = static_cast<int32_t>(open.size());
    // Decides by chance which entries get the leftover points, instead of favoring the front of
    // the list.
    Random::shuffle(open.begin(), open.end());
    for (int32_t i = 0; i < n; ++i) {
        // Percents 50, 0, 0, 0 leave 50 for three entries: 16 each, and the remainder 2 gives two
        // of them one more, so 17, 17 and 16.
        _drops[open[static_cast<std::size_t>(i)]].percent = rest / n + (i < rest % n ? 1 : 0);
    }
    return true;
}
