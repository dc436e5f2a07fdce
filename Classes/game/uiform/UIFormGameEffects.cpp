// The in-level screen's flights and HUD effects.
#include "game/uiform/UIFormGame.h"

#include <string>

#include "app/runData/RDPropRecords.h"
#include "boardview/BombEffect.h"
#include "boardview/GameBoardView.h"
#include "profile/GameData.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/MotionStreak.h"
#include "eng/Sprite.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace vesk {

namespace {

// Moves sprites over the in-level screen and plays one-shot skeleton effects at the move counter.
// An index and a count become a start point, where propFlyTo shows and enlarges the node; propFly
// then carries it along an arc to the target. Start and target points arrive in world coordinates
// and are converted to this form's space when an action is set up. Many early exits run the
// completion callback at once, so the caller's sequence goes on without the effect. Delayed steps
// hold weak references, because the form or the node may be gone by then.
constexpr int kFlyZOrder = 1000;
constexpr int kCounterEffectZOrder = 100;
constexpr int kTrailZOrder = 10000;
constexpr int kRetreatHintAction = 620;
constexpr float kSlotSpacing = 100.0f;

// A skeleton playing one animation once at the point, removed when done.
void playOnceAt(eng::Node* parent, const char* skeleton, const char* animation, const eng::Vec2& at) {
    qk::Spine* effect = parent ? qk::Spine::create(skeleton) : nullptr;
    // An unknown animation name ends here before the skeleton is added, so nothing would be left
    // on screen waiting for a completion that cannot come.
    if (!effect || !effect->findAnimation(animation)) return;
    effect->setPosition(at);
    parent->addChild(effect, kCounterEffectZOrder);
    effect->setAnimation(0, animation, false);
    eng::WeakRef<qk::Spine> weak(effect);
    effect->setCompleteListener([weak](skel::TrackEntry*) {
        if (qk::Spine* shown = weak.get()) shown->removeFromParent();
    });
}

eng::BezierConfig arc(const eng::Vec2& from, const eng::Vec2& to) {
    // Both control points are the midpoint raised by 100. From (0, 0) to (200, 0) they sit at
    // (100, 100), and the curve passes through (100, 75) halfway.
    const eng::Vec2 middle = (from + to) * 0.5f + eng::Vec2(0, 100);
    return eng::BezierConfig{middle, middle, to};
}

} // namespace

void UIFormGame::playBonusStepAnimation(const IntCoord& c, const std::function<void()>& landed) {
    if (!_view) {
        if (landed) landed();
        return;
    }
    eng::Node* star = eng::MotionStreak::create(1.0f, 3.0f, 40.0f, eng::Color3B::White, "img/move_motion.png");
    // A plain node takes over when the streak cannot be created: nothing is seen, but landed still
    // runs after the same 0.3 seconds.
    if (!star) star = eng::Node::create();
    star->setPosition(convertToNodeSpace(getMoveCounterWorldPosition()));
    addChild(star, kComboZOrder);
    star->runAction(eng::Sequence::create(eng::MoveTo::create(0.3f, convertToNodeSpace(_view->toWorldPosition(c))),
                                          eng::CallFunc::create(landed), eng::RemoveSelf::create(), nullptr));
}

void UIFormGame::playAddMoveEffect() {
    playOnceAt(this, "bonus_item_show", "show", convertToNodeSpace(getMoveCounterWorldPosition()));
}

void UIFormGame::playRemainFiveMoveEffect() {
    playOnceAt(this, "movestips", "show", convertToNodeSpace(getMoveCounterWorldPosition()));
}

void UIFormGame::playAddMoveFlyEffect(const std::vector<int32_t>& from, int32_t moves, const Done& done) {
    // The list holds a slot index, then the slot count. An empty list reads as slot 0 of 1, while
    // a count of 0 or less skips the flight and goes straight to the counter effect.
    const int32_t index = from.size() > 0 ? from[0] : 0;
    const int32_t count = from.size() > 1 ? from[1] : 1;
    flyMovesWon(moves, count > 0, done, [this, index, count](eng::Node* frame, const eng::Vec2& to, const Done& then) {
        propFlyTo(index, count, frame, to, then);
    });
}

