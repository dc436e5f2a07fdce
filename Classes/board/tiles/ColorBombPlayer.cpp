/*
 * Plays colour bombs frame by frame from onLogicUpdate. A request of type Bird is the wave:
 * falling is paused when it begins, boom queues one destroy action per cell after a short
 * countdown, and later updates wait for those actions to leave before endWave resumes falling.
 * Other requests are spreads: listTargets fills _targets, and stepSpread then moves through the
 * shots, the release and the hits to finishSpread. Both paths fetch the plan from _request on each
 * update, as it may be erased between frames, and both finish through endAnimation.
 */
#include "board/tiles/ColorBombPlayer.h"

#include <array>
#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/rules/BombItemLogic.h"
#include "board/rules/SpecialCoverLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "eng/Random.h"

namespace {

using Action = GameBoardActionDataSet;

constexpr float kCurtainSeconds = 0.5f;
constexpr float kWaveLightScale = 3.0f;

// The status test comes first, so a piece already hit, falling, fired or removed is refused even
// when its colour matches.
bool listable(const GameItemData* cell, AnimalTypeConfig color) {
    switch (cell->status) {
    case ItemStatusHit:
    case ItemStatusFalling:
    case ItemStatusBirdFired:
    case ItemStatusRemoved: return false;
    default: break;
    }
    return cell->item.color == color && cell->canBeCoverByBirdAnimal();
}

} // namespace

// Expired entries stay in _wave, so this is a full scan. It is also 0 before boom has run, which
// is why onLogicUpdate tests _boomed before it looks at the wave.
size_t ColorBombPlayer::waveLeft() const {
    size_t n = 0;
    for (const auto& life : _wave)
        if (!life.expired()) ++n;
    return n;
}

void ColorBombPlayer::onAnimationBegan(Animation& request) {
    _targets.clear();
    _shots = 0;
    _hits = 0;
    _countdown = 0.f;
    _releaseLeft = kReleaseFrames;
    _boomed = false;
    _waveDone = false;
    _wave.clear();
    request.stage = StageStart;
    if (!isWave()) return;
    GameBoardLogic* logic = request.getLogic();
    if (!logic || !request.getAction()) return;
    // Stays set through the release frames and the wave; endWave clears it.
    logic->fallingPaused = true;
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, request.coord(0), kWaveLightScale, false);
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, request.coord(1), kWaveLightScale, false);
}

// A spread may end whenever endAnimation is called, but a wave is refused until _waveDone is set,
// so that flag has to be written before the call.
bool ColorBombPlayer::onAnimationEnded(Animation&) { return !isWave() || _waveDone; }

void ColorBombPlayer::onLogicUpdate(float dt) {
    GameBoardActionDataSet* plan = _request.getAction();
    GameBoardLogic* logic = _request.getLogic();
    if (!plan || !logic) {
        // The plan was erased under us: the logic may be gone too, touch nothing.
        _waveDone = true;
        endAnimation();
        return;
    }
    if (!isWave()) {
        stepSpread(logic, plan, dt);
        return;
    }
    if (!_boomed) {
        // Counts updates, not seconds: from 6, the sixth update calls boom, and the wave is first
        // looked at one update later.
        if (--_releaseLeft <= 0) boom();
        return;
    }
    stepWave(logic);
}

