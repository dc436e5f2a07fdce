/*
 * Draws and animates what lies beneath the pieces: background, lift, flip floor, dye floor, gold
 * floor and conveyor belt. Each playAnimation fetches the request from beginRequest and has to
 * finish it, either at once with continueAnimation or later through a callback from
 * continuation(). Floors that move pieces follow one pattern: views are packed into a temporary
 * node or pushed into a skeleton slot, the animation runs, and the views are handed back to the
 * board. The lift also carries the cell's data along, while the belt moves views only and reports
 * its target in the action's coord2.
 */
#include "boardview/tiles/TileFloors.h"

#include <array>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/Random.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"

using qk::Tools;

namespace {

} // namespace

// ---- board background ----

void TileBackground::initialize() {
    _spine.files[State::Stand] = "tile_center";
    _spine.aliasTexture = true;
    // Skin numbers start at one: level 0 uses skin 01.
    _spine.skin = Tools::format("0%d", getLevel() + 1);
    _stroke.folder = "img";
    _stroke.useSkeleton = true;
}

void TileBackground::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) { strokeWithLogic(coord, logic); }

bool TileBackground::initSprite() {
    eng::SpriteFrame* frame = eng::SpriteFrameCache::instance()->getSpriteFrameByName(
        getLevel() == 0 ? "img/tile_center.png" : "img/tile_center_02.png");
    _sprite = frame ? eng::Sprite::createWithSpriteFrame(frame) : nullptr;
    // The setting belongs to the texture, not the sprite, so it affects every sprite drawn from
    // the same texture.
    if (_sprite) _sprite->getTexture()->setAliasTexParameters();
    return _sprite != nullptr;
}

void TileBackground::standAnimation() { loopStand("stand"); }

// Tells the outline whether a neighbouring cell continues the background. Null and empty cells do
// not, and neither does a cell with a lift, so an edge is drawn towards it.
bool TileBackground::hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const {
    const GameItemData* cell = logic ? logic->getCell(coord) : nullptr;
    return cell && !cell->empty() && !cell->has(Lift);
}

bool TileBackground::mergeAnimation(Animation& request) {
    Animation& front = _animations.front();
    // Only a running Active request gives way to a new one; in front of other states the new
    // request has to queue as usual.
    if (front.state != State::Active) return false;
    // Holds the view for the rest of the method, because calling the front request may lead to
    // code that releases it.
    eng::RefPtr<TileSprite> keep(this);
    front(0, true);
    _animations.push_back(std::move(request));
    // A paused or locked view only stores the request here and does not start it.
    if (!_paused && _lockCount == 0) playAnimation();
    return true;
}

void TileBackground::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    // Everything other than a successful show ends the request immediately, including a skeleton
    // that lacks the animation.
    if (a->state != State::Active || !playAndContinue(0, "show")) continueAnimation();
}

// ---- lift ----

void TileLift::initialize() { _zOrderOffset = 1; }

void TileLift::standAnimation() {}

namespace {

constexpr int32_t kMaxLiftSteps = 64;

// The cell after c on the route, in the direction; NPOS at its end.
IntCoord routeNext(GameBoardLogic* logic, const IntCoord& c, int32_t route, int32_t direction) {
    const GameItemData* cell = logic->getCell(c);
    // A missing cell, a cell without a link for this route and a link that leads off the board all
    // count as the route's end.
    if (!cell) return IntCoord::NPOS;
    const auto link = cell->routeLinks.find(route);
    if (link == cell->routeLinks.end()) return IntCoord::NPOS;
    const IntCoord next = direction == 0 ? link->second.next : link->second.previous;
    return !next.isnpos() && logic->getCell(next) ? next : IntCoord::NPOS;
}

} // namespace

