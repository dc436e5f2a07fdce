#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Node.h"

namespace qk {
class Spine;
}

// The animation names of a road's twelve states.
class TileMapAnimationName {
public:
    TileMapAnimationName();
    const std::string& GetAniStandNameWithState(int state) const;
    // The growth from state to state + 1; state 11 stands.
    const std::string& GetAniShowNameWithState(int state) const;

private:
    std::vector<std::string> _stand; // 12
    std::vector<std::string> _show;  // 11
};

// One road skeleton of a route page. States: 0 no level of the page reached,
// 1 to 10 that many reached, 11 the page complete.
class MapRoad : public eng::Node {
public:
    static constexpr int kComplete = 11;
    static constexpr const char* kParticleSlot = "lizi";
    static constexpr const char* kParticleUpdateKey = "MapRoadParticalPositionUpdate";
    static constexpr const char* kGrowSound = "sounds/ui_progress_unlock.mp3";

    static MapRoad* create(const std::string& skeletonName);

    void setAnimationWithState(int state);
    int getMapRoadState() const { return _state; }
    void setOldState();
    void unlockNewLevel(std::function<void()> callback);
    void showRoadStartEffect(bool withSound, std::function<void()> callback);
    void addParticalOnSolt();
    void removeParticleOnSolt();
    qk::Spine* getSkeleton() const { return _skeleton; }

protected:
    MapRoad() = default;
    bool initWithName(const std::string& skeletonName);

private:
    qk::Spine* _skeleton = nullptr; // a child; null when the file is missing
    int _spare = 0;
    int _state = 0;
    TileMapAnimationName _names;
};