void UIFormGame::playAddMoveFlyEffect(const eng::Vec2& from, int32_t moves, const Done& done) {
    flyMovesWon(moves, true, done, [this, from](eng::Node* frame, const eng::Vec2& to, const Done& then) {
        propFlyTo(from, frame, to, then, false);
    });
}

void UIFormGame::flyMovesWon(int32_t moves, bool flies, const Done& done,
                             const std::function<void(eng::Node*, const eng::Vec2&, const Done&)>& launch) {
    eng::Sprite* frame = eng::Sprite::createWithSpriteFrameName("img/" + std::to_string(moves) + "move.png");
    // The frame name is built from the number, so 5 needs "img/5move.png". Without that frame, the
    // counter's holder or a wish to fly, the effect and done run immediately.
    if (!frame || !child("or8") || !flies) {
        playAddMoveEffect();
        if (done) done();
        return;
    }
    eng::WeakRef<UIFormGame> self(this);
    launch(frame, getMoveCounterWorldPosition(), [self, done] {
        if (UIFormGame* form = self.get()) form->playAddMoveEffect();
        if (done) done();
    });
}

void UIFormGame::playItemChangeFlyEffect(const std::vector<int32_t>& from, const eng::Vec2& to, eng::Node* view,
                                         const Done& done) {
    // The default is 0 here, not 1, so a list with fewer than two entries skips the flight. A
    // positive count also proves that from[0] exists.
    const int32_t count = from.size() > 1 ? from[1] : 0;
    if (!view || count <= 0) {
        if (done) done();
        return;
    }
    propFlyTo(from[0], count, view, to, done);
}

void UIFormGame::propFlyTo(int32_t index, int32_t count, eng::Node* node, const eng::Vec2& target, const Done& done) {
    // Nothing starts and done is not called for a count of 0; both callers in this file filter
    // that value out first.
    if (count == 0) return;
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    // The row of slots is centred on the visible area. With three slots, indices 0, 1 and 2 start
    // 100 left of the centre, on it and 100 right of it; with two they start 50 to either side.
    const eng::Vec2 start =
        director->getVisibleOrigin() +
        eng::Vec2(visible.width / 2 + kSlotSpacing * float(index) - (kSlotSpacing * float(count) - kSlotSpacing) / 2,
                  visible.height / 2 + 50);
    propFlyTo(start, node, target, done, true);
}

void UIFormGame::propFlyTo(const eng::Vec2& start, eng::Node* node, const eng::Vec2& target, const Done& done,
                           bool rise) {
    if (!node) {
        if (done) done();
        return;
    }
    widgets::playSound("sounds/ui_item_get.mp3");
    // A node can have only one parent, so it must leave the old one before addChild below.
    if (node->getParent()) node->removeFromParent();
    node->setPosition(convertToNodeSpace(start));
    node->setOpacity(0);
    addChild(node, kFlyZOrder);
    // The node swells to 1.8, then shrinks to the board's scale on its way, so it arrives at the
    // size of things on the board.
    const float landScale = _view ? _view->getScale() : 1.0f;
    eng::WeakRef<UIFormGame> self(this);
    eng::WeakRef<eng::Node> flying(node);
    // The argument list ends at the first null, so without rise the null in the third place simply
    // drops the upward move. The fade and the scaling still run.
    eng::FiniteTimeAction* grow =
        eng::Spawn::create(eng::FadeIn::create(0.3f), eng::ScaleTo::create(0.5f, 1.8f),
                           rise ? eng::EaseExponentialOut::create(eng::MoveBy::create(0.5f, eng::Vec2(0, 300))) : nullptr,
                           nullptr);
    node->runAction(eng::Sequence::create(
        grow, eng::DelayTime::create(rise ? 0.6f : 0.0f), eng::CallFunc::create([self, flying, target, done, landScale] {
            UIFormGame* form = self.get();
            eng::Node* n = flying.get();
            if (!form || !n) return;
            // Shrinking takes 0.5 seconds beside the 0.6 second arc, so it is finished before the
            // node lands. With rise, landing comes about 1.7 seconds after the start (0.5 + 0.6 +
            // 0.6).
            n->runAction(eng::ScaleTo::create(0.5f, landScale));
            form->propFly(n, target, done);
        }),
        nullptr));
}

