/*
 * Both helpers judge success by the track entry that setAnimation returns: playOnce ties done to
 * it, or runs done inside the call without one; loop reports it as a bool.
 */
#include "game/node/MapSkeletons.h"

#include "veskCore/component/animation/Spine.h"

namespace mapnode {

void playOnce(qk::Spine* spine, const std::string& name, std::function<void()> done) {
    skel::TrackEntry* entry = spine ? spine->setAnimation(0, name, false) : nullptr;
    if (!entry) {
        if (done) done();
        return;
    }
    if (done) spine->setTrackCompleteListener(entry, [done](skel::TrackEntry*) { done(); });
}

bool loop(qk::Spine* spine, const std::string& name) {
    return spine && spine->setAnimation(0, name, true) != nullptr;
}

} // namespace mapnode
