/*
 * Helpers that tile views share for starting effects and for changing colour. An effect that
 * cannot be started still runs its callback after a short delay, so a sequence that waits for it
 * goes on.
 */
#include <cstdio>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "eng/Sprite.h"
#include "veskCore/component/animation/Spine.h"

namespace {

constexpr float kMissingEffectSeconds = 0.1f;

} // namespace

// True means that the board view took the effect and the callback with it. A kind of None stands
// for the tile's own type.
bool TileSprite::addShaderEffect(GameBoardLogic* logic, TileConst kind, const Callback& callback) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    const eng::Vec2 world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    if (view && view->playShaderEffect(world, kind == None ? _property.type : kind, callback)) return true;
    if (callback) scheduleOnce(callback, kMissingEffectSeconds);
    return false;
}

qk::AniPlayer* TileSprite::addAniPlayerEffect(const std::string& name, eng::Node* parent, int z,
                                              const Callback& callback) {
    return addAniPlayerEffect(name, 1, parent, z, callback);
}

qk::AniPlayer* TileSprite::addAniPlayerEffect(const std::string& name, int playState, eng::Node* parent, int z,
                                              const Callback& callback) {
    const auto* effects = vesk::RunDataManager::getInstance()->getRunData<vesk::RDEffectData>();
    const vesk::EffectInfo* effect = effects ? effects->getEffectByName(name) : nullptr;
    if (!effect) {
        if (callback) scheduleOnce(callback, kMissingEffectSeconds);
        return nullptr;
    }
    // A copy, so that the play state set below does not alter the shared effect record.
    qk::AnimationID id = effect->anim;
    id.playState = playState;
    return addAniPlayerEffect(id, parent, z, callback);
}

std::string TileSprite::format(const char* pattern, int n) {
    // Longer results are cut at 95 characters plus the closing zero.
    char text[96];
    std::snprintf(text, sizeof(text), pattern, n);
    return text;
}

// The colour is stored first, because both ways of redrawing work from the stored property.
void TileSprite::takeColor(AnimalTypeConfig color) {
    _property.color = color;
    if (_spine.node) {
        updateSkin();
    } else if (_sprite) {
        createSprite(_sprite);
    }
}

// The skin name is kept even without a skeleton node; colour 3 gives "skin_3".
void TileSprite::applyColorSkin() {
    _spine.skin = format("skin_%d", _property.color);
    if (_spine.node) _spine.node->setSkin(_spine.skin);
}
