/*
 * Plays board requests on collectable and charged pieces and keeps each view's level, counter or
 * kind in step with them. A playAnimation takes the front request from beginRequest, changes the
 * view's state, then starts a skeleton animation or a short wait. The request ends through
 * continueAnimation or continueAfter, often from a track-complete listener, so a new branch must
 * reach one of them or the queue stalls. Where a skeleton or animation is missing, a fallback ends
 * the request without it. Dandelions and batteries also fold later requests into the last queued
 * one.
 */
#include "boardview/tiles/TileCollectables.h"

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Label.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ParticleGroup.h"

using qk::Tools;

namespace {

bool holdsCrown(GameBoardLogic* logic, const IntCoord& c) {
    // Null logic, an unset coordinate and a cell that is not there all count as holding no crown.
    const GameItemData* cell = logic && c != IntCoord::NPOS ? logic->getCell(c) : nullptr;
    return cell && cell->kind == Crown;
}

bool crownTargetOpen(GameBoardLogic* logic) { return logic && !logic->targetBook.finished(Crown); }

IntCoord actionCell(const TileSprite::Animation& a) {
    const GameBoardActionDataSet* action = a.getAction();
    // The action's own cell wins; the request's first coordinate serves when there is no action or
    // its cell is unset.
    return action && action->coord1 != IntCoord::NPOS ? action->coord1 : a.coord(0);
}

} // namespace

// ---- chest ----

void TileChest::initialize() {
    _spine.files[State::Stand] = "box";
    _particleNames[State::Broken] = "hd_chest_dead";
}

void TileChest::standAnimation() { loopStand(Tools::format("box_0%d_stand", getLevel())); }

void TileChest::_pullSlot(const Animation& front) {
    // The close event, the drop event and the end of the animation can all ask for this, but the
    // contents may leave the slot only once.
    if (_slotPulled) return;
    _slotPulled = true;
    GameBoardLogic* logic = front.getLogic();
    BoardViewHooks* view = boardViewOf(logic);
    const IntCoord at = front.coord(0);
    // The item already has a view of its own on the board, so what the slot holds is a duplicate
    // and is dropped.
    if (view && view->tileAt(at, TileZOrderItem)) {
        removeAllSlotChildren(DEFAULT_SLOT_NAME, true);
        return;
    }
    pullSlotChild(logic, at, TileZOrderFurball);
    // The reference keeps the piece alive while it is taken off the board and removed below.
    eng::RefPtr<TileSprite> piece(pullSlotChild(logic, at, TileZOrderItem));
    if (piece && piece->getKind() == Crown && view) {
        view->takeTile(at, TileZOrderItem);
        piece->removeTile();
    }
}

void TileChest::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    // Read before lowerKind, because the break animation is named after the layer being lost.
    const int32_t level = getLevel();
    lowerKind();
    addParticleEffect(State::Broken, this, 1);
    if (!_spine.node) {
        // With no skeleton there is no animation to wait for, so the new picture and the end of
        // the request follow after 0.02 seconds.
        scheduleOnce([this] {
            redrawPicture();
            continueAnimation();
        }, 0.02f);
        return;
    }
    standAnimation();
    GameBoardLogic* logic = a->getLogic();
    // The contents move to the "collection" slot only when the last layer has gone, the skeleton
    // has that slot, the cell holds a crown and the crown target is still unfinished.
    if (getLevel() == 0 && _spine.node->findSlot("collection") && holdsCrown(logic, actionCell(*a)) &&
        crownTargetOpen(logic)) {
        switchSlotChildren(DEFAULT_SLOT_NAME, "collection");
    }
    _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& name) {
        // A skeleton event can arrive when no request is queued, and front() on an empty queue
        // would be undefined.
        if (_animations.empty()) return;
        Animation& front = _animations.front();
        if (name == "close") {
            _pullSlot(front);
        } else if (name == "drop" && holdsCrown(front.getLogic(), front.coord(0))) {
            _pullSlot(front);
            fireCallbacks();
        }
    });
    const std::string dead = Tools::format("box_0%d_dead", level);
    if (!hasAnimation(dead)) return continueAnimation();
    skel::TrackEntry* entry = _spine.node->setAnimation(1, dead, false);
    _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
        // Covers a cleanup request whose animation sent neither event; _slotPulled makes this
        // harmless after one that did.
        if (!_animations.empty() && _animations.front().getCleanup()) _pullSlot(_animations.front());
        continueAnimation();
    });
}

// ---- crown ----