// Lists the cells of the next trip without the starting cell. The first value of the lift is the
// number of steps, held between 1 and 64, or 1 if there is none. With a value of 3 and only two
// cells left, the path has two entries. It is empty when there is no lift or the route ends here.
std::vector<IntCoord> TileLift::route(GameBoardLogic* logic, const IntCoord& from) {
    std::vector<IntCoord> path;
    const GameItemData* cell = logic ? logic->getCell(from) : nullptr;
    const GameItem* lift = cell ? cell->layer(Lift) : nullptr;
    if (!lift) return path;
    const int32_t steps = lift->values.empty() ? 1 : std::max(1, std::min(lift->values[0], kMaxLiftSteps));
    const int32_t direction = logic->liftRouteDirections[lift->tag] == 1 ? 1 : 0;
    IntCoord at = from;
    for (int32_t i = 0; i < steps; ++i) {
        at = routeNext(logic, at, lift->tag, direction);
        if (at.isnpos()) break;
        path.push_back(at);
    }
    return path;
}

// Carries a whole cell along the route. The data goes into action->carried and the views into a
// packed node; lift and node then travel side by side, and the final callback puts both down at
// the target.
void TileLift::playMoveAnimation(Animation& front) {
    GameBoardLogic* logic = front.getLogic();
    BoardViewHooks* view = boardViewOf(logic);
    GameBoardActionDataSet* action = front.getAction();
    const IntCoord from = action && !action->coord1.isnpos() ? action->coord1 : front.coord(0);
    GameItemData* cell = logic ? logic->getCell(from) : nullptr;
    const GameItem* lift = cell ? cell->layer(Lift) : nullptr;
    if (!view || !lift || !action || !getParent()) return continueAnimation();
    // Read before the cell's layers are cleared below, because lift points to one of those layers.
    const int32_t routeId = lift->tag;
    const int32_t steps = lift->values.empty() ? 1 : std::max(1, std::min(lift->values[0], kMaxLiftSteps));
    const std::vector<IntCoord> path = route(logic, from);
    int32_t& direction = logic->liftRouteDirections[routeId];
    // The lift stays where it is for this request and only turns round.
    if (path.empty()) {
        // At the route's end: the next trip goes back.
        direction = direction == 1 ? 0 : 1;
        return continueAnimation();
    }
    const IntCoord to = path.back();
    action->coord2 = to;
    // The copy has to be taken before the cell is emptied. Until the callback puts it down, the
    // action's copy is what keeps the cell's contents.
    action->carried.reset(cell->copy());
    cell->cleanAnimalLikeData();
    cell->layers.clear();

    // takeTile removes the lift from the board's table, so this reference keeps it alive until the
    // method is done.
    eng::RefPtr<TileSprite> self(this);
    view->takeTile(from, TileZOrderFloor);
    std::vector<TileZOrder> carried;
    // The lift travels by itself, so only the layers from the gold floor upwards go into the node.
    for (int layer = TileZOrderGoldFloor; layer < TileZOrderCount; ++layer) carried.push_back(TileZOrder(layer));
    eng::Node* node = pack(logic, from, carried, false);
    node->setPosition(getPosition());
    getParent()->addChild(node, TileZOrderItem);

    // Half a second is divided by the steps asked for, not by those found. With 4 steps asked and
    // 2 cells in the path, each takes 0.125 seconds and the trip 0.25.
    const float stepSeconds = 0.5f / float(steps);
    // Two lists with equal moves, since an action can serve only one node.
    std::vector<eng::FiniteTimeAction*> liftMoves, nodeMoves;
    IntCoord at = from;
    for (const IntCoord& next : path) {
        // Rows count downwards while y grows upwards, hence the minus sign.
        const eng::Vec2 by(float(next.column - at.column) * getContentSize().width,
                           -float(next.row - at.row) * getContentSize().height);
        liftMoves.push_back(eng::MoveBy::create(stepSeconds, by));
        nodeMoves.push_back(eng::MoveBy::create(stepSeconds, by));
        at = next;
    }
    runAction(eng::Sequence::create(liftMoves));
    // Copied because front refers to an entry of the queue, and the callback runs long after this
    // method has returned.
    const Animation request = front;
    eng::WeakRef<TileLift> weak(this);
    eng::RefPtr<eng::Node> content(node);
    Callback next = continuation();
    nodeMoves.push_back(eng::CallFunc::create([weak, content, request, logic, view, to, routeId, next] {
        // If the lift view is gone by now, only the views are left out: the direction, the data
        // and the end of the request are still taken care of.
        if (TileLift* liftView = weak.get()) {
            view->placeTile(to, TileZOrderFloor, liftView);
            liftView->unpack(content.get(), logic, to);
        }
        // A lift that has arrived at an end turns round now, so its next trip finds a path at
        // once.
        if (routeNext(logic, to, routeId, logic->liftRouteDirections[routeId]).isnpos()) {
            logic->liftRouteDirections[routeId] = logic->liftRouteDirections[routeId] == 1 ? 0 : 1;
        }
        GameBoardActionDataSet* trip = request.getAction();
        GameItemData* dest = logic->getCell(to);
        if (trip && trip->carried && dest) {
            const GameItemData& copy = *trip->carried;
            // The contents and layers must be in place before checkItemBlock looks at the cell.
            // The copy is given up last.
            dest->getAnimalLikeDataFrom(copy);
            for (const auto& layer : copy.layers) dest->set(copy, layer.first);
            logic->checkItemBlock(dest);
            logic->liftDestinations.push_back(to);
            trip->carried.reset();
        }
        content->removeFromParent();
        next();
    }));
    node->runAction(eng::Sequence::create(nodeMoves));
}

