#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "veskCore/component/JsonUtils.h"

// One share of what an egg hatches into.
class GameEggDrop : public rapidjson::Utils::Serialize {
public:
    TileConst kind = None;
    AnimalTypeConfig color = AnimalColorNone;
    int32_t percent = 0;

    GameEggDrop() = default;
    GameEggDrop(TileConst k, int32_t p) : kind(k), percent(p) {}
    GameEggDrop(const GameEggDrop&) = default;
    GameEggDrop(GameEggDrop&&) = default;
    GameEggDrop& operator=(const GameEggDrop&) = default;
    GameEggDrop& operator=(GameEggDrop&&) = default;
    ~GameEggDrop() override = default;

    // {"k": kind as decimal text, "v": percent}. The kind is the number after
    // the last "_" (the whole text without one). False, leaving this as it
    // was, unless that is a plain decimal kind and "v" is 0 to 100.
    bool read(const rapidjson::Value& value) override;
    void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
};

class GameEggDropBook {
public:
    static constexpr std::size_t kMaxDrops = 64;

    // Appends the readable entries of a list, at most kMaxDrops in all.
    // False when the value is no list or an entry was skipped.
    bool read(const rapidjson::Value& list);

    GameEggDrop* get(TileConst kind);
    const GameEggDrop* get(TileConst kind) const;
    GameEggDrop* get(const std::pair<TileConst, AnimalTypeConfig>& kind);
    const GameEggDrop* get(const std::pair<TileConst, AnimalTypeConfig>& kind) const;

    // Hands what is left of 100 to the entries without a percent.
    bool allocate_probability();

    void push_back(const GameEggDrop& drop) { _drops.push_back(drop); }
    std::size_t size() const { return _drops.size(); }
    bool empty() const { return _drops.empty(); }
    void clear() { _drops.clear(); }
    GameEggDrop& operator[](std::size_t i) { return _drops[i]; }
    const GameEggDrop& operator[](std::size_t i) const { return _drops[i]; }
    std::vector<GameEggDrop>::iterator begin() { return _drops.begin(); }
    std::vector<GameEggDrop>::iterator end() { return _drops.end(); }
    std::vector<GameEggDrop>::const_iterator begin() const { return _drops.begin(); }
    std::vector<GameEggDrop>::const_iterator end() const { return _drops.end(); }

private:
    std::vector<GameEggDrop> _drops;
};
