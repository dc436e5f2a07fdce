/*
 * Draws the line special and its explosion along a row or a column. initialize picks the skeleton,
 * particle and sound files according to which skeleton data exists, and drawBroken later plays the
 * fullest explosion the loaded skeleton has animations for. At best that is drawFlight, which
 * sends out two halves; flightCells scans the board for the length of each flight, and isAim
 * decides which cells end it.
 */
#include "boardview/tiles/TileMissile.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

bool skeletonExists(const std::string& file) {
    return qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(file) != nullptr;
}

} // namespace

// Returns null for other kinds, which limits the unchecked cast to the two line kinds.
TileMissile* TileMissile::create(TileConst kind, AnimalTypeConfig color) {
    if (kind != Missile && kind != MissileColumn) return nullptr;
    return static_cast<TileMissile*>(TileSprite::create(kind, color));
}

void TileMissile::initialize() {
    // Coloured first: the piece's skin is named after it.
    if (_property.color == AnimalColorNone) _property.color = AnimalTypeConfig(eng::random()->randomInt(1, 6));
    TileAnimal::initialize();
    const bool row = _property.type == Missile;
    const bool element = skeletonExists("hengxiao_element");
    // The element skeleton serves both directions; without it each direction has its own file. The
    // bonus skeleton is taken untested for a row, but a column needs its data to exist.
    _spine.files[State::Stand] = element ? "hengxiao_element" : row ? "remove_horizontal" : "remove_vertical";
    if (_property.bonus && (row || skeletonExists("bushu_hsx"))) _spine.files[State::Bonus] = "bushu_hsx";
    _particleNames[State::Broken] = element ? (row ? "element_heng" : "element_shu") : (row ? "town_hx" : "town_sx");
    _soundNames[State::Broken] = "sounds/battle_cross.mp3";
}

void TileMissile::updateSkin() {
    TileSpecialPiece::updateSkin();
    // Row and column share the element skeleton, so there a column gets its direction from this
    // quarter turn.
    if (_spine.node && !_skinMode && !_property.bonus && _property.type == MissileColumn) _spine.node->setRotation(90.f);
}

std::string TileMissile::bonusShowName() const {
    return format(_property.type == MissileColumn ? "item%d_bushu_sx" : "item%d_bushu_hx", _property.color);
}

// Two flying halves need both the bomb and bomb2 animations of the colour; bomb alone plays in
// place, and a skeleton with neither is hidden. Skin mode returns early, and its particles appear
// only when addShaderEffect returns false.
void TileMissile::drawBroken(const Animation& front) {
    if (_skinMode) {
        if (hasAnimation("bomb")) _spine.node->setAnimation(0, "bomb", false);
        stopAllActions();
        if (!addShaderEffect(front.getLogic())) addParticleEffect(State::Broken, getParent(), getLocalZOrder() - 1);
        return;
    }
    const std::string bomb = format("item%d_bomb", _property.color);
    if (hasAnimation(bomb) && hasAnimation(format("item%d_bomb2", _property.color))) {
        drawFlight(front);
    } else if (hasAnimation(bomb)) {
        _spine.node->setAnimation(0, bomb, false);
    } else if (_spine.node) {
        _spine.node->setVisible(false);
    }
    addParticleEffect(State::Broken, getParent(), getLocalZOrder() - 1);
}

bool TileMissile::isAim(const GameItemData* cell) {
    return cell && cell->isAvailable() && !cell->hasChest() && !cell->hasAny({Locker, Dandelion}) &&
           (cell->kind == Coin || cell->has(Coin)) && cell->level(Coin) > 0;
}

// The scan starts at the neighbour, n = 1, and the longer board side is enough for either
// direction. Null cells are no aim, so a line without one ends in kMissDistance.
int TileMissile::flightCells(GameBoardLogic* logic, const IntCoord& c, bool row, int sign) {
    if (!logic) return kMissDistance;
    const IntSize size = logic->itemBook.page.size;
    const int reach = std::max(size.width, size.height);
    for (int n = 1; n <= reach; ++n) {
        const IntCoord at = row ? c.by(0, sign * n) : c.by(sign * n, 0);
        if (isAim(logic->getCell(at))) return n;
    }
    return kMissDistance;
}

void TileMissile::drawFlight(const Animation& front) {
    const bool row = _property.type == Missile;
    const std::string bomb2 = format("item%d_bomb2", _property.color);
    _spine.node->setVisible(false);
    for (int i = 0; i < 2; ++i) {
        qk::Spine* half = createSpine(State::Stand);
        if (!half) continue;
        // The first half goes left (row) or down (column), the second the other way.
        const int sign = i == 0 ? -1 : 1;
        // The sign flips for a column because the cell's first coordinate grows downwards while y
        // grows upwards: the first half moves by negative y but scans with +1.
        const int cells = flightCells(front.getLogic(), front.coord(0), row, row ? sign : -sign);
        const float distance = float(cells) * kCellSize;
        const eng::Vec2 offset = row ? eng::Vec2(sign * distance, 0.f) : eng::Vec2(0.f, sign * distance);
        addEffect(this, half, 1);
        half->setRotation(row ? (i == 0 ? 180.f : 0.f) : (i == 0 ? 90.f : -90.f));
        half->setAnimation(0, format("item%d_bomb", _property.color), false);
        // The rules hit one cell per step; the half keeps their pace.
        const float seconds = float(cells) * kStepSeconds;
        eng::Node* trail = addParticleEffect("hd_hengshuxiao_tuowei", this, 1);
        if (trail) trail->runAction(eng::Sequence::create(eng::MoveBy::create(seconds, offset), eng::Hide::create()));
        // With an aim 3 cells away the half covers 3 * kCellSize in 3 * kStepSeconds, then plays
        // bomb2 to its end and removes itself.
        half->runAction(eng::Sequence::create(
            eng::MoveBy::create(seconds, offset), eng::CallFunc::create([half, bomb2] { half->setAnimation(0, bomb2, false); }),
            eng::DelayTime::create(half->getAnimationDuration(bomb2)), eng::RemoveSelf::create()));
    }
}