void TileLift::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state == State::Move) return playMoveAnimation(*a);
    continueAnimation();
}

// ---- flip floor ----

const std::vector<int>& TileFlipFloor::carriedLayers() {
    // Built once and shared by all flip floors. It holds the layers from the worm hole upwards,
    // except the borders and the rabbit hat, which stay on the board while the floor turns.
    static const std::vector<int> layers = [] {
        std::vector<int> list;
        for (int layer = TileZOrderWormHole; layer < TileZOrderCount; ++layer) {
            if ((layer >= TileZOrderBorderTop && layer <= TileZOrderBorderRight) || layer == TileZOrderRabbitHat) continue;
            list.push_back(layer);
        }
        return list;
    }();
    return layers;
}

void TileFlipFloor::initialize() {
    _spine.files[State::Stand] = "flip";
    // Held between 0 and 2. A floor starting at 2 turns on its first Active request.
    if (!_property.params.empty()) _counter = std::max(0, std::min(_property.params[0], 2));
}

void TileFlipFloor::standAnimation() {
    if (!_spine.node) return;
    // The tip shows the progress on track 1, above the stand on track 0: counter 0 shows tip_01,
    // counter 2 shows tip_03.
    const std::string tip = Tools::format("tip_0%d", _counter + 1);
    if (hasAnimation(tip)) _spine.node->setAnimation(1, tip, true);
    loopStand(int32_t(_property.type) == 151 ? "stand_01" : "stand_02");
}

void TileFlipFloor::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    // Kind 150 is the turned side, so the pieces above it are put away as soon as the floor is on
    // the board. Kind 151 leaves them visible.
    if (int32_t(_property.type) != 150) return;
    swapToSlot(true, logic, coord);
    flip(true, logic, coord);
}

// Moves all carried layers into the skeleton's slot, or back out of it. Without a skeleton or slot
// it can only hide or show the views, and returns false.
bool TileFlipFloor::swapToSlot(bool push, GameBoardLogic* logic, const IntCoord& coord) {
    if (!_spine.node || !_spine.node->findSlot(DEFAULT_SLOT_NAME)) {
        flip(push, logic, coord);
        return false;
    }
    for (int layer : carriedLayers()) {
        if (push) {
            pushSlotChild(logic, coord, layer);
        } else {
            pullSlotChild(logic, coord, layer);
        }
    }
    return true;
}

void TileFlipFloor::flip(bool hide, GameBoardLogic* logic, const IntCoord& coord) {
    BoardViewHooks* view = boardViewOf(logic);
    if (!view) return;
    for (int layer : carriedLayers()) {
        if (auto* tile = dynamic_cast<TileSprite*>(view->tileAt(coord, layer))) tile->setVisible(!hide);
    }
    // Views carried in the slot turn with the floor.
    for (eng::Node* child : getSlotChildren(DEFAULT_SLOT_NAME)) child->setVisible(!hide);
}

