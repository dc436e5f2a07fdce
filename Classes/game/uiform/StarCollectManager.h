#pragma once

#include <map>
#include <vector>

#include "app/runData/RDEventRecords.h"
#include "veskCore/component/SingletonT.h"

// The star collection: the stars of the levels below the top level turned
// into staged gifts; claiming moves to the next stage, after the last a new
// cycle starts at stage 0. Main thread only.
class StarCollectManager : public qk::SingletonT<StarCollectManager> {
public:
    static constexpr const char* kUsedKey = "UserDefault_AlreadyUseStarCount";
    static constexpr const char* kTempKey = "UserDefault_TempStarCount";
    static constexpr const char* kCycleKey = "UserDefault_CurrentCycle";
    static constexpr const char* kStageKey = "UserDefault_CurrentTaskIndex";
    static constexpr const char* kAwardTag = "stars";

    void load();
    void save() const;

    int getAllStarCount() const;
    int getAlreadyUseStarCount() const { return _used; }
    int getCycle() const { return _cycle; }
    int getStageIndex() const { return _stage; }
    // Null when there are no stages.
    const vesk::StarCollectStageInfo* getCurrentStageInfo() const;
    // The current stage's need; 0 without stages.
    int getCurrentNeed() const;
    bool haveGiftCanGet() const;
    // Claims the current stage: its goods, the stars used and the next stage
    // stored in one batch, then the goods shown. False, with nothing changed,
    // when the stars do not reach the need or there is no stage.
    bool getCurrentAward();
    std::map<int, int> getNotEnough3StarsMap() const;

private:
    friend class qk::SingletonT<StarCollectManager>;
    StarCollectManager() = default;

    std::vector<vesk::StarCollectStageInfo> _stages;
    int _used = 0;
    int _temp = 0;
    int _cycle = 0;
    int _stage = 0;
};
