#include "game/uiform/UIFormGame.h"

#include "eng/Director.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"

namespace vesk {

UIFormGame::UIFormGame(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT<UIFormGame, qk::UICustomBase>(parameters) {}

void UIFormGame::playComboAnimation(const qk::AnimationID& animation) {
    qk::AnimationID once = animation;
    once.playState = qk::AniPlayStateOnce;
    qk::AniPlayer* player = qk::AniPlayer::create(once);
    if (!player) return;
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 centre = director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);
    player->setPosition(convertToNodeSpace(centre));
    addChild(player, kComboZOrder);
    eng::WeakRef<qk::AniPlayer> weak(player);
    player->setPlayOverFunction([weak](void*) {
        qk::Tools::pushFunctionToVelaThread([weak] {
            if (qk::AniPlayer* shown = weak.get()) shown->removeFromParent();
        });
    });
}

} // namespace vesk