// Turns the floor to its other side. Pieces go into the slot before the front turns away, and come
// out only after the back has turned to the front, so they move with the skeleton in both
// directions.
void TileFlipFloor::turn(GameBoardLogic* logic, const IntCoord& coord) {
    const bool fromFront = int32_t(_property.type) == 151;
    const std::string show = fromFront ? "show_01" : "show_02";
    // The common end of both paths. The kind changes only here, so until then _property.type still
    // names the side being left. Counting starts again at 0.
    auto turned = [this, fromFront, logic, coord] {
        if (!fromFront) swapToSlot(false, logic, coord);
        _property.type = TileConst(fromFront ? 150 : 151);
        _counter = 0;
    };
    if (!hasAnimation(show)) {
        if (fromFront) swapToSlot(true, logic, coord);
        turned();
        return continueAnimation();
    }
    // Stops the looping tip, which would otherwise go on playing over the turn.
    _spine.node->clearTrack(1);
    if (fromFront) swapToSlot(true, logic, coord);
    _spine.node->setEventNameListener([this, logic, coord](skel::TrackEntry*, const std::string& name) {
        if (name != "yuansu" && name != "yuansu2") return;
        // The skeleton marks the moment at which the pieces vanish or appear: yuansu hides them,
        // yuansu2 shows them. The listener then removes itself, so only the first of these events
        // counts.
        flip(name == "yuansu", logic, coord);
        if (_spine.node) _spine.node->setEventNameListener(nullptr);
    });
    skel::TrackEntry* entry = _spine.node->setAnimation(0, show, false);
    Callback next = continuation();
    _spine.node->setTrackCompleteListener(entry, [turned, next](skel::TrackEntry*) {
        turned();
        next();
    });
}

void TileFlipFloor::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Active) return continueAnimation();
    // The old value is compared, so a floor starting at 0 counts two requests (0 to 1, 1 to 2) and
    // turns on the third.
    if (_counter++ < 2) return continueAnimation();
    turn(a->getLogic(), a->coord(0));
}

// ---- dye floor ----

void TileDyeFloor::initialize() {
    // Without a colour of its own the floor takes it from the kind: 113 gives colour 3.
    if (_property.color == AnimalColorNone) _property.color = AnimalTypeConfig(int32_t(_property.type) - 110);
    _spine.files[State::Stand] = "floor_dyed";
    _spine.skin = Tools::format("item%d", int32_t(_property.color));
}

void TileDyeFloor::standAnimation() { loopStand("stand"); }

void TileDyeFloor::dye(const Animation& request) {
    BoardViewHooks* view = boardViewOf(request.getLogic());
    auto* piece = view ? dynamic_cast<TileSprite*>(view->tileAt(request.coord(0), TileZOrderItem)) : nullptr;
    // The floor does not change the piece itself but sends it a Color request; an empty cell is
    // simply passed over.
    if (piece) piece->color(Animation().setLogic(request.getLogic()).setCoord(request.coord(0)).setColor(request.getColor()));
}

void TileDyeFloor::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Active) return continueAnimation();
    // Without the skeleton animation the piece is dyed at once, and the request ends shortly
    // after.
    if (!hasAnimation("show1")) {
        dye(*a);
        return continueAfter(0.02f);
    }
    // The listeners run after this method has returned, so they need their own copy of the
    // request, not a pointer into the queue.
    const Animation request = *a;
    GameBoardLogic* logic = a->getLogic();
    const IntCoord at = a->coord(0);
    pushSlotChild(logic, at, TileZOrderItem);
    skel::TrackEntry* first = _spine.node->setAnimation(0, "show1", false);
    skel::TrackEntry* second = hasAnimation("show2") ? _spine.node->addAnimation(0, "show2", false) : nullptr;
    _spine.node->setTrackCompleteListener(first, [this, request, logic, at](skel::TrackEntry*) {
        // dye() looks the piece up on the board view, so it has to leave the slot for that moment
        // and then goes back in for the second part.
        pullSlotChild(logic, at, TileZOrderItem);
        dye(request);
        pushSlotChild(logic, at, TileZOrderItem);
    });
    Callback next = continuation();
    // Takes the piece out for good before the request ends, so that the next one finds it on the
    // board.
    auto done = [this, logic, at, next](skel::TrackEntry*) {
        pullSlotChild(logic, at, TileZOrderItem);
        next();
    };
    if (second) {
        _spine.node->setTrackCompleteListener(second, done);
    } else {
        // Without a second part the piece comes out once the first has dyed it.
        scheduleOnce([done] { done(nullptr); }, _spine.node->getAnimationDuration("show1") + 0.02f);
    }
}

