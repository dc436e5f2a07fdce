/*
 * Counts updates and asks for one random special to go off each time the count reaches kAttemptAt.
 * When an attempt sets off nothing, the successor is chosen, and the switch is made here only if
 * the board is already stable and handled.
 */
#include "board/settle/BonusLastBombState.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/BombItemLogic.h"
#include "board/settle/StableStateMachine.h"

void BonusLastBombState::onEnter() {
    BaseStableState::onEnter();
    next = nullptr;
    frameCount = 0;
    if (!GamePlayConfig::BoardViewBonumBomb || !logic) nextState();
}

void BonusLastBombState::update(float) {
    if (stopped || !logic) return;
    frameCount += 1;
    if (frameCount < kAttemptAt) return;
    // Restarts either way, so an empty board is not asked every frame.
    frameCount = 0;
    if (BombItemLogic::bonusTime_RandomBombOne(logic, true)) return;
    BaseStableState* following = nextState();
    if (logic->stable && logic->handled && machine) machine->change(following);
}
