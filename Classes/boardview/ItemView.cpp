/*
 * Builds and maintains the sprites of one board cell, one node per numbered layer, in a map that
 * shares ownership with the scene. init turns the cell's data into sprites, nests the piece inside
 * a containing tile if there is one, and only then adds the nodes to the board view. The methods
 * that set, replace, remove, erase or swap an entry differ in whether they also touch the scene.
 * At portals a piece leaves through one clipping node and arrives through another, from which
 * takeClippingNodeToSprite puts it back on its ordinary layers.
 */
#include "boardview/ItemView.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ClippingNode.h"
#include "eng/Layer.h"
#include "eng/Node.h"

namespace {

// Layer -> kinds looked for, in build order; the first kind the cell has
// gives that layer's view.
struct FixedLayer {
    int layer;
    std::initializer_list<TileConst> kinds;
};

// No layer appears twice here; a second row for the same layer would replace the first row's node
// through setItemSprite. Row order decides only the building order, while the layer number decides
// what draws on top.
const FixedLayer kFixedLayers[] = {
    {11, {TileConst(86), TileConst(87)}}, {26, {TileConst(25), TileConst(170)}},
    {27, {TileConst(26), TileConst(180)}}, {28, {TileConst(27), TileConst(190)}},
    {29, {TileConst(28), TileConst(200)}}, {25, {TileConst(31)}},  {21, {TileConst(7)}},
    {8, {TileConst(230)}},                {9, {TileConst(222)}},  {30, {TileConst(224)}},
    {6, {TileConst(121)}},                {5, {TileConst(130)}},  {3, {TileConst(103)}},
    {7, {TileConst(111)}},                {4, {TileConst(260)}},  {12, {TileConst(160)}},
    {14, {TileConst(90)}},                {13, {TileConst(301)}}, {33, {TileConst(52)}},
    {34, {TileConst(53)}},                {15, {TileConst(11)}},  {16, {TileConst(12)}},
    {35, {TileConst(9)}},
};

constexpr TileConst kLift = TileConst(16);
constexpr TileConst kFlipFloor = TileConst(150);
constexpr TileConst kCrystalBottle = TileConst(335);
constexpr TileConst kDandelion = TileConst(107);
constexpr TileConst kFurball = TileConst(31);

// "A chest (281 and up, else 331 and up)": the chest layer of either family.
const GameItem* anyChest(const GameItemData& cell) {
    // Chest wins when the cell has both.
    if (const GameItem* c = cell.layer(Chest)) return c;
    return cell.layer(ChestAlt);
}

// The z order used in the container: a tile on layer 18 with an offset of 2 is added at 20.
// Holders inside clipping nodes use the bare layer number instead, because it is read back from
// there.
int zOf(eng::Node* node, int layer) {
    if (auto* tile = dynamic_cast<TileSprite*>(node)) return layer + tile->getLocalZOrderOffset();
    return layer;
}

// Detaches a node from its parent without freeing it.
void leaveParent(eng::Node* node, bool cleanup) {
    // The parent may own the last reference, so the caller must hold one of its own across this
    // call.
    if (node && node->getParent()) node->removeFromParentAndCleanup(cleanup);
}

}  // namespace

ItemView::ItemView(GameBoardView* boardView, GameItemData* cell) : _boardView(boardView), _cell(cell) {
    if (cell) {
        // The centre is worked out once and reused for every later placement; it does not follow a
        // change of the cell's coordinate.
        if (boardView) _centre = boardView->toPosition(cell->coord);
        _size = eng::Size(float(cell->viewSize.width), float(cell->viewSize.height));
    }
}

ItemView::~ItemView() = default;

void ItemView::enterContainer(int layer) {
    eng::Node* node = getNode(layer);
    if (!node || !_boardView) return;
    node->setPosition(_centre);
    // A node that already has a parent is only moved back to the centre, not added again.
    if (!node->getParent()) _boardView->addChild(node, zOf(node, layer));
}

