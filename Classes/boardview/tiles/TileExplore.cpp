/*
 * Plays the explore level: a hero who walks road cells to a goal, the gem that sends a light to
 * him, and the signs that only complete their requests. Each playAnimation takes the current
 * request from beginRequest and stops when that gives null. For the hero a Broken request is a
 * step: walk asks getNext for the target, writes it into the request, picks the animation and lets
 * runMoveAction shift the views. The gem finds the hero through the board view and locks him while
 * its particle flies. The hero's face, idle clock and finished flag carry over from one request to
 * the next.
 */
#include "boardview/tiles/TileExplore.h"

#include <algorithm>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "skel/Animation.h"
#include "skel/Event.h"
#include "skel/TrackEntry.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

constexpr int32_t kRoadFirst = 230;
constexpr int32_t kRoadLast = 241;
constexpr TileConst kHeroAlt = TileConst(ExploreHero + 1);
constexpr TileConst kGoal = TileConst(223);
constexpr float kFlightSeconds = 0.6f;
constexpr float kLandSeconds = 0.4f;
constexpr float kStepWithoutSkeleton = 0.3f;
constexpr int kBreakThroughTag = 111;

// Gives the road kind of a cell, 230 to 241, or 0 when the cell is null or has no road. The layers
// are searched before the cell's own kind, so a road lying under a piece is still found.
int32_t roadOf(const GameItemData* cell) {
    if (!cell) return 0;
    for (const auto& [k, item] : cell->layers) {
        if (item.kind >= kRoadFirst && item.kind <= kRoadLast) return item.kind;
    }
    if (cell->kind >= kRoadFirst && cell->kind <= kRoadLast) return cell->kind;
    return 0;
}

} // namespace

// ---- hero ----

GameItemData* TileExploreHero::getNext(GameBoardLogic* logic, const IntCoord& c) {
    // A neighbouring road counts only if its kind can be entered from c's side. A 230 above c is
    // accepted, a 231 above c is not. The first side that fits wins, in the order above, below,
    // left, right.
    if (!logic || c == IntCoord::NPOS) return nullptr;
    // Above, below, left, right: the road kinds that enter from c's side.
    static const int32_t kEntries[4][3] = {{230, 234, 240}, {231, 236, 238}, {232, 235, 239}, {233, 237, 241}};
    GameItemData* neighbours[4];
    for (int side = 0; side < 4; ++side) neighbours[side] = logic->getCell(c.site(side));
    for (int side = 0; side < 4; ++side) {
        const int32_t road = roadOf(neighbours[side]);
        for (int32_t k : kEntries[side]) {
            if (road == k) return neighbours[side];
        }
    }
    // The goal is tried only after all four sides have failed to offer a road, so a hero beside
    // the goal still follows the road while it leads on.
    for (GameItemData* n : neighbours) {
        if (checkFinishing(n)) return n;
    }
    return nullptr;
}

int32_t TileExploreHero::getFaceDirection(GameBoardLogic* logic, const IntCoord& c) {
    // Follows 230 upwards and 231 downwards until a road that decides the face turns up. With a
    // 230 at c and a 234 above it, the loop moves up once and returns -1. A missing cell, one of
    // the second hero form or one without a road gives 1.
    IntCoord at = c;
    // A vertical run takes the face of where it leads; bounded by the board's size.
    for (int guard = 0; guard < 64; ++guard) {
        const GameItemData* cell = logic ? logic->getCell(at) : nullptr;
        const int32_t road = roadOf(cell);
        if (!cell || cell->kind == kHeroAlt || road == 0) return 1;
        switch (road) {
        case 230: at = at.site(TileSideTop); continue;
        case 231: at = at.site(TileSideBottom); continue;
        case 232:
        case 234:
        case 235:
        case 238:
        case 239: return -1;
        default: return 1;
        }
    }
    // Reached only when the loop runs out, as when a 230 lies directly below a 231 and the two
    // send the search back and forth.
    return 1;
}

bool TileExploreHero::checkFinishing(const GameItemData* cell) {
    return cell && cell->has(ExplorePoint, kGoal);
}

bool TileExploreHero::hasBarrier(const GameItemData* cell) { return barrierLevel(cell) > 0; }