void ColorBombPlayer::boom() {
    GameBoardActionDataSet* plan = _request.getAction();
    GameBoardLogic* logic = _request.getLogic();
    // boom is public and may come before the countdown ends; _boomed keeps a second call from
    // scoring and queuing the wave again.
    if (_boomed || !plan || !logic) return;
    _boomed = true;
    const IntCoord first = _request.coord(0);
    const IntCoord second = _request.coord(1);
    GameItemData* a = logic->getCell(first);
    GameItemData* b = logic->getCell(second);
    const bool firstGold = a && a->has(GoldFloor);
    // Gold under either bomb marks every step of the wave, while the covers at the two bomb cells
    // below go by the first cell's gold alone.
    const bool anyGold = firstGold || (b && b->has(GoldFloor));
    if (a) logic->addScoreAction(a, kWaveScore, 1.f);
    logic->explosionHits[IntCoord::NPOS].clear();
    for (GameItemData* cell : logic->itemBook.view.items) {
        if (!cell || cell->none()) continue;
        const int distance = cell->coord.distance_manhattan(first);
        // The value grows by 5 for each step of Manhattan distance from the first bomb: a cell two
        // rows and one column away gets 15, the first bomb's own cell 0.
        auto step = Action::create(BoardActionBirdSpreadStep, float(kWaveFramesPerStep) * float(distance), cell->coord);
        if (!step) continue;
        step->scoreScale = plan->scoreScale;
        step->goldFloorMode = anyGold || cell->has(GoldFloor) ? 1 : 0;
        // Watched through its lifetime: an action erased without its callback
        // has left the wave all the same.
        _wave.push_back(step->lifetime());
        // The move leaves step null, so the lifetime has to be taken before it.
        logic->actionArray.push(ActionListDestroy, std::move(step));
    }
    // Both bombs are cleared after the loop, so its none() test still saw their cells as they
    // were.
    if (a) a->cleanAnimalLikeData();
    if (b) b->cleanAnimalLikeData();
    SpecialCoverLogic::specialCoverAtPos(logic, first, 0, 1.f, false, firstGold, nullptr);
    SpecialCoverLogic::specialCoverAtPos(logic, second, 0, 1.f, false, firstGold, nullptr);
}

void ColorBombPlayer::stepWave(GameBoardLogic* logic) {
    // Completed or erased without a callback: either way the wave has left it.
    if (waveLeft() == 0) endWave(logic);
}

void ColorBombPlayer::endWave(GameBoardLogic* logic) {
    logic->fallingPaused = false;
    // Written before endAnimation, which replaces _request and with it the way to the plan.
    if (GameBoardActionDataSet* plan = _request.getAction()) plan->phase = Action::PHASE_OVER;
    _waveDone = true;
    endAnimation();
}

void ColorBombPlayer::listTargets(GameBoardLogic* logic, GameBoardActionDataSet* plan) {
    GameItemData* bird = logic->getCell(plan->coord1);
    // Marked before the listing, because listable refuses this status and the bomb must not become
    // its own target. finishSpread sets it back to idle.
    if (bird) bird->status = ItemStatusBirdFired;
    // The choice is stored in the plan, not just used here. If there is still no colour, _targets
    // stays empty and the spread runs through its stages without a hit.
    if (plan->color == AnimalColorNone) plan->color = logic->getBirdEliminateColor();
    const AnimalTypeConfig color = plan->color;
    if (color != AnimalColorNone) {
        for (GameItemData* cell : logic->itemBook.view.items)
            if (cell && listable(cell, color)) _targets.push_back(cell->coord);
    }
    if (plan->kind == Animal) {
        for (const IntCoord& c : _targets) {
            GameItemData* cell = logic->getCell(c);
            if (!cell || cell->has(Locker)) continue;
            // Plain animals without a furball are marked as fired, other listed pieces as damaged;
            // StageRelease puts those still damaged back to idle. Cells with a locker keep their
            // status but remain in _targets and are hit too.
            cell->status = cell->isNormalAnimal() && !cell->has(Furball) ? ItemStatusBirdFired : ItemStatusDamaged;
        }
    }
    if (logic->boardView) logic->boardView->showCurtain(kCurtainSeconds);
}

void ColorBombPlayer::_transform(GameBoardLogic* logic, const IntCoord& c, int32_t kind) {
    GameItemData* cell = logic ? logic->getCell(c) : nullptr;
    if (!cell || cell->is(Butterfly) || cell->has(Locker) || cell->has(Furball)) return;
    // A piece that is already special is not converted, though its cell stays listed and is hit
    // later.
    if (cell->special != AnimalColorNone) return;
    // Saved before set() and written back after it, so the new special has the old piece's colour.
    const AnimalTypeConfig color = cell->item.color;
    switch (kind) {
    case Missile: {
        cell->set(Animal);
        cell->item.color = color;
        // The remainder is 0 or 1, giving AnimalRowLine or the value after it with equal chance.
        cell->special = AnimalTypeConfig(eng::random()->lrand48() % 2 + AnimalRowLine);
        break;
    }
    case Wrap:
        cell->set(Animal);
        cell->item.color = color;
        cell->special = AnimalWrap;
        break;
    case Butterfly:
        cell->set(Butterfly);
        cell->item.color = color;
        cell->special = AnimalColorNone;
        break;
    default: return;
    }
    if (logic->boardView) logic->boardView->refreshTile(c, TileZOrderItem);
}