void ItemView::init() {
    clean();
    // A missing or empty cell ends here, with all layers already cleared.
    if (!_cell || _cell->none()) return;
    GameItemData& cell = *_cell;
    // A lift takes the floor layer in place of the cell's own floor sprite.
    if (cell.has(kLift)) {
        setItemSprite(TileSprite::create(kLift, AnimalColorNone), TileZOrderFloor, eng::Vec2());
    } else {
        setItemSprite(TileSprite::create(cell, TileZOrderFloor, false), TileZOrderFloor, eng::Vec2());
    }
    setItemSprite(TileSprite::create(cell, TileZOrderItem, false), TileZOrderItem, eng::Vec2());
    if (const GameItem* flip = cell.layer(kFlipFloor)) {
        setItemSprite(TileSprite::create(flip->kind, AnimalColorNone, {flip->level}), TileZOrderFlipFloor,
                      eng::Vec2());
    }
    for (const FixedLayer& row : kFixedLayers) {
        const TileConst found = cell.getAny(row.kinds);
        if (found == None) continue;
        const GameItem* item = cell.layer(found);
        if (!item) continue;
        setItemSprite(TileSprite::create(item->kind, AnimalColorNone), row.layer, eng::Vec2());
    }
    // Containers carry the piece in their default slot.
    auto carry = [this](TileSprite* box, int from) {
        // The reference keeps the piece alive when its layer entry is erased. If the box refuses
        // it, the piece stays on its own layer and enters the scene as usual. Once carried it
        // belongs to the box, so getNode for its layer gives null.
        eng::RefPtr<eng::Node> held = getNode(from);
        if (!box || !held || !box->addSlotChild(held.get())) return;
        held->setPosition(eng::Vec2());
        held->setLocalZOrder(from);
        _layers.erase(from);
    };
    // The order matters when a cell has several containers: the first to accept the piece takes
    // it, and the later ones find the layer empty.
    if (const GameItem* bottle = cell.layer(kCrystalBottle))
        carry(buildTileItem(kCrystalBottle, AnimalColorNone, TileZOrderCrystalBottle, {bottle->level}), TileZOrderItem);
    if (const GameItem* dandelion = cell.layer(kDandelion))
        carry(buildTileItem(kDandelion, AnimalColorNone, TileZOrderDandelion, {dandelion->level}), TileZOrderItem);
    if (const GameItem* chest = anyChest(cell)) {
        TileSprite* box = buildTileItem(chest->kind, AnimalColorNone, TileZOrderChest, {});
        carry(box, TileZOrderItem);
        if (cell.has(kFurball)) carry(box, TileZOrderFurball);
    }
    // Entering the scene comes last, since carried pieces have left the map by now and so are not
    // added a second time.
    for (int layer = 0; layer < kLayerCount; ++layer) enterContainer(layer);
}

TileSprite* ItemView::buildTileItem(TileConst kind, AnimalTypeConfig color, int layer,
                                    const std::vector<int32_t>& params) {
    if (kind == None) return nullptr;
    TileSprite* tile = TileSprite::create(kind, color, params);
    setItemSprite(tile, layer, eng::Vec2());
    return tile;
}

void ItemView::setItemSprite(eng::Node* node, int layer, const eng::Vec2& offset) {
    if (!validLayer(layer)) return;
    // The reference is taken before the old node is detached, which could otherwise free the new
    // one if it hung inside the old. Passing the node already held just repositions it, and
    // passing null leaves an empty entry in the map.
    eng::RefPtr<eng::Node> keep = node;
    auto it = _layers.find(layer);
    if (it != _layers.end() && it->second && it->second.get() != node) leaveParent(it->second.get(), true);
    _layers[layer] = keep;
    if (node) node->setPosition(_centre + offset);
}

