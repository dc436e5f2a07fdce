/*
 * Plays the looks of the board's blockers: covers, floors, dividers, creatures and falling blocks.
 * A class names its skeleton or picture in initialize, loops its rest look in standAnimation and
 * answers queued requests in playAnimation. There beginRequest gives the front request, or null
 * when there is nothing to do, and every path has to hand the queue on, by an animation's end, a
 * pause, a callback or at once; otherwise later requests would wait for ever. Tiles with levels
 * read the level before lowerKind, because the breaking animation is named after the level being
 * lost.
 */
#include "boardview/tiles/TileBlockers.h"

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Sprite.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"

using qk::Tools;

namespace {

BoardViewHooks* viewOf(const TileSprite::Animation& a) { return TileSprite::boardViewOf(a.getLogic()); }

} // namespace

// ---- chain ----

void TileLocker::initialize() { _spine.files[State::Stand] = "chain"; }

void TileLocker::standAnimation() { loopStand("stand_01"); }

void TileLocker::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    // States other than Show and Broken leave the name null, and the test below then continues
    // without playing.
    const char* name = a->state == State::Show ? "show_01" : a->state == State::Broken ? "dead_01" : nullptr;
    if (!name || !playAndContinue(0, name)) continueAnimation();
}

// ---- ice ----

void TileIce::initialize() {
    _spine.files[State::Stand] = "icefloor";
    _particleNames[State::Broken] = "ice_broken";
}

void TileIce::standAnimation() {
    // At level 0 no ice is left, so no stand animation is asked for.
    if (getLevel() > 0) loopStand(Tools::format("stand_0%d", getLevel()));
}

void TileIce::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    // Read before lowerKind, so ice at level 2 breaks with "dead_02" although the tile already has
    // its new kind.
    const int32_t level = getLevel();
    lowerKind();
    playSound("sounds/battle_ice.mp3", false);
    if (_spine.node) {
        if (!playAndContinue(0, Tools::format("dead_0%d", level))) continueAnimation();
        return;
    }
    redrawPicture(getLevel() > 0);
    // The burst hangs on the parent, not on this view, and its continuation moves the queue on.
    addParticleEffect(State::Broken, getParent(), TileZOrderTouched, continuation(), true);
}

// ---- snow ----

void TileSnow::initialize() { _spine.files[State::Stand] = "block"; }

void TileSnow::standAnimation() { loopStand(Tools::format("lv0%d_stand", getLevel())); }

void TileSnow::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    const int32_t level = getLevel();
    // The last layer is raised by one, so its breaking is drawn over siblings of the same order.
    if (level == 1) setLocalZOrder(getLocalZOrder() + 1);
    lowerKind();
    fireCallbacksOnDrop();
    if (!playAndContinue(0, Tools::format("lv0%d_dead", level))) continueAnimation();
}

// ---- wall ----

// A divider on its cell's edge (0 top, 1 bottom, 2 left, 3 right); a set skin
// already draws the side, so only a skeleton without one is turned.
static void placeOnEdge(const TileSprite::Spine& spine, eng::Node* sprite, int32_t side) {
    // The cell's centre is the starting point, and a side outside 0 to 3 leaves the divider there
    // unturned.
    eng::Vec2 at(TileSprite::kCellSize / 2.f, TileSprite::kCellSize / 2.f);
    float rotation = 0.f;
    switch (side) {
    case 0: at.y = TileSprite::kCellSize; break;
    case 1: at.y = 0.f; rotation = 180.f; break;
    case 2: at.x = 0.f; rotation = 270.f; break;
    case 3: at.x = TileSprite::kCellSize; rotation = 90.f; break;
    default: break;
    }
    // The skeleton has precedence over the picture. A picture has no skin that draws the side, so
    // it is turned in any case.
    if (spine.node) {
        if (spine.skin.empty()) spine.node->setRotation(rotation);
        spine.node->setPosition(at);
    } else if (sprite) {
        sprite->setRotation(rotation);
        sprite->setPosition(at);
    }
}

