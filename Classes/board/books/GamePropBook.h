#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Booster numbers; 0 is the ordinary swap. Kinds not named here (the random
// boosters, special elements, win-streak packs) are used by number.
enum GamePropsType : int32_t {
    PropsSwap = 0,
    PropsRefresh = 10001,
    PropsForceSwap = 10002,
    PropsAddFiveSteps = 10003,
    PropsHammer = 10004,
    PropsRowAndColumn = 10005,
    PropsColorBlast = 10006,
    PropsAreaBlast = 10007,
    PropsColorChange = 10009,
    PropsUndo = 10010,
};

// A count of one booster from one source.
struct GameProp {
    // Where the booster came from; a teach one is not charged for.
    enum Type : int32_t {
        Normal = 0,
        Teach = 1,
    };

    GamePropsType kind = PropsSwap;
    Type source = Normal;
    int32_t count = 0;

    GameProp() = default;
    GameProp(GamePropsType k, Type s, int32_t c) : kind(k), source(s), count(c) {}
};

// Booster counts, at most one record per (kind, source), in order of arrival.
// Pointers handed out stay valid until the book is changed.
class GamePropBook {
public:
    GameProp* get(GamePropsType kind, GameProp::Type source);
    const GameProp* get(GamePropsType kind, GameProp::Type source) const;

    // One more; a new record goes to the end.
    void produce(GamePropsType kind, GameProp::Type source);
    // One fewer; the record goes when its last one does. Nothing when absent.
    void consume(GamePropsType kind, GameProp::Type source);
    // Drops the record with the same kind and source.
    void remove(const GameProp& record);

    std::size_t size() const { return _props.size(); }
    bool empty() const { return _props.empty(); }
    void clear() { _props.clear(); }
    const GameProp& operator[](std::size_t i) const { return _props[i]; }
    std::vector<GameProp>::const_iterator begin() const { return _props.begin(); }
    std::vector<GameProp>::const_iterator end() const { return _props.end(); }

private:
    std::vector<GameProp> _props;
};
