#pragma once

#include <cstdint>
#include <memory>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/BoardMath.h"
#include "board/model/IntCoord.h"

// What the rule files share: the budgets of the actions they queue, the
// points of their hits and the reach of a rule.

// Budgets in frames; a negative one runs until the view ends the action.
constexpr float kUntilDone = -1.f;
constexpr float kUnlimited = float(GameBoardActionDataSet::UNLIMITED_BUDGET);
constexpr float kOneFrame = 1.f;
constexpr float kPoisonFrames = 2.f;
constexpr float kRafflesiaFrames = 12.f;
constexpr float kGoldFloorFrames = 10000.f;
constexpr float kButterflyBudget = 3000.f;
constexpr float kBirdWrapBudget = 3000.f;

// Points of a layer raised one grade, of a spider hit and of a rafflesia hit.
constexpr int32_t kGradeScore = 400;
constexpr int32_t kSpiderScore = 5;
constexpr int32_t kRafflesiaScore = 500;

// A plan's goldFloorMode when it lays gold floor in both directions.
constexpr int32_t kGoldBothWays = 3;

// Phase words of the plans and hits, beside the action's own.
constexpr const char* kPhasePass = "Pass";
constexpr const char* kPhaseAnimal = "kAnimal";

// An action at c for an element kind, with its removed flag and parameter.
inline std::unique_ptr<GameBoardActionDataSet> makeAction(GameItemActionType type, float budget, const IntCoord& c,
                                                          TileConst kind, bool removed = false, int32_t param = 0) {
    auto action = GameBoardActionDataSet::create(type, budget, c);
    if (!action) return action;
    action->kind = kind;
    action->removed = removed;
    action->param = param;
    return action;
}

// Points of a hit, shown at the cell.
inline void scoreHit(GameBoardLogic* logic, GameItemData* cell, int64_t points) {
    logic->addScoreAction(cell, clampToInt32(points), 1.f);
}

// Counts a target of the kind (and no colour) as met once more at c, times over.
inline void countTarget(GameBoardLogic* logic, const IntCoord& c, int32_t kind, int times = 1) {
    for (int i = 0; i < times; ++i) logic->tryDoOrderList(c, {kind, 0}, 1, false, ItemStatusIdle);
}

// The cell at c on the visible page, or null: no rule reaches further.
inline GameItemData* activeCell(const GameBoardLogic* logic, const IntCoord& c) {
    return logic ? logic->itemBook.view.get(c) : nullptr;
}