void TileWall::initialize() {
    _spine.files[State::Stand] = "divide";
    // Skins count from 1 and the sides in layout from 0, hence 24 here and 25 there: type 27 gives
    // "item_03" and side 2, the left edge.
    _spine.skin = Tools::format("item_0%d", int32_t(_property.type) - 24);
}

void TileWall::updateSkin() {
    // Clearing the name records that the skin is missing; placeOnEdge reads the empty name as the
    // order to rotate the skeleton. This check therefore has to come before layout.
    if (_spine.node && !_spine.node->findSkin(_spine.skin)) _spine.skin.clear();
}

void TileWall::standAnimation() { loopStand("stand"); }

void TileWall::layout() { placeOnEdge(_spine, _sprite, int32_t(_property.type) - 25); }

void TileWall::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    // Only the Active state has a look, the "move" animation. Other states, or a skeleton without
    // it, pass the queue on at once.
    if (a->state != State::Active || !playAndContinue(0, "move")) continueAnimation();
}

// ---- fence ----

void TileFence::initialize() {
    // The integer division drops the last digit, so types that differ only there share a side: 192
    // gives 22 / 10 = 2, the left edge, with skin "item_03".
    _side = (int32_t(_property.type) - 170) / 10;
    _spine.files[State::Stand] = "movabledivide";
    _spine.skin = Tools::format("item_0%d", _side + 1);
}

void TileFence::updateSkin() {
    if (_spine.node && !_spine.node->findSkin(_spine.skin)) _spine.skin.clear();
}

void TileFence::layout() { placeOnEdge(_spine, _sprite, _side); }

bool TileFence::initSprite() {
    // With no level left there is no new picture to make. The old one is only hidden, and the
    // result says whether one exists.
    if (getLevel() <= 0) {
        if (_sprite) _sprite->setVisible(false);
        return _sprite != nullptr;
    }
    if (_sprite) {
        _sprite->removeFromParent();
        _sprite = nullptr;
    }
    _sprite = createSprite();
    return _sprite != nullptr;
}

void TileFence::standAnimation() {
    if (getLevel() != 0) loopStand(Tools::format("stand_0%d", getLevel()));
}

void TileFence::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    const int32_t level = getLevel();
    // A fence already at level 0 has nothing to break, so it must not be lowered again; a short
    // pause answers the request.
    if (level <= 0) return continueAfter(0.02f);
    lowerKind();
    if (_spine.node) {
        fireCallbacksOnDrop();
        if (!playAndContinue(0, Tools::format("dead_0%d", level))) continueAnimation();
        return;
    }
    const bool hadSprite = _sprite != nullptr;
    if (initSprite() && !hadSprite) addChild(_sprite);
    layout();
    continueAnimation();
}

// ---- rock ----

void TileRock::initialize() { _spine.files.clear(); }

// The rock has no skeleton files, so there is nothing to loop.
void TileRock::standAnimation() {}

void TileRock::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Broken) {
        const int32_t level = getLevel();
        lowerKind();
        // Level 1 was the last layer, so the view is hidden. From a higher level the picture is
        // drawn again for the lowered kind.
        if (level == 1) {
            setLocalZOrder(getLocalZOrder() + 1);
            setVisible(false);
        } else {
            redrawPicture();
        }
    }
    // No animation marks the end here, so every state is answered by the same short pause.
    continueAfter(0.02f);
}

// ---- moss ----

void TileMoss::initialize() {
    _spine.files[State::Stand] = "infected_floor";
    _seamless.folder = "infection";
    // The effect skeleton of a moss drawn from corners.
    _seamless.folder2 = "infected_floor";
}

void TileMoss::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    // Kept for playEffect, which prefers this cell to the one in the request.
    _cell = coord;
    seamlessWithLogic(coord, logic);
}

bool TileMoss::hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const {
    // A null cell counts as no moss, so the seams close there. The same holds without a logic.
    const GameItemData* cell = logic ? logic->getCell(coord) : nullptr;
    return cell && cell->has(Moss);
}

