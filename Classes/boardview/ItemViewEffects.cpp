// The item view's hint, score label and the per-cell steps of the board's
// opening and closing.
#include <algorithm>
#include <memory>

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Node.h"
#include "game/uiform/widgets/NewScoreProgress.h"
#include "veskCore/component/animation/Spine.h"

namespace {

constexpr int kScoreZOrder = 36;
constexpr float kArrowDistance = 35.f;
constexpr int kWiggles = 5;
constexpr float kOpeningFade = 0.45f;
constexpr float kClosingFade = 0.3f;

eng::Sequence* after(float delay, eng::FiniteTimeAction* action) {
    return eng::Sequence::create(eng::DelayTime::create(delay), action);
}

// The offset unit and arrow rotation towards a neighbour.
struct Towards {
    eng::Vec2 unit;
    float degrees = 0.f;
};

// The row decides before the column. Rows grow downwards while y grows upwards, so row -1 gives
// (0,1). Degrees turn clockwise from an arrow pointing right: 270 is up and 90 is down. With no
// position or no difference the unit is zero, so the piece stays still and the arrow sits on the
// centre.
Towards towards(const IntCoord& d) {
    if (d.isnpos()) return {};
    if (d.row < 0) return {eng::Vec2(0.f, 1.f), 270.f};
    if (d.row > 0) return {eng::Vec2(0.f, -1.f), 90.f};
    if (d.column > 0) return {eng::Vec2(1.f, 0.f), 0.f};
    if (d.column < 0) return {eng::Vec2(-1.f, 0.f), 180.f};
    return {};
}

}  // namespace

void ItemView::showAdviseEffect(const IntCoord& direction, bool withArrow) {
    // A piece carried inside a container has no entry here, so such a cell gets no hint.
    eng::RefPtr<eng::Node> piece = getNode(TileZOrderItem);
    if (!piece || !_boardView) return;
    const Towards t = towards(direction);
    if (withArrow) {
        if (qk::Spine* arrow = qk::Spine::create("switch")) {
            if (arrow->findAnimation("switch")) arrow->setAnimation(0, "switch", true);
            arrow->setPosition(_centre + t.unit * kArrowDistance);
            arrow->setRotation(t.degrees);
            arrow->setCascadeOpacityEnabled(true);
            arrow->setOpacity(0);
            arrow->runAction(eng::FadeIn::create(0.3f));
            // The arrow is not stored anywhere; the end of the wiggle and stopAdviseEffect both
            // find it in the container by this tag.
            _boardView->addChild(arrow, TileZOrderHintArrow, kAdviseArrowTag);
        }
    }
    const eng::Vec2 u = t.unit;
    // The steps add up to zero, passing through -2, 0, 4 and back to 0, so repeating them does not
    // make the piece drift. One round takes 0.49 seconds and five take 2.45.
    eng::FiniteTimeAction* wiggle = eng::Sequence::create(
        eng::MoveBy::create(0.15f, u * -2.f), eng::MoveBy::create(0.03f, u * 2.f), eng::MoveBy::create(0.01f, u * 4.f),
        eng::MoveBy::create(0.3f, u * -4.f));
    // The action belongs to the piece, which may outlive the board view, hence the weak reference.
    eng::WeakRef<GameBoardView> board(_boardView);
    eng::Action* sequence = eng::Sequence::create(eng::Repeat::create(wiggle, kWiggles), eng::CallFunc::create([board] {
        eng::Node* box = board.get() ? board.get()->getContainer() : nullptr;
        if (eng::Node* arrow = box ? box->getChildByTag(kAdviseArrowTag) : nullptr)
            arrow->runAction(eng::Sequence::create(eng::FadeOut::create(0.3f), eng::RemoveSelf::create()));
    }));
    if (!sequence) return;
    sequence->setTag(kAdviseTag);
    piece->runAction(sequence);
}

void ItemView::stopAdviseEffect() {
    if (eng::Node* piece = getNode(TileZOrderItem)) {
        piece->stopActionByTag(kAdviseTag);
        // Stopping in mid-wiggle can leave the piece off centre. It also skips the sequence's last
        // step, so the arrow has to be removed here.
        piece->setPosition(_centre);
    }
    eng::Node* box = _boardView ? _boardView->getContainer() : nullptr;
    if (eng::Node* arrow = box ? box->getChildByTag(kAdviseArrowTag) : nullptr) arrow->removeFromParent();
}

void ItemView::playGetScoreAction(int32_t score, float delay, int kind, int colour) {
    if (!_boardView) return;
    ScoreLabel* label = ScoreLabel::create(kind, colour);
    if (!label) return;
    label->setPosition(_centre);
    _boardView->addChild(label, kScoreZOrder);
    // The text is set only when the label calls back, and by then the label may be gone. A score
    // of 120 reads "+120".
    eng::WeakRef<ScoreLabel> weak(label);
    label->show(delay, [weak, score] {
        if (ScoreLabel* shown = weak.get()) shown->setString("+" + std::to_string(score));
    });
}

void ItemView::showOpening(float delay) {
    for (auto& entry : _layers) {
        eng::Node* node = entry.second.get();
        if (!node) continue;
        node->setCascadeOpacityEnabled(true);
        // The opacity is not lowered first, so the fade shows only on nodes that are already
        // transparent, as hideItem leaves them.
        node->runAction(after(delay, eng::FadeIn::create(kOpeningFade)));
    }
}