void TileCrown::initialize() {
    _spine.files[State::Stand] = "collection_box";
    _spine.skin = "ring";
}

void TileCrown::updateSkin() {
    if (!_spine.node) return;
    if (_spine.node->findSkin(_spine.skin)) {
        _spine.node->setSkin(_spine.skin);
    } else {
        // Forgets a skin that the skeleton does not have, so the name never points at a missing
        // one.
        _spine.skin.clear();
    }
}

void TileCrown::standAnimation() { loopStand("stand"); }

// ---- banger ----

void TileBanger::initialize() {}

void TileBanger::standAnimation() {}

void TileBanger::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Bomb) {
        _property.type = TileConst(286);
        redrawPicture();
        const GameBoardActionDataSet* action = a->getAction();
        // The step count is held to 0..100 and each step waits 0.2 seconds: a param of 5 gives 1
        // second, and a missing action gives no wait.
        const int32_t steps = action ? std::max(0, std::min(action->param, 100)) : 0;
        return continueAfter(0.2f * float(steps));
    }
    if (a->state == State::Broken) {
        lowerKind();
        redrawPicture();
    }
    continueAfter(0.02f);
}

// ---- dandelion and crystal bottle ----

int32_t TileDandelion::getMaxLevel() const { return GamePlayConfig::getTileMaxGrade(_property.type); }

void TileDandelion::initialize() {
    _spine.files[State::Stand] = "charge";
    // The first param is the starting level, held between 1 and the maximum, so 7 with a maximum
    // of 4 becomes 4. The inner max keeps the range valid if the grade is below 1.
    if (!_property.params.empty()) _level = std::max(1, std::min(_property.params[0], std::max(1, getMaxLevel())));
}

bool TileDandelion::initSpine() {
    if (!TileSprite::initSpine()) return false;
    // Stops the skeleton's clip shape from cutting what sits in the default slot.
    if (qk::ClippingNode* clip = _spine.node->getClipNode(DEFAULT_SLOT_NAME)) clip->setClippingEnabled(false);
    return true;
}

void TileDandelion::standAnimation() { loopStand(Tools::format("stand_0%d", _level)); }

bool TileDandelion::mergeAnimation(Animation& request) {
    // With a single request queued, the last is also the front and may already be playing, so only
    // a request waiting behind the front is extended.
    if (_animations.size() <= 1) return false;
    Animation& last = _animations.back();
    if (last.state != State::Active || request.state != State::Active || last.getTimes() <= 0) return false;
    // Summed before merge and written back after it, so the total holds whatever merge does to the
    // count: 2 and 3 give 5.
    const int32_t times = last.getTimes() + request.getTimes();
    last.merge(request);
    last.setTimes(times);
    return true;
}

void TileDandelion::charge(Animation& front) {
    const int32_t from = _level;
    const int32_t max = getMaxLevel();
    const std::string first = Tools::format("change_0%dto0%d", from, from + 1);
    // At the maximum there is nothing to play; the leftover times are cleared and the request
    // ends.
    if (from >= max || !hasAnimation(first)) {
        if (from < max) _level = from + 1;
        front.setTimes(0);
        return continueAnimation();
    }
    skel::TrackEntry* last = _spine.node->setAnimation(0, first, false);
    int32_t steps = 1;
    // Adds one more change for each remaining time until the maximum. From level 1 with 2 times
    // and a maximum of 5, it queues 01to02, 02to03 and 03to04 and ends at level 4.
    while (front.getTimes() > 0 && from + steps < max) {
        front.countDown();
        last = _spine.node->addAnimation(0, Tools::format("change_0%dto0%d", from + steps, from + steps + 1), false);
        ++steps;
    }
    _level = from + steps;
    // Speeds the chain up by its length, so three changes of equal length take about as long as
    // one. The listener on the last entry restores normal speed; without that, the stand would
    // stay fast.
    _spine.node->setTimeScale(float(steps));
    front.setTimes(0);
    _spine.node->setTrackCompleteListener(last, [this](skel::TrackEntry*) {
        if (_spine.node) _spine.node->setTimeScale(1.f);
        continueAnimation();
    });
}