bool TileMoss::initSpine() {
    if (!TileSprite::initSpine()) return false;
    if (usingSpine.count(Moss)) return usingSpine[Moss];
    // A skeleton without "stand" cannot show moss at rest, so such moss is drawn from corners
    // instead.
    usingSpine[Moss] = _spine.node->findAnimation("stand") != nullptr;
    if (usingSpine[Moss]) return true;
    _spine.node = nullptr; // never added: released with the autorelease pool
    return false;
}

void TileMoss::standAnimation() { loopStand("stand"); }

void TileMoss::playEffect(Animation& front, const char* animation, bool hide) {
    // On a spread the moss stays hidden while the "show" effect plays; the callback makes it
    // visible.
    if (hide) setVisible(false);
    GameBoardLogic* logic = front.getLogic();
    const IntCoord cell = _cell.isnpos() ? front.coord(0) : _cell;
    // A spread joins the moss around to this cell; a removal parts them.
    const std::vector<IntCoord> joined = hide ? std::vector<IntCoord>{cell} : std::vector<IntCoord>();
    // The effect hangs on the parent and can outlast this view, so its callback must not hold a
    // plain pointer.
    eng::WeakRef<TileMoss> self(this);
    Callback next = continuation();
    addSpineEffect(false, _seamless.folder2, animation, [self, logic, cell, joined, next] {
        TileMoss* moss = self.get();
        if (!moss) return;
        // Continuing the queue may release the moss, so it is held until the callback ends.
        eng::RefPtr<TileSprite> keep(moss);
        // The seams are redrawn before the queue continues, so the next request starts from the
        // joined or parted picture.
        moss->seamlessAroundWithLogic(cell, logic, TileZOrderMoss, joined);
        moss->setVisible(true);
        next();
    }, EventCallback(), getParent(), getLocalZOrder() + 1);
}

void TileMoss::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    // Active is a spread and Broken a removal; nothing else has a look.
    if (a->state != State::Active && a->state != State::Broken) return continueAnimation();
    const char* name = a->state == State::Active ? "show" : "dead";
    if (_spine.node) {
        if (!playAndContinue(0, name)) continueAnimation();
        return;
    }
    playEffect(*a, name, a->state == State::Active);
}

// ---- furball ----

int32_t TileFurball::moveDirection(const IntCoord& from, const IntCoord& to) {
    // Rows are compared first, so a diagonal step counts as vertical. Row 3, column 2 to row 3,
    // column 5 gives 3. Two equal cells give 4.
    if (to.row < from.row) return 1;
    if (to.row > from.row) return 2;
    return to.column > from.column ? 3 : 4;
}

void TileFurball::initialize() { _spine.files[State::Stand] = "impede_01"; }

void TileFurball::standAnimation() { loopStand("stand"); }

void TileFurball::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Broken) {
        if (!playAndContinue(0, "dead")) continueAnimation();
        return;
    }
    if (a->state != State::Active) return continueAnimation();
    // Entry 0 of the request is the cell left, entry 1 the cell entered.
    const IntCoord to = a->coord(1);
    if (hasAnimation("move")) {
        BoardViewHooks* view = viewOf(*a);
        // The view travels for exactly as long as the animation lasts, so both end together.
        const float seconds = _spine.node->getAnimationDuration("move");
        playAndContinue(0, "move");
        // Without a board view or a target cell the furball stays in place, but the animation
        // still continues the queue.
        if (view && to != IntCoord::NPOS) runAction(eng::MoveTo::create(seconds, view->toPosition(to)));
        return;
    }
    // These animations are chosen by direction, and this code does not move the node for them: a
    // step to a higher row plays "move_02".
    if (!playAndContinue(0, Tools::format("move_0%d", moveDirection(a->coord(0), to)))) continueAnimation();
}

// ---- spider ----

void TileSpider::initialize() {
    _spine.files[State::Stand] = "impede_02";
    // The first parameter, if there is one, sets the starting level: 1 is asleep, other values
    // stand awake.
    if (!_property.params.empty()) _level = _property.params[0];
}

