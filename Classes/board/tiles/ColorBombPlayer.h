#pragma once

#include <memory>
#include <vector>

#include "board/tiles/TilePlayer.h"

// Colour bomb. A single bomb spreads over its colour in stages (list, shots,
// release, hits, end); two bombs together send one wave action to every cell
// and hold falling back until the wave has passed.
class ColorBombPlayer : public TilePlayer {
public:
    static constexpr float kShotSeconds = 0.05f;
    // Frames the release plays before the hits begin.
    static constexpr int kReleaseFrames = 6;
    static constexpr int kWaveFramesPerStep = 5;
    static constexpr int32_t kWaveScore = 5000;
    static constexpr int32_t kSpreadScore = 300;

    // Stages of a single bomb's spread.
    enum Stage : int32_t {
        StageStart = 0,
        StageShots = 2,
        StageRelease = 3,
        StageHits = 4,
        StageEnd = 11,
    };

    void onLogicUpdate(float dt) override;
    // The two-bomb animation reached its blast: score, queue the wave, clear
    // both bombs.
    void boom();

    const std::vector<IntCoord>& targets() const { return _targets; }
    // Listed cells reached so far, one every kShotSeconds.
    size_t shots() const { return _shots; }
    // Listed cells hit so far.
    size_t hits() const { return _hits; }
    int32_t stage() const { return _request.stage; }
    // Wave actions not yet completed.
    size_t waveLeft() const;

    // Turns the reached cell into the partner special (carried kind k).
    static void _transform(GameBoardLogic* logic, const IntCoord& c, int32_t kind);

protected:
    friend class TilePlayer;
    ColorBombPlayer() = default;
    void onAnimationBegan(Animation& request) override;
    bool onAnimationEnded(Animation& request) override;

private:
    bool isWave() const { return _request.getType() == Bird; }
    void stepSpread(GameBoardLogic* logic, GameBoardActionDataSet* plan, float dt);
    void listTargets(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    void hitOne(GameBoardLogic* logic, GameBoardActionDataSet* plan, const IntCoord& c, int sideMask);
    void finishSpread(GameBoardLogic* logic, GameBoardActionDataSet* plan);
    void stepWave(GameBoardLogic* logic);
    void endWave(GameBoardLogic* logic);

    std::vector<IntCoord> _targets;
    size_t _shots = 0;
    size_t _hits = 0;
    float _countdown = 0.f;
    int _releaseLeft = 0;
    bool _boomed = false;
    bool _waveDone = false;
    std::vector<std::weak_ptr<const void>> _wave;
};