eng::ActionInterval* TileDandelion::getFlyAction(const eng::Vec2& target) const {
    const eng::Vec2 p = getPosition();
    eng::BezierConfig config;
    config.control1 = p;
    config.end = target;
    // The second control point shapes the arc. From (0, 0), a target at (100, 50) gives (80, 400),
    // one at (100, -50) gives (20, 240) and one at (100, 0) gives (50, 360). A target straight
    // below uses the start itself, so the seed drops without an arc.
    if (target.y > p.y) {
        config.control2 = eng::Vec2(target.x - (target.x - p.x) / 5.f, target.y + 350.f);
    } else if (target.y < p.y) {
        config.control2 = target.x != p.x ? eng::Vec2(p.x - (p.x - target.x) / 5.f, p.y + 240.f) : p;
    } else {
        config.control2 = eng::Vec2(p.x - (p.x - target.x) / 2.f, p.y + 360.f);
    }
    return eng::BezierTo::create(0.6f, config);
}

void TileDandelion::spread(GameBoardLogic* logic, GameBoardActionDataSet* action) {
    BoardViewHooks* view = boardViewOf(logic);
    const GameItemData* cell = logic && action ? logic->getCell(action->coord1) : nullptr;
    // The seed is drawn from what the action's first cell holds now. Holding it here keeps it
    // valid as the source for the clones throughout the loop.
    eng::RefPtr<TileSprite> seed(cell ? TileSprite::create(*cell, TileZOrderItem, false) : nullptr);
    if (!seed || !view || !getParent() || action->coords1.empty()) return continueAnimation();
    const std::vector<IntCoord> targets = action->coords1;
    for (size_t i = 0; i < targets.size(); ++i) {
        // The seed itself flies to the first target and clones go to the rest, so three targets
        // need two clones.
        TileSprite* flying = i == 0 ? seed.get() : seed->clone();
        if (!flying) continue;
        const IntCoord target = targets[i];
        const bool last = i + 1 == targets.size();
        flying->setPosition(getPosition());
        getParent()->addChild(flying, TileZOrderTouched);
        // Keeps the dandelion alive until this seed lands, since the landing still uses its parent
        // and its queue.
        eng::RefPtr<TileDandelion> self(this);
        flying->runAction(eng::Sequence::create(
            getFlyAction(view->toPosition(target)), eng::CallFunc::create([self, flying, view, target, last] {
                // Removal from the parent may drop the last other reference, so this one carries
                // the view over to its new owner.
                eng::RefPtr<TileSprite> keep(flying);
                flying->setLocalZOrder(TileZOrderItem + flying->getLocalZOrderOffset());
                flying->removeFromParentAndCleanup(false);
                // If the board does not take the tile, the view is still shown at the target,
                // under the dandelion's own parent.
                if (!view->placeTile(target, TileZOrderItem, flying) && self->getParent()) {
                    flying->setPosition(view->toPosition(target));
                    self->getParent()->addChild(flying);
                }
                // All flights last 0.6 seconds, so the landing at the last target stands for the
                // whole group and ends the request once.
                if (last) self->continueAnimation();
            })));
    }
}

void TileDandelion::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    switch (a->state) {
    case State::Active: return charge(*a);
    case State::Recover: {
        const std::string name = Tools::format("change_0%dto0%d", getMaxLevel(), 1);
        _level = 1;
        if (hasAnimation(name)) {
            skel::TrackEntry* entry = _spine.node->setAnimation(0, name, false);
            // This listener only restores the stand. The change runs beside the flying seeds, and
            // spread is what ends the request.
            _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) { standAnimation(); });
        }
        return spread(a->getLogic(), a->getAction());
    }
    case State::Bomb:
        if (!playAndContinue(0, Tools::format("stand_0%d", getMaxLevel()))) continueAnimation();
        return;
    default: continueAnimation();
    }
}

// ---- rafflesia ----

void TileRafflesia::initialize() {
    _spine.files[State::Stand] = "bigblock";
    _zOrderOffset = 1;
    _fitToCell = false;
    // The view covers two by two cells, and this anchor is the centre of its top left cell, so the
    // view is positioned by that cell.
    setAnchorPoint(eng::Vec2(0.25f, 0.75f));
    setContentSize(eng::Size(2.f * kCellSize, 2.f * kCellSize));
}

void TileRafflesia::standAnimation() { loopStand(Tools::format("stand_0%d", getLevel())); }

void TileRafflesia::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    // Taken before lowerKind, so the animation matches the layer being broken.
    const int32_t level = getLevel();
    if (level <= 0) return continueAfter(0.02f);
    lowerKind();
    if (!_spine.node) {
        redrawPicture();
        return continueAnimation();
    }
    fireCallbacksOnDrop();
    const std::string dead = Tools::format("dead_0%d", level);
    // A level with its own dead animation plays it on track 0, replacing what runs there;
    // otherwise the chip animation plays on track 1 beside it.
    const bool whole = hasAnimation(dead);
    const std::string name = whole ? dead : Tools::format("chip_0%d", level);
    if (!hasAnimation(name)) return continueAnimation();
    skel::TrackEntry* entry = _spine.node->setAnimation(whole ? 0 : 1, name, false);
    _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
        standAnimation();
        continueAnimation();
    });
}