eng::Node* ItemView::replaceItemSprite(int layer, eng::Node* node, bool cleanup) {
    eng::RefPtr<eng::Node> old = getNode(layer);
    // Without this test, replacing a node by itself would pull it out of its parent. Unlike
    // setItemSprite, the method does not position the new node.
    if (old.get() == node) return node;
    removeItemSprite(layer, cleanup);
    if (validLayer(layer)) _layers[layer] = node;
    // The local reference ends on return, so this pair gives the caller a pointer that outlasts
    // it.
    if (old) old->retain(), old->autorelease();
    return old.get();
}

bool ItemView::removeItemSprite(int layer, bool cleanup) {
    auto it = _layers.find(layer);
    if (it == _layers.end() || !it->second) return false;
    // The entry is gone before the node leaves its parent, so a callback run by the removal sees
    // the layer as empty.
    eng::RefPtr<eng::Node> node = std::move(it->second);
    _layers.erase(it);
    leaveParent(node.get(), cleanup);
    return true;
}

// The node stays visible if it has a parent, but clean and hide no longer reach it; taking it off
// the board is up to the caller.
eng::Node* ItemView::eraseItemSprite(int layer) {
    auto it = _layers.find(layer);
    if (it == _layers.end()) return nullptr;
    eng::RefPtr<eng::Node> node = std::move(it->second);
    _layers.erase(it);
    if (!node) return nullptr;
    node->retain();
    node->autorelease();
    return node.get();
}

void ItemView::swapItemSprite(int layer, ItemView* other) {
    if (!other || other == this || !validLayer(layer)) return;
    // Both nodes are held before either entry is erased. Only the map entries change hands:
    // positions and parents stay, so the caller has to move the sprites. If one side is empty, the
    // other side's layer ends up empty.
    eng::RefPtr<eng::Node> mine = getNode(layer);
    eng::RefPtr<eng::Node> theirs = other->getNode(layer);
    _layers.erase(layer);
    other->_layers.erase(layer);
    if (theirs) _layers[layer] = theirs;
    if (mine) other->_layers[layer] = mine;
}

eng::Node* ItemView::getNode(int layer) const {
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : it->second.get();
}

TileSprite* ItemView::getTileSprite(int layer) const { return dynamic_cast<TileSprite*>(getNode(layer)); }

TileSprite* ItemView::getAnyTileSprite(std::initializer_list<int> layers) const {
    for (int layer : layers) {
        if (TileSprite* tile = getTileSprite(layer)) return tile;
    }
    return nullptr;
}

bool ItemView::hasAnyNode() const {
    for (const auto& entry : _layers) {
        // Entries may hold null after setItemSprite was given none, so a map with entries does not
        // prove that something is shown.
        if (entry.second) return true;
    }
    return false;
}

void ItemView::refreshWithLogic(GameBoardLogic* logic) {
    if (!_cell) return;
    // Counting layers instead of walking the map lets a tile change the map while it refreshes.
    for (int layer = 0; layer < kLayerCount; ++layer) refreshWithLogic(logic, layer);
}

void ItemView::refreshWithLogic(GameBoardLogic* logic, int layer) {
    if (!_cell) return;
    // The reference keeps the tile alive should the refresh remove it from its layer.
    eng::RefPtr<TileSprite> tile = getTileSprite(layer);
    if (tile) tile->refreshWithLogic(logic, _cell->coord);
}

void ItemView::clean() {
    // Removal may run callbacks that reach back into this item view.
    std::map<int, eng::RefPtr<eng::Node>> held;
    // Only the layers are emptied; the clipping nodes stay for getClipper to hand out again.
    held.swap(_layers);
    for (auto& entry : held) leaveParent(entry.second.get(), true);
}

