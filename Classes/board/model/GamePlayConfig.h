#pragma once

#include <cstdint>
#include <vector>

#include "board/model/BoardConstants.h"

// Fixed per-kind numbers of the board elements.
class GamePlayConfig {
public:
    // Highest level of a levelled element kind, -1 for any other kind.
    static int32_t getTileMaxGrade(TileConst kind);

    // View layers of the rabbit hat and of the portal ends.
    static TileZOrder getRabbitHatItemType() { return TileZOrderRabbitHat; }
    static TileZOrder getPassEnterItemType() { return TileZOrderPortalEnter; }
    static TileZOrder getPassExitItemType() { return TileZOrderPortalExit; }

    // Score scales of two specials swapped together ("Bird" the colour bomb,
    // "Missle" a line, "Animal" a plain piece).
    static constexpr float ScoreScaleSwapBirdBird = 5.0f;
    static constexpr float ScoreScaleSwapBirdWrap = 4.5f;
    static constexpr float ScoreScaleSwapBirdMissle = 4.0f;
    static constexpr float ScoreScaleSwapBirdButterfly = 4.5f;
    static constexpr float ScoreScaleSwapBirdAnimal = 2.5f;
    static constexpr float ScoreScaleSwapWrapWrap = 0.0f;
    static constexpr float ScoreScaleSwapWrapMissle = 3.5f;
    static constexpr float ScoreScaleSwapWrapButterfly = 4.0f;
    static constexpr float ScoreScaleSwapMissleMissle = 3.0f;
    static constexpr float ScoreScaleSwapMissleButterfly = 4.0f;
    static constexpr float ScoreScaleSwapButterflyButterfly = 1.0f;

    // The developer auto-play: off unless a tester turns it on.
    struct Attack;
    static Attack attack;

    // The won level's bonus sets off the specials left on the board.
    static constexpr bool BoardViewBonumBomb = true;

    // The build's branch: 1 leaves the tint out of a piece's destroy look.
    static constexpr int BRANCH = 6;
    // How the board opens and closes, and the pause before it closes.
    static constexpr int BoardViewShowOpening = 2;
    static constexpr int BoardViewShowClosing = 1;
    static constexpr float BoardViewShowClosingDelay = 0.3f;
    static constexpr int TileShineFrequency = 30;
    static constexpr bool ShuffleUseScale = true;
    static constexpr bool InteractionSuggestEnableSpecial = false;
    static constexpr bool InteractionSuggestEnableLastBlood = false;
};

struct GamePlayConfig::Attack {
    bool enabled = false;
    // Moves given back when a level runs out of them.
    int32_t count = 0;
    // Whole seconds between automatic moves.
    int32_t delay = 10;
    std::vector<int32_t> levels;
};

inline GamePlayConfig::Attack GamePlayConfig::attack;
