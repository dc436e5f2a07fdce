#pragma once

#include "board/tiles/MissilePlayer.h"
#include "boardview/tiles/TilePieces.h"

// Line special (row 54, column 55): its explosion walks two missiles out.
class TileMissile : public TileSpecialPiece {
public:
    static constexpr float kStepSeconds = MissilePlayer::kStepSeconds;

    static TileMissile* create(TileConst kind, AnimalTypeConfig color);

    int32_t stepsDone() const { return missile().stepsDone(); }
    bool missileStopped(int i) const { return missile().missileStopped(i); }

protected:
    TileMissile() { _className = "TileMissile"; }
    friend struct TileFactory;

    void initialize() override;
    void updateSkin() override;
    std::string bonusShowName() const override;
    void drawBroken(const Animation& front) override;

private:
    const MissilePlayer& missile() const { return static_cast<const MissilePlayer&>(player()); }
};