void ItemView::playAnimalDestroyEffect(int32_t n, bool immediate) {
    (void)n;
    // A piece that has just come through a portal may still be in the exit clipping node, so it is
    // brought onto its layer first.
    if (!getNode(TileZOrderItem)) takeClippingNodeToSprite();
    eng::RefPtr<TileSprite> tile = getTileSprite(TileZOrderItem);
    if (!tile) return;
    const TileConst kind = tile->getKind();
    if (kind == TileConst(1) || kind == TileConst(34)) {
        // Clearing the layer before the animation frees it for a new piece while the old one plays
        // out. Kinds other than 1, 34 and 57 keep their place, and 57 ignores immediate.
        _layers.erase(TileZOrderItem);
        if (immediate) {
            leaveParent(tile.get(), true);
        } else {
            tile->destroy(TileSprite::Animation().setCleanup(true));
        }
    } else if (kind == TileConst(57)) {
        _layers.erase(TileZOrderItem);
        tile->broken(TileSprite::Animation().setCleanup(true));
    }
}

// One clipping node per layer, made on first use and then reused. The stencil is as large as the
// cell, so whatever lies beyond the cell's edge is hidden. Children measure from the lower left
// corner, which puts the cell centre at half the width and half the height.
eng::ClippingNode* ItemView::getClipper(int layer) {
    if (!validLayer(layer)) return nullptr;
    auto it = _clippers.find(layer);
    if (it != _clippers.end() && it->second) return it->second.get();
    eng::LayerColor* stencil = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255), _size.width, _size.height);
    if (stencil) stencil->setOpacity(122);
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    if (!clip) return nullptr;
    clip->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    clip->setContentSize(_size);
    clip->setPosition(_centre);
    if (_boardView) _boardView->addChild(clip, layer);
    _clippers[layer] = clip;
    return clip;
}

// Gathers the piece and what surrounds it under one holder, so that a caller can move them through
// the portal as one node. Nothing moves here; the holder starts at the cell centre.
void ItemView::takeSpriteToClippingEnterNode() {
    eng::Node* holder = eng::Node::create();
    if (!holder) return;
    eng::RefPtr<eng::Node> keep = holder;
    holder->setCascadeOpacityEnabled(true);
    holder->setPosition(eng::Vec2(_size.width / 2.f, _size.height / 2.f));
    for (int layer : {int(TileZOrderItem), int(TileZOrderChest), int(TileZOrderCrystalBottle), int(TileZOrderFurball)}) {
        eng::RefPtr<eng::Node> node = getNode(layer);
        if (!node) continue;
        _layers.erase(layer);
        // No cleanup here, because the node goes straight to a new parent and should keep its
        // running actions.
        leaveParent(node.get(), false);
        node->setPosition(eng::Vec2());
        holder->addChild(node.get(), layer);
    }
    removeItemSprite(TileZOrderEnterClipping, true);
    _layers[TileZOrderEnterClipping] = holder;
    if (eng::ClippingNode* clip = getClipper(TileZOrderEnterClipping)) clip->addChild(holder);
    if (TileSprite* portal = getTileSprite(TileZOrderPortalEnter)) portal->active();
}

// Builds detached views straight from the data, leaving the map alone. Each child's z order is its
// bare layer number, by which takeClippingNodeToSprite later sorts it.
eng::Node* ItemView::createFallingSprite(GameItemData* cell) {
    if (!cell) return nullptr;
    eng::Node* holder = eng::Node::create();
    if (!holder) return nullptr;
    holder->setCascadeOpacityEnabled(true);
    TileSprite* piece = TileSprite::create(*cell, TileZOrderItem, false);
    const GameItem* chest = cell->layer(ChestAlt);
    TileSprite* box = chest ? TileSprite::create(chest->kind, AnimalColorNone) : nullptr;
    if (box && piece && box->addSlotChild(piece)) {
        piece->setPosition(eng::Vec2());
        piece->setLocalZOrder(TileZOrderItem);
        box->setPosition(eng::Vec2());
        holder->addChild(box, TileZOrderChest);
    } else if (piece) {
        piece->setPosition(eng::Vec2());
        holder->addChild(piece, TileZOrderItem);
    }
    if (cell->has(kFurball)) {
        if (TileSprite* furball = TileSprite::create(*cell, TileZOrderFurball, false)) holder->addChild(furball, TileZOrderFurball);
    }
    return holder;
}

