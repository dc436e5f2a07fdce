/*
 * Draws a colour bomb while the rules time it. playAnimation takes the front request, and a Broken
 * one goes to drawBroken, which plays the double release or resets the state of a spread. On later
 * updates onLogicUpdate compares the player's shots, hits and stage with _rays, _settled and
 * _released, and draws whatever is still owed. A ray's event leads to reach, which swings the
 * piece and marks its cell. onAnimationEnded closes the spread, so that swings and marks do not
 * outlive it.
 */
#include "boardview/tiles/TileBird.h"

#include <cmath>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/tiles/TileCollectables.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "veskCore/component/animation/Spine.h"

namespace {

constexpr int kReleaseOrder = 43;
constexpr float kSwingSeconds = 0.08f;
constexpr const char* kRayFile = "powershot";

// Whether the spread's partner special has taken the cell.
bool transformed(const GameItemData* cell, int32_t partner) {
    if (!cell) return false;
    // Either line direction counts for both missile kinds, so a Missile partner also accepts a
    // column line.
    switch (partner) {
    case Missile:
    case MissileColumn: return cell->is(Animal) && (cell->special == AnimalRowLine || cell->special == AnimalColumnLine);
    case Wrap: return cell->is(Animal) && cell->special == AnimalWrap;
    case Butterfly: return cell->is(Butterfly);
    default: return false;
    }
}

// The view drawn over the others in a cell (a cover above its piece).
TileSprite* topmostView(BoardViewHooks* view, const IntCoord& c) {
    // Going down from the furball layer to the item layer makes the first hit the highest view. A
    // view that is no TileSprite is passed over.
    for (int layer = TileZOrderFurball; layer >= TileZOrderItem; --layer) {
        if (auto* tile = dynamic_cast<TileSprite*>(view->tileAt(c, layer))) return tile;
    }
    return nullptr;
}

} // namespace

TileBird* TileBird::create(AnimalTypeConfig color) { return static_cast<TileBird*>(TileSprite::create(Bird, color)); }

size_t TileBird::marksShown() const {
    size_t n = 0;
    for (const auto& mark : _marks)
        if (mark) ++n;
    return n;
}

void TileBird::drawBroken(Animation& front) {
    // One above kTransformOrder (42), the order reach gives to transformed pieces.
    setLocalZOrder(kReleaseOrder);
    // A partner bomb means a wave instead of rays. It returns before _spreading is set, and
    // onLogicUpdate skips this case as well.
    if (front.getType() == Bird) {
        if (hasAnimation("ball_doublerelease")) {
            _spine.node->setAnimation(0, "ball_doublerelease", false);
            shake(_spine.node->getAnimationDuration("ball_doublerelease"), 0.f, 0.f);
        }
        addParticleEffect("double5xiao", this, 1);
        playSound("sounds/battle_double_five.mp3", false);
        return;
    }
    // _rays and _settled index the player's target list, so a new spread has to start them at
    // zero.
    _rays = 0;
    _settled = 0;
    _released = false;
    _spreading = true;
    // The id stays in the request so that releaseSpread can stop this sound.
    front.soundId = playSound("sounds/battle_rainbowgems_part1_2.mp3", false);
    if (hasAnimation("ball_release_part1")) {
        _spine.node->setAnimation(0, "ball_release_part1", false);
        // Part two loops because the length of the spread depends on the rules; releaseSpread
        // replaces it with part three.
        if (hasAnimation("ball_release_part2")) _spine.node->addAnimation(0, "ball_release_part2", true);
    }
    addParticleEffect("fiveremove", this, 1);
    playSound("sounds/battle_rainbowgems_die.mp3", false);
}

void TileBird::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Show && playAndContinue(0, "ball_show")) return;
    if (front->state == State::Broken) drawBroken(*front);
    // If playWithPlayer does not take the request, a timed pause moves the queue on.
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

void TileBird::onLogicUpdate(Animation& front, float dt) {
    (void)dt;
    // The drawing follows the rule steps: one ray per listed cell as the rules
    // reach it, the release when they are all reached.
    if (front.state != State::Broken || front.getType() == Bird || !isPlaying()) return;
    GameBoardLogic* logic = front.getLogic();
    const GameBoardActionDataSet* plan = front.getAction();
    if (!logic || !plan) return;
    const std::vector<IntCoord>& listed = bomb().targets();
    // The cap keeps the index inside the list: 5 shots with 4 listed cells draw 4 rays.
    const size_t reached = std::min(bomb().shots(), listed.size());
    while (_rays < reached) shoot(logic, listed[_rays++], plan->kind);
    if (!_released && bomb().stage() >= ColorBombPlayer::StageRelease) releaseSpread(front);
    settleLamps(logic);
}

void TileBird::settleLamps(GameBoardLogic* logic) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    if (!view || !_spreading) return;
    const std::vector<IntCoord>& listed = bomb().targets();
    const size_t hit = std::min(bomb().hits(), listed.size());
    // _settled lasts between updates, so a cell is looked at once: with 2 settled and 4 hits,
    // entries 2 and 3 are handled. A cell without a lamp still advances the counter.
    for (; _settled < hit; ++_settled) {
        auto* lamp = dynamic_cast<TileMagicLamp*>(view->tileAt(listed[_settled], TileZOrderItem));
        if (!lamp) continue;
        lamp->stopAllActions();
        lamp->setRotation(0.f);
        lamp->setScale(1.f);
    }
}