// ---- gold floor ----

void TileGoldFloor::initialize() {
    _spine.files[State::Stand] = "paved";
    // A given variant is held between 1 and 4, otherwise one is drawn at random. The draw is
    // written back into the property, which then names the same variant as the view.
    _variant = _property.params.empty() ? eng::random()->randomInt(1, 4) : std::max(1, std::min(_property.params[0], 4));
    if (_property.params.empty()) _property.params.push_back(_variant);
    _seamless.folder = "golds";
}

void TileGoldFloor::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) { seamlessWithLogic(coord, logic); }

void TileGoldFloor::standAnimation() { loopStand(Tools::format("paved_0%d_stand", _variant)); }

// Only cells that also carry a gold floor are joined without a seam.
bool TileGoldFloor::hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const {
    const GameItemData* cell = logic ? logic->getCell(coord) : nullptr;
    return cell && cell->has(GoldFloor);
}

void TileGoldFloor::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    switch (a->state) {
    case State::Show:
        if (!playAndContinue(0, Tools::format("paved_0%d_show", _variant))) continueAnimation();
        return;
    case State::Destroy: {
        if (!getParent()) return continueAnimation();
        // The breaking effect is a child of the parent, so it stays visible while the floor itself
        // is hidden.
        setVisible(false);
        qk::Spine* effect = addSpineEffect(false, "goldfloor_break",
                                           Tools::format("dead_%d", eng::random()->randomInt(1, 3)), continuation(),
                                           EventCallback(), getParent(), 40);
        if (!effect) setVisible(true);
        return;
    }
    case State::Active:
        // A gold floor laid beside: the floors around join it.
        seamlessAroundWithLogic(a->coord(0), a->getLogic(), TileZOrderGoldFloor, {a->coord(0)});
        playSound("sounds/battle_gold_generate.mp3", false);
        return continueAnimation();
    default: continueAnimation();
    }
}

// ---- conveyor belt ----

namespace {

struct Step {
    int32_t column, row;
};

// The neighbouring cells from which a belt is entered and to which it leads, as offsets. Row 1 is
// the cell below, so {0, 1} and {0, -1} describe a belt running upwards.
struct BeltSides {
    Step enter, exit;
};

// Kinds 130 to 141.
const std::array<BeltSides, 12> kBelts = {{
    {{0, 1}, {0, -1}},  {{0, -1}, {0, 1}},  {{1, 0}, {-1, 0}},  {{-1, 0}, {1, 0}},
    {{0, 1}, {-1, 0}},  {{1, 0}, {0, 1}},   {{0, -1}, {1, 0}},  {{-1, 0}, {0, -1}},
    {{0, -1}, {-1, 0}}, {{1, 0}, {0, -1}},  {{0, 1}, {1, 0}},   {{-1, 0}, {0, 1}},
}};

// Null for a kind outside 130 to 141. Kind 134 gives entry 4: in from below, out to the left.
const BeltSides* beltOf(TileConst kind) {
    const int32_t k = int32_t(kind) - 130;
    return k >= 0 && k < int32_t(kBelts.size()) ? &kBelts[size_t(k)] : nullptr;
}

IntCoord step(IntCoord c, const Step& by) {
    c.column += by.column;
    c.row += by.row;
    return c;
}

// The way from cell a to cell b in points. One column to the right is +kCellSize in x, one row
// down is -kCellSize in y.
eng::Vec2 slide(const IntCoord& a, const IntCoord& b) {
    return eng::Vec2(float(b.column - a.column) * TileSprite::kCellSize, -float(b.row - a.row) * TileSprite::kCellSize);
}

const std::vector<TileZOrder> kBeltLayers = {
    TileZOrderLightUpFloor, TileZOrderDyeFloor, TileZOrderGoldFloor, TileZOrderMoss,
    TileZOrderHoneyPuddle, TileZOrderItem, TileZOrderLocker, TileZOrderFurball,
    TileZOrderDandelion, TileZOrderChest, TileZOrderCrystalBottle,
};

} // namespace