// ---- tarot card ----

void TileTarot::initialize() {
    _fitToCell = false;
    const int32_t w = cardWidth(_property.type), h = cardHeight(_property.type);
    // Anchors the card at the centre of its top left cell: a card 2 wide and 3 high gets about
    // (0.25, 0.83).
    setAnchorPoint(eng::Vec2(0.5f / float(w), 1.f - 0.5f / float(h)));
}

void TileTarot::standAnimation() {}

void TileTarot::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Broken) {
        playSound("sounds/battle_tarot_collect.mp3", false);
        return continueAnimation();
    }
    continueAfter(0.02f);
}

void TileTarot::enterAnimation(float delay, float duration, const Callback& callback) {
    // Loaded only to learn whether the entrance skeleton exists; without it the base entrance is
    // used.
    eng::RefPtr<qk::Spine> probe(qk::Spine::create("cain_in"));
    if (!probe) return TileSprite::enterAnimation(delay, duration, callback);
    const eng::Size visible = eng::Director::instance()->getVisibleSize();
    // Read before the card is moved to the top of the screen, since the flight below has to end
    // here.
    const eng::Vec2 home = getPosition();
    setOpacity(125);
    setPosition(eng::Vec2((visible.width - getContentSize().width) / 2.f, visible.height));
    eng::RefPtr<TileSprite> self(this);
    // Runs beside the flight, so the callback comes 0.32 seconds after the delay and not at the
    // end of the entrance. It fires even if no scene or particle is available.
    auto particle = eng::Sequence::create(eng::DelayTime::create(0.32f), eng::CallFunc::create([self, visible, callback] {
        if (eng::Scene* scene = eng::Director::instance()->getRunningScene()) {
            if (qk::ParticleGroup* group = self->addParticleEffect("card_particle", scene, 1000)) {
                group->setPosition(eng::Vec2(visible.width / 2.f, visible.height));
            }
        }
        if (callback) callback();
    }));
    runAction(eng::Sequence::create(
        eng::DelayTime::create(delay), eng::CallFunc::create([self] {
            self->setScale(0.5f);
            self->playSound("sounds/card_in.mp3", false);
        }),
        eng::Spawn::create(eng::createEase(eng::EaseKind::SineInOut, eng::MoveTo::create(duration, home)),
                           eng::FadeIn::create(duration), eng::ScaleTo::create(duration, 1.f), particle),
        eng::CallFunc::create([self] {
            // The animation number is the kind less 259, so kind 260 plays card01_show.
            self->addSpineEffect(false, "cain_in",
                                 Tools::format("card0%d_show", int32_t(self->getKind()) - 259), nullptr,
                                 EventCallback(), self.get(), 1);
        })));
}

// ---- magic lamp ----

int32_t TileMagicLamp::getMaxLevel() const { return GamePlayConfig::getTileMaxGrade(_property.type); }

void TileMagicLamp::initialize() {
    _spine.files[State::Stand] = "magic_eye";
    // Without params the lamp starts at its maximum grade. A given level is held to 0..9, which
    // keeps it a single digit in the animation names.
    _level = _property.params.empty() ? getMaxLevel() : std::max(0, std::min(_property.params[0], 9));
    const int32_t k = int32_t(_property.type);
    // This name is part of each animation name; any kind other than 81 and 82 uses the wrap set.
    _name = k == 81 ? "heng" : k == 82 ? "shu" : "wrap";
    _spine.skin = Tools::format("%d", int32_t(_property.color));
}

void TileMagicLamp::standAnimation() { loopStand(Tools::format("magiceye_%s_0%d", _name.c_str(), _level)); }

void TileMagicLamp::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    const int32_t level = _level;
    std::string name;
    if (a->state == State::Broken) {
        _level = std::max(0, _level - 1);
        name = Tools::format("magiceye_%s_0%dto0%d", _name.c_str(), level, level + 1);
    } else if (a->state == State::Recover) {
        // Recovery reads the grade of kind 81 whatever kind this lamp is.
        _level = GamePlayConfig::getTileMaxGrade(TileConst(81));
        name = Tools::format("magiceye_%s_0%dto00", _name.c_str(), level);
    } else {
        return continueAfter(0.02f);
    }
    if (!playAndContinue(0, name)) continueAnimation();
}

