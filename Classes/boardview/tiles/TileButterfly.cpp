/*
 * Draws the butterfly piece and its flight to a target. A butterfly's own break request makes
 * playAnimation pick a flight animation, hang skeletons for the carried special on two slots and
 * set _released; the next setTilePosition then starts a flight instead of moving the view at once.
 * When the request ends, onAnimationEnded plays the arrival and clears _released and _flying. The
 * order matters, because a position set before _released is applied as an ordinary move.
 */
#include "boardview/tiles/TileButterfly.h"

#include <cmath>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/GamePlayConfig.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

constexpr const char* kAttachFile = "rotation";
constexpr int kArcPoints = 16;
// The loop's radius: half a cell.
constexpr float kArcRadius = 35.f;

bool isLine(int32_t kind) { return kind == Missile || kind == MissileColumn; }

std::string attachSlot(int n) { return n == 1 ? "yuansu01" : "yuansu02"; }

} // namespace

TileButterfly* TileButterfly::create(AnimalTypeConfig color) {
    return static_cast<TileButterfly*>(TileSprite::create(Butterfly, color));
}

void TileButterfly::initialize() {
    _spine.files[State::Stand] = "butterfly";
    _particleNames[State::Broken] = GamePlayConfig::BRANCH == 1 ? "hd_sm_dead" : format("hd_0%d", _property.color);
}

void TileButterfly::updateSkin() {
    const std::string skin = format("item_0%d", _property.color);
    // An empty skin name records that the skeleton lacks this colour, and its current skin is then
    // left alone.
    _spine.skin = _spine.node && _spine.node->findSkin(skin) ? skin : std::string();
    if (!_spine.skin.empty()) _spine.node->setSkin(skin);
}

std::string TileButterfly::flightName(const qk::Spine* skeleton, int32_t carried) {
    if (!skeleton) return std::string();
    // A special whose own animation is missing falls through to move01, then to move, which is
    // returned without a check. Only a null skeleton gives an empty name.
    if (isLine(carried) && skeleton->findAnimation("move02")) return "move02";
    if (carried == Wrap && skeleton->findAnimation("move03")) return "move03";
    return skeleton->findAnimation("move01") ? "move01" : "move";
}

eng::ActionInterval* TileButterfly::flightTo(const eng::Vec2& from, const eng::Vec2& to) {
    // A loop on a circle beside the start, on the target's side, turning
    // with it; then straight on.
    const float side = to.x >= from.x ? -1.f : 1.f;
    // Offsets are relative to the start. For a target to the right side is -1, so k=4 gives (-35,
    // 35), k=8 gives (-70, 0) and k=16 is back at the start.
    eng::PointArray loop;
    for (int k = 0; k <= kArcPoints; ++k) {
        const float t = float(k) / float(kArcPoints) * 2.f * float(M_PI);
        loop.emplace_back(side * kArcRadius * (1.f - std::cos(t)), kArcRadius * std::sin(t));
    }
    // The loop and one full turn share kArcSeconds, so the straight part begins from the start
    // point at the original angle.
    return eng::Sequence::create(eng::Spawn::create(eng::CatmullRomBy::create(kArcSeconds, loop),
                                                    eng::RotateBy::create(kArcSeconds, side * -360.f)),
                                 eng::MoveTo::create(kApproachSeconds, to), eng::Place::create(to));
}

void TileButterfly::setTilePosition(const eng::Vec2& at) {
    // While a flight is under way, later positions go straight to the base class and do not start
    // a second flight.
    if (!_released || _flying) {
        TileSprite::setTilePosition(at);
        return;
    }
    _flying = true;
    stopAllActions();
    eng::Action* flight = flightTo(getPosition(), at);
    // The tag lets arrive stop this action alone.
    flight->setTag(kFlightTag);
    runAction(flight);
    _trail = eng::WeakRef<eng::Node>(addAnyParticleEffect({"hd_tuowei_2", "hd_tuowei"}, this, -1));
}

size_t TileButterfly::attachedCount() const {
    return getSlotChildren(attachSlot(1)).size() + getSlotChildren(attachSlot(2)).size();
}

void TileButterfly::addAttach(int32_t carried, AnimalTypeConfig color) {
    const char* animation = isLine(carried) ? "rotation_hengshu" : carried == Wrap ? "rotation_zhadan" : nullptr;
    if (!animation || !_spine.node) return;
    // A line special rides as two skeletons, one in each slot, a wrap as one; other kinds return
    // above with none.
    for (int n = 1; n <= (isLine(carried) ? 2 : 1); ++n) {
        qk::Spine* attach = qk::Spine::create(kAttachFile);
        if (!attach || !attach->findAnimation(animation)) continue;
        attach->setSkin(format("item%d", color));
        attach->setAnimation(0, animation, true);
        addSlotChild(attachSlot(n), attach);
    }
}

void TileButterfly::removeAttach() {
    removeAllSlotChildren(attachSlot(1), true);
    removeAllSlotChildren(attachSlot(2), true);
}

void TileButterfly::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Color) {
        _property.color = front->getColor();
        updateSkin();
    } else if (front->state == State::Broken && front->getType() == Butterfly) {
        // The rules keep the flight's timing and place the butterfly at the
        // target when it takes off; the drawing flies it there meanwhile.
        const GameBoardActionDataSet* plan = front->getAction();
        const int32_t carried = plan ? plan->param : 0;
        const std::string flight = flightName(_spine.node, carried);
        if (!flight.empty()) {
            loopStand(flight);
            const bool special = flight == "move02" || flight == "move03";
            const AnimalTypeConfig c =
                plan && isPieceColor(plan->color2) ? AnimalTypeConfig(plan->color2) : _property.color;
            if (special) addAttach(carried, c);
        }
        // Set even when no flight animation was found, so the view still travels to its target.
        _released = true;
    }
    // A request the player does not take still has to end, so a timed wait finishes it.
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

void TileButterfly::arrive() {
    removeAttach();
    stopActionByTag(kFlightTag);
    // A flight stopped in mid-turn would leave the view tilted.
    setRotation(0.f);
    if (getParent()) addParticleEffect(State::Broken, getParent(), kArrivalOrder);
    playSound("sounds/battle_butterfly_dead.mp3", false);
    if (_trail && _spine.node) _spine.node->setVisible(false);
}

bool TileButterfly::onAnimationEnded(Animation& front) {
    if (front.state == State::Broken && _released) {
        // The arrival plays only if setTilePosition really started a flight; the flags are cleared
        // either way, so the next position is applied directly.
        if (_flying) arrive();
        _released = false;
        _flying = false;
    }
    return true;
}