// The levels of lock, chest and furball layers come first. Only when their sum is not positive
// does a blocked cell's own level count, and then never below 0. Both hasBarrier and the
// last-level tests in walk rest on this number.
int32_t TileExploreHero::barrierLevel(const GameItemData* cell) {
    if (!cell) return 0;
    const int32_t sum = cell->levelSum({Locker, Chest, Furball});
    if (sum > 0) return sum;
    return cell->blocked ? std::max(0, cell->level()) : 0;
}

void TileExploreHero::initialize() {
    _spine.files[State::Stand] = "path_roles";
    _zOrderOffset = 19;
    _shake = {0.5f, 0.f, 0.f};
}

void TileExploreHero::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    _face = getFaceDirection(logic, coord);
    standAnimation();
    // From here on setTicking(false) no longer stops the ticking, which the idle clock in update
    // depends on.
    _standing = true;
    scheduleUpdate();
    if (_spine.node) _spine.node->getSlotNode(DEFAULT_SLOT_NAME);
}

void TileExploreHero::standAnimation() {
    loopStand(_finished ? "win" : "stand");
    setFlipX(_face == -1);
}

void TileExploreHero::update(float dt) {
    TileSprite::update(dt);
    // The clock runs only while the queue is empty and the goal is not reached, so a running
    // request holds it where it is. It is wound back to 9 seconds before sleep() is called.
    if (_finished || !_animations.empty()) return;
    _idle -= dt;
    if (_idle > 0.f) return;
    _idle = kIdleSeconds;
    sleep();
}

bool TileExploreHero::mergeAnimation(Animation& request) {
    // Sleep and Active requests are mere decoration here: they are called back at once and
    // swallowed, as is every request after the goal. Returning true tells the caller that the
    // request is dealt with, false leaves it to be queued.
    const bool idle = request.state == State::Sleep || request.state == State::Active;
    if (_finished || idle) {
        request.runCallback();
        return true;
    }
    Animation& front = _animations.front();
    // A step does not wait for an idle animation in front of it. That one is moved out and popped
    // before its callback runs, so the callback meets a queue that no longer holds it.
    if ((front.state == State::Sleep || front.state == State::Active) && front.getTimes() > 0) {
        Animation dropped = std::move(front);
        _animations.pop_front();
        dropped.runCallback();
    }
    return false;
}

void TileExploreHero::walk(Animation& front) {
    _idle = kIdleSeconds;
    GameBoardLogic* logic = front.getLogic();
    const IntCoord from = front.coord(0);
    GameItemData* next = _finished ? nullptr : getNext(logic, from);
    if (!next) {
        // No next cell: no step.
        _step = _finished ? kStateAfterGoal : State::Stand;
        loopStand(_finished ? "win" : "stand");
        if (!playWithPlayer(front)) continueAfter(kRunDownSeconds);
        return;
    }
    // The request now names both cells, so that whatever handles it later knows where the step
    // leads.
    front.setCoord({from, next->coord});
    _face = getFaceDirection(logic, next->coord);
    // Set as the last step begins, not when it ends: from here on mergeAnimation turns new
    // requests away and update stops counting.
    _finished = checkFinishing(next);
    const bool barrier = !_finished && hasBarrier(next);
    std::string name = _finished ? "spurt" : "move";
    front.state = _finished ? kStateSpurt : kStateMoving;
    // The break-through's blow and the time before its step starts.
    skel::TrackEntry* blowEntry = nullptr;
    float blowDelay = 0.f;
    if (barrier && hasAnimation("attack")) {
        name = "attack";
        front.state = kStateAttack;
    } else if (barrier) {
        // Wind-up, then the blow; the last level breaks through.
        const int side = from.toward(next->coord);
        // Left and right share number 3 and differ only by the flip. A barrier above gives
        // attack_01_a, followed by attack_01_c2 if one level is left and that animation exists.
        const std::string prefix = format("attack_0%d_", side == TileSideTop ? 1 : side == TileSideBottom ? 2 : 3);
        name = prefix + "a";
        const bool through = barrierLevel(next) == 1 && hasAnimation(prefix + "c2");
        front.state = through ? kStateBreak : kStateAttack;
        const bool windUp = hasAnimation(name);
        if (windUp) _spine.node->setAnimation(0, name, false);
        if (through) {
            blowEntry = windUp ? _spine.node->addAnimation(0, prefix + "c2", false)
                               : _spine.node->setAnimation(0, prefix + "c2", false);
            // The hero may move only after the wind-up and after the start event inside the blow.
            // A wind-up of 0.5 seconds and a start at 0.2 give a delay of 0.7.
            blowDelay = windUp ? _spine.node->getAnimationDuration(name) : 0.f;
            if (const skel::Event* start = _spine.node->findEvent(blowEntry, "start")) blowDelay += start->getTime();
            name.clear();
        }
        if (windUp && !through) {
            const std::string blow = prefix + "b";
            if (hasAnimation(blow)) _spine.node->addAnimation(0, blow, false);
            // Without a c2 the last level ends in c after the blow, and the hero stays on his
            // cell.
            if (barrierLevel(next) == 1 && hasAnimation(prefix + "c")) {
                _spine.node->addAnimation(0, prefix + "c", false);
            }
            name.clear();
        }
    }
    skel::TrackEntry* stepEntry = hasAnimation(name) ? _spine.node->setAnimation(0, name, false) : nullptr;
    if (_spine.node) {
        _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& event) {
            if (event == "shake") shake();
            if (event == "turn") setFlipX(_face == -1);
        });
    }
    setFlipX(_face == -1);
    // A barrier that is hit but not broken through reaches neither of these calls, so nothing
    // changes place.
    if (!barrier) runMoveAction(logic, next->coord, stepEntry, 0.f, false);
    if (blowEntry) runMoveAction(logic, next->coord, blowEntry, blowDelay, true);
    // The step's end stays the rules' own.
    _step = front.state;
    // The kind of step survives in _step only, because the request goes back to Broken before
    // playWithPlayer gets it.
    front.state = State::Broken;
    if (!playWithPlayer(front)) continueAfter(kRunDownSeconds);
}

