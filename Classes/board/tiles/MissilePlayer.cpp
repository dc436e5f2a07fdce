/*
 * Runs a line special's explosion as two halves that leave the same cell in opposite directions.
 * onLogicUpdate times the steps: the first hits the own cell and places both halves there, and
 * each later one moves every running half a cell further. A half stops at a missing cell or at a
 * cover that stops it. The plan's goldFloorMode remembers gold for each half, bit 1 for the first
 * and bit 2 for the second. Once both have stopped, onAnimationEnded lets the request end.
 */
#include "board/tiles/MissilePlayer.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/SpecialCoverLogic.h"
#include "eng/Random.h"

bool MissilePlayer::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) {
    // Refusing the kind makes TilePlayer::create return null.
    if (kind != Missile && kind != MissileColumn) return false;
    // A missile made without a colour still shows one.
    if (!isPieceColor(color))
        color = AnimalTypeConfig(eng::random()->randomInt(AnimalColor1, AnimalColor6));
    return TilePlayer::initTile(kind, color, ints);
}

void MissilePlayer::onAnimationBegan(Animation& request) {
    GameBoardActionDataSet* plan = request.getAction();
    // The plan's type outranks the tile's kind, so a Missile tile can explode along a column; the
    // kind decides only without a plan.
    const bool column = plan ? plan->type == BoardActionColumnLine : _kind == MissileColumn;
    _missiles[0] = Half{column ? TileSideTop : TileSideLeft, IntCoord::NPOS, false};
    _missiles[1] = Half{column ? TileSideBottom : TileSideRight, IntCoord::NPOS, false};
    _step = 0;
    _countdown = 0.f;
}

bool MissilePlayer::onAnimationEnded(Animation& request) {
    // The explosion ends only when both missiles have run out.
    if (!_missiles[0].stopped || !_missiles[1].stopped) return false;
    // The plan goes with the animation.
    if (GameBoardActionDataSet* plan = request.getAction()) plan->state = ActionStateFinished;
    return true;
}

void MissilePlayer::onLogicUpdate(float dt) {
    GameBoardActionDataSet* plan = _request.getAction();
    GameBoardLogic* logic = _request.getLogic();
    if (!plan || !logic) {
        // The plan is gone (the board was reset): nothing left to hit.
        _missiles[0].stopped = _missiles[1].stopped = true;
        // Both halves must be marked stopped by now, or onAnimationEnded would refuse and the
        // request would keep playing.
        endAnimation();
        return;
    }
    // The first step runs at once. After that the remainder carries over: with dt 0.02 the
    // countdown goes 0.05, 0.03, 0.01, -0.01, then the next update steps and leaves 0.04.
    if (_countdown > 0.f) {
        _countdown -= dt;
        return;
    }
    runStep(logic, plan);
    _countdown += kStepSeconds;
    if (_missiles[0].stopped && _missiles[1].stopped) endAnimation();
}

void MissilePlayer::runStep(GameBoardLogic* logic, GameBoardActionDataSet* plan) {
    if (_step == 0) {
        stepOwnCell(logic, plan);
    } else {
        stepMissile(logic, plan, 0);
        stepMissile(logic, plan, 1);
    }
    ++_step;
}

void MissilePlayer::stepOwnCell(GameBoardLogic* logic, GameBoardActionDataSet* plan) {
    const IntCoord c = plan->coord1;
    // Set before the lookup, so the halves start from here even when this cell is missing.
    _missiles[0].at = _missiles[1].at = c;
    GameItemData* cell = logic->itemBook.view.get(c);
    if (!cell) return;
    // A piece a colour spread marked comes back; a colour bomb set off there stays set off.
    if (cell->status == ItemStatusBirdFired && cell->special != AnimalBird) cell->status = ItemStatusIdle;
    // Gold is noted before the covers below read goldFloorMode, and counts for both directions.
    if (cell->has(GoldFloor) && !cell->blocked) plan->goldFloorMode |= kGoldBothWays;
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, plan->scoreScale, false);
    // With noPiece set the piece is not hit, but the side and cover effects still run.
    if (plan->noPiece == 0) BombItemLogic::tryCoverByBomb(logic, c, true, 0.f, true, false);
    logic->addItemEffectSide(c.row, c.column, TileSideAll, true);
    SpecialCoverLogic::specialCoverAtPos(logic, c, 0, 0.f, false, plan->goldFloorMode != 0, nullptr);
    // Emptied after the own cell's hits; stepMissile passes this same entry on for every cell it
    // reaches.
    logic->explosionHits[c].clear();
}

void MissilePlayer::stepMissile(GameBoardLogic* logic, GameBoardActionDataSet* plan, int index) {
    Half& half = _missiles[size_t(index)];
    if (half.stopped) return;
    half.at = half.at.site(half.side);
    GameItemData* cell = logic->itemBook.view.get(half.at);
    if (!cell) {
        half.stopped = true;
        return;
    }
    // The half flies on over a cell that is not resting, without hitting it or picking up its
    // gold.
    if (!cell->resting) return;
    const IntCoord c = half.at;
    const int32_t bit = index == 0 ? 1 : 2;
    const float scale = plan->scoreScale;
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, scale, false);
    const int32_t r = BombItemLogic::tryCoverByBomb(logic, c, false, scale, false, false);
    // The bit is never cleared here: if the second cell has gold, that cell and all later ones of
    // this half are covered as gold.
    if (cell->has(GoldFloor) && !cell->blocked) plan->goldFloorMode |= bit;
    if (r != BombItemLogic::CoverStop) {
        logic->addItemEffectSide(c.row, c.column, half.side, true);
    } else {
        // Stopping spares the cells beyond; this one still gets its special cover below.
        half.stopped = true;
    }
    SpecialCoverLogic::specialCoverAtPos(logic, c, 0, scale, false, (plan->goldFloorMode & bit) != 0, nullptr);
    SpecialCoverLogic::doEffectRafflesia(logic, c, logic->explosionHits[plan->coord1], nullptr);
}