void TileBird::shoot(GameBoardLogic* logic, const IntCoord& target, int32_t partner) {
    BoardViewHooks* view = logic->boardView;
    if (!view) return;
    playSound("sounds/battle_rainbow_hit.mp3", false);
    // The ray's event can come after the bomb's view is gone, so the callback holds a weak
    // reference.
    eng::WeakRef<TileBird> self(this);
    auto hit = [self, logic, target, partner] {
        if (TileBird* bird = self.get()) bird->reach(logic, target, partner);
    };
    qk::Spine* ray = addSpineEffect(false, kRayFile, "shotout", nullptr,
                                    std::map<std::string, Callback>{{"shake", hit}}, this, 1);
    if (!ray) {
        hit();
        return;
    }
    const eng::Vec2 d = view->toPosition(target) - getPosition();
    // The ray is stretched to the distance: a target 250 away gives 250 / 500 = 0.5.
    ray->setScaleX(d.length() / kRayUnit);
    // The angle's sign is flipped for the node: a target straight above has an atan2 of 90 degrees
    // and gives a rotation of -90.
    ray->setRotation(-std::atan2(d.y, d.x) * 180.f / float(M_PI));
    // Without a "shake" event the callback would never run, so the cell is reached at once.
    if (!ray->findEventData("shake")) hit();
}

void TileBird::reach(GameBoardLogic* logic, const IntCoord& target, int32_t partner) {
    BoardViewHooks* view = logic->boardView;
    // A ray that lands after endSpread changes nothing, or its swing would have nobody left to
    // stop it.
    if (!view || !_spreading) return;
    auto* piece = dynamic_cast<TileSprite*>(view->tileAt(target, TileZOrderItem));
    if (piece && transformed(logic->getCell(target), partner)) {
        piece->shine(1);
        piece->setLocalZOrder(kTransformOrder);
        playSound("sounds/battle_four_hit.mp3", false);
        addParticleEffect("town_yuansu_3", piece, 1);
    }
    if (piece) {
        _swing(piece);
        _swinging.emplace_back(piece);
    }
    // The piece swings, but the mark goes on the highest view, where a cover cannot hide it.
    TileSprite* top = topmostView(view, target);
    qk::Spine* mark = top ? addSpineEffect(true, kRayFile, "select", nullptr, nullptr, top, kSelectOrder) : nullptr;
    if (!mark) return;
    // A ray landing after the release marks its cell as already taken.
    if (_released) {
        markDead(mark);
    } else {
        _marks.emplace_back(mark);
    }
}

void TileBird::markDead(qk::Spine* mark) {
    if (!mark->findAnimation("dead")) {
        mark->removeFromParent();
        return;
    }
    skel::TrackEntry* entry = mark->setAnimation(0, "dead", false);
    mark->setTrackCompleteListener(entry, [mark](skel::TrackEntry*) {
        // Holds the mark through its own callback, since leaving the parent may drop the last
        // reference.
        eng::RefPtr<qk::Spine> keep(mark);
        mark->removeFromParent();
    });
}

void TileBird::_swing(eng::Node* piece) {
    if (!piece) return;
    // The view's own stream: a swing never shifts the board's chances.
    const float sign = eng::random()->systemRandom() % 2 == 0 ? -1.f : 1.f;
    // The angle runs from 6 to just under 9 degrees: a remainder of 50 gives 6 + 150 / 101, about
    // 7.5, to either side.
    const float a = (6.f + 3.f * float(eng::random()->systemRandom() % 100) / 101.f) * sign;
    // A piece reached twice would otherwise run two endless swings at once.
    piece->stopActionByTag(kSwingTag);
    // With a = 7 the piece turns to 7, then by -14 to -7, and the next round brings it back to 7.
    eng::Action* swing = eng::RepeatForever::create(eng::Sequence::create(
        eng::RotateTo::create(kSwingSeconds, a), eng::RotateBy::create(kSwingSeconds, -2.f * a)));
    swing->setTag(kSwingTag);
    piece->runAction(swing);
}

void TileBird::releaseSpread(Animation& front) {
    _released = true;
    if (front.soundId != -1) stopSound(front.soundId);
    // -1 means no sound is playing, so a later stop is skipped.
    front.soundId = -1;
    if (hasAnimation("ball_release_part3")) _spine.node->setAnimation(0, "ball_release_part3", false);
    for (const auto& ref : _marks)
        if (qk::Spine* mark = ref.get()) markDead(mark);
    _marks.clear();
}

void TileBird::endSpread() {
    _spreading = false;
    // A reached piece that outlives the spread (a cover took the hit) rests again.
    for (const auto& ref : _swinging) {
        if (eng::Node* piece = ref.get()) {
            piece->stopActionByTag(kSwingTag);
            piece->setRotation(0.f);
        }
    }
    _swinging.clear();
    for (const auto& ref : _marks)
        if (qk::Spine* mark = ref.get()) mark->removeFromParent();
    _marks.clear();
}

bool TileBird::onAnimationEnded(Animation& front) {
    if (front.state == State::Broken) {
        // The last hits may come in the update that ends the spread.
        settleLamps(front.getLogic());
        endSpread();
    }
    return true;
}
