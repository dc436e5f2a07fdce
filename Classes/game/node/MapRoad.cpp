/*
 * Draws the road of a map page as a skeleton whose state tells how far it has grown. Each state
 * has a looping stand animation and, below kComplete, a show animation that grows the road into
 * the next state. unlockNewLevel and showRoadStartEffect play such a growth once, then set the new
 * state, loop its stand animation and call back. While the road grows, a node in a skeleton slot
 * marks its tip, and a scheduled update passes that position to the map controller for the
 * particle.
 */
#include "game/node/MapRoad.h"

#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "game/node/MapSkeletons.h"
#include "game/node/MapUIController.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/Spine.h"

// The two lists are offset by one: _stand starts at state 0, while _show starts at "route_1".
// Index 3 therefore gives "route_3_stand" in the first and "route_4", the growth out of state 3,
// in the second.
TileMapAnimationName::TileMapAnimationName() {
    for (int s = 0; s <= MapRoad::kComplete; ++s) _stand.push_back("route_" + std::to_string(s) + "_stand");
    for (int s = 1; s <= MapRoad::kComplete; ++s) _show.push_back("route_" + std::to_string(s));
}

const std::string& TileMapAnimationName::GetAniStandNameWithState(int state) const {
    if (state < 0) state = 0;
    if (state > MapRoad::kComplete) state = MapRoad::kComplete;
    return _stand[static_cast<std::size_t>(state)];
}

const std::string& TileMapAnimationName::GetAniShowNameWithState(int state) const {
    if (state < 0) state = 0;
    // No growth leads out of the complete state, and _show has no entry at that index, so the
    // stand name is returned instead.
    if (state >= MapRoad::kComplete) return GetAniStandNameWithState(MapRoad::kComplete);
    return _show[static_cast<std::size_t>(state)];
}

MapRoad* MapRoad::create(const std::string& skeletonName) {
    return eng::finishCreate(new (std::nothrow) MapRoad(), [&](MapRoad* r) { return r->initWithName(skeletonName); });
}

bool MapRoad::initWithName(const std::string& skeletonName) {
    if (!eng::Node::init()) return false;
    _skeleton = qk::Spine::create(skeletonName);
    if (_skeleton) addChild(_skeleton);
    return true;
}

void MapRoad::setAnimationWithState(int state) {
    mapnode::loop(_skeleton, _names.GetAniStandNameWithState(state));
    // The state is stored as given, while the name lookup clamps its own copy. A value above
    // kComplete thus survives, and setOldState relies on telling it apart.
    _state = state;
}

// Steps the road back by one so that the growth can be played from there. State 5 becomes 4, 0 and
// 1 both become 0, and anything above kComplete becomes kComplete.
void MapRoad::setOldState() {
    if (_state > kComplete) _state = kComplete;
    else if (_state < 2) _state = 0;
    else _state -= 1;
    mapnode::loop(_skeleton, _names.GetAniStandNameWithState(_state));
}

void MapRoad::unlockNewLevel(std::function<void()> callback) {
    if (!_skeleton) {
        if (callback) callback();
        return;
    }
    if (MapUIController* controller = MapUIController::get()) controller->startIncreaseMapRoad();
    // Taken before the state changes: in state 3 this is "route_4", and the callback then moves to
    // state 4 and loops "route_4_stand".
    const std::string show = _names.GetAniShowNameWithState(_state);
    addParticalOnSolt();
    qk::SoundManager::getInstance()->playSound(kGrowSound);
    eng::WeakRef<MapRoad> self(this);
    mapnode::playOnce(_skeleton, show, [self, callback] {
        MapRoad* road = self.get();
        if (!road) return;
        // Stops the tip updates before the controller hears that the growth is over, so it gets no
        // further positions from this road.
        road->removeParticleOnSolt();
        const int old = road->_state;
        road->_state = old + 1;
        // Growth out of state 10 does not report its end to the controller here; the state still
        // advances and the callback still runs.
        if (old != 10) {
            if (MapUIController* controller = MapUIController::get()) controller->increaseMapRoadOver();
        }
        mapnode::loop(road->_skeleton, road->_names.GetAniStandNameWithState(road->_state));
        if (callback) callback();
    });
}

// Plays the first stretch of road and ends in state 1 whatever the state was before. The sound is
// optional, whereas unlockNewLevel plays it each time.
void MapRoad::showRoadStartEffect(bool withSound, std::function<void()> callback) {
    if (!_skeleton) {
        if (callback) callback();
        return;
    }
    addParticalOnSolt();
    if (withSound) qk::SoundManager::getInstance()->playSound(kGrowSound);
    eng::WeakRef<MapRoad> self(this);
    mapnode::playOnce(_skeleton, "route_1", [self, callback] {
        MapRoad* road = self.get();
        if (!road) return;
        if (MapUIController* controller = MapUIController::get()) controller->increaseMapRoadOver();
        road->removeParticleOnSolt();
        mapnode::loop(road->_skeleton, "route_1_stand");
        road->_state = 1;
        if (callback) callback();
    });
}

void MapRoad::addParticalOnSolt() {
    if (!_skeleton) return;
    eng::Node* tip = eng::Node::create();
    // The slot carries the node along with the animation, so its world position follows the
    // growing end. If it cannot be attached, no update is scheduled.
    if (!tip || !_skeleton->addSlotChild(kParticleSlot, tip)) return;
    if (!MapUIController::get()) return;
    eng::WeakRef<eng::Node> tipRef(tip);
    // The controller is fetched anew on each tick and the tip is held weakly, so either may
    // disappear while the update is still scheduled. The shared key lets removeParticleOnSolt stop
    // it.
    schedule(
        [tipRef](float) {
            eng::Node* node = tipRef.get();
            MapUIController* controller = MapUIController::get();
            if (!node || !controller) return;
            controller->updateMapRoadParticalPosition(node->convertToWorldSpace(eng::Vec2()), node->getGlobalZOrder());
        },
        kParticleUpdateKey);
}

void MapRoad::removeParticleOnSolt() {
    // Unscheduling comes first, so no update is left running for a tip that is about to be
    // removed.
    unschedule(kParticleUpdateKey);
    if (_skeleton) _skeleton->removeSlotAllChildren(kParticleSlot, true);
}