void TileSpider::standAnimation() { loopStand(_level == 1 ? "sleep_stand" : "stand_01"); }

void TileSpider::eat(GameBoardLogic* logic, const IntCoord& coord) {
    BoardViewHooks* view = boardViewOf(logic);
    auto* piece = view ? dynamic_cast<TileSprite*>(view->tileAt(coord, TileZOrderItem)) : nullptr;
    if (!piece) return;
    // The piece is used after takeTile, so it is held in case the board's reference was the last.
    eng::RefPtr<TileSprite> keep(piece);
    view->takeTile(coord, TileZOrderItem);
    // Outside the scene the fall could not be seen, so taking the piece off the board is enough.
    if (!piece->getParent()) return;
    // The piece drops 490 units and fades within one second, then removes itself, as the board no
    // longer lists it.
    piece->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveBy::create(1.f, eng::Vec2(0.f, -490.f)),
                           eng::createEase(eng::EaseKind::SineOut, eng::FadeOut::create(1.f))),
        eng::RemoveSelf::create()));
}

void TileSpider::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    switch (a->state) {
    case State::Recover:
        // Waking raises the level first, so the stand loop that follows is the awake one.
        ++_level;
        if (!playAndContinue(0, "sleep_to_stand")) continueAnimation();
        return;
    case State::Broken:
        // The new level picks the look: 2 to 1 falls asleep, 1 to 0 dies.
        --_level;
        if (!playAndContinue(0, _level == 1 ? "stand_to_sleep" : "dead_01")) continueAnimation();
        return;
    case State::Active: break;
    default: return continueAnimation();
    }
    // Without a jump there is no landing to wait for, so the piece is eaten at once.
    if (!hasAnimation("jump_01")) {
        eat(a->getLogic(), a->coord(1));
        return continueAnimation();
    }
    GameBoardLogic* logic = a->getLogic();
    const IntCoord to = a->coord(1);
    skel::TrackEntry* entry = _spine.node->setAnimation(0, "jump_01", false);
    // The jump has two halves. The view is moved between them, and the piece is eaten when the
    // second half ends.
    _spine.node->setTrackCompleteListener(entry, [this, logic, to](skel::TrackEntry*) {
        BoardViewHooks* view = boardViewOf(logic);
        if (view && to != IntCoord::NPOS) setPosition(view->toPosition(to));
        auto landed = [this, logic, to] {
            eat(logic, to);
            continueAnimation();
        };
        skel::TrackEntry* second = hasAnimation("jump_02") ? _spine.node->setAnimation(0, "jump_02", false) : nullptr;
        // Without "jump_02" the landing follows the first half directly, so the queue still goes
        // on.
        if (!second) return landed();
        _spine.node->setTrackCompleteListener(second, [landed](skel::TrackEntry*) { landed(); });
    });
}

// ---- colour crystal ----

void TileCrystal::initialize() {
    _spine.files[State::Stand] = "discolor";
    _spine.skin = Tools::format("item%d", int32_t(_property.color));
}

void TileCrystal::updateSkin() {
    if (!_spine.node) return;
    if (!_spine.node->findSkin(_spine.skin)) {
        // The empty name tells the other methods that this skeleton has separate animations for
        // its colours instead of skins.
        _spine.skin.clear();
        return;
    }
    _spine.node->setSkin(_spine.skin);
}

void TileCrystal::standAnimation() {
    // For colour number 3, a skinned skeleton loops "stand" and one without skins loops
    // "item03_stand".
    loopStand(!_spine.skin.empty() ? std::string("stand") : Tools::format("item0%d_stand", int32_t(_property.color)));
}

void TileCrystal::shineAnimation(int n) {
    (void)n;
    if (!_spine.node) return;
    if (!_spine.skin.empty()) {
        if (!hasAnimation("special")) return;
        _spine.node->setAnimation(0, "special", false);
        // Queued behind "special", so the crystal returns to its loop afterwards.
        _spine.node->addAnimation(0, "stand", true);
        return;
    }
    const std::string name = Tools::format("item0%d_special", int32_t(_property.color));
    // Track 1 leaves track 0 alone, so the stand need not be started again.
    if (hasAnimation(name)) _spine.node->setAnimation(1, name, false);
}

