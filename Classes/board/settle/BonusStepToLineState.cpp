/*
 * Turns leftover moves into line specials, one move per piece. onEnter lists the candidates and
 * starts the ticking; update then calls step at a fixed interval, which spends a move, changes a
 * piece and starts its animation, and onLanding scores it. The phase ends once step finds nothing
 * more to convert and the animations still running have landed.
 */
#include "board/settle/BonusStepToLineState.h"

#include <algorithm>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/BombItemLogic.h"
#include "board/settle/StableStateMachine.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "board/hooks/GameBoardDelegate.h"

namespace {

const char* const kFlyEnd = "flyend";
const char* const kMoveParticle = "move_vic";
const char* const kLandingParticle = "town_yuansu_3";
const char* const kLandingSound = "sounds/battle_four_hit.mp3";
constexpr int kLandingParticleZ = 1;

} // namespace

// Animation callbacks hold only a weak reference to this flag. It expires with the state, so a
// late landing is dropped before it touches a destroyed object.
BonusStepToLineState::BonusStepToLineState() : _alive(std::make_shared<bool>(true)) {}

BonusStepToLineState::~BonusStepToLineState() = default;

void BonusStepToLineState::onEnter() {
    BaseStableState::onEnter();
    tick = 0;
    next = nullptr;
    inFlight = 0;
    active = false;
    phase.clear();
    int32_t planned = 0;
    if (logic && !logic->freeMoves && logic->mode && logic->mode->canChangeMoveToStripe()) {
        BombItemLogic::initRandomAnimalChangeList(logic);
        // Only whether this reaches 1 matters: 7 moves and 3 candidates give 3 and the phase
        // starts, while no moves or no candidates skip it.
        planned = int32_t(std::min<int64_t>(logic->movesLeft, int64_t(logic->bonusChangeList.size())));
    }
    if (planned < 1) {
        nextState();
        return;
    }
    active = true;
    // The early returns from here on only skip decoration; active is already set, so pieces are
    // converted without a screen or particle too.
    GameBoardDelegate* screen = logic->delegate;
    if (!screen) return;
    screen->setMoveEffect();
    eng::Node* screenNode = screen->getScreenNode();
    if (!screenNode) return;
    qk::ParticleGroup* effect = qk::ExtendParticleDataManager::getInstance()->createParticleGroupByName(
        kMoveParticle, screenNode->convertToNodeSpace(screen->getMoveCounterWorldPosition()));
    if (!effect) return;
    screenNode->addChild(effect, kMoveParticleZ);
    _moveParticle = effect;
}

void BonusStepToLineState::onExit() {
    BaseStableState::onExit();
    next = nullptr;
    active = false;
    // The weak reference reads null if the effect has already gone with its parent, so only a
    // living node is removed.
    if (eng::Node* effect = _moveParticle.get()) effect->removeFromParentAndCleanup(true);
    _moveParticle = eng::WeakRef<eng::Node>();
}

void BonusStepToLineState::update(float) {
    if (!active) return;
    const int32_t before = tick;
    tick += 1;
    if (before < kStepEvery - 1) return;
    tick = 0;
    step();
}

bool BonusStepToLineState::canConvert(const GameItemData* cell) {
    if (!cell || cell->none() || !cell->isNormalAnimal()) return false;
    if (!isPieceColor(cell->item.color)) return false;
    if (cell->status != ItemStatusIdle || !cell->isAvailable()) return false;
    // A plain piece under one of these covers is refused as well.
    return !cell->hasAny({Furball, Locker, Dandelion, CrystalBottle}) && !cell->hasChest();
}

void BonusStepToLineState::step() {
    if (!logic) return;
    // The list was made at entry; a cell may have changed since.
    IntCoord c = BombItemLogic::getRandomAnimalChangeToLineSpecial(logic);
    while (!c.isnpos() && !canConvert(logic->getCell(c))) c = BombItemLogic::getRandomAnimalChangeToLineSpecial(logic);

    GameBoardDelegate* screen = logic->delegate;
    if (!c.isnpos()) {
        // The move is paid before the piece changes. With none left, the drawn cell is discarded
        // and the ending branch below is taken.
        if (logic->movesLeft > 0) {
            logic->movesLeft -= 1;
            if (screen) screen->setMoveOrTimeCountCallback(logic->movesLeft);
        } else {
            c = IntCoord::NPOS;
        }
    }

    if (c.isnpos()) {
        phase = kFlyEnd;
        active = false;
        // The pieces ran out before the moves.
        if (logic->movesLeft > 0) {
            logic->movesLeft = 0;
            if (screen) screen->setMoveOrTimeCountCallback(0);
        }
        // With animations still running, the last landing ends the phase instead, because phase
        // now holds kFlyEnd.
        if (inFlight == 0) endPhase();
        return;
    }

    GameItemData* cell = logic->getCell(c);
    const int32_t draw = logic->randomObject ? logic->randomObject->rand(0, 1) : 0;
    // A draw of 0 gives AnimalRowLine and 1 the value after it; without a random source it is
    // AnimalRowLine. The colour is kept.
    cell->changeItemType(cell->item.color, AnimalTypeConfig(AnimalRowLine + draw));
    // Must come before the landing can run: without a screen onLanding is called directly below
    // and lowers the count again.
    inFlight += 1;
    if (!screen) {
        onLanding(c);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    screen->playBonusStepAnimation(c, [this, alive, c]() {
        if (alive.lock()) onLanding(c);
    });
}

void BonusStepToLineState::onLanding(const IntCoord& c) {
    // Settled meanwhile: the skip has scored what was left.
    if (!logic || logic->playStatus > GamePlayStatusChecking) return;
    GameItemData* cell = logic->getCell(c);
    if (BoardViewHooks* view = logic->boardView) {
        if (BoardTile* tile = view->refreshTile(c, TileZOrderItem))
            view->addParticleOn(tile, kLandingParticle, kLandingParticleZ);
    }
    // A missing cell only loses its score; the landing is still counted below, or the phase would
    // wait for it forever.
    if (cell) logic->addScoreAction(cell, kLandingScore, 1.f);
    qk::SoundManager::getInstance()->playSound(kLandingSound, false, 1.f);
    if (inFlight > 0) inFlight -= 1;
    if (phase == kFlyEnd && inFlight == 0) endPhase();
}

void BonusStepToLineState::endPhase() {
    active = false;
    if (logic && logic->delegate) logic->delegate->removeMoveEffect();
    // The successor is kept in a local because onExit clears next.
    BaseStableState* following = nextState();
    if (machine) machine->change(following);
}