void ItemView::showOpeningScale(float delay) {
    for (auto& entry : _layers) {
        eng::Node* node = entry.second.get();
        if (!node || entry.first < TileZOrderItem) continue;
        node->setCascadeOpacityEnabled(true);
        node->setScale(0.f);
        // The growth overshoots to 1.1 in 0.3 seconds and settles at 1 in another 0.1, ending
        // together with the 0.4 second fade. The final scale is 1 whatever it was before.
        node->runAction(after(delay, eng::Spawn::create(
                                         eng::FadeIn::create(0.4f),
                                         eng::Sequence::create(eng::EaseSineIn::create(eng::ScaleTo::create(0.3f, 1.1f)),
                                                               eng::EaseSineOut::create(eng::ScaleTo::create(0.1f, 1.f))))));
    }
}

void ItemView::enter(float delay, int from, int to, std::initializer_list<int> excluded) {
    // The range is cut to the existing layers and excludes its end: from -3 to 50 visits 0 to 39.
    // Layers whose node is not a tile are passed over.
    for (int layer = std::max(from, 0); layer < std::min(to, kLayerCount); ++layer) {
        if (std::find(excluded.begin(), excluded.end(), layer) != excluded.end()) continue;
        if (TileSprite* tile = getTileSprite(layer)) tile->enter(delay, kOpeningFade, nullptr);
    }
}

void ItemView::showClosing(float delay) {
    for (auto& entry : _layers) {
        eng::Node* node = entry.second.get();
        if (!node) continue;
        // Tagging comes before the branch below, so that hidden nodes are marked too and the
        // search for loose tiles passes over everything held here.
        node->setTag(kClosingTag);
        const int layer = entry.first;
        // These layers vanish at once, without waiting for the delay.
        if (layer == TileZOrderPortalEnter || layer == TileZOrderPortalExit || layer == 31 || layer == 32) {
            node->setVisible(false);
            continue;
        }
        node->runAction(after(delay, eng::FadeOut::create(layer == TileZOrderGoldFloor ? 0.45f : kClosingFade)));
    }
    eng::Node* box = _boardView ? _boardView->getContainer() : nullptr;
    if (!box || !_cell) return;
    // Finds tiles in the container that no layer here holds, matching them to the cell by their
    // position. Tagging each one keeps a later call from fading it twice.
    for (eng::Node* child : box->getChildren()) {
        if (child->getTag() == kClosingTag || !dynamic_cast<TileSprite*>(child)) continue;
        if (_boardView->getCoord(child) != _cell->coord) continue;
        child->setTag(kClosingTag);
        child->runAction(after(delay, eng::FadeOut::create(kClosingFade)));
    }
}

void ItemView::closeScaleAndMove(float dx, float dy, float delay) {
    for (auto& entry : _layers) {
        eng::Node* node = entry.second.get();
        if (!node) continue;
        // Shrinking takes 0.5 seconds and moving 0.7, both starting after the delay, so the whole
        // step lasts 0.7. The move is relative, so nodes keep their offsets from each other.
        node->runAction(after(delay, eng::Spawn::create(eng::EaseSineOut::create(eng::ScaleTo::create(0.5f, 0.8f)),
                                                        eng::EaseSineOut::create(eng::MoveBy::create(0.7f, eng::Vec2(dx, dy))))));
    }
}

void ItemView::showAllGoldFloor(float delay) {
    if (!getNode(TileZOrderGoldFloor) && _boardView) {
        // buildTileItem has already put the new floor on its layer, so the loop below fades it in
        // with the rest. It starts transparent to avoid showing during the delay.
        if (TileSprite* gold = buildTileItem(GoldFloor, AnimalColorNone, TileZOrderGoldFloor, {})) {
            gold->setOpacity(0);
            _boardView->addChild(gold, TileZOrderGoldFloor + gold->getLocalZOrderOffset());
        }
    }
    for (auto& entry : _layers) {
        eng::Node* node = entry.second.get();
        // Layers 18 and up are left as they are.
        if (!node || entry.first > 17) continue;
        node->runAction(after(delay, eng::FadeIn::create(kOpeningFade)));
    }
}

void ItemView::hideGoldGloor(float delay) {
    eng::RefPtr<TileSprite> gold = getTileSprite(TileZOrderGoldFloor);
    if (!gold) return;
    // The layer is emptied before the animation starts, so the cell counts as having no gold floor
    // while the old one is still fading.
    _layers.erase(TileZOrderGoldFloor);
    // The board view may be gone when the request ends.
    eng::WeakRef<GameBoardView> board(_boardView);
    // The coordinate is copied because this item view may be gone by the time the callback runs.
    // The callback looks up whichever item view then stands there and refreshes its gold floor
    // layer, which does nothing if that layer is empty.
    const IntCoord at = _cell ? _cell->coord : IntCoord::NPOS;
    gold->destroy(TileSprite::Animation().setDelay(delay).setCleanup(true).setCallback([board, at] {
        GameBoardView* view = board.get();
        ItemView* item = view ? view->getItemView(at) : nullptr;
        if (item && view->getGameBoardLogic()) item->refreshWithLogic(view->getGameBoardLogic(), TileZOrderGoldFloor);
    }));
}
