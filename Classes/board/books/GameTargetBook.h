#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "veskCore/component/JsonUtils.h"

// One goal of a level: how many of an element the player must clear.
class GameTarget : public rapidjson::Utils::Serialize {
public:
    std::string name;
    int32_t total = 0;
    TileConst kind = None;
    AnimalTypeConfig color = AnimalColorNone;
    int32_t count = 0;

    GameTarget() = default;
    explicit GameTarget(const std::string& targetName, int32_t targetTotal = 0);
    GameTarget(const GameTarget&) = default;
    GameTarget(GameTarget&&) = default;
    GameTarget& operator=(const GameTarget&) = default;
    GameTarget& operator=(GameTarget&&) = default;
    ~GameTarget() override = default;

    // {"k": name, "v": total}. False, leaving this as it was, when the value
    // is no object or "k" is no text; a missing or odd "v" reads as 0.
    bool read(const rapidjson::Value& value) override;
    void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;

    // The (group, value) pair a destroyed element is matched by; the cell
    // side gives the same form.
    std::pair<int, int> getType() const;
    // Whether progress shows as a piece flying to the target panel.
    bool volant() const;
};

using GameTargetKind = std::pair<TileConst, AnimalTypeConfig>;

// The targets of a level in level-file order, mode targets in front.
// Pointers handed out stay valid until the book is changed.
class GameTargetBook {
public:
    // Every key the level files use. Fixed: looking a name up never adds one.
    static const std::map<std::string, GameTargetKind>& KEY;

    // Unknown names give (None, none), which nothing on a board matches.
    static GameTargetKind lookup(const std::string& name);
    // First key, in key order, whose value is kind; empty text when none.
    static std::string getName(const GameTargetKind& kind);
    static std::string getName(TileConst kind);

    // Appends the readable {"k", "v"} objects of a list, at most kMaxTargets
    // in all. False when the value is no list or an element was skipped.
    static constexpr std::size_t kMaxTargets = 64;
    bool read(const rapidjson::Value& list);

    GameTarget* get(TileConst kind);
    const GameTarget* get(TileConst kind) const;
    GameTarget* get(const GameTargetKind& kind);
    const GameTarget* get(const GameTargetKind& kind) const;
    // By name "a_b".
    GameTarget* get(const std::pair<int, int>& key);
    const GameTarget* get(const std::pair<int, int>& key) const;

    // Every target met, a score target once the score has reached its total
    // (true for an empty book).
    bool finished(int32_t score) const;
    // That target exists and is met.
    bool finished(TileConst kind) const;
    bool finished(const GameTargetKind& kind) const;

    void push_front(TileConst kind);
    void push_back(const GameTarget& target);

    long long sum_count() const;
    long long sum_total() const;
    long long sum_short() const;

    std::size_t size() const { return _targets.size(); }
    bool empty() const { return _targets.empty(); }
    void clear() { _targets.clear(); }
    GameTarget& operator[](std::size_t i) { return _targets[i]; }
    const GameTarget& operator[](std::size_t i) const { return _targets[i]; }
    std::vector<GameTarget>::iterator begin() { return _targets.begin(); }
    std::vector<GameTarget>::iterator end() { return _targets.end(); }
    std::vector<GameTarget>::const_iterator begin() const { return _targets.begin(); }
    std::vector<GameTarget>::const_iterator end() const { return _targets.end(); }

private:
    std::vector<GameTarget> _targets;
};
