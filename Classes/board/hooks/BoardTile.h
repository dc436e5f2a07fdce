#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"

class GameBoardLogic;
class GameBoardActionDataSet;

// One animation request handed to a tile view.
class BoardTileRequest {
public:
    BoardTileRequest& setLogic(GameBoardLogic* logic);
    BoardTileRequest& setCoord(const std::vector<IntCoord>& coords);
    BoardTileRequest& setType(int32_t type);
    BoardTileRequest& setTimes(int32_t times);
    // The queued action the request plays; remembered by its lifetime so a
    // vanished action is seen as null.
    BoardTileRequest& setAction(GameBoardActionDataSet* action);
    BoardTileRequest& setCleanup(bool cleanup);
    BoardTileRequest& setCallback(const std::function<void()>& callback);

    GameBoardLogic* getLogic() const { return _logic; }
    const std::vector<IntCoord>& getCoord() const { return _coords; }
    IntCoord coord(size_t i) const { return i < _coords.size() ? _coords[i] : IntCoord::NPOS; }
    int32_t getType() const { return _type; }
    int32_t getTimes() const { return _times; }
    bool getCleanup() const { return _cleanup; }
    // Null once the action has been erased.
    GameBoardActionDataSet* getAction() const;
    bool hasAction() const { return _hasAction; }
    // Runs the callback at most once.
    void runCallback();

    int32_t state = 0;
    // Two-stage requests count their stage here.
    int32_t stage = 0;

private:
    GameBoardLogic* _logic = nullptr;
    std::vector<IntCoord> _coords;
    int32_t _type = 0;
    int32_t _times = 1;
    GameBoardActionDataSet* _action = nullptr;
    std::weak_ptr<const void> _actionLife;
    bool _hasAction = false;
    bool _cleanup = false;
    std::function<void()> _callback;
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