// For a 134 at column 3, row 5 the exit is column 2, row 5, and toEnter gives column 3, row 6. A
// kind that is no belt returns the cell unchanged.
IntCoord TileConveyorFloor::toExit(const IntCoord& coord, TileConst kind) {
    const BeltSides* belt = beltOf(kind);
    return belt ? step(coord, belt->exit) : coord;
}

IntCoord TileConveyorFloor::toEnter(const IntCoord& coord, TileConst kind) {
    const BeltSides* belt = beltOf(kind);
    return belt ? step(coord, belt->enter) : coord;
}

void TileConveyorFloor::initialize() {
    _spine.files[State::Stand] = "belt";
    _spine.aliasTexture = true;
    _packLayers = kBeltLayers;
}

void TileConveyorFloor::standAnimation() {
    // playAnimation clears _standing when it starts the move effect, and while it is false the
    // stand loop is not set again.
    if (_standing) loopStand(Tools::format("conveyor%d_stand", int32_t(_property.type)));
}

void TileConveyorFloor::portal(GameBoardLogic* logic, const IntCoord& coord, int layer) {
    BoardViewHooks* view = boardViewOf(logic);
    if (auto* tile = view ? dynamic_cast<TileSprite*>(view->tileAt(coord, layer)) : nullptr) tile->active();
}

// Slides the packed views of one cell onto another. done is called on every path, even when
// nothing can be moved, since the request waits for it.
void TileConveyorFloor::activeMove(GameBoardLogic* logic, const IntCoord& from, const IntCoord& to,
                                   const IntCoord& slideFrom, const IntCoord& slideTo, float seconds,
                                   const Callback& done) {
    BoardViewHooks* view = boardViewOf(logic);
    if (!view || !getParent()) return done();
    eng::Node* node = pack(logic, from, false);
    // Starts one slide short of the target, so that the move ends exactly on it. For a slide to
    // the right the node begins one cell to the left of the target.
    node->setPosition(view->toPosition(to) - slide(slideFrom, slideTo));
    getParent()->addChild(node, TileZOrderItem);
    eng::WeakRef<TileConveyorFloor> self(this);
    eng::RefPtr<eng::Node> carried(node);
    node->runAction(eng::Sequence::create(eng::MoveBy::create(seconds, slide(slideFrom, slideTo)),
                                          eng::CallFunc::create([self, carried, logic, to, done] {
                                              if (TileConveyorFloor* belt = self.get()) {
                                                  // The views go back to the board before their
                                                  // temporary node is removed. A belt that has
                                                  // vanished in the meantime only skips this.
                                                  belt->unpack(carried.get(), logic, to);
                                              }
                                              carried->removeFromParent();
                                              done();
                                          })));
}

// The visible half of leaving through a portal: the packed views slide out of a clipped cell. They
// are never unpacked and disappear with the clipper.
void TileConveyorFloor::activeExit(GameBoardLogic* logic, const IntCoord& from, const IntCoord& to, float seconds) {
    if (!getParent()) return;
    eng::ClippingNode* clipper = addClipper(getParent(), TileZOrderItem);
    if (!clipper) return;
    eng::Node* node = pack(logic, from, true);
    node->setPosition(kCellSize / 2.f, kCellSize / 2.f);
    clipper->addChild(node);
    eng::RefPtr<eng::Node> clip(clipper);
    node->runAction(eng::Sequence::create(eng::MoveBy::create(seconds, slide(from, to)),
                                          eng::CallFunc::create([clip] { clip->removeFromParent(); })));
}

