#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "board/model/IntCoord.h"

// Remembered answers to "is a fall from this cell into that one cut off?",
// per (source, target) pair; dropped whenever borders or blocks change.
class GameIsolatedBook {
public:
    using Pair = std::pair<IntCoord, IntCoord>;

    GameIsolatedBook() { revise(); }
    GameIsolatedBook(const GameIsolatedBook& other) : _pairs(other._pairs) { revise(); }
    GameIsolatedBook& operator=(const GameIsolatedBook& other) {
        _pairs = other._pairs;
        revise();
        return *this;
    }

    // False when the pair has no remembered answer (out untouched).
    bool find(const IntCoord& from, const IntCoord& to, bool& isolated) const;
    bool has(const IntCoord& from, const IntCoord& to) const;
    void insert(const IntCoord& from, const IntCoord& to, bool isolated);

    // Every pair with c on either side.
    void erase(const IntCoord& c);

    std::size_t size() const { return _pairs.size(); }
    bool empty() const { return _pairs.empty(); }
    void clear();
    std::map<Pair, bool>::const_iterator begin() const { return _pairs.begin(); }
    std::map<Pair, bool>::const_iterator end() const { return _pairs.end(); }

    // Changes whenever an answer goes or changes (never for a new one), and
    // differs between any two books: an answer copied from the book holds
    // while the revision stays.
    uint64_t revision() const { return _revision; }

private:
    void revise();

    std::map<Pair, bool> _pairs;
    uint64_t _revision = 0;
};
