#pragma once

#include "boardview/tiles/TileSprite.h"
#include "boardview/tiles/TileViewClass.h"

// Views of the elements that block or cover a cell: they play their breaks,
// moves and jumps and lower their own kind as layers go.

class TileLocker : public TileSprite {
    TILE_VIEW_CLASS(TileLocker);
};

class TileIce : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 89; }
    TILE_VIEW_CLASS(TileIce);
};

class TileSnow : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 17; }
    TILE_VIEW_CLASS(TileSnow);
};

class TileWall : public TileSprite {
    TILE_VIEW_CLASS(TileWall);
    void updateSkin() override;
    void layout() override;
};

class TileFence : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - (169 + 10 * _side); }
    // 0 top, 1 bottom, 2 left, 3 right edge.
    int32_t getSide() const { return _side; }
    TILE_VIEW_CLASS(TileFence);
    void updateSkin() override;
    void layout() override;
    bool initSprite() override;

private:
    int32_t _side = 0;
};

class TileRock : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 249; }
    TILE_VIEW_CLASS(TileRock);
};

class TileMoss : public TileSprite {
public:
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    bool hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const override;
    TILE_VIEW_CLASS(TileMoss);
    // The first moss skeleton decides for every moss view: kept only with a
    // "stand" animation.
    bool initSpine() override;

private:
    void playEffect(Animation& front, const char* animation, bool hide);
    // The cell of the last refresh.
    IntCoord _cell = IntCoord::NPOS;
};

class TileFurball : public TileSprite {
public:
    // The move animation's number towards a cell: 1 up, 2 down, 3 right, 4 left or in place.
    static int32_t moveDirection(const IntCoord& from, const IntCoord& to);
    TILE_VIEW_CLASS(TileFurball);
};

class TileSpider : public TileSprite {
public:
    int32_t getLevel() const override { return _level; }
    void setLevel(int32_t level) override { _level = level; }
    // Carries off the piece the spider lands on.
    static void eat(GameBoardLogic* logic, const IntCoord& coord);
    TILE_VIEW_CLASS(TileSpider);

private:
    int32_t _level = 1;
};

class TileCrystal : public TileSprite {
    TILE_VIEW_CLASS(TileCrystal);
    void updateSkin() override;
    void shineAnimation(int n) override;

private:
    void changeColor(Animation& front);
};

class TilePoison : public TileSprite {
    TILE_VIEW_CLASS(TilePoison);

protected:
    void spread(Animation& front, float pauseWithoutSkeleton);
    const char* _stand = "stand";
};

class TilePoisonBottle : public TilePoison {
protected:
    TilePoisonBottle() {
        _className = "TilePoisonBottle";
        _stand = "stand_02";
    }
    friend struct TileFactory;
    void playAnimation() override;
};

class TileHoneyPuddle : public TileSprite {
    TILE_VIEW_CLASS(TileHoneyPuddle);
};

class TileHoneyJar : public TileSprite {
    TILE_VIEW_CLASS(TileHoneyJar);
    // Lays a honey puddle on the cell when it has none.
    void deposit(const Animation& front);
};

class TileCoin : public TileSprite {
public:
    int32_t getLevel() const override {
        const int32_t k = int32_t(_property.type);
        return k >= 40 ? k - 40 : k - 12;
    }
    TILE_VIEW_CLASS(TileCoin);
};

class TileDigJewel : public TileSprite {
    TILE_VIEW_CLASS(TileDigJewel);
};

