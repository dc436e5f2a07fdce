#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"

class GameBoardLogic;
class GameBoardActionDataSet;

class BoardViewHooks;

// One animation request handed to a tile view. Setters chain; the view gives
// the request its state when it is queued.
class BoardTileRequest {
public:
    using Callback = std::function<void(int32_t state, int32_t value)>;

    BoardTileRequest& setLogic(GameBoardLogic* logic);
    // The board view's logic.
    BoardTileRequest& setLogic(const BoardViewHooks* view);
    BoardTileRequest& setCoord(const IntCoord& coord);
    // The first and, when given, the second coordinate; an empty list changes nothing.
    BoardTileRequest& setCoord(const std::vector<IntCoord>& coords);
    // {x1, y1[, x2, y2]}: each coordinate only when the list holds it.
    BoardTileRequest& setCoord(std::initializer_list<int32_t> xy);
    BoardTileRequest& setType(int32_t type);
    BoardTileRequest& setTimes(int32_t times);
    // The queued action the request plays; remembered by its lifetime so a
    // vanished action is seen as null.
    BoardTileRequest& setAction(GameBoardActionDataSet* action);
    BoardTileRequest& setCleanup(bool cleanup);
    BoardTileRequest& setReset(bool reset);
    BoardTileRequest& setDelay(float seconds);
    BoardTileRequest& setColor(AnimalTypeConfig color);
    // Replaces the first callback (or becomes it); an empty one is ignored.
    BoardTileRequest& setCallback(const Callback& callback);
    BoardTileRequest& setCallback(const std::function<void()>& callback);

    GameBoardLogic* getLogic() const { return _logic; }
    const std::vector<IntCoord>& getCoord() const { return _coords; }
    IntCoord coord(size_t i) const { return i < _coords.size() ? _coords[i] : IntCoord::NPOS; }
    int32_t getType() const { return _type; }
    int32_t getTimes() const { return _times; }
    bool getCleanup() const { return _cleanup; }
    bool getReset() const { return _reset; }
    float getDelay() const { return _delay; }
    AnimalTypeConfig getColor() const { return _color; }
    size_t callbackCount() const { return _callbacks.size(); }
    // Null once the action has been erased.
    GameBoardActionDataSet* getAction() const;
    bool hasAction() const { return _hasAction; }

    // Runs every callback with (state, value), in order; with clear they are dropped after.
    void operator()(int32_t value, bool clear = false);
    // Runs the callbacks with value 0, at most once.
    void runCallback() { (*this)(0, true); }
    // Absorbs another request: its plays and callbacks after this one's; cleanup when either asks.
    BoardTileRequest& merge(const BoardTileRequest& other);

    BoardTileRequest& clearCallbacks() {
        _callbacks.clear();
        return *this;
    }
    // Plays still to run (the view counts them down).
    void countDown() { --_times; }

    int32_t state = 0;
    // Two-stage requests count their stage here.
    int32_t stage = 0;
    // A sound the request started, for stopping it; -1 for none.
    int32_t soundId = -1;

private:
    std::vector<IntCoord> _coords;
    int32_t _type = 0;
    bool _cleanup = false;
    bool _reset = true;
    int32_t _times = 1;
    AnimalTypeConfig _color = AnimalColorNone;
    GameBoardLogic* _logic = nullptr;
    GameBoardActionDataSet* _action = nullptr;
    std::weak_ptr<const void> _actionLife;
    bool _hasAction = false;
    std::vector<Callback> _callbacks;
    float _delay = -1.f;
};

// The view of one board element in one cell layer, as the rules see it.
// The tile views of the board view implement it.
class BoardTile {
public:
    using Animation = BoardTileRequest;

    virtual TileConst getKind() const = 0;
    // Starts an explosion request.
    virtual void broken(const Animation& request) = 0;
    // The element is back to its ready look (a battery recharged).
    virtual void recover(const Animation& request) = 0;

    // Placement on the board view: a point of the view and a drawing order.
    virtual void setTilePosition(const eng::Vec2& at) = 0;
    virtual void setTileOrder(int order) = 0;
    // Leaves the board view; it goes when nothing else holds it.
    virtual void removeTile() = 0;

    // The request's per-frame logic starts or stops (the host ticks it).
    virtual void setTicking(bool on) = 0;

protected:
    ~BoardTile() = default;
};
