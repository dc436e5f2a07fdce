#pragma once

#include <string>

#include "boardview/tiles/TileSprite.h"
#include "eng/Ref.h"

namespace qk {
class ParticleGroup;
}

// The use animation of an in-level booster over the board. The use
// animation starts as soon as the skeleton is made; the show request (the
// board's effect request is taken as one) waits for its end, and for the
// impact event when one is named, which hands the booster's effect on.
class TilePropsItem : public TileSprite {
public:
    // The board's booster actions send their effect view an active request.
    void active(const Animation& a) override { addAnimation(State::Show, a); }

    const std::string& getUseAnimation() const { return _itemName; }
    const std::string& getImpactEvent() const { return _itemNameAlt; }

protected:
    TilePropsItem() { _className = "TilePropsItem"; }
    friend struct TileFactory;

    bool initSpine() override;
    void playAnimation() override;
    // "item_teach", or the fallback file when "item_teach" has no data.
    void useTeachOr(const std::string& fallback);

    std::string _itemName;
    std::string _itemNameAlt;
};

class TilePropsItemHammer : public TilePropsItem {
protected:
    TilePropsItemHammer() { _className = "TilePropsItemHammer"; }
    friend struct TileFactory;
    void initialize() override;
};

class TilePropsItemCross : public TilePropsItem {
protected:
    TilePropsItemCross() { _className = "TilePropsItemCross"; }
    friend struct TileFactory;
    void initialize() override;
};

class TilePropsItemBird : public TilePropsItem {
protected:
    TilePropsItemBird() { _className = "TilePropsItemBird"; }
    friend struct TileFactory;
    void initialize() override;
};

// Plays towards the side of the screen its target lies on.
class TilePropsItemWrap : public TilePropsItem {
public:
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) override;
    // The board's effect request aims it at its cell first.
    void active(const Animation& a) override {
        if (!a.getCoord().empty()) refreshWithLogic(a.getLogic(), a.getCoord().front());
        TilePropsItem::active(a);
    }

protected:
    TilePropsItemWrap() { _className = "TilePropsItemWrap"; }
    friend struct TileFactory;
    void initialize() override;
};

// The forced swap: its animation runs in the direction of the swap and its
// "movestart" event starts the two pieces.
class TilePropsItemSwap : public TilePropsItem {
protected:
    TilePropsItemSwap() { _className = "TilePropsItemSwap"; }
    friend struct TileFactory;
    void initialize() override { useTeachOr(""); }
    void playAnimation() override;
};

class TilePropsItemRandomCrossHammer : public TilePropsItem {
protected:
    TilePropsItemRandomCrossHammer() { _className = "TilePropsItemRandomCrossHammer"; }
    friend struct TileFactory;
    void initialize() override;
};

class TilePropsItemRandomGenerateMissle : public TilePropsItem {
protected:
    TilePropsItemRandomGenerateMissle() { _className = "TilePropsItemRandomGenerateMissle"; }
    friend struct TileFactory;
    void initialize() override;
};

class TilePropsItemRandomGenerateWrap : public TilePropsItem {
protected:
    TilePropsItemRandomGenerateWrap() { _className = "TilePropsItemRandomGenerateWrap"; }
    friend struct TileFactory;
    void initialize() override;
};

// The reshuffle and undo notices at the screen's centre: their skeleton
// event "shuffle" is the moment the board changes.
class TilePropsNotice : public TileSprite {
protected:
    TilePropsNotice() = default;
    void playAnimation() override;
    // "item_teach" with "item_04_use", or "combo" with "shuffle" without it.
    void useTeachOrCombo();
    // The notice's animation, on the file the kind names.
    std::string _useName;
};

class TilePropsItemShuffle : public TilePropsNotice {
protected:
    TilePropsItemShuffle() { _className = "TilePropsItemShuffle"; }
    friend struct TileFactory;
    void initialize() override;
};

class TilePropsItemRetreat : public TilePropsNotice {
protected:
    TilePropsItemRetreat() { _className = "TilePropsItemRetreat"; }
    friend struct TileFactory;
    void initialize() override { useTeachOrCombo(); }
};

class TilePropsItemRefresh : public TilePropsNotice {
protected:
    TilePropsItemRefresh() { _className = "TilePropsItemRefresh"; }
    friend struct TileFactory;
    void initialize() override { useTeachOrCombo(); }
};

// The sign on an aimed cell.
class TilePropsSelect : public TileSprite {
protected:
    TilePropsSelect() { _className = "TilePropsSelect"; }
    friend struct TileFactory;
    void initialize() override { _spine.files[State::Stand] = "xuanqu_mubiao"; }
    void standAnimation() override { loopStand("xuanqumubiao"); }
};

// A booster's tip on a hinted cell.
class TilePropsTip : public TileSprite {
protected:
    TilePropsTip() { _className = "TilePropsTip"; }
    ~TilePropsTip() override;
    friend struct TileFactory;
    void initialize() override { _spine.files[State::Stand] = "item_use_tips"; }
    void standAnimation() override;
    void playAnimation() override;

    // The tip's number: the kind minus 10034.
    int tipNumber() const { return int32_t(_property.type) - 10034; }

    bool _played = false;
    eng::WeakRef<qk::ParticleGroup> _particle;
};

// The colour-change ball.
class TilePropsTipPowerful : public TilePropsTip {
protected:
    TilePropsTipPowerful() { _className = "TilePropsTipPowerful"; }
    friend struct TileFactory;
    void initialize() override;
    void standAnimation() override;
    void playAnimation() override;
};
