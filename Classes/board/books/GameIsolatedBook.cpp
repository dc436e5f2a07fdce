#include "board/books/GameIsolatedBook.h"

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
    _pairs[Pair(from, to)] = isolated;
}

void GameIsolatedBook::erase(const IntCoord& c) {
    for (auto it = _pairs.begin(); it != _pairs.end();) {
        if (it->first.first == c || it->first.second == c) it = _pairs.erase(it);
        else ++it;
    }
}
