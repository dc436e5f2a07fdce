#pragma once

#include <vector>

namespace qk {

// An animation reference: the class id names the file through the scene
// configuration, the action id is the index of the action in that file.
struct AnimationID {
    int classId = -1;
    int actionId = -1;
    int sequence = 0;        // frame-clip player: frame to start at
    bool selfUpdate = true;  // the player runs its own per-frame update
    int playState = 0;       // qk::AniPlayState: 0 loop, 1 once, 2 hold
    int playType = 0;        // qk::AniPlayType: 0 forward, 1 backward

    AnimationID() = default;
    AnimationID(int classId_, int actionId_, int sequence_ = 0, bool selfUpdate_ = true,
                int playState_ = 0, int playType_ = 0)
        : classId(classId_), actionId(actionId_), sequence(sequence_), selfUpdate(selfUpdate_),
          playState(playState_), playType(playType_) {}

    // A table pair cell: anything but exactly two values is no animation.
    static AnimationID fromPair(const std::vector<int>& pair) {
        if (pair.size() != 2) return AnimationID();
        return AnimationID(pair[0], pair[1]);
    }

    bool operator==(const AnimationID& o) const {
        return classId == o.classId && actionId == o.actionId && sequence == o.sequence &&
               selfUpdate == o.selfUpdate && playState == o.playState && playType == o.playType;
    }
    bool operator!=(const AnimationID& o) const { return !(*this == o); }
};

} // namespace qk
