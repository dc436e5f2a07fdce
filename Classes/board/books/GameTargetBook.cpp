/*
 * Turns the target keys of level files into element kinds and colors, and tracks how far each
 * target has come. A target is built from its key: the name is looked up in one fixed table, which
 * also serves the way back from kind to name. The book holds the targets in a list that is
 * searched from the front, so of several matches the first one is returned. Progress is the count
 * field, compared with total by the finished overloads.
 */
#include "board/books/GameTargetBook.h"

#include <cstdio>

#include "eng/Log.h"

namespace {

// Pairs a kind with AnimalColorNone, so that a lookup by kind alone compares equal to the table
// entries made here.
GameTargetKind plain(TileConst kind) { return GameTargetKind(kind, AnimalColorNone); }

// Built on first use, so targets made during static start-up find it too.
const std::map<std::string, GameTargetKind>& keyTable() {
    static const std::map<std::string, GameTargetKind> table = {
        {"", plain(None)},
        {"1_1", GameTargetKind(Animal, AnimalColor1)},
        {"1_2", GameTargetKind(Animal, AnimalColor2)},
        {"1_3", GameTargetKind(Animal, AnimalColor3)},
        {"1_4", GameTargetKind(Animal, AnimalColor4)},
        {"1_5", GameTargetKind(Animal, AnimalColor5)},
        {"1_6", GameTargetKind(Animal, AnimalColor6)},
        {"4_1", plain(Snow)},
        {"4_2", plain(Coin)},
        {"4_4", plain(CoinAlt)},
        {"4_5", plain(Furball)},
        {"4_6", plain(GreyFurball)},
        {"4_7", plain(GoldFloor)},
        {"4_8", plain(Rafflesia)},
        {"4_9", plain(Rabbit)},
        {"4_10", plain(Ice)},
        {"4_11", plain(RafflesiaTarget)},
        {"5_3", plain(HoneyPuddle)},
        {"5_5", plain(static_cast<TileConst>(ExploreHero + 1))},
        {"5_6", plain(Crown)},
        {"5_7", plain(Moss)},
        {"5_8", plain(DigMineral)},
        {"6_0", plain(Tarot)},
        {"36", plain(Poison)},
        {"54", plain(Missile)},
        {"56", plain(Wrap)},
        {"57", plain(Bird)},
        {"10000", plain(ScoreTarget)},
        {"10011", plain(ComboLineLine)},
        {"10012", plain(ComboWrapLine)},
        {"10013", plain(ComboWrapWrap)},
        {"10014", plain(ComboBirdLine)},
        {"10015", plain(ComboBirdWrap)},
        {"10016", plain(ComboBirdBird)},
    };
    return table;
}

} // namespace

// Bound during static start-up, so the code in this file calls keyTable() itself and does not
// depend on KEY being ready.
const std::map<std::string, GameTargetKind>& GameTargetBook::KEY = keyTable();

GameTarget::GameTarget(const std::string& targetName, int32_t targetTotal) : name(targetName), total(targetTotal) {
    const GameTargetKind k = GameTargetBook::lookup(name);
    kind = k.first;
    color = k.second;
}

// Builds a fresh target and assigns it whole, so kind and color follow the new key and count goes
// back to 0.
bool GameTarget::read(const rapidjson::Value& value) {
    std::string key;
    if (!rapidjson::Utils::read(value, "k", key)) return false;
    int32_t v = 0;
    rapidjson::Utils::read(value, "v", v);
    *this = GameTarget(key, v);
    return true;
}

// Stores only name and total. Reading it back derives kind and color from the name, and progress
// is not kept. AddMember takes over the contents of k and v, so neither can be used afterwards.
void GameTarget::write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const {
    value.SetObject();
    rapidjson::Value k;
    rapidjson::Utils::write(k, name, allocator);
    value.AddMember("k", k, allocator);
    rapidjson::Value v;
    rapidjson::Utils::write(v, total, allocator);
    value.AddMember("v", v, allocator);
}

std::pair<int, int> GameTarget::getType() const {
    switch (kind) {
    // The color becomes a single bit, so a color numbered 3 gives {1, 8}.
    case Animal:
        // The color comes from KEY; a stray one must not shift out of range.
        if (color >= 0 && color < 31) return {1, 1 << color};
        return {1, 0};
    case Poison:
    case CoinAlt:
    case DigMineral:
    case Moss:
    case Rabbit:
    case Coin:
    case Snow:
    case Ice:
    case GoldFloor:
    case Rafflesia:
    case Tarot:
    case Crown:
        return {2, kind};
    // The next two cases are matched by another element than their own kind: the puddle by
    // HoneyJar, the Rafflesia target by Rafflesia.
    case HoneyPuddle:
        return {2, HoneyJar};
    case RafflesiaTarget:
        return {2, Rafflesia};
    default:
        return {0, 0};
    }
}

