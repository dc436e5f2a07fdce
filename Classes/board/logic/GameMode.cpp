/*
 * Runs the rules of a level around the board logic: starting play, charging moves, collecting
 * ingredients and deciding when the level is over. Play begins in onGameInit, which passes
 * startPlay on as a callback; startPlay opens the level and enters the state machine's first
 * state. The counters the modes work on, such as movesLeft and ingredientsCollected, belong to
 * GameBoardLogic. The level's targets are copied there by initModeSpecial, which has to happen
 * before reachEndCondition can judge them.
 */
#include "board/logic/GameMode.h"

#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/BoardMath.h"
#include "board/model/GamePlayConfig.h"
#include "board/model/Level.h"
#include "board/rules/ProductItemLogic.h"
#include "eng/Log.h"
#include "board/hooks/GameBoardDelegate.h"
#include "board/hooks/GoalFormHooks.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace {

constexpr int32_t kFiveMovesLeft = 5;

} // namespace

std::function<int32_t()> OrderMode::topLevelSource;

// The name is only stored; it does not pick the class.
std::unique_ptr<GameMode> GameMode::create(GameBoardLogic* logic, const std::string& name) {
    std::unique_ptr<GameMode> mode = std::make_unique<OrderMode>(logic);
    mode->name = name;
    return mode;
}

void GameMode::afterFail() {
    // Set directly: the status change that asked us would ask again.
    if (logic) logic->playStatus = GamePlayStatusFailed;
}

void GameMode::onGameInit() {
    if (!logic) return;
    auto start = [this](eng::Node* panel) { startPlay(panel); };
    // Without a screen nothing would answer, and the level would never start.
    if (logic->delegate) {
        // The callback holds a bare this, so the mode has to live until the panel has answered.
        logic->delegate->playLevelTargetPanelAnim(start);
    } else {
        start(nullptr);
    }
    if (logic->boardView) logic->boardView->animalStartTimeScale();
    logic->stopWaitingOperation();
}

void GameMode::startPlay(eng::Node* panel) {
    if (!logic) return;
    // Comes before initState, whose first state runs the logic's setup on entry and so already
    // finds the level playing.
    logic->playStatus = GamePlayStatusPlaying;
    if (logic->stateMachine) logic->stateMachine->initState();
    if (GameBoardDelegate* screen = logic->delegate) {
        screen->initWithPanel();
        screen->setAllTouchEnable(true);
    }
    qk::UIBase* form = qk::UIManager::getInstance()->popUpFormByName("goal", true);
    // The cast gives null both for no form and for a form of another kind; play then goes on
    // without the panel.
    if (auto* goal = dynamic_cast<GoalFormHooks*>(form)) goal->initWithPanel(panel, logic->delegate);
}

// ---- MoveMode ----

void MoveMode::addSteps(int n) {
    if (!logic) return;
    logic->movesLeft = clampedSum(logic->movesLeft, n);
    if (logic->delegate) logic->delegate->setMoveOrTimeCountCallback(logic->movesLeft);
}

void MoveMode::afterFail() {
    if (!logic || !logic->delegate) return;
    // Running out of moves offers a revive, while a failure with moves left goes straight to the
    // fail form. The play status is not touched here, unlike in the base.
    if (logic->movesLeft < 1) {
        logic->delegate->popupFormRevive();
    } else {
        logic->delegate->popupFormFail();
    }
}

void MoveMode::useMove() {
    if (!logic) return;
    logic->movesLeft = clampedSum(logic->movesLeft, -1);
    if (logic->movesLeft == 0 && GamePlayConfig::attack.enabled) logic->movesLeft = GamePlayConfig::attack.count;
    if (GameBoardDelegate* screen = logic->delegate) {
        screen->setMoveOrTimeCountCallback(logic->movesLeft);
        // Tested for equality, so the effect plays as a move takes the count from 6 to 5, and
        // again if added moves lift it and it comes down to 5 once more.
        if (logic->movesLeft == kFiveMovesLeft) screen->playRemainFiveMoveEffect();
    }
}

bool MoveMode::reachEndCondition() { return logic && logic->movesLeft < 1; }

// ---- OrderMode ----

void OrderMode::initModeSpecial(Level* level) {
    if (!logic || !level) return;
    logic->ingredientsTotal = level->ingredients;
    logic->ingredientInterval = level->ingredientSpawnDensity;
    logic->targetBook = level->getTargets();
    logic->addToOrderList();

    int32_t onBoard = logic->getIngredientsOnScreen();
    std::vector<GameItemData*> candidates;
    for (GameItemData* cell : logic->itemBook.view.items) {
        const GameItem* spawner = cell ? cell->layer(Producer) : nullptr;
        if (spawner && spawner->kind == ProductItemLogic::kIngredientProducer) candidates.push_back(cell);
    }
    RandomObject* random = logic->randomObject.get();
    // A drawn cell that already holds an ingredient or is no normal piece still uses up a try.
    // With fewer usable spawners than wanted ingredients the loop therefore ends at the limit of
    // 300 and leaves the rest unplaced.
    for (int tries = 0; random && onBoard < level->ingredientsOnScreen && !candidates.empty() &&
                        tries < kIngredientPlaceTries;
         ++tries) {
        GameItemData* cell = *random->random(candidates.begin(), candidates.end());
        if (cell->kind == Rabbit || !cell->isNormalAnimal()) continue;
        cell->set(Rabbit).values = {random->rand(0, 1)};
        ++onBoard;
    }
    if (onBoard == 0 && level->ingredients > 0) ProductItemLogic::shoundCome(logic, Rabbit);
}

void OrderMode::afterSwap(const IntCoord& c) { tryCollectIngredient(c); }

void OrderMode::afterStable(const IntCoord& c) { tryCollectIngredient(c); }

bool OrderMode::reachEndCondition() {
    if (!logic) return false;
    // A score target ends the level early only on the player's top level; a
    // replayed level plays its moves out.
    if (logic->targetBook.finished(logic->score)) {
        // With 8 moves left and the targets met, a level without a score target ends at once. With
        // one, level 12 plays on while the top level is 15, until the moves run out.
        if (!logic->targetBook.get(ScoreTarget)) return true;
        // Calling an empty std::function throws, hence the test.
        const int32_t top = topLevelSource ? topLevelSource() : -1;
        if (top == logic->levelNumber) return true;
    }
    return logic->movesLeft < 1;
}

bool OrderMode::tryCollectIngredient(const IntCoord& c) {
    if (!logic) return false;
    GameItemData* cell = logic->getCell(c);
    if (!cell || cell->none() || !cell->has(RabbitHat) || cell->kind != Rabbit) return false;
    // Already on its way out: a second look at the cell must not count it again.
    if (cell->status == ItemStatusRemoved) return false;
    logic->ingredientsCollected = clampedSum(logic->ingredientsCollected, 1);
    cell->status = ItemStatusRemoved;
    logic->addScoreAction(cell, kIngredientScore, 1.0f);
    // The destroy step plays the collection and clears the cell.
    if (auto action = GameBoardActionDataSet::create(BoardActionIngredientCollected, c))
        logic->actionArray.push(ActionListDestroy, std::move(action));
    ProductItemLogic::shoundCome(logic, Rabbit);
    ProductItemLogic::resetStep(logic, Rabbit);
    return true;
}