void ColorBombPlayer::hitOne(GameBoardLogic* logic, GameBoardActionDataSet* plan, const IntCoord& c, int sideMask) {
    const float s = plan->scoreScale;
    GameItemData* bird = logic->getCell(plan->coord1);
    // Gold is read at the bomb's cell, not at the cell being hit, so one gold floor there counts
    // for all targets.
    const bool gold = bird && bird->has(GoldFloor);
    SpecialCoverLogic::specialCoverLightUpAtPos(logic, c, s, false);
    BombItemLogic::tryCoverByBird(logic, {c, plan->coord1}, s);
    SpecialCoverLogic::specialCoverAtPos(logic, c, sideMask, s, false, gold, nullptr);
}

void ColorBombPlayer::stepSpread(GameBoardLogic* logic, GameBoardActionDataSet* plan, float dt) {
    switch (_request.stage) {
    case StageStart:
        listTargets(logic, plan);
        _request.stage = StageShots;
        _countdown = 0.f;
        break;
    case StageShots:
        if (_shots < _targets.size()) {
            // The update that brings the countdown to zero or below does not shoot; the next one
            // does. The shot adds 0.05 to the remainder instead of resetting it: with dt 0.03 it
            // goes 0.05, 0.02, -0.01, and after the next shot 0.04.
            if (_countdown > 0.f) {
                _countdown -= dt;
                break;
            }
            if (plan->kind != Animal) _transform(logic, _targets[_shots], plan->kind);
            ++_shots;
            _countdown += kShotSeconds;
        }
        // Checked in the same update as the last shot; an empty list passes straight to the
        // release.
        if (_shots >= _targets.size()) {
            _request.stage = StageRelease;
            _releaseLeft = kReleaseFrames;
        }
        break;
    case StageRelease:
        if (--_releaseLeft > 0) break;
        _request.stage = StageHits;
        if (logic->boardView) logic->boardView->hideCurtain(kCurtainSeconds);
        if (plan->kind == Animal) {
            // A plain spread takes every listed piece at once.
            for (const IntCoord& c : _targets) logic->addItemEffectSide(c.row, c.column, TileSideAll, true);
            // A separate pass, so the side effect is in place on all targets before the first hit
            // runs.
            for (const IntCoord& c : _targets) hitOne(logic, plan, c, 3);
            _hits = _targets.size();
            // A piece whose cover (a furball, a lamp's grade) took the hit
            // stays; it must not wait on and hold the cells below it empty.
            for (const IntCoord& c : _targets) {
                GameItemData* cell = logic->getCell(c);
                if (cell && cell->status == ItemStatusDamaged) cell->status = ItemStatusIdle;
            }
        }
        // Replaces the StageHits set above when nothing is left to hit, as after a plain spread or
        // with an empty list.
        if (_hits >= _targets.size()) _request.stage = StageEnd;
        break;
    case StageHits:
        // Partner spreads hit one target per update, with side mask 0 where the plain spread uses
        // 3.
        if (_hits < _targets.size()) hitOne(logic, plan, _targets[_hits++], 0);
        if (_hits >= _targets.size()) _request.stage = StageEnd;
        break;
    case StageEnd:
        finishSpread(logic, plan);
        break;
    default:
        break;
    }
}

void ColorBombPlayer::finishSpread(GameBoardLogic* logic, GameBoardActionDataSet* plan) {
    const IntCoord b = plan->coord1;
    if (GameItemData* bird = logic->getCell(b)) {
        // Undoes just the mark from listTargets; any other status the cell has taken since is
        // kept.
        if (bird->status == ItemStatusBirdFired) bird->status = ItemStatusIdle;
        logic->addScoreAction(bird, kSpreadScore, 1.f);
        SpecialCoverLogic::specialCoverLightUpAtPos(logic, b, plan->scoreScale, false);
        SpecialCoverLogic::specialCoverAtPos(logic, b, SpecialCoverLogic::kAroundBoth, 1.f, false, false, nullptr);
        // Cleared after the score and the covers, which still work on the bomb's cell as it was.
        bird->cleanAnimalLikeData();
    }
    logic->setNeedCheckFalling(false);
    plan->phase = Action::PHASE_OVER;
    // A plain spread leaves with its animation; the pair spreads go on "over".
    if (plan->type == BoardActionColorSpread) plan->state = ActionStateFinished;
    endAnimation();
}
