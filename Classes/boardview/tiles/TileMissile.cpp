#include "boardview/tiles/TileMissile.h"

#include "eng/Random.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

bool skeletonExists(const std::string& file) {
    return qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(file) != nullptr;
}

} // namespace

TileMissile* TileMissile::create(TileConst kind, AnimalTypeConfig color) {
    if (kind != Missile && kind != MissileColumn) return nullptr;
    return static_cast<TileMissile*>(TileSprite::create(kind, color));
}

void TileMissile::initialize() {
    TileAnimal::initialize();
    if (_property.color == AnimalColorNone) _property.color = AnimalTypeConfig(eng::random()->randomInt(1, 6));
    const bool row = _property.type == Missile;
    const bool element = skeletonExists("hengxiao_element");
    _spine.files[State::Stand] = element ? "hengxiao_element" : row ? "remove_horizontal" : "remove_vertical";
    if (_property.bonus && (row || skeletonExists("bushu_hsx"))) _spine.files[State::Bonus] = "bushu_hsx";
    _particleNames[State::Broken] = element ? (row ? "element_heng" : "element_shu") : (row ? "town_hx" : "town_sx");
    _soundNames[State::Broken] = "sounds/battle_cross.mp3";
}

void TileMissile::updateSkin() {
    TileSpecialPiece::updateSkin();
    if (_spine.node && !_skinMode && !_property.bonus && _property.type == MissileColumn) _spine.node->setRotation(90.f);
}

std::string TileMissile::bonusShowName() const {
    return format(_property.type == MissileColumn ? "item%d_bushu_sx" : "item%d_bushu_hx", _property.color);
}

void TileMissile::drawBroken(const Animation& front) {
    if (_skinMode) {
        if (hasAnimation("bomb")) _spine.node->setAnimation(0, "bomb", false);
        stopAllActions();
        if (!addShaderEffect(front.getLogic())) addParticleEffect(State::Broken, getParent(), getLocalZOrder() - 1);
        return;
    }
    const std::string bomb = format("item%d_bomb", _property.color);
    if (hasAnimation(bomb)) {
        _spine.node->setAnimation(0, bomb, false);
    } else if (_spine.node) {
        _spine.node->setVisible(false);
    }
    addParticleEffect(State::Broken, getParent(), getLocalZOrder() - 1);
}
