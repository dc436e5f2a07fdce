/*
 * Moves tile views between the board view, a carrier node and the skeleton slots of another tile,
 * and drives the steps of a tile's animation queue. A moved tile has no parent for a moment, so a
 * counted reference holds it from detach until it is placed again. While it is carried, its local
 * z order is the plain layer number, which is how unpack and pullSlotChild know where it belongs.
 * In the queue, beginRequest opens a step, a play helper arranges the continuation, and that calls
 * playAnimation again for the next step.
 */
#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Sprite.h"
#include "veskCore/component/animation/Spine.h"

namespace {

TileSprite* tileIn(BoardViewHooks* view, const IntCoord& coord, int layer) {
    return view ? dynamic_cast<TileSprite*>(view->tileAt(coord, layer)) : nullptr;
}

// Takes a tile view out of the board view and out of its parent; the caller
// holds the returned reference.
eng::RefPtr<TileSprite> detach(BoardViewHooks* view, const IntCoord& coord, int layer) {
    // The reference is taken before the board view and the parent let go, as either could hold the
    // last one.
    eng::RefPtr<TileSprite> tile(tileIn(view, coord, layer));
    if (!tile) return tile;
    view->takeTile(coord, layer);
    // Removal without cleanup leaves running actions attached, so they are stopped by hand;
    // callbacks set with scheduleOnce survive the move.
    tile->stopAllActions();
    tile->removeFromParentAndCleanup(false);
    return tile;
}

// Enters a held tile view into the cell; without an item view there it is put
// on the fallback parent at the cell's place.
void place(BoardViewHooks* view, const IntCoord& coord, int layer, TileSprite* tile, eng::Node* fallback) {
    tile->setLocalZOrder(layer + tile->getLocalZOrderOffset());
    if (view && view->placeTile(coord, layer, tile)) return;
    // With neither a cell nor a fallback the tile stays without a parent and lives only as long as
    // the caller's reference.
    if (!fallback) return;
    if (view) tile->setPosition(view->toPosition(coord));
    fallback->addChild(tile, layer + tile->getLocalZOrderOffset());
}

} // namespace

BoardViewHooks* TileSprite::boardViewOf(GameBoardLogic* logic) { return logic ? logic->boardView : nullptr; }

// With clone set the board keeps its tiles and the node gets copies; otherwise the tiles leave the
// board until unpack returns them. Layers with no tile are skipped.
eng::Node* TileSprite::pack(GameBoardLogic* logic, const IntCoord& coord, const std::vector<TileZOrder>& layers,
                            bool clone) {
    eng::Node* node = eng::Node::create();
    node->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    node->setContentSize(eng::Size(kCellSize, kCellSize));
    BoardViewHooks* view = TileSprite::boardViewOf(logic);
    for (TileZOrder layer : layers) {
        if (clone) {
            TileSprite* tile = tileIn(view, coord, layer);
            if (TileSprite* copy = tile ? tile->clone() : nullptr) {
                copy->setPosition(eng::Vec2::ZERO);
                node->addChild(copy, layer);
            }
            continue;
        }
        eng::RefPtr<TileSprite> tile = detach(view, coord, layer);
        if (!tile) continue;
        tile->setPosition(eng::Vec2::ZERO);
        // The plain layer is used, without the tile's own offset, because unpack reads it back as
        // the layer.
        node->addChild(tile.get(), layer);
    }
    return node;
}

void TileSprite::unpack(eng::Node* node, GameBoardLogic* logic, const IntCoord& coord) {
    if (!node) return;
    BoardViewHooks* view = TileSprite::boardViewOf(logic);
    eng::Node* fallback = node->getParent();
    // The tiles are collected first, because removing children while walking the child list would
    // upset the walk. Children that are not tiles stay in the node, and the node stays in its
    // parent.
    std::vector<eng::RefPtr<TileSprite>> held;
    for (eng::Node* child : node->getChildren()) {
        if (auto* tile = dynamic_cast<TileSprite*>(child)) held.emplace_back(tile);
    }
    for (eng::RefPtr<TileSprite>& tile : held) {
        // Must be read before place, which adds the tile's offset to the z order.
        const int layer = tile->getLocalZOrder();
        tile->removeFromParentAndCleanup(false);
        place(view, coord, layer, tile.get(), fallback);
    }
}

TileSprite* TileSprite::pushSlotChild(const std::string& slot, GameBoardLogic* logic, const IntCoord& coord,
                                      int layer) {
    // The slot is checked before the tile is detached, so that a missing slot takes nothing off
    // the board.
    if (!_spine.node || !_spine.node->findSlot(slot)) return nullptr;
    BoardViewHooks* view = TileSprite::boardViewOf(logic);
    // Never the view itself: it cannot carry itself.
    if (tileIn(view, coord, layer) == this) return nullptr;
    eng::RefPtr<TileSprite> tile = detach(view, coord, layer);
    if (!tile) return nullptr;
    tile->setPosition(eng::Vec2::ZERO);
    // Drops the offset from the z order, since pullSlotChild compares it with the layer alone.
    tile->setLocalZOrder(layer);
    if (!addSlotChild(slot, tile.get())) {
        // The slot refused the tile, which is already off the board, so it goes back to its cell.
        place(view, coord, layer, tile.get(), getParent());
        return nullptr;
    }
    return tile.get();
}