void TileCrystal::changeColor(Animation& front) {
    const AnimalTypeConfig to = front.getColor();
    if (!_spine.node) {
        // The picture depends on the colour, so the colour is set before the redraw.
        _property.color = to;
        redrawPicture();
        return continueAnimation();
    }
    if (!_spine.skin.empty()) {
        // The effect covers the change: the crystal is hidden until the effect's "yuansu" event
        // shows it again.
        _spine.node->setVisible(false);
        qk::Spine* effect = addSpineEffect(
            false, "discolor", "show", continuation(),
            [this](const std::string& event) {
                if (event == "yuansu" && _spine.node) _spine.node->setVisible(true);
            },
            this, 1);
        // This has to come before _spine.skin changes, so the effect starts in the old colour.
        if (effect) effect->setSkin(_spine.skin);
        _property.color = to;
        _spine.skin = Tools::format("item%d", int32_t(to));
        // The node takes its new skin while hidden, so it reappears in the new colour.
        updateSkin();
        // With no effect there is no event to show the crystal, so it is shown here.
        if (!effect) _spine.node->setVisible(true);
        return;
    }
    if (to != _property.color) {
        // Set before standAnimation, which builds the name of its loop from the colour.
        _property.color = to;
        if (!playAndContinue(1, "changecolor")) continueAnimation();
        standAnimation();
        return;
    }
    // The colour stays the same, so only the effect plays, and its end continues the queue.
    addSpineEffect(false, "discolor", "changecolor", continuation(), EventCallback(), this, 1);
}

void TileCrystal::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Color) return changeColor(*a);
    // The base's destroy look continues the queue itself.
    if (a->state == State::Destroy) return playDestroyAnimation();
    continueAnimation();
}

// ---- poison and its bottle ----

void TilePoison::initialize() { _spine.files[State::Stand] = "infection"; }

void TilePoison::standAnimation() { loopStand(_stand); }

void TilePoison::spread(Animation& front, float pauseWithoutSkeleton) {
    playSound("sounds/zombie_add.mp3", false);
    // Poison and bottle share this method but pass their own pause, 0.02 and 0.05 seconds, for a
    // view without a skeleton.
    if (!_spine.node) return continueAfter(pauseWithoutSkeleton);
    const IntCoord from = front.coord(0), to = front.coord(1);
    // The view is raised while it spreads, and the effect's callback takes the same step back.
    // Both have to stay paired, or the order would creep up with each spread. From order 5 the
    // view goes to 6 and the effect to 7.
    setLocalZOrder(getLocalZOrder() + 1);
    qk::Spine* effect = addSpineEffect(false, "infection", "show", [this] {
        setLocalZOrder(getLocalZOrder() - 1);
        continueAnimation();
    }, EventCallback(), getParent(), getLocalZOrder() + 1);
    if (effect && from != IntCoord::NPOS && to != IntCoord::NPOS) {
        // Rows grow downwards but y grows upwards, so the row difference is negated: one row down
        // and no column change shifts the effect by -kCellSize in y. If either cell is missing, it
        // stays where it is.
        effect->setPosition(effect->getPosition() + eng::Vec2(float(to.column - from.column) * kCellSize,
                                                              -float(to.row - from.row) * kCellSize));
    }
}

void TilePoison::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Active) return spread(*a, 0.02f);
    if (a->state != State::Broken) return continueAnimation();
    playSound("sounds/zombie_dead.mp3", false);
    if (!playAndContinue(0, "dead")) continueAnimation();
}

void TilePoisonBottle::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    // The bottle only has a look for spreading; other states, Broken included, pass straight on.
    if (a->state == State::Active) return spread(*a, 0.05f);
    continueAnimation();
}

// ---- honey ----

void TileHoneyPuddle::initialize() { _spine.files[State::Stand] = "sputter"; }

void TileHoneyPuddle::standAnimation() { loopStand("stand_part"); }

