#pragma once

#include <cstddef>
#include <map>
#include <utility>

#include "board/model/IntCoord.h"

// Remembered answers to "is a fall from this cell into that one cut off?",
// per (source, target) pair; dropped whenever borders or blocks change.
class GameIsolatedBook {
public:
    using Pair = std::pair<IntCoord, IntCoord>;

    // False when the pair has no remembered answer (out untouched).
    bool find(const IntCoord& from, const IntCoord& to, bool& isolated) const;
    bool has(const IntCoord& from, const IntCoord& to) const;
    void insert(const IntCoord& from, const IntCoord& to, bool isolated);

    // Every pair with c on either side.
    void erase(const IntCoord& c);

    std::size_t size() const { return _pairs.size(); }
    bool empty() const { return _pairs.empty(); }
    void clear() { _pairs.clear(); }
    std::map<Pair, bool>::const_iterator begin() const { return _pairs.begin(); }
    std::map<Pair, bool>::const_iterator end() const { return _pairs.end(); }

private:
    std::map<Pair, bool> _pairs;
};