// The other half: the views slide into the clipped target cell from its entry side and are then
// unpacked there. This half alone reports the end of the move.
void TileConveyorFloor::activeEnter(GameBoardLogic* logic, const IntCoord& enter, const IntCoord& to,
                                    const IntCoord& from, float seconds, const Callback& done) {
    BoardViewHooks* view = boardViewOf(logic);
    eng::ClippingNode* clipper = view && getParent() ? addClipper(getParent(), TileZOrderItem) : nullptr;
    if (!clipper) return done();
    clipper->setPosition(view->toPosition(to));
    eng::Node* node = pack(logic, from, false);
    // Positions inside the clipper are relative to it. The node starts one slide before the centre
    // of the cell, where the clipping hides it, and ends in the centre.
    node->setPosition(eng::Vec2(kCellSize / 2.f, kCellSize / 2.f) - slide(enter, to));
    clipper->addChild(node);
    eng::WeakRef<TileConveyorFloor> self(this);
    eng::RefPtr<eng::Node> clip(clipper);
    eng::RefPtr<eng::Node> carried(node);
    node->runAction(eng::Sequence::create(eng::MoveBy::create(seconds, slide(enter, to)),
                                          eng::CallFunc::create([self, clip, carried, logic, to, done] {
                                              if (TileConveyorFloor* belt = self.get()) belt->unpack(carried.get(), logic, to);
                                              clip->removeFromParent();
                                              done();
                                          })));
}

void TileConveyorFloor::active(GameBoardLogic* logic, GameBoardActionDataSet* action, const IntCoord& coord,
                               float seconds) {
    const IntCoord exit = toExit(coord, _property.type);
    const GameItemData* cell = logic ? logic->getCell(coord) : nullptr;
    const GameItem* gate = cell ? cell->layer(ConveyorPortalEnter) : nullptr;
    // A gate with a valid offset sends the pieces to that cell instead of the belt's own exit.
    if (gate && !gate->offset(0).isnpos()) {
        const IntCoord far = gate->offset(0);
        if (action) action->coord2 = far;
        const GameItemData* farCell = logic->getCell(far);
        const GameItem* farBelt = farCell ? farCell->layer(ConveyorFloor) : nullptr;
        // The side of arrival depends on the belt at the far end, not on this one: a far 130 is
        // entered from below, a far 131 from above.
        const IntCoord enter = toEnter(far, farBelt ? farBelt->kind : None);
        activeExit(logic, coord, exit, seconds);
        // Only this call gets the continuation, so the request ends once although two slides are
        // running.
        activeEnter(logic, enter, far, coord, seconds, continuation());
        portal(logic, coord, TileZOrderConveyorPortalEnter);
        return;
    }
    if (action) action->coord2 = exit;
    activeMove(logic, coord, exit, coord, exit, seconds, continuation());
    portal(logic, coord, TileZOrderConveyorPortalExit);
}

void TileConveyorFloor::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Active || !_spine.node) return continueAnimation();
    const int32_t kind = int32_t(_property.type);
    const std::string move = Tools::format("conveyor%d_move", kind);
    float seconds = 0.f;
    if (hasAnimation(move)) {
        _standing = false;
        addSpineEffect(true, "belt", move, nullptr, EventCallback(), this, 1);
        // The slide takes as long as the belt's animation, so pieces and belt move together.
        seconds = _spine.node->getAnimationDuration(move);
    } else {
        const std::string show = Tools::format("conveyor%d_show", kind);
        if (hasAnimation(show)) {
            _spine.node->setAnimation(0, show, false);
            seconds = _spine.node->getAnimationDuration(show);
        }
    }
    // A missing or very short animation would make the pieces jump, so the slide then takes 0.3
    // seconds.
    if (seconds < 0.1f) seconds = 0.3f;
    active(a->getLogic(), a->getAction(), a->coord(0), seconds);
}
