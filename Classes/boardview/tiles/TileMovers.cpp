/*
 * Draws the rabbits, the hat that collects them, the portals and the worm hole. Each playAnimation
 * takes the front request from beginRequest, plays its own animation for the Active state, and
 * otherwise tries playWithPlayer before falling back to a timed wait. Some views depend on others:
 * the hat asks the rabbit in its cell for its variant, and two linked conveyor portals share one
 * look number. The worm hole holds the travelling tiles itself between shrinking them at the
 * entrance and growing them at the exit.
 */
#include "boardview/tiles/TileMovers.h"

#include <algorithm>
#include <array>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace {

bool skeletonExists(const std::string& file) {
    return qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(file) != nullptr;
}

} // namespace

// ---- rabbit ----

void TileRabbit::initialize() {
    // Without params the variant is drawn at random; otherwise a first param of 0 gives 0 and any
    // other value, say 3, gives 1.
    _variant = _property.params.empty() ? eng::random()->randomInt(0, 1) : (_property.params.front() == 0 ? 0 : 1);
    if (skeletonExists("collection")) {
        _spine.files[State::Stand] = "collection";
        // A skin name also tells the other methods that the shared skeleton with its short
        // animation names is in use.
        _spine.skin = _variant == 1 ? "skin_1" : "skin_2";
    } else if (skeletonExists("collection_02")) {
        _spine.files[State::Stand] = _variant == 1 ? "collection_01" : "collection_02";
    } else {
        _spine.files[State::Stand] = "collection_01";
        // Only the first look's file is left here, so the variant must follow it; the animation
        // names, and the hat's choice, are derived from the variant.
        _variant = 1;
    }
    _zOrderOffset = 1;
}

void TileRabbit::standAnimation() {
    if (!_spine.skin.empty()) {
        loopStand("stand");
    } else {
        loopStand(_variant == 1 ? "collection_01_stand" : "collection_02_stand");
    }
}

void TileRabbit::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Active) {
        const std::string touch = !_spine.skin.empty() ? "touch"
                                  : _variant == 1      ? "collection_01_touch"
                                                       : "collection_02_touch";
        if (playAndContinue(0, touch)) return;
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

// With a skin, the skeleton stays invisible during the base entrance and appears only when that
// ends. The callback then runs as "show" starts, not after it, while "stand" is queued to loop
// behind it.
void TileRabbit::enterAnimation(float delay, float duration, const Callback& callback) {
    if (_spine.skin.empty() || !_spine.node) {
        TileSprite::enterAnimation(delay, duration, callback);
        return;
    }
    _spine.node->setOpacity(0);
    TileSprite::enterAnimation(delay, duration, [this, callback] {
        if (_spine.node) {
            _spine.node->setOpacity(255);
            if (hasAnimation("show")) {
                _spine.node->setAnimation(0, "show", false);
                if (hasAnimation("stand")) _spine.node->addAnimation(0, "stand", true);
            }
        }
        if (callback) callback();
    });
}

// ---- rabbit hat ----

void TileRabbitHat::initialize() {
    _spine.files[State::Stand] = "collection_fall";
    // An anchor at 1.5 lies half a height above the top edge, so the content hangs one full height
    // lower than with a centred anchor.
    setAnchorPoint(eng::Vec2(0.5f, 1.5f));
}

void TileRabbitHat::standAnimation() {
    if (!loopStand("removearea")) return;
    const float length = _spine.node->getAnimationDuration("removearea");
    // Starting at a random point of the loop keeps neighbouring hats from moving in step. Very
    // short animations are left at their start.
    if (length > 0.1f) _spine.node->setTime(eng::random()->random01() * length);
}

// The request is called with (1, true) when the rabbit counts as dropped: at the skeleton's "drop"
// event, at the end of the track if it has no such event, or at once if the collect animation is
// missing. No rabbit view in the cell means variant 1.
void TileRabbitHat::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state != State::Active) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    playSound("sounds/bunny_in_hat.mp3", false);
    int variant = 1;
    if (GameBoardLogic* logic = front->getLogic()) {
        BoardViewHooks* view = logic->boardView;
        const auto* rabbit = view ? dynamic_cast<TileRabbit*>(view->tileAt(front->coord(0), TileZOrderItem)) : nullptr;
        if (rabbit) variant = rabbit->variant();
    }
    const std::string collect = variant == 1 ? "collect_01" : "collect_02";
    if (!hasAnimation(collect)) {
        (*front)(1, true);
        continueAfter(kRunDownSeconds);
        return;
    }
    skel::TrackEntry* entry = _spine.node->setAnimation(0, collect, false);
    const bool dropEvent = _spine.node->findEvent(entry, "drop") != nullptr;
    if (dropEvent) {
        _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& event) {
            if (event != "drop" || _animations.empty()) return;
            _animations.front()(1, true);
        });
    }
    _spine.node->setTrackCompleteListener(entry, [this, dropEvent](skel::TrackEntry*) {
        // Holds the view alive through the calls below, whatever they release.
        eng::RefPtr<TileSprite> keep(this);
        // The event listener belongs to the node, not to this track, so it is removed before
        // another animation can trigger it.
        _spine.node->setEventNameListener(nullptr);
        if (!dropEvent && !_animations.empty()) _animations.front()(1, true);
        playAnimation();
    });
}