bool GameTarget::volant() const { return kind != GoldFloor && kind != Moss && kind != ScoreTarget; }

GameTargetKind GameTargetBook::lookup(const std::string& name) {
    const auto& table = keyTable();
    auto it = table.find(name);
    return it == table.end() ? plain(None) : it->second;
}

// Walks the table in text order of the keys, not in the order written above: "4_10" comes before
// "4_2".
std::string GameTargetBook::getName(const GameTargetKind& kind) {
    for (const auto& entry : keyTable()) {
        if (entry.second == kind) return entry.first;
    }
    return std::string();
}

std::string GameTargetBook::getName(TileConst kind) { return getName(plain(kind)); }

bool GameTargetBook::read(const rapidjson::Value& list) {
    if (!list.IsArray()) return false;
    bool whole = true;
    for (const auto& element : list.GetArray()) {
        // Checked before each element and against the whole book, so targets from earlier calls
        // use up the limit too. What was appended before the limit stays, although the result is
        // false.
        if (_targets.size() >= kMaxTargets) {
            eng::logAt(eng::LogLevel::Warning, "qk", "targets: more than %zu, the rest ignored", kMaxTargets);
            return false;
        }
        GameTarget target;
        if (!target.read(element)) {
            eng::logAt(eng::LogLevel::Warning, "qk", "targets: an entry without a key ignored");
            whole = false;
            continue;
        }
        _targets.push_back(std::move(target));
    }
    return whole;
}

GameTarget* GameTargetBook::get(TileConst kind) {
    return const_cast<GameTarget*>(static_cast<const GameTargetBook*>(this)->get(kind));
}

// Ignores color: with several Animal targets this gives the first in the list. Use the
// GameTargetKind overload to tell them apart.
const GameTarget* GameTargetBook::get(TileConst kind) const {
    for (const GameTarget& t : _targets) {
        if (t.kind == kind) return &t;
    }
    return nullptr;
}

GameTarget* GameTargetBook::get(const GameTargetKind& kind) {
    return const_cast<GameTarget*>(static_cast<const GameTargetBook*>(this)->get(kind));
}

const GameTarget* GameTargetBook::get(const GameTargetKind& kind) const {
    for (const GameTarget& t : _targets) {
        if (t.kind == kind.first && t.color == kind.second) return &t;
    }
    return nullptr;
}

GameTarget* GameTargetBook::get(const std::pair<int, int>& key) {
    return const_cast<GameTarget*>(static_cast<const GameTargetBook*>(this)->get(key));
}

// Takes the two numbers of a level-file key, not the pair getType gives: {4, 10} finds "4_10".
// Keys without an underscore, such as "36", cannot be found this way. Two full-length ints with
// the underscore and the ending null fit in the buffer.
const GameTarget* GameTargetBook::get(const std::pair<int, int>& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%d_%d", key.first, key.second);
    for (const GameTarget& t : _targets) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

bool GameTargetBook::finished(int32_t score) const {
    for (const GameTarget& t : _targets) {
        // Nothing counts a score target up; the score itself meets it.
        if ((t.kind == ScoreTarget ? score : t.count) < t.total) return false;
    }
    return true;
}

// Compares count alone, for a score target too. A TileConst argument picks this overload, a plain
// number the one that takes the score.
bool GameTargetBook::finished(TileConst kind) const {
    const GameTarget* t = get(kind);
    return t && t->count >= t->total;
}

bool GameTargetBook::finished(const GameTargetKind& kind) const {
    const GameTarget* t = get(kind);
    return t && t->count >= t->total;
}

// The new target looks its kind and color up again from the key. Its total of 0 counts as met
// until a caller raises it. Inserting in front shifts the list, so pointers from get no longer
// hold.
void GameTargetBook::push_front(TileConst kind) { _targets.insert(_targets.begin(), GameTarget(getName(kind), 0)); }

void GameTargetBook::push_back(const GameTarget& target) { _targets.push_back(target); }

// Summed in 64 bits, since many 32-bit counts together could overflow 32.
long long GameTargetBook::sum_count() const {
    long long sum = 0;
    for (const GameTarget& t : _targets) sum += t.count;
    return sum;
}

long long GameTargetBook::sum_total() const {
    long long sum = 0;
    for (const GameTarget& t : _targets) sum += t.total;
    return sum;
}

// A surplus on one target offsets a shortfall on another: totals 10 and 5 with counts 12 and 3
// give 0, so use finished to ask whether each target is met.
long long GameTargetBook::sum_short() const { return sum_total() - sum_count(); }