TileSprite* TileSprite::pullSlotChild(const std::string& slot, GameBoardLogic* logic, const IntCoord& coord,
                                      int layer) {
    for (eng::Node* child : getSlotChildren(slot)) {
        auto* found = dynamic_cast<TileSprite*>(child);
        if (!found || found->getLocalZOrder() != layer) continue;
        eng::RefPtr<TileSprite> tile(found);
        // This changes the slot's children, but the method returns in the same pass and does not
        // walk on.
        tile->removeFromParentAndCleanup(false);
        place(TileSprite::boardViewOf(logic), coord, layer, tile.get(), getParent());
        // Held by the board view now, or by nothing when it has no cell there.
        return tile->getParent() ? tile.get() : nullptr;
    }
    return nullptr;
}

eng::RefPtr<eng::Node> TileSprite::shiftSlotChild(const std::string& slot, bool cleanup) {
    return _spine.node ? _spine.node->shiftSlotChild(slot, cleanup) : nullptr;
}

void TileSprite::switchSlotChildren(const std::string& fromSlot, const std::string& toSlot, const SlotFilter& filter) {
    // Without the target slot nothing moves, so no child is taken out with nowhere to go.
    if (!_spine.node || !_spine.node->findSlot(toSlot)) return;
    for (eng::Node* child : getSlotChildren(fromSlot)) {
        if (filter && !filter(child)) continue;
        eng::RefPtr<eng::Node> keep(child);
        const int z = child->getLocalZOrder();
        child->removeFromParentAndCleanup(false);
        // The z order is the layer number that pullSlotChild searches for, so it has to survive
        // the change of slot.
        child->setLocalZOrder(z);
        addSlotChild(toSlot, child);
    }
}

// ---- the play step of the element views ----

TileSprite::Animation* TileSprite::beginRequest() {
    // The tile player calls back when its play ends.
    if (isPlaying()) return nullptr;
    // After this test the front entry is used without asking, so false has to mean that an
    // animation is waiting.
    if (popAnimation()) return nullptr;
    Animation& front = _animations.front();
    front.countDown();
    // Outdates the continuations handed out for earlier requests, so a new one must be made after
    // this point.
    ++_requestSerial;
    return &front;
}

// The callback holds the tile weakly and remembers the request it belongs to. One made at serial 7
// does nothing once the serial is 8 or the tile is gone, so a late completion cannot advance the
// wrong step.
TileSprite::Callback TileSprite::continuation() {
    eng::WeakRef<TileSprite> self(this);
    const uint64_t serial = _requestSerial;
    return [self, serial] {
        TileSprite* tile = self.get();
        if (tile && tile->_requestSerial == serial) tile->continueAnimation();
    };
}

void TileSprite::continueAnimation() {
    // The step may take the tile off its parent, so this reference keeps it alive until the call
    // returns. While paused, the call is dropped and not stored.
    eng::RefPtr<TileSprite> keep(this);
    if (!_paused) playAnimation();
}

void TileSprite::continueAfter(float seconds) { scheduleOnce(continuation(), seconds); }

// False means that nothing was started and no continuation is arranged, so the caller has to move
// the queue on by itself.
bool TileSprite::playAndContinue(int track, const std::string& name, bool backwards) {
    if (!hasAnimation(name)) return false;
    skel::TrackEntry* entry = _spine.node->setAnimation(track, name, false);
    if (!entry) return false;
    if (backwards) {
        // A reversed track reports no completion: its length decides.
        _spine.node->reverseAnimation(track);
        // A time scale of 0 or less counts as 1 to keep the division valid. An animation of 1.2
        // seconds at scale 2 continues after 0.6 seconds.
        const float scale = _spine.node->getTimeScale() > 0.f ? _spine.node->getTimeScale() : 1.f;
        continueAfter(_spine.node->getAnimationDuration(name) / scale);
        return true;
    }
    Callback next = continuation();
    _spine.node->setTrackCompleteListener(entry, [next](skel::TrackEntry*) { next(); });
    return true;
}

bool TileSprite::hasEvent(const std::string& name) const {
    return _spine.node && _spine.node->findEventData(name) != nullptr;
}

bool TileSprite::loopStand(const std::string& name, bool backwards) {
    if (!hasAnimation(name)) return false;
    _spine.node->setAnimation(0, name, true);
    if (backwards) _spine.node->reverseAnimation(0);
    return true;
}

// Runs the front entry's callback but leaves the entry in the queue. The callback may release the
// tile, hence the reference.
void TileSprite::fireCallbacks() {
    if (_animations.empty()) return;
    eng::RefPtr<TileSprite> keep(this);
    Animation& front = _animations.front();
    front(0, true);
}

void TileSprite::fireCallbacksOnDrop() {
    if (!_spine.node) return;
    // The skeleton's "drop" event picks the moment, so the callbacks can run before the animation
    // is over.
    _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& name) {
        if (name == "drop") fireCallbacks();
    });
}

// The first call creates, centres and, if wanted, scales the sprite to the cell; later calls
// refill the same sprite and keep its place and scale.
void TileSprite::redrawPicture(bool visible) {
    if (!_sprite) {
        _sprite = createSprite();
        if (!_sprite) return;
        addChild(_sprite);
        _sprite->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
        if (_fitToCell) {
            const float width = _sprite->getContentSize().width;
            _sprite->setScale(width > 1.f ? kCellSize / width : 1.f);
        }
    } else {
        createSprite(_sprite);
    }
    _sprite->setVisible(visible);
}

// True implies that the skeleton node exists, which callers rely on when they use it right after.
bool TileSprite::hasAnimation(const std::string& name) const {
    return _spine.node && !name.empty() && _spine.node->findAnimation(name) != nullptr;
}