// ---- battery ----

const std::array<eng::Color3B, 6> TileBattery::LABEL_COLOR = {{
    eng::Color3B(3, 72, 243),
    eng::Color3B(0, 111, 18),
    eng::Color3B(179, 39, 85),
    eng::Color3B(131, 21, 210),
    eng::Color3B(171, 17, 26),
    eng::Color3B(161, 77, 0),
}};

bool TileBattery::labelColor(AnimalTypeConfig color, eng::Color3B& out) {
    const int32_t c = int32_t(color);
    // Colours 1 to 6 map to entries 0 to 5. For others the caller's colour is left untouched and
    // false tells it not to tint.
    if (c < 1 || c > int32_t(LABEL_COLOR.size())) return false;
    out = LABEL_COLOR[size_t(c - 1)];
    return true;
}

void TileBattery::initialize() {
    _spine.files[State::Stand] = "counting_bomb";
    _spine.skin = Tools::format("item%d", int32_t(_property.color));
    _counter = _property.params.empty() ? 0 : _property.params[0];
    // _counter is the true charge and _displayed the number on the label; update rolls the second
    // towards the first, so they start equal.
    _displayed = _counter;
}

void TileBattery::standAnimation() {
    if (loopStand("stand")) return;
    // Without a plain stand, the view holds stand_02, played once, after a Bomb request and loops
    // stand_01 otherwise.
    const char* name = getLastState() == State::Bomb ? "stand_02" : "stand_01";
    if (hasAnimation(name)) _spine.node->setAnimation(0, name, getLastState() != State::Bomb);
}

bool TileBattery::initLabel() {
    const std::string text = Tools::format("%d", _displayed);
    eng::Color3B tint;
    const bool tinted = labelColor(_property.color, tint);
    // Only the white font is tinted with the battery's colour; the other font and the system font
    // keep their own look.
    if (eng::FileUtils::instance()->exists("fonts/gamefront_white.fnt")) {
        _label = eng::Label::createWithBMFont("fonts/gamefront_white.fnt", text);
        if (_label && tinted) _label->setColor(tint);
    } else {
        _label = eng::Label::createWithBMFont("fonts/gamefront.fnt", text);
    }
    if (!_label) _label = eng::Label::createWithSystemFont(text, "", 20.f);
    if (!_label) return false;
    // A label in the slot moves with the skeleton. Otherwise it becomes a direct child anchored by
    // its lower right corner, which layout then places.
    if (_spine.node && addSlotChild(DEFAULT_SLOT_NAME, _label)) return true;
    _label->setAnchorPoint(eng::Vec2(1.f, 0.f));
    addChild(_label, 2);
    return true;
}

void TileBattery::layout() {
    // A label in a skeleton slot has another parent and must not be moved to this view's corner.
    if (_label && _label->getParent() == this) _label->setPosition(eng::Vec2(getContentSize().width, 0.f));
}

void TileBattery::showDisplayed() {
    if (_label) _label->setString(Tools::format("%d", _displayed));
}

void TileBattery::setLevel(int32_t counter) {
    _counter = counter;
    // Setting both numbers together makes the label jump to the value instead of counting towards
    // it.
    _displayed = counter;
    showDisplayed();
}

void TileBattery::resetCounter(GameBoardLogic* logic) { setLevel(logic ? logic->batteryCharge : _counter); }

void TileBattery::update(float dt) {
    TileSprite::update(dt);
    if (_displayed == _counter) {
        // Updates stop only when the label has caught up and no request is queued.
        if (_animations.empty()) unscheduleUpdate();
        return;
    }
    _timer += dt;
    // One step for each 0.1 seconds, with a small tolerance for float rounding. A frame of 0.35
    // seconds makes three steps and carries 0.05 over, so slow frames do not slow the count.
    while (_timer >= 0.1f - 1e-4f && _displayed != _counter) {
        _timer -= 0.1f;
        _displayed += _displayed > _counter ? -1 : 1;
        showDisplayed();
    }
}

void TileBattery::flyChargeParticle(GameBoardLogic* logic, const IntCoord& coord) {
    BoardViewHooks* view = boardViewOf(logic);
    if (!view || coord == IntCoord::NPOS || !getParent()) return;
    qk::ParticleGroup* group = addParticleEffect("blq_cnzd", getParent(), TileZOrderPropHighlight);
    if (!group) return;
    const eng::Vec2 from = view->toPosition(coord);
    group->setPosition(from);
    // The particles take 0.6 seconds to reach the battery and get 0.4 more to fade before the
    // group removes itself. Both ends are in the parent's space, where the group was added.
    group->runAction(eng::Sequence::create(bezierTo(0.6f, from, getPosition()), eng::DelayTime::create(0.4f),
                                           eng::RemoveSelf::create()));
}

