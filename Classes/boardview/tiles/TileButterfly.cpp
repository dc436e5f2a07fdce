#include "boardview/tiles/TileButterfly.h"

#include "board/model/GamePlayConfig.h"
#include "veskCore/component/animation/Spine.h"

TileButterfly* TileButterfly::create(AnimalTypeConfig color) {
    return static_cast<TileButterfly*>(TileSprite::create(Butterfly, color));
}

void TileButterfly::initialize() {
    _spine.files[State::Stand] = "butterfly";
    _particleNames[State::Broken] = GamePlayConfig::BRANCH == 1 ? "hd_sm_dead" : format("hd_0%d", _property.color);
}

void TileButterfly::updateSkin() {
    const std::string skin = format("item_0%d", _property.color);
    _spine.skin = _spine.node && _spine.node->findSkin(skin) ? skin : std::string();
    if (!_spine.skin.empty()) _spine.node->setSkin(skin);
}

void TileButterfly::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Color) {
        _property.color = front->getColor();
        updateSkin();
    } else if (front->state == State::Broken) {
        // The flight's timing is the rules'; the look follows it.
        const std::string flight = hasAnimation("move01") ? "move01" : "move";
        loopStand(flight);
        addAnyParticleEffect({"hd_tuowei_2", "hd_tuowei"}, this, -1);
        playSound("sounds/battle_butterfly_dead.mp3", false);
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}
