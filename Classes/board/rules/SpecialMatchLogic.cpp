/*
 * Carries out the swap of a pair of special pieces. Most pairs queue a plan that holds the score
 * scale, colours and carried kind for the effect that follows, while points and targets are
 * counted right away. Wrap with line queues no plan and places its six lines through
 * BombItemLogic. Pieces used up by a pair are marked with specialHit so that a later blast does
 * not set them off again. The order of the pair matters: the bird functions take pair[0] as the
 * bird.
 */
#include "board/rules/SpecialMatchLogic.h"

#include <memory>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/RuleHelpers.h"
#include "board/rules/SpecialCoverLogic.h"

namespace {

using Action = GameBoardActionDataSet;
using Pair = SpecialMatchLogic::Pair;

// Flat points for the pair itself, shown at its first cell. The scales below go with the lines
// that the pair fires.
constexpr int32_t kLineLineScore = 500;
constexpr int32_t kWrapLineScore = 1000;
constexpr int32_t kWrapWrapScore = 1500;
constexpr float kLineLineScale = 3.0f;
constexpr float kWrapLineScale = 3.5f;
constexpr float kButterflyPairBudget = 10000.f;
constexpr float kWrapWrapBudget = 20.f;

// Both cells of the pair, or false when either is off the board.
bool cells(GameBoardLogic* logic, const Pair& pair, GameItemData*& a, GameItemData*& b) {
    if (!logic) return false;
    a = logic->getCell(pair[0]);
    b = logic->getCell(pair[1]);
    return a && b;
}

// The list owns the plan; the pointer answered is for filling in its fields straight away and may
// be null.
Action* queue(GameBoardLogic* logic, GameItemActionType type, float budget, const Pair& pair) {
    return logic->actionArray.push(ActionListPlan, Action::create(type, budget, pair[0], pair[1]));
}

// The colour the spread of a colour bomb pair takes.
AnimalTypeConfig spreadColor(const GameBoardLogic* logic, const GameItemData* other) {
    const AnimalTypeConfig c = other->item.color;
    // A partner without a colour of its own leaves the choice to the board.
    return c != AnimalColorNone ? c : logic->getBirdEliminateColor();
}

Action* birdSpread(GameBoardLogic* logic, const Pair& pair, GameItemActionType type, float budget,
                   TileConst carried, float scale) {
    GameItemData* bird = nullptr;
    GameItemData* other = nullptr;
    // The cells come back in pair order, so a caller that passes the bird second would mark the
    // partner as used and read the colour from the bird.
    if (!cells(logic, pair, bird, other)) return nullptr;
    Action* plan = queue(logic, type, budget, pair);
    if (!plan) return nullptr;
    // Used in the pair: a blast reaching it while it spreads must not set it off again.
    bird->specialHit = true;
    plan->color = spreadColor(logic, other);
    plan->kind = carried;
    plan->scoreScale = scale;
    return plan;
}

void butterflyPair(GameBoardLogic* logic, const Pair& pair, GameItemActionType type, int32_t carried, float scale) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) return;
    Action* plan = queue(logic, type, kButterflyPairBudget, pair);
    if (!plan) return;
    plan->phase = kPhasePass;
    plan->scoreScale = scale;
    plan->param = carried;
    // Only the first cell is asked: gold under the second one alone leaves the mode at 0.
    plan->goldFloorMode = first->has(GoldFloor) ? kGoldBothWays : 0;
    DestroyItemLogic::chargeBattery(logic, pair[0]);
    DestroyItemLogic::chargeBattery(logic, pair[1]);
}

} // namespace

void SpecialMatchLogic::birdAndBird(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* a = nullptr;
    GameItemData* b = nullptr;
    if (!cells(logic, pair, a, b)) return;
    if (Action* plan = queue(logic, BoardActionBirdBird, kUntilDone, pair)) {
        plan->scoreScale = GamePlayConfig::ScoreScaleSwapBirdBird;
        // Both birds are marked only when the plan exists that uses them up.
        a->specialHit = true;
        b->specialHit = true;
    }
    // The pair counts once as a combination and twice as a bird, since both pieces are birds.
    countTarget(logic, pair[0], ComboBirdBird);
    countTarget(logic, pair[0], Bird, 2);
}