void ItemView::fallingDataIntoClipping(GameItemData* cell) {
    eng::Node* holder = createFallingSprite(cell);
    if (!holder) return;
    // The start is one full cell above the centre, outside the stencil. With a height of 80 the
    // holder begins at 120 and has to drop 80 to reach 40.
    holder->setPosition(eng::Vec2(_size.width / 2.f, _size.height * 1.5f));
    removeItemSprite(TileZOrderExitClipping, true);
    _layers[TileZOrderExitClipping] = holder;
    if (eng::ClippingNode* clip = getClipper(TileZOrderExitClipping)) clip->addChild(holder);
    if (TileSprite* portal = getTileSprite(TileZOrderPortalExit)) portal->active();
}

void ItemView::takeClippingNodeToSprite() {
    eng::RefPtr<eng::Node> holder = getNode(TileZOrderExitClipping);
    if (!holder) return;
    auto clip = _clippers.find(TileZOrderExitClipping);
    eng::Node* target = clip != _clippers.end() && clip->second ? clip->second->getParent() : nullptr;
    if (!target && _boardView) target = _boardView->getContainer();
    // The list is copied because detaching a child changes the holder's own list.
    const std::vector<eng::Node*> children = holder->getChildren();
    for (eng::Node* raw : children) {
        eng::RefPtr<eng::Node> child = raw;
        // The z order names the layer the child goes to. A child at -1 is skipped and goes away
        // with the holder. A piece inside a chest stays there, so only the chest gets a layer.
        const int layer = child->getLocalZOrder();
        if (layer == -1) continue;
        leaveParent(child.get(), false);
        // The child lands on the cell centre however far the fall had come.
        child->setPosition(_centre);
        if (validLayer(layer)) {
            removeItemSprite(layer, true);
            _layers[layer] = child;
        }
        if (target) target->addChild(child.get(), zOf(child.get(), layer));
    }
    _layers.erase(TileZOrderExitClipping);
    leaveParent(holder.get(), true);
    if (clip != _clippers.end() && clip->second) clip->second->removeAllChildrenWithCleanup(true);
}

void ItemView::cleanClipper(int layer) {
    removeItemSprite(layer, true);
    // getClipper makes the clipping node if the layer had none, so this call can also create an
    // empty one.
    if (eng::ClippingNode* clip = getClipper(layer)) clip->removeAllChildrenWithCleanup(true);
}

void ItemView::playAnimalScaleEffect() {
    eng::Node* node = getNode(TileZOrderItem);
    if (!node) return;
    // The current scale becomes the target, so the piece should be at its resting scale when this
    // is called.
    const float scale = node->getScale();
    node->setScale(0.f);
    node->runAction(eng::ScaleTo::create(0.2f, scale));
}

void ItemView::hideItem() {
    for (auto& entry : _layers) {
        if (!entry.second) continue;
        // Cascading makes nested sprites, such as a piece in a chest, follow the opacity. The
        // nodes stay on their layers.
        entry.second->setCascadeOpacityEnabled(true);
        entry.second->setOpacity(0);
    }
}

void ItemView::showOpening() {
    for (auto& entry : _layers) {
        if (!entry.second) continue;
        entry.second->setCascadeOpacityEnabled(true);
        entry.second->setOpacity(255);
    }
}

void ItemView::show(float duration) {
    for (auto& entry : _layers) {
        if (!entry.second) continue;
        entry.second->setOpacity(0);
        entry.second->runAction(eng::FadeIn::create(duration));
    }
}

void ItemView::hide(float duration) {
    std::map<int, eng::RefPtr<eng::Node>> held;
    // The layers are free at once, so the cell can be filled again while the old views fade. From
    // here the parent keeps each view alive until RemoveSelf; a view without a parent is simply
    // released.
    held.swap(_layers);
    for (auto& entry : held) {
        eng::Node* node = entry.second.get();
        if (!node) continue;
        if (node->getParent()) {
            node->runAction(eng::Sequence::create(eng::FadeOut::create(duration), eng::RemoveSelf::create(true)));
        }
    }
}
