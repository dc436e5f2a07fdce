#pragma once

#include <cstdint>
#include <vector>

#include "veskCore/component/SingletonT.h"

// One timed booster: free use of a booster while its time runs.
struct TimeLimitPropBase {
    int32_t start = 0;    // seconds since the epoch
    int32_t duration = 0; // seconds
    int32_t count = 1;
    int32_t itemType = 2;
    int32_t propType = 2; // always the item type
    int32_t state = 0;    // 0 running since start, 1 not started

    int64_t getSurplusTime() const;
};

// The timed boosters granted, stored under "UserDefault_TimeLimitPropList"
// after every change; so far what a grant needs: add, count, load.
class TimeLimitPropSystem : public qk::SingletonT<TimeLimitPropSystem> {
public:
    static constexpr std::size_t kMaxProps = 1000;

    void load();
    void save();
    void addPropAtNow(int32_t seconds, int32_t itemType);
    void addProp(const TimeLimitPropBase& prop);
    int getPropCountWithType(int32_t type) const;
    const std::vector<TimeLimitPropBase>& props() const { return _props; }

private:
    friend class qk::SingletonT<TimeLimitPropSystem>;
    TimeLimitPropSystem() = default;
    void sort();

    std::vector<TimeLimitPropBase> _props;
};