void SpecialMatchLogic::birdAndWrap(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* bird = nullptr;
    GameItemData* other = nullptr;
    if (!cells(logic, pair, bird, other)) return;
    Action* plan =
        birdSpread(logic, pair, BoardActionBirdWrap, kBirdWrapBudget, Wrap, GamePlayConfig::ScoreScaleSwapBirdWrap);
    if (plan) {
        plan->phase = kPhasePass;
        plan->param = other->getAnimalType();
    }
    countTarget(logic, pair[0], ComboBirdWrap);
    countTarget(logic, pair[0], Bird);
    countTarget(logic, pair[0], Wrap);
}

void SpecialMatchLogic::birdAndLine(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* bird = nullptr;
    GameItemData* other = nullptr;
    if (!cells(logic, pair, bird, other)) return;
    // The carried kind is Missile whichever way the partner's line points; its direction is not
    // passed on.
    birdSpread(logic, pair, BoardActionBirdLine, kUntilDone, Missile, GamePlayConfig::ScoreScaleSwapBirdMissle);
    countTarget(logic, pair[0], ComboBirdLine);
    countTarget(logic, pair[0], Bird);
    countTarget(logic, pair[0], Missile);
}

void SpecialMatchLogic::birdAndColor(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* bird = nullptr;
    GameItemData* other = nullptr;
    if (!cells(logic, pair, bird, other)) return;
    birdSpread(logic, pair, BoardActionColorSpread, kUntilDone, Animal, GamePlayConfig::ScoreScaleSwapBirdAnimal);
    // birdAndWrap and birdAndLine leave the status of the bird as it is; this pair changes it in
    // addition to the specialHit mark.
    bird->status = ItemStatusBirdFired;
}

void SpecialMatchLogic::birdAndButterfly(GameBoardLogic* logic, const Pair& pair) {
    birdSpread(logic, pair, BoardActionBirdButterfly, kUntilDone, Butterfly, GamePlayConfig::ScoreScaleSwapBirdButterfly);
}

void SpecialMatchLogic::lineAndLine(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) return;
    logic->addScoreAction(first, kLineLineScore, 1.f);
    const AnimalTypeConfig c1 = first->item.color;
    const AnimalTypeConfig c2 = second->item.color;
    // Both lines start with the first piece's colour, and the second piece then claims the line of
    // its own direction. A red row line with a blue column line as second gives a red row and a
    // blue column. If the second is a row line too, it colours the row and the first colours the
    // column.
    AnimalTypeConfig rowColor = c1;
    AnimalTypeConfig columnColor = c1;
    if (c1 != c2) {
        if (second->special == AnimalColumnLine) {
            columnColor = c2;
        } else {
            rowColor = c2;
        }
    }
    // Both lines fire from the second cell; the first special never goes off alone.
    if (!second->specialHit) {
        second->bombWave = IntCoord::NPOS;
        second->specialHit = true;
        // One row and one column are fired even if both pieces point the same way.
        const GameItemActionType types[2] = {BoardActionRowLine, BoardActionColumnLine};
        for (GameItemActionType type : types) {
            Action* plan = logic->actionArray.push(ActionListPlan, Action::create(type, kUntilDone, pair[1]));
            if (!plan) continue;
            plan->scoreScale = kLineLineScale;
            plan->color = type == BoardActionRowLine ? rowColor : columnColor;
        }
    }
    countTarget(logic, pair[1], ComboLineLine);
    countTarget(logic, pair[1], Missile, 2);
    // Repeated outside the block above, so the first piece is marked even when the second had been
    // used before.
    first->specialHit = true;
    second->specialHit = true;
}