void TileHoneyPuddle::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Show) {
        if (!playAndContinue(0, "show_part")) continueAnimation();
        return;
    }
    if (a->state != State::Broken) return continueAnimation();
    // Without a skeleton a short pause stands in for the breaking animation.
    if (!_spine.node) return continueAfter(0.02f);
    if (!playAndContinue(0, "dead_part")) continueAnimation();
}

void TileHoneyJar::initialize() { _spine.files[State::Stand] = "sputter"; }

void TileHoneyJar::standAnimation() { loopStand("stand_main"); }

void TileHoneyJar::deposit(const Animation& front) {
    BoardViewHooks* view = viewOf(front);
    const IntCoord at = front.coord(0);
    // A cell that already has a puddle gets no second one.
    if (!view || at == IntCoord::NPOS || view->tileAt(at, TileZOrderHoneyPuddle)) return;
    if (auto* puddle = dynamic_cast<TileSprite*>(view->buildTile(at, TileZOrderHoneyPuddle, HoneyPuddle,
                                                                 AnimalColorNone))) {
        puddle->show();
    }
}

void TileHoneyJar::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    if (!hasAnimation("dead_main")) {
        deposit(*a);
        return continueAnimation();
    }
    setLocalZOrder(getLocalZOrder() + 1);
    // With a "go" event the skeleton decides when the honey lands; without one the puddle is laid
    // at the start.
    const bool waitForGo = hasEvent("go");
    if (!waitForGo) deposit(*a);
    _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& name) {
        // An event can arrive when no request is left, and reading the front of an empty queue
        // would be undefined.
        if (_animations.empty()) return;
        if (name == "go") {
            // A copy, so the request stays valid whatever happens to the queue meanwhile.
            const Animation front = _animations.front();
            deposit(front);
            // The puddle is laid first, so the callbacks already find it on the board.
            fireCallbacks();
        } else if (name == "drop") {
            fireCallbacks();
        }
    });
    playAndContinue(0, "dead_main");
}

// ---- falling block ----

void TileCoin::initialize() {
    _spine.files[State::Stand] = int32_t(_property.type) >= 40 ? "movableblock2" : "movableblock";
    // Types from 40 up use the second skeleton and have a landing animation for their level, so
    // its name is set here and again after a break.
    if (int32_t(_property.type) >= 40) _spine.names[State::Rebound] = Tools::format("drop_0%d", getLevel());
}

void TileCoin::standAnimation() { loopStand(Tools::format("stand_0%d", getLevel())); }

void TileCoin::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    GameBoardLogic* logic = a->getLogic();
    const TileConst kind = _property.type;
    // Asked before lowerKind, which changes the type the target is looked up by.
    const bool targetOpen = logic && logic->targetBook.get(kind) && !logic->targetBook.finished(kind);
    const int32_t level = getLevel();
    lowerKind();
    // The landing look follows the level that remains. At level 0 nothing is left to land, so the
    // name stays.
    if (getLevel() > 0 && _spine.names.count(State::Rebound)) {
        _spine.names[State::Rebound] = Tools::format("drop_0%d", getLevel());
    }
    if (!_spine.node) return continueAnimation();
    // When the last layer goes and its target is still open, no breaking animation plays; the
    // queue waits only a moment.
    if (getLevel() == 0 && targetOpen) return continueAfter(0.02f);
    fireCallbacksOnDrop();
    // Uses the level from before the break: a block going from 2 to 1 plays "dead_02" and from
    // then on lands with "drop_01".
    if (!playAndContinue(0, Tools::format("dead_0%d", level))) continueAnimation();
}

// ---- dig mineral ----

void TileDigJewel::initialize() { _spine.files[State::Stand] = "mineral"; }

void TileDigJewel::standAnimation() { loopStand("stand"); }

void TileDigJewel::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Broken) return continueAnimation();
    // The pause takes the place of the "dead" animation when there is no skeleton.
    if (!_spine.node) return continueAfter(0.1f);
    if (!playAndContinue(0, "dead")) continueAnimation();
}
