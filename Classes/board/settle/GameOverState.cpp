/*
 * Counts frames from entry and passes the level on the update after the quiet ones: with 30 quiet
 * frames, the 31st update does it.
 */
#include "board/settle/GameOverState.h"

#include "board/logic/GameBoardLogic.h"
#include "board/settle/StableStateMachine.h"

void GameOverState::onEnter() {
    frameCount = 0;
    next = nullptr;
}

void GameOverState::onExit() { next = nullptr; }

void GameOverState::update(float) {
    const int32_t before = frameCount;
    frameCount += 1;
    if (before < kQuietFrames) return;
    // Copied first, so the status can still be set if leaving the machine resets this state's
    // logic pointer.
    GameBoardLogic* board = logic;
    if (machine) machine->onExit();
    if (board) board->setGamePlayStatus(GamePlayStatusPassed);
}