void TileExploreHero::runMoveAction(GameBoardLogic* logic, const IntCoord& next, skel::TrackEntry* entry,
                                    float delay, bool breakThrough) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    if (!view) return;
    float seconds = kStepWithoutSkeleton;
    if (_spine.node && entry && entry->getAnimation()) {
        const skel::Event* over = _spine.node->findEvent(entry, "over");
        const skel::Event* start = _spine.node->findEvent(entry, "start");
        // The move lasts from start to over: events at 0.2 and 0.6 seconds give 0.4. A missing
        // over is replaced by the animation's full length, a missing start by 0.
        seconds = (over ? over->getTime() : entry->getAnimation()->getDuration()) - (start ? start->getTime() : 0.f);
        seconds = std::max(0.f, seconds);
    }
    const eng::Vec2 here = getPosition();
    const GameItemData* cell = logic->getCell(next);
    auto* piece = dynamic_cast<TileSprite*>(view->tileAt(next, TileZOrderItem));
    // If the board view already gives the hero for the next cell, he must not be sent back as his
    // own counterpart.
    if (piece == this) piece = nullptr;
    // Builds a fresh action on each call. The target is the hero's position from before his own
    // move, which starts further down.
    auto moveHere = [seconds, here] {
        return eng::Sequence::create(eng::MoveTo::create(seconds, here), eng::Place::create(here));
    };
    if (breakThrough && cell && (cell->has(Locker) || cell->hasChest())) {
        if (piece) {
            // A piece moved meanwhile (the rules took it elsewhere) stays where it went.
            const eng::Vec2 setUp = piece->getPosition();
            eng::Action* check = eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create([piece, setUp, moveHere] {
                if (piece->getPosition() != setUp) return;
                eng::Action* move = moveHere();
                move->setTag(kBreakThroughTag);
                piece->runAction(move);
            }));
            check->setTag(kBreakThroughTag);
            piece->runAction(check);
        } else if (cell->hasChest()) {
            // The chest lets its piece out during the blow: the one there then takes the place.
            runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create([this, view, next, moveHere] {
                // Looked up only when the delay is over, since there was no item view on the cell
                // when the blow began.
                auto* later = dynamic_cast<TileSprite*>(view->tileAt(next, TileZOrderItem));
                if (later && later != this) later->runAction(moveHere());
            })));
        }
    } else if (!breakThrough && piece) {
        piece->runAction(eng::Sequence::create(eng::DelayTime::create(delay), moveHere()));
    }
    const eng::Vec2 there = view->toPosition(next);
    runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::MoveTo::create(seconds, there),
                                    eng::Place::create(there), eng::DelayTime::create(0.1f)));
}