void SpecialMatchLogic::wrapAndLine(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) return;
    logic->addScoreAction(first, kWrapLineScore, 1.f);
    // Here gold under either piece is enough, and all six lines then lay it both ways.
    const int32_t gold = first->has(GoldFloor) || second->has(GoldFloor) ? kGoldBothWays : 0;
    const IntCoord& c = pair[0];
    const float s = kWrapLineScale;
    using B = BombItemLogic;
    // The lines are placed around the first cell. With it at row 4, column 4, the Missile ones sit
    // at rows 5, 4 and 3 of column 4 and the MissileColumn ones at columns 3, 4 and 5 of row 4.
    // The middle one of each three uses kModePlaced, the outer ones kModePlacedAside.
    B::bombItemToChange(logic, c.bottom(), Missile, B::kModePlacedAside, s, true, gold);
    B::bombItemToChange(logic, c, Missile, B::kModePlaced, s, true, gold);
    B::bombItemToChange(logic, c.top(), Missile, B::kModePlacedAside, s, true, gold);
    B::bombItemToChange(logic, c.left(), MissileColumn, B::kModePlacedAside, s, true, gold);
    B::bombItemToChange(logic, c, MissileColumn, B::kModePlaced, s, true, gold);
    B::bombItemToChange(logic, c.right(), MissileColumn, B::kModePlacedAside, s, true, gold);
    // The six lines leave their own cells alone and none crosses the first
    // cell; the second may slip down a way the lines open before one reaches
    // it. Both pieces are used up here, or they stay on as spent specials.
    B::_removeGameItemBySpecialBomb(logic, c, 0, true);
    B::_removeGameItemBySpecialBomb(logic, pair[1], 0, true);
    countTarget(logic, pair[0], Missile);
    countTarget(logic, pair[0], Wrap);
    countTarget(logic, pair[1], ComboWrapLine);
    countTarget(logic, pair[1], Missile);
    countTarget(logic, pair[1], Wrap);
    first->specialHit = true;
    second->specialHit = true;
}

void SpecialMatchLogic::wrapAndWrap(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) return;
    logic->addScoreAction(first, kWrapWrapScore, 1.f);
    first->specialHit = true;
    second->specialHit = true;
    if (Action* plan = queue(logic, BoardActionWrapWrap, kWrapWrapBudget, pair)) {
        // The plan keeps the two colours in pair order, so pieces of different colours both stay
        // known to it.
        plan->color = first->item.color;
        plan->color2 = second->item.color;
    }
    countTarget(logic, pair[1], ComboWrapWrap);
    countTarget(logic, pair[1], Wrap, 2);
}

void SpecialMatchLogic::lineAndButterfly(GameBoardLogic* logic, const Pair& pair, TileConst lineKind) {
    // Only the two line kinds fly; anything else would hit as a plain butterfly.
    const TileConst carried = lineKind == MissileColumn ? MissileColumn : Missile;
    butterflyPair(logic, pair, BoardActionLineButterfly, carried, GamePlayConfig::ScoreScaleSwapMissleButterfly);
}

void SpecialMatchLogic::wrapAndButterfly(GameBoardLogic* logic, const Pair& pair) {
    // Shares its steps with lineAndButterfly; only the action type, the score scale and the kind
    // in the plan's parameter differ.
    butterflyPair(logic, pair, BoardActionWrapButterfly, Wrap, GamePlayConfig::ScoreScaleSwapWrapButterfly);
}

void SpecialMatchLogic::butterflyAndButterfly(GameBoardLogic* logic, const Pair& pair) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) return;
    if (Action* plan = queue(logic, BoardActionButterflyButterfly, kButterflyPairBudget, pair)) {
        plan->phase = kPhasePass;
        plan->scoreScale = GamePlayConfig::ScoreScaleSwapButterflyButterfly;
    }
    // Unlike butterflyPair, this pair also lights the floors under both cells now. force is false,
    // so a coin block's cell is left out.
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, pair[0], 1.f, false);
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, pair[1], 1.f, false);
    DestroyItemLogic::chargeBattery(logic, pair[0]);
    DestroyItemLogic::chargeBattery(logic, pair[1]);
}

void SpecialMatchLogic::specialSwapBombWithCollide(GameBoardLogic* logic, const Pair& pair, const Callback& done) {
    GameItemData* first = nullptr;
    GameItemData* second = nullptr;
    if (!cells(logic, pair, first, second)) {
        // Nothing to collide: the caller's follow-up still has to run.
        if (done) done();
        return;
    }
    // The follow-up rides on the collision action. Its budget is kUntilDone, so the caller's next
    // step waits until the view ends the collision.
    if (Action* plan = queue(logic, BoardActionSpecialCollision, kUntilDone, pair)) plan->callback = done;
}
