/*
 * Keeps booster counts in one flat list searched by kind and source together, so the same booster
 * from Normal and from Teach is counted apart. produce looks for a record before adding one, which
 * keeps the pairs unique and lets the other searches stop at the first match.
 */
#include "board/books/GamePropBook.h"

#include <algorithm>

GameProp* GamePropBook::get(GamePropsType kind, GameProp::Type source) {
    return const_cast<GameProp*>(static_cast<const GamePropBook*>(this)->get(kind, source));
}

const GameProp* GamePropBook::get(GamePropsType kind, GameProp::Type source) const {
    for (const GameProp& p : _props) {
        if (p.kind == kind && p.source == source) return &p;
    }
    return nullptr;
}

void GamePropBook::produce(GamePropsType kind, GameProp::Type source) {
    if (GameProp* p = get(kind, source)) {
        ++p->count;
        return;
    }
    _props.emplace_back(kind, source, 1);
}

// A count of 3 goes to 2, then 1, and the third call erases the record, after which get finds
// nothing.
void GamePropBook::consume(GamePropsType kind, GameProp::Type source) {
    auto it = std::find_if(_props.begin(), _props.end(),
                           [&](const GameProp& p) { return p.kind == kind && p.source == source; });
    if (it == _props.end()) return;
    // A record at 0 or below (set by hand) goes too rather than counting down forever.
    if (it->count <= 1) _props.erase(it);
    else --it->count;
}

void GamePropBook::remove(const GameProp& record) {
    // Copied first: record may live in this book.
    const GamePropsType kind = record.kind;
    const GameProp::Type source = record.source;
    auto it = std::find_if(_props.begin(), _props.end(),
                           [&](const GameProp& p) { return p.kind == kind && p.source == source; });
    if (it != _props.end()) _props.erase(it);
}