// ---- portal ----

void TilePortal::initialize() {
    _spine.files[State::Stand] = "portal";
    _particleNames[State::Stand] = _property.type == PortalEnter ? "portal_entrance" : "portal_exit";
}

void TilePortal::layout() {
    if (!_spine.node) return;
    const eng::Size size = getContentSize();
    // The entrance sits on the bottom edge of the cell and the exit on the top edge, both centred
    // across.
    _spine.node->setPosition(size.width / 2.f, _property.type == PortalEnter ? 0.f : size.height);
}

void TilePortal::standAnimation() { loopStand(_property.type == PortalEnter ? "portal_in" : "portal_out"); }

// The show runs at getTimes() + 1 times normal speed, so 2 held plays give a scale of 3. The scale
// returns to 1 once none are held, or when a request goes to the player instead; otherwise later
// animations would run fast too.
void TilePortal::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    const std::string show = _property.type == PortalEnter ? "in_show" : "out_show";
    if (front->state != State::Active || !hasAnimation(show)) {
        if (_spine.node) _spine.node->setTimeScale(1.f);
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    // The plays still held speed the show up.
    _spine.node->setTimeScale(float(std::max(1, front->getTimes() + 1)));
    skel::TrackEntry* entry = _spine.node->setAnimation(0, show, false);
    _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
        eng::RefPtr<TileSprite> keep(this);
        if (!_animations.empty() && _animations.front().getTimes() <= 0 && _spine.node) _spine.node->setTimeScale(1.f);
        playAnimation();
    });
}

// Needs a request at the front of the queue. Only that one is compared, and a request of the same
// state is absorbed into it.
bool TilePortal::mergeAnimation(Animation& request) {
    Animation& front = _animations.front();
    if (request.state != front.state) return false;
    front.merge(request);
    return true;
}

// ---- conveyor portal ----

int32_t TileConveyorPortal::ANIMATION_INDEX = 0;

// The tables are indexed by floor kind minus 130; kinds outside 130 to 141 give no turn. For kind
// 132 the entrance gets -1, or -90 degrees, and the exit 1, or 90 degrees. The two ends differ by
// a half turn for the first four kinds and by a quarter turn for the other eight.
int32_t TileConveyorPortal::quarterTurns(TileConst portal, TileConst floor) {
    static constexpr std::array<int32_t, 12> kEnter = {0, 2, -1, 1, -1, 2, 1, 0, -1, 0, 1, 2};
    static constexpr std::array<int32_t, 12> kExit = {2, 0, 1, -1, 2, 1, 0, -1, 0, 1, 2, -1};
    const int32_t i = int32_t(floor) - 130;
    if (i < 0 || i >= 12) return 0;
    return portal == ConveyorPortalEnter ? kEnter[size_t(i)] : kExit[size_t(i)];
}

void TileConveyorPortal::initialize() { _spine.files[State::Stand] = "portal_belt"; }

// Each look takes two animations, t_n and t_n_pass, so 4 animations make 2 looks and successive
// calls give 1, 2, 1. The counter is static, shared by all these portals, and numbers start at 1
// because 0 marks a view without a look.
int32_t TileConveyorPortal::newIndex() const {
    const int count = _spine.node ? _spine.node->getAnimationsCount() : 4;
    // A skeleton with fewer than two looks still has one.
    const int32_t looks = std::max(1, count / 2);
    ANIMATION_INDEX = ANIMATION_INDEX % looks + 1;
    return ANIMATION_INDEX;
}

