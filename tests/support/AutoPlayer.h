#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/rules/SwapItemLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "support/ScriptedBoardView.h"

namespace testsupport {

// Plays a level with the game's own hint: each turn it asks the move search
// for the best swap and makes it the way the player's drag would, then steps
// frames (logic first, then the scripted view) until the board waits again.
class AutoPlayer {
public:
    static constexpr float kFrameTime = 1.f / 60.f;
    static constexpr int kFrameCap = 20000;
    static constexpr int kMoveCap = 500;

    enum MoveResult {
        MovePlayed = 0,
        // The search found no swap.
        MoveNone,
        // The swap logic did not take the swap.
        MoveRefused,
        // The board was not waiting for a swap.
        MoveNotWaiting,
        // The turn did not come back within the frame cap.
        MoveStuck,
    };

    // ---- the swap interaction ----

    // The player's drag of a onto b: answers the swap logic's first answer
    // (0 nothing queued, -1 a refused swap, 1 a swap) after queueing.
    static int swap(GameBoardLogic* logic, const IntCoord& a, const IntCoord& b) {
        if (!logic) return 0;
        const std::vector<IntCoord> pair{a, b};
        const int answer = SwapItemLogic::trySwap(logic, pair, false);
        if (answer == SwapResultBlocked) {
            addSwapAction(logic, GameBoardActionDataSet::create(BoardActionSwapRefused, float(SwapState::kRefusedFrames),
                                                                a, b));
        } else if (answer == SwapResultNoMatch) {
            auto action = GameBoardActionDataSet::create(BoardActionSwap, float(SwapState::kSwapFrames), a, b);
            if (action) {
                action->callback = [logic, a, b]() {
                    SwapItemInfo record(a, b, true);
                    const SwapItemResultType result = SwapItemLogic::trySwap(logic, record, true);
                    swapAfterAction(logic, true, result, record);
                };
            }
            addSwapAction(logic, std::move(action));
        }
        return answer;
    }

    // After the swap animation: a match or a special pair is played, else the
    // pieces go back.
    static void swapAfterAction(GameBoardLogic* logic, bool flag, SwapItemResultType result,
                                const SwapItemInfo& record) {
        if (!logic) return;
        const IntCoord a = record.coords[0];
        const IntCoord b = record.coords[1];
        if (!flag || result <= SwapResultNoMatch) {
            addSwapAction(logic, GameBoardActionDataSet::create(BoardActionSwapBack, float(SwapState::kSwapBackFrames),
                                                                a, b));
            return;
        }
        if (result < SwapResultPairBirdColor) {
            for (int side = 0; side < 2; ++side) {
                if (record.results[size_t(side)] == None) continue;
                dispatchSwapEvent(logic, GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS, {record.results[size_t(side)]},
                                  record.coords[size_t(side)]);
            }
        } else {
            dispatchSwapEvent(logic, GameBoardEvent::EVENT_SWAP_SPECIAL_EFFECTS,
                              {record.results[0], record.results[1]}, b);
        }
        logic->swapedItemAndMatch({a, b});
        if (BoardViewHooks* view = logic->boardView) {
            for (int layer : {TileZOrderItem, TileZOrderChest, TileZOrderCrystalBottle})
                view->swapItemSprite(a, b, layer);
        }
        logic->setNeedCheckFalling(false);
        if (StateMachine* machine = logic->stateMachine.get())
            if (SwapState* swapState = machine->getSwapState()) swapState->nextState = machine->getFallingMatchState();
    }

    static void addSwapAction(GameBoardLogic* logic, std::unique_ptr<GameBoardActionDataSet> action) {
        if (!logic || !action) return;
        logic->actionArray.push(ActionListSwap, std::move(action));
        if (logic->stateMachine) logic->stateMachine->onSwapBegan();
    }

    // ---- playing ----

    AutoPlayer(GameBoardLogic* logic, ScriptedBoardView& view) : _logic(logic), _view(view) {
        // The pass's own lists are started by the view; the swap list by the
        // swap state itself.
        _view.playList(ActionListPlan);
        _view.playList(ActionListDestroy);
        _view.playList(ActionListBooster);
        _view.playList(ActionListFalling);
    }

    // Starts the game when nobody has, and lets the first board settle.
    // False when the turn does not come to waiting within the cap.
    bool start(int frameCap = kFrameCap) {
        if (!_logic || !_logic->stateMachine) return false;
        if (_logic->playStatus == GamePlayStatusNone) _logic->onGameInit();
        // Without an in-level screen nobody answers the target panel.
        if (!_logic->stateMachine->getCurrentState()) _logic->stateMachine->initState();
        if (_logic->playStatus == GamePlayStatusNone) _logic->playStatus = GamePlayStatusPlaying;
        return runUntilTurnEnds(frameCap) >= 0;
    }

    // One frame of play.
    void frame() {
        _logic->updateGame(kFrameTime);
        _view.step();
        ++_frames;
    }

    // Frames until the board waits again or the level has ended; the frames
    // stepped, or -1 at the cap.
    int runUntilTurnEnds(int frameCap = kFrameCap) {
        for (int i = 0; i < frameCap; ++i) {
            if (isWaiting() || ended()) return i;
            frame();
        }
        return isWaiting() || ended() ? frameCap : -1;
    }

    MoveResult playMove(int frameCap = kFrameCap) {
        if (!isWaiting() || ended()) return MoveNotWaiting;
        SwapItemInfo best;
        if (!SwapItemLogic::mostSwap(_logic, best)) return MoveNone;
        lastMove = {best.coords[0], best.coords[1]};
        if (swap(_logic, best.coords[0], best.coords[1]) != SwapResultNoMatch) return MoveRefused;
        // The swap state takes over next frame; until then the board still "waits".
        frame();
        return runUntilTurnEnds(frameCap) < 0 ? MoveStuck : MovePlayed;
    }

    // Plays moves while the level is being played; the moves played. The
    // last move's result tells why it stopped.
    int playToEnd(int moveCap = kMoveCap, int frameCap = kFrameCap) {
        int moves = 0;
        lastResult = MovePlayed;
        while (_logic->playStatus == GamePlayStatusPlaying && moves < moveCap) {
            if (!isWaiting() && runUntilTurnEnds(frameCap) < 0) {
                lastResult = MoveStuck;
                break;
            }
            if (ended()) break;
            lastResult = playMove(frameCap);
            if (lastResult != MovePlayed) break;
            ++moves;
        }
        return moves;
    }

    bool isWaiting() const {
        StateMachine* machine = _logic->stateMachine.get();
        return machine && machine->getCurrentState() && machine->getCurrentState() == machine->getWaitingState();
    }
    bool ended() const { return _logic->playStatus != GamePlayStatusPlaying; }
    int frames() const { return _frames; }

    std::vector<IntCoord> lastMove;
    MoveResult lastResult = MovePlayed;

private:
    // Kinds first, then the world position rounded to points.
    static void dispatchSwapEvent(GameBoardLogic* logic, const char* name, std::vector<int32_t> kinds,
                                  const IntCoord& at) {
        GameBoardEvent event(name);
        event.values = std::move(kinds);
        const eng::Vec2 world = logic->getGameItemWorldPosInView(at);
        event.values.push_back(int32_t(std::lround(world.x)));
        event.values.push_back(int32_t(std::lround(world.y)));
        event.positions.push_back(at);
        event.dispatch();
    }

    GameBoardLogic* _logic;
    ScriptedBoardView& _view;
    int _frames = 0;
};

} // namespace testsupport
