#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "board/model/BoardConstants.h"

// One cell of the level file: the set of element kinds in the cell, written
// there as the decimal number sum(2^kind). Bit 0 marks "no board cell".
class GameTile {
public:
    static constexpr int kKinds = 337;
    // Inclusive kind ranges, (a, b).
    using Range = std::pair<int, int>;

    // No board cell, like the empty text.
    GameTile();
    // Digits up to the first non-digit count; kinds past 336 are dropped.
    // A text longer than kMaxTextLength reads as no board cell (logged).
    explicit GameTile(const std::string& text);

    // Every kind at once is a number of 102 digits; longer texts are junk.
    static constexpr std::size_t kMaxTextLength = 512;

    // The colour of the cell's piece; the level loader writes it.
    int32_t color = 0;

    // A board cell (the no-cell bit is clear).
    bool isCell() const { return !_bits.test(0); }

    bool hasAny(int k) const;
    bool hasAny(int a, int b) const;
    bool hasAny(std::initializer_list<int> kinds) const;
    bool hasAny(std::initializer_list<Range> ranges) const;
    // Lowest kind of a to b that is set, None when none; b = 0 tests a alone.
    TileConst getAny(int a, int b) const;
    // First hit in list order.
    TileConst getAny(std::initializer_list<int> kinds) const;
    TileConst getAny(std::initializer_list<Range> ranges) const;
    std::set<TileConst> getEach(int a, int b) const;
    // Exchanges bits a and b.
    void swap(int a, int b);
    void forEachHas(std::initializer_list<int> kinds, const std::function<void(TileConst)>& f) const;

    // Kinds outside 0..336 are ignored; the no-cell bit is left as it is.
    void set(int k);
    void reset(int k);

    // The decimal text this set reads back from: "0" for no board cell, "1"
    // for a board cell holding nothing.
    std::string toString() const;

    bool operator==(const GameTile& other) const { return _bits == other._bits && color == other.color; }
    bool operator!=(const GameTile& other) const { return !(*this == other); }

private:
    static bool valid(int k) { return k >= 0 && k < kKinds; }

    std::bitset<kKinds> _bits;
};