void TileConveyorPortal::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    const GameItemData* cell = logic ? logic->getCell(coord) : nullptr;
    if (cell && _spine.node) {
        TileConst floor = None;
        for (int32_t k = 130; k <= 141 && floor == None; ++k) {
            if (cell->has(TileConst(k))) floor = TileConst(k);
        }
        _spine.node->setRotation(float(quarterTurns(_property.type, floor) * 90));
    }
    // The look is chosen once and kept through later refreshes. The partner is found through the
    // item's first offset, on the layer of the opposite portal type.
    if (_animationIndex == 0 && cell) {
        const GameItem* item = cell->layer(_property.type);
        const IntCoord link = item && !item->offsets.empty() ? item->offsets.front() : IntCoord::NPOS;
        const int layer =
            _property.type == ConveyorPortalEnter ? TileZOrderConveyorPortalExit : TileZOrderConveyorPortalEnter;
        auto* partner = logic->boardView && link != IntCoord::NPOS
                            ? dynamic_cast<TileConveyorPortal*>(logic->boardView->tileAt(link, layer))
                            : nullptr;
        if (partner) {
            // Whichever end is refreshed first numbers both, so the pair matches. The partner's
            // loop is then started from here, since standAnimation does nothing while its index is
            // 0.
            if (partner->_animationIndex == 0) partner->_animationIndex = partner->newIndex();
            _animationIndex = partner->_animationIndex;
            partner->standAnimation();
        } else {
            _animationIndex = newIndex();
        }
    }
    standAnimation();
}

void TileConveyorPortal::standAnimation() {
    if (_animationIndex == 0) return;
    loopStand(format("t_%d", _animationIndex), _property.type == ConveyorPortalEnter);
}

void TileConveyorPortal::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Active) {
        if (playAndContinue(0, format("t_%d_pass", _animationIndex), _property.type == ConveyorPortalEnter)) return;
        // Without a skeleton there is nothing to show, so the request gets just a short delay.
        if (!_spine.node) {
            delayPlayAnimation(0.05f);
            return;
        }
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

// ---- worm hole ----

const std::vector<int>& TileWormHole::travelLayers() {
    static const std::vector<int> kLayers = {21, 12, 14, 13, 25, 23, 22, TileZOrderItem};
    return kLayers;
}

void TileWormHole::initialize() { _spine.files[State::Stand] = "black_hole"; }

void TileWormHole::standAnimation() { loopStand("stand"); }

// Must run first with out false, which takes the tiles off the cell into _transit, then with out
// true, which places and grows those same tiles. The tiles run their own actions; the returned
// delay only lets the caller wait equally long. They spin only when there is no skeleton to draw
// the hole.
eng::FiniteTimeAction* TileWormHole::createAction(BoardViewHooks* view, const IntCoord& cell, bool out,
                                                  float duration) {
    const bool spin = !_spine.node;
    if (!out) {
        _transit.clear();
        for (int layer : travelLayers()) {
            auto* tile = view ? dynamic_cast<TileSprite*>(view->takeTile(cell, layer)) : nullptr;
            if (!tile) continue;
            _transit.emplace_back(tile);
            eng::FiniteTimeAction* shrink = eng::ScaleTo::create(duration, 0.f);
            tile->runAction(spin ? eng::Spawn::create(shrink, eng::RotateBy::create(duration, 360.f)) : shrink);
        }
        return eng::DelayTime::create(duration);
    }
    const eng::Vec2 exit = view ? view->toPosition(cell) : getPosition();
    for (const eng::RefPtr<TileSprite>& tile : _transit) {
        tile->setPosition(exit);
        eng::FiniteTimeAction* grow = eng::ScaleTo::create(duration, 1.f);
        // Ends the spin at a rotation of exactly 0.
        tile->runAction(spin ? eng::Sequence::create(eng::Spawn::create(grow, eng::RotateBy::create(duration, 360.f)),
                                                     eng::RotateTo::create(0.f, 0.f))
                             : grow);
    }
    return eng::DelayTime::create(duration);
}

void TileWormHole::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state != State::Active) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    GameBoardLogic* logic = front->getLogic();
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    const IntCoord from = front->coord(0);
    const IntCoord to = front->coord(1);
    const bool drawn = playAndContinue(0, "show");
    // Shrinking and growing each take half of "show", so a 2 second animation swaps the cells
    // after 1 second. Without it each half lasts 0.6 seconds.
    const float half = drawn ? _spine.node->getAnimationDuration("show") / 2.f : 0.6f;
    eng::RefPtr<TileSprite> keep(this);
    // createAction acts as soon as it is called, so the second half is built inside the callback.
    // Built up front, it would move the tiles to the exit and start growing them while they still
    // shrink.
    runAction(eng::Sequence::create(
        createAction(view, from, false, half), eng::CallFunc::create([this, view, to, half] {
            runAction(eng::Sequence::create(createAction(view, to, true, half), eng::CallFunc::create([this, view, to, drawn = _spine.node != nullptr] {
                // The exit's item view takes the travellers in again from the cell.
                for (const eng::RefPtr<TileSprite>& tile : _transit) tile->removeTile();
                _transit.clear();
                if (view) {
                    // Goes through the same layers that were emptied at the entrance, now at the
                    // exit cell.
                    for (int layer : travelLayers()) view->refreshTile(to, layer);
                }
                if (!drawn) playAnimation();
            })));
        })));
}
