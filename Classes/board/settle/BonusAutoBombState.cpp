#include "board/settle/BonusAutoBombState.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/BombItemLogic.h"
#include "board/settle/StableStateMachine.h"

void BonusAutoBombState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    frameCount = 0;
    tick = 0;
    if (!GamePlayConfig::BoardViewBonumBomb || !logic) {
        nextState();
        return;
    }
    // Only lets the blast reach furballs sitting on specials; nothing goes off.
    BombItemLogic::bonusTime_RandomBombOne(logic, false);
}

void BonusAutoBombState::update(float) {
    if (stopped || !logic) return;
    frameCount += 1;
    if (frameCount < kQuietFrames) return;
    const int32_t before = tick;
    tick += 1;
    if (before < kAttemptEvery - 1) return;
    tick = 0;
    if (BombItemLogic::bonusTime_RandomBombOne(logic, true)) return;
    BaseStableState* following = nextState();
    // The board is already at rest and its stable moment has passed: no
    // later moment would move the chain on.
    if (logic->stable && logic->handled && machine) machine->change(following);
}
