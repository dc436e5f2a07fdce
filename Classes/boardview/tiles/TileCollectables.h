#pragma once

#include <array>

#include "boardview/tiles/TileSprite.h"
#include "boardview/tiles/TileViewClass.h"

namespace eng {
class Label;
}

// Views of the collectable and active elements, and of those that cover
// more than one cell.

class TileChest : public TileSprite {
public:
    int32_t getLevel() const override {
        const int32_t k = int32_t(_property.type);
        return k >= 330 ? k - 330 : k - 280;
    }
    TILE_VIEW_CLASS(TileChest);

private:
    // The board collects the crown the last lock reveals; the view only
    // lets it out of its slot.
    void _pullSlot(const Animation& front);
    bool _slotPulled = false;
};

class TileCrown : public TileSprite {
public:
    void updateSkin() override;

protected:
    TileCrown() { _className = "TileCrown"; }
    friend struct TileFactory;
    void initialize() override;
    void standAnimation() override;
};

class TileBanger : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 285; }
    TILE_VIEW_CLASS(TileBanger);
};

class TileDandelion : public TileSprite {
public:
    int32_t getLevel() const override { return _level; }
    void setLevel(int32_t level) override { _level = level; }
    int32_t getMaxLevel() const override;
    // The seed's flight from the view to a target point.
    eng::ActionInterval* getFlyAction(const eng::Vec2& target) const;
    TILE_VIEW_CLASS(TileDandelion);
    bool mergeAnimation(Animation& request) override;
    // The seed it carries in its slot may reach past the slot's clip.
    bool initSpine() override;

private:
    void charge(Animation& front);
    void spread(GameBoardLogic* logic, GameBoardActionDataSet* action);
    int32_t _level = 1;
};

class TileCrystalBottle : public TileDandelion {
protected:
    TileCrystalBottle() { _className = "TileCrystalBottle"; }
    friend struct TileFactory;
};

class TileRafflesia : public TileSprite {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 210; }
    TILE_VIEW_CLASS(TileRafflesia);
};

class TileTarot : public TileSprite {
public:
    // Cells across and down of a card kind, 1 to 3 each.
    static int32_t cardWidth(TileConst kind) { return (int32_t(kind) - 260) / 3 + 1; }
    static int32_t cardHeight(TileConst kind) { return (int32_t(kind) - 260) % 3 + 1; }
    TILE_VIEW_CLASS(TileTarot);
    void enterAnimation(float delay, float duration, const Callback& callback) override;
};

class TileMagicLamp : public TileSprite {
public:
    int32_t getLevel() const override { return _level; }
    void setLevel(int32_t level) override { _level = level; }
    int32_t getMaxLevel() const override;
    TILE_VIEW_CLASS(TileMagicLamp);

private:
    std::string _name;
    int32_t _level = 0;
};

class TileBattery : public TileSprite {
public:
    // The counter's tint per piece colour 1 to 6.
    static const std::array<eng::Color3B, 6> LABEL_COLOR;
    // The tint of a colour; false outside 1 to 6 (the label stays untinted).
    static bool labelColor(AnimalTypeConfig color, eng::Color3B& out);
    void setLevel(int32_t counter) override;
    int32_t getLevel() const override { return _counter; }
    int32_t getDisplayed() const { return _displayed; }
    eng::Label* getLabel() const { return _label; }
    void update(float dt) override;
    TILE_VIEW_CLASS(TileBattery);
    bool initLabel() override;
    void layout() override;
    bool mergeAnimation(Animation& request) override;

private:
    void flyChargeParticle(GameBoardLogic* logic, const IntCoord& coord);
    void resetCounter(GameBoardLogic* logic);
    void showDisplayed();
    int32_t _counter = 0;
    int32_t _displayed = 0;
    float _timer = 0.f;
    eng::Label* _label = nullptr;
};

class TileGun : public TileSprite {
public:
    // The kind after one turn in the direction (1 or -1); any other leaves it.
    static TileConst turn(TileConst kind, int32_t direction);
    int32_t getLevel() const override { return _property.level; }
    TILE_VIEW_CLASS(TileGun);
};

class TileDeskLamp : public TileSprite {
protected:
    TileDeskLamp() { _className = "TileDeskLamp"; }
    friend struct TileFactory;
};

