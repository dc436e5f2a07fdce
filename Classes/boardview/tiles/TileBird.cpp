#include "boardview/tiles/TileBird.h"

#include "veskCore/component/animation/Spine.h"

namespace {

constexpr int kReleaseOrder = 43;

} // namespace

TileBird* TileBird::create(AnimalTypeConfig color) { return static_cast<TileBird*>(TileSprite::create(Bird, color)); }

void TileBird::drawBroken(Animation& front) {
    setLocalZOrder(kReleaseOrder);
    if (front.getType() == Bird) {
        if (hasAnimation("ball_doublerelease")) {
            _spine.node->setAnimation(0, "ball_doublerelease", false);
            shake(_spine.node->getAnimationDuration("ball_doublerelease"), 0.f, 0.f);
        }
        addParticleEffect("double5xiao", this, 1);
        playSound("sounds/battle_double_five.mp3", false);
        return;
    }
    front.soundId = playSound("sounds/battle_rainbowgems_part1_2.mp3", false);
    if (hasAnimation("ball_release_part1")) {
        _spine.node->setAnimation(0, "ball_release_part1", false);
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
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}
