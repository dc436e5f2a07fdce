#pragma once

#include "boardview/tiles/TileSprite.h"
#include "boardview/tiles/TileViewClass.h"

// Views of what lies under the pieces of a cell; the flip floor, the dye
// floor and the belt also carry the views of the cell's other layers.

class TileBackground : public TileSprite {
public:
    int32_t getLevel() const override { return _property.level == 1 ? 1 : 0; }
    // Redraws the board's outline around the cell.
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    bool hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const override;
    TILE_VIEW_CLASS(TileBackground);
    bool initSprite() override;
    bool mergeAnimation(Animation& request) override;
};

class TileLift : public TileSprite {
public:
    // The cells a trip of the lift at the coordinate passes, in order: at
    // most its step count, ending early at its route's end.
    static std::vector<IntCoord> route(GameBoardLogic* logic, const IntCoord& from);
    TILE_VIEW_CLASS(TileLift);
    void playMoveAnimation(Animation& front);
};

class TileFlipFloor : public TileSprite {
public:
    int32_t getCounter() const { return _counter; }
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    // Carries the cell's views into the skeleton's slot (push) or back out;
    // false when there is no slot, and then they are hidden or shown instead.
    bool swapToSlot(bool push, GameBoardLogic* logic, const IntCoord& coord);
    void flip(bool hide, GameBoardLogic* logic, const IntCoord& coord);
    // The layers the floor carries or hides, in order.
    static const std::vector<int>& carriedLayers();
    TILE_VIEW_CLASS(TileFlipFloor);

private:
    void turn(GameBoardLogic* logic, const IntCoord& coord);
    int32_t _counter = 0;
};

class TileDyeFloor : public TileSprite {
public:
    virtual void dye(const Animation& request);
    TILE_VIEW_CLASS(TileDyeFloor);
};

class TileGoldFloor : public TileSprite {
public:
    // Joins the gold floors around.
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    bool hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const override;
    int32_t getVariant() const { return _variant; }
    TILE_VIEW_CLASS(TileGoldFloor);

private:
    int32_t _variant = 1;
};

class TileConveyorFloor : public TileSprite {
public:
    // The neighbour a piece leaves to / comes from on a belt of the kind; the
    // coordinate itself for a kind that is no belt.
    static IntCoord toExit(const IntCoord& coord, TileConst kind);
    static IntCoord toEnter(const IntCoord& coord, TileConst kind);
    bool isStanding() const { return _standing; }
    TILE_VIEW_CLASS(TileConveyorFloor);

private:
    void active(GameBoardLogic* logic, GameBoardActionDataSet* action, const IntCoord& coord, float seconds);
    // Slides the carried views of from to the cell to over the time, then calls done.
    // Copies of the views of `from` slide out of the belt's cell, clipped at its edge.
    void activeExit(GameBoardLogic* logic, const IntCoord& from, const IntCoord& to, float seconds);
    // The views of `from` slide into the partner cell `to` from `enter`, clipped to it.
    void activeEnter(GameBoardLogic* logic, const IntCoord& enter, const IntCoord& to, const IntCoord& from,
                     float seconds, const Callback& done);
    void activeMove(GameBoardLogic* logic, const IntCoord& from, const IntCoord& to, const IntCoord& slideFrom,
                    const IntCoord& slideTo, float seconds, const Callback& done);
    void portal(GameBoardLogic* logic, const IntCoord& coord, int layer);
    bool _standing = true;
};

