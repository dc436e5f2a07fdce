#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/model/IntCoord.h"
#include "board/settle/BaseStableState.h"
#include "eng/Ref.h"

class GameItemData;
namespace eng {
class Node;
}

// Second bonus state: every move left turns a plain piece into a line
// special, with a star flying from the move counter to it.
class BonusStepToLineState : public BaseStableState {
public:
    // Updates between two conversions.
    static constexpr int32_t kStepEvery = 9;
    static constexpr int32_t kLandingScore = 1500;
    static constexpr int kMoveParticleZ = 10000;

    BonusStepToLineState();
    ~BonusStepToLineState() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // One star has landed on the cell.
    void onLanding(const IntCoord& c);
    // A piece that may still become a line special.
    static bool canConvert(const GameItemData* cell);

    int32_t tick = 0;
    // Conversions whose landing has not come yet.
    int32_t inFlight = 0;
    bool active = false;
    std::string phase;
    // The "move_vic" effect over the move counter while the state runs.
    eng::Node* getMoveParticle() const { return _moveParticle.get(); }

private:
    void step();
    void endPhase();

    // Landings may come after the state is gone.
    std::shared_ptr<bool> _alive;
    eng::WeakRef<eng::Node> _moveParticle;
};