void TileExploreHero::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    switch (front->state) {
    case State::Sleep:
        if (playAndContinue(0, "sleep")) return;
        break;
    case State::Active:
        _idle = kIdleSeconds;
        if (playAndContinue(0, "excite")) return;
        break;
    case State::Broken: walk(*front); return;
    default: break;
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

// ---- power gem ----

void TileExplorePower::initialize() {
    _spine.files[State::Stand] = "path_gems";
    _spine.skin = format("skin_%d", _property.color);
}

void TileExplorePower::updateSkin() { applyColorSkin(); }

void TileExplorePower::standAnimation() { loopStand("stand"); }

void TileExplorePower::shineAnimation(int n) {
    (void)n;
    if (!hasAnimation("show")) return;
    // The looping stand is queued behind the single show, so the gem returns to rest without
    // another request.
    _spine.node->setAnimation(0, "show", false);
    if (hasAnimation("stand")) _spine.node->addAnimation(0, "stand", true);
}

TileSprite* TileExplorePower::findHero(GameBoardLogic* logic) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    if (!view) return nullptr;
    for (GameItemData* cell : logic->itemBook.page.items) {
        if (!cell || (cell->kind != ExploreHero && cell->kind != kHeroAlt)) continue;
        // A hero cell without a view does not end the search; the scan goes on to the next cell.
        if (auto* hero = dynamic_cast<TileSprite*>(view->tileAt(cell->coord, TileZOrderItem))) return hero;
    }
    return nullptr;
}

eng::Vec2 TileExplorePower::destination(const TileSprite* hero) const {
    if (!hero) return getPosition();
    qk::Spine* skeleton = hero->getSpine();
    eng::Node* slot = skeleton ? skeleton->findSlotNode(DEFAULT_SLOT_NAME) : nullptr;
    // A slot position of exactly zero counts as unusable, and the hero's own position serves
    // instead. Otherwise the point passes through world space into the space of the gem's parent,
    // where the particle flies.
    if (slot && getParent() && skeleton->getSlotPosition(DEFAULT_SLOT_NAME) != eng::Vec2::ZERO) {
        return getParent()->convertToNodeSpace(skeleton->convertToWorldSpace(skeleton->getSlotPosition(DEFAULT_SLOT_NAME)));
    }
    return hero->getPosition();
}

void TileExplorePower::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    switch (front->state) {
    case State::Destroy:
        // Destroy and Broken share one path from here, so either one sends the light.
        front->state = State::Broken;
        break;
    case State::Color:
        takeColor(front->getColor());
        continueAfter(kRunDownSeconds);
        return;
    default: break;
    }
    if (front->state != State::Broken) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    auto* hero = dynamic_cast<TileExploreHero*>(findHero(front->getLogic()));
    if (hero && !hero->finished() && getParent()) {
        // The hero's own clock ends the lock, whatever becomes of the gem.
        hero->lockAnimation();
        hero->active(Animation().setLogic(front->getLogic()));
        // Runs out after 0.6 + 0.4 = 1.0 seconds, the time of the flight and the landing. The lock
        // is taken before active() is called, so that request arrives while the lock holds.
        hero->scheduleOnce([hero] { hero->unlockAnimation(); }, kFlightSeconds + kLandSeconds);
        eng::Node* flying = addParticleEffect(format("blq_path_%d", _property.color), getParent(), 40);
        if (flying) {
            // The gem disappears only if the particle was created to take its place.
            setVisible(false);
            const eng::Vec2 to = destination(hero);
            flying->runAction(eng::Sequence::create(
                eng::Spawn::create(
                    eng::createEase(eng::EaseKind::In, bezierTo(kFlightSeconds, flying->getPosition(), to), 0.5f),
                    eng::createEase(eng::EaseKind::In, eng::ScaleTo::create(kFlightSeconds, 0.4f), 0.5f)),
                eng::DelayTime::create(kLandSeconds), eng::Hide::create()));
        }
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

// ---- road and signs ----

void TileExploreSign::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    // With its count at zero the request goes back through beginRequest. The recursion works
    // through the queue and ends when beginRequest returns null.
    front->setTimes(0);
    playAnimation();
}

void TileExploreRoad::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    (void)logic;
    // Colours the roads like a chessboard: column 2, row 3 adds up to 5 and is black, its direct
    // neighbours are white.
    _spine.skin = (coord.column + coord.row) % 2 != 0 ? "black" : "white";
    if (_spine.node) _spine.node->setSkin(_spine.skin);
}