// Folds a further hit into the last break request, so a run of hits does not replay the animation
// for each one. The charge drops at once and the label rolls after it.
bool TileBattery::mergeAnimation(Animation& request) {
    if (_animations.empty()) return false;
    Animation& last = _animations.back();
    if (last.state != State::Broken || request.state != State::Broken) return false;
    flyChargeParticle(request.getLogic(), request.coord(1));
    _counter -= std::max(0, request.getTimes());
    last.merge(request);
    // The merged hits were subtracted above, so the count is cleared to keep playAnimation from
    // subtracting them again.
    last.setTimes(0);
    _timer = 0.f;
    scheduleUpdate();
    return true;
}

void TileBattery::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    GameBoardLogic* logic = a->getLogic();
    switch (a->state) {
    case State::Broken:
        // The request counts as one hit plus its extra times: a counter of 20 with 2 times drops
        // to 17, and the label takes about 0.3 seconds to follow.
        _counter -= 1 + std::max(0, a->getTimes());
        a->setTimes(0);
        _timer = 0.f;
        scheduleUpdate();
        flyChargeParticle(logic, a->coord(1));
        if (!_spine.node) return continueAfter(0.02f);
        if (!playAndContinue(0, "show_01")) continueAnimation();
        return;
    case State::Bomb: {
        if (!hasAnimation("show_02")) {
            resetCounter(logic);
            return continueAnimation();
        }
        _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& name) {
            // Lets the callbacks run at the moment of the blast, before the animation has
            // finished.
            if (name == "boom") fireCallbacks();
        });
        skel::TrackEntry* entry = _spine.node->setAnimation(0, "show_02", false);
        if (hasAnimation("effect_01")) _spine.node->setAnimation(1, "effect_01", false);
        _spine.node->setTrackCompleteListener(entry, [this, logic](skel::TrackEntry*) {
            // When dead_01 exists, the counter is left for the Recover request, which resets it
            // after that animation; otherwise it has to be reset here.
            if (!hasAnimation("dead_01")) resetCounter(logic);
            continueAnimation();
        });
        return;
    }
    case State::Recover: {
        if (!hasAnimation("dead_01")) return continueAfter(0.02f);
        skel::TrackEntry* entry = _spine.node->setAnimation(0, "dead_01", false);
        _spine.node->setTrackCompleteListener(entry, [this, logic](skel::TrackEntry*) {
            resetCounter(logic);
            continueAnimation();
        });
        return;
    }
    default: continueAnimation();
    }
}

// ---- gun ----

TileConst TileGun::turn(TileConst kind, int32_t direction) {
    const int32_t k = int32_t(kind);
    if (direction != 1 && direction != -1) return kind;
    // These two kinds form a pair, so either direction swaps them.
    if (k == 324 || k == 325) return TileConst(k == 324 ? 325 : 324);
    if (k < 320 || k > 323) return kind;
    // Adding 4 keeps the remainder from going negative: 320 turned by -1 gives 323, and 323 turned
    // by 1 gives 320.
    return TileConst(320 + (k - 320 + direction + 4) % 4);
}

void TileGun::initialize() {
    // Brings a level from outside into 0..3, the range the requests below keep.
    if (_property.level < 0 || _property.level > 3) _property.level = std::max(0, std::min(_property.level, 3));
}

void TileGun::standAnimation() {}

void TileGun::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    switch (a->state) {
    case State::Bomb:
        // Only an empty gun is refilled to 3; one with charges left keeps its level.
        if (_property.level == 0) {
            _property.level = 3;
            redrawPicture();
        }
        break;
    case State::Active:
        // The direction is the first param; without one it is 0, and turn returns the kind
        // unchanged.
        _property.type = turn(_property.type, _property.params.empty() ? 0 : _property.params[0]);
        redrawPicture();
        break;
    case State::Broken:
        // A break takes one charge and stops at 0.
        _property.level = std::max(0, _property.level - 1);
        redrawPicture();
        break;
    default: break;
    }
    // The changes above are immediate picture swaps, so every request ends after the same short
    // wait, including states that change nothing.
    continueAfter(0.02f);
}
