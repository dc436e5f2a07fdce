#pragma once

#include "boardview/tiles/TileSprite.h"

// A coloured piece: the pattern of the piece family.
class TileAnimal : public TileSprite {
protected:
    TileAnimal() { _className = "TileAnimal"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    void playAnimation() override;
    bool mergeAnimation(Animation& request) override;
    void standAnimation() override;
    void shineAnimation(int n) override;

    // The piece's own skeleton plays "dead", then the destroy animation.
    void playDead();
    // A show request cut short: its callbacks run and the new request plays.
    bool cutShow(Animation& request);
};

// A piece that gives moves.
class TileAddStep : public TileAnimal {
public:
    int32_t getLevel() const override { return int32_t(_property.type) - 64; }

protected:
    TileAddStep() { _className = "TileAddStep"; }
    friend struct TileFactory;

    void standAnimation() override;
    void shineAnimation(int n) override { (void)n; }
};

// A special piece (line or wrap): its skeleton has a skin per colour, or
// else animations named with the colour.
class TileSpecialPiece : public TileAnimal {
protected:
    void updateSkin() override;
    void playAnimation() override;
    void standAnimation() override;
    void shineAnimation(int n) override;

    virtual std::string bonusShowName() const = 0;
    // The skeleton's part of the explosion; the rules keep its timing.
    virtual void drawBroken(const Animation& front);

    // The skin "skin_<colour>" exists, else the animations carry the colour.
    bool _skinMode = false;
};

// The wrap special.
class TileWrap : public TileSpecialPiece {
protected:
    TileWrap() { _className = "TileWrap"; }
    friend struct TileFactory;

    void initialize() override;
    std::string bonusShowName() const override { return format("item%d_bushu_zhadan", _property.color); }
    // The skinned blast's "boom" event calls the request back with 1.
    void drawBroken(const Animation& front) override;
};

// Plays only its broken request; any other completes at once.
class TileChameleon : public TileSprite {
protected:
    TileChameleon() { _className = "TileChameleon"; }
    friend struct TileFactory;

    void playAnimation() override;
};

// Two specials swapped together meet in one view.
class TileCollide : public TileSprite {
protected:
    TileCollide() { _className = "TileCollide"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    // The collision's animation for the request's two cells; empty for none.
    std::string collision(const Animation& front) const;
};

// Two wraps swapped together: the big blast.
class TileCollideWrapWrap : public TileSprite {
protected:
    TileCollideWrapWrap() { _className = "TileCollideWrapWrap"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
};

// The flash of a special mixed with a piece.
class TileMixAnimal : public TileSprite {
protected:
    TileMixAnimal() { _className = "TileMixAnimal"; }
    friend struct TileFactory;

    void playAnimation() override;
    // One streak from the offset (in cells) into the view's centre; done when it ends.
    void playStreak(const eng::Vec2& offset, float degrees, const Callback& done);
};

// The win-streak reward box.
class TileStreak : public TileSprite {
protected:
    TileStreak() { _className = "TileStreak"; }
    friend struct TileFactory;

    void initialize() override;
    void playAnimation() override;
    // The first show's end queues the rewards; the show ends when they have.
    bool onAnimationEnded(Animation& front) override;
    // One reward action completed.
    void onComplete();

    // Queues the reward actions of the streak action; how many were queued.
    int queueRewards(GameBoardLogic* logic, GameBoardActionDataSet* action);

    int _outstanding = 0;
};
