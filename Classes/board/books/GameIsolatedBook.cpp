/*
 * Caches per cell pair whether a fall is cut off, and stamps the cache with a revision. Changing
 * or removing an answer takes a new number, so holders of copied answers can tell they are stale;
 * a newly added answer does not.
 */
#include "board/books/GameIsolatedBook.h"

namespace {
// Shared by all books, so no two draw the same number.
uint64_t s_revisions = 0;
} // namespace

void GameIsolatedBook::revise() { _revision = ++s_revisions; }

bool GameIsolatedBook::find(const IntCoord& from, const IntCoord& to, bool& isolated) const {
    auto it = _pairs.find(Pair(from, to));
    if (it == _pairs.end()) return false;
    isolated = it->second;
    return true;
}

bool GameIsolatedBook::has(const IntCoord& from, const IntCoord& to) const {
    return _pairs.count(Pair(from, to)) != 0;
}

void GameIsolatedBook::insert(const IntCoord& from, const IntCoord& to, bool isolated) {
    auto placed = _pairs.emplace(Pair(from, to), isolated);
    if (!placed.second && placed.first->second != isolated) {
        placed.first->second = isolated;
        revise();
    }
}

void GameIsolatedBook::erase(const IntCoord& c) {
    bool erased = false;
    for (auto it = _pairs.begin(); it != _pairs.end();) {
        // The cell may be the target, so the key order cannot shorten this scan.
        if (it->first.first == c || it->first.second == c) {
            it = _pairs.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    if (erased) revise();
}

void GameIsolatedBook::clear() {
    if (!_pairs.empty()) revise();
    _pairs.clear();
}