void UIFormGame::propFly(eng::Node* node, const eng::Vec2& target, const Done& done) {
    // The arc's end is in this form's space, so the node must be a direct child of the form for
    // its position to mean the same thing.
    if (!node || node->getParent() != this) {
        if (done) done();
        return;
    }
    widgets::addParticle(node, "guanqian", eng::Vec2(), -1);
    const eng::Vec2 end = convertToNodeSpace(target);
    eng::WeakRef<UIFormGame> self(this);
    node->runAction(eng::Sequence::create(
        eng::EaseIn::create(eng::BezierTo::create(0.6f, arc(node->getPosition(), end)), 1.0f),
        eng::CallFunc::create([self, end] {
            if (UIFormGame* form = self.get()) widgets::addParticle(form, "get_key", end, kTrailZOrder);
        }),
        eng::Hide::create(), eng::CallFunc::create(done), eng::DelayTime::create(0.9f), eng::RemoveSelf::create(), nullptr));
}

void UIFormGame::fly(eng::Node* node, const eng::Vec2& target, const Done& done) {
    if (!node || node->getParent() != this) {
        if (done) done();
        return;
    }
    node->runAction(eng::Sequence::create(
        eng::EaseIn::create(eng::BezierTo::create(0.6f, arc(node->getPosition(), convertToNodeSpace(target))), 1.0f),
        eng::Hide::create(), eng::CallFunc::create(done), eng::DelayTime::create(0.2f), eng::RemoveSelf::create(),
        nullptr));
}

// With a null node the longer overload takes its early exit, so this form of the call only runs
// done.
void UIFormGame::playPowerfulSuggestFlyEffect(const Done& done) { playPowerfulSuggestFlyEffect(nullptr, {}, done); }

void UIFormGame::playPowerfulSuggestFlyEffect(eng::Node* node, const eng::Vec2& target, const Done& done) {
    PropItem* button = nullptr;
    if (_propPanel)
        for (const auto& item : _propPanel->getItems())
            if (item && item->getProp() && item->getProp()->id == PropsColorChange) button = item.get();
    if (!button || !node) {
        if (done) done();
        return;
    }
    if (node->getParent()) node->removeFromParent();
    node->setPosition(convertToNodeSpace(button->getWorldPos()));
    addChild(node, kFlyZOrder);
    fly(node, target, done);
}

bool UIFormGame::playShaderEffect(const eng::Vec2& world, TileConst kind, const Done& done) {
    // False means that no effect was started and done will not be called from here, so the caller
    // has to carry on itself. True means done was handed to the effect.
    if (!GameData::getInstance()->shaderFlag || !_shaderEffect) return false;
    if (kind != Missile && kind != MissileColumn && kind != Wrap && kind != ComboWrapWrap) return false;
    const eng::Size window = eng::Director::instance()->getWinSize();
    if (window.width <= 0 || window.height <= 0) return false;
    _shaderEffect->checkReload();
    // Positions are passed as fractions of the window: (480, 320) in a 960 by 640 window becomes
    // (0.5, 0.5). That is why an empty window is refused above.
    _shaderEffect->addEffectPosition(world.x / window.width, world.y / window.height, kind, 0, done);
    return true;
}

void UIFormGame::onShowSuggestTip(GamePropsType booster) {
    qk::UIBase* hint = booster == PropsUndo ? child("or58") : nullptr;
    if (!hint) return;
    hint->setVisible(true);
    qk::VelaActionDataManager::getInstance()->runActionByNode(hint, kRetreatHintAction);
}

} // namespace vesk
