#pragma once

#include <cstdint>
#include <memory>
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

    TimeLimitPropBase() = default;
    TimeLimitPropBase(const TimeLimitPropBase& other);
    TimeLimitPropBase& operator=(const TimeLimitPropBase&) = default;

    int64_t endTime() const { return int64_t(start) + duration; }
    // Negative once it has run out.
    int64_t getSurplusTime() const;
    // A running record with under a second left.
    bool expired() const;
};

// The timed boosters granted, stored under "UserDefault_TimeLimitPropList"
// after every change. Lookups and counts drop expired running records first.
class TimeLimitPropSystem : public qk::SingletonT<TimeLimitPropSystem> {
public:
    static constexpr std::size_t kMaxProps = 1000;

    void load();
    void save();
    void addPropAtNow(int32_t seconds, int32_t itemType);
    void addProp(const TimeLimitPropBase& prop);
    // The first record of the type in list order; null when none.
    TimeLimitPropBase* getPropWithType(int32_t type);
    int getPropCountWithType(int32_t type);
    // A running record is spent; a not-started one stays.
    void useProp(TimeLimitPropBase* prop);
    void useProp(int32_t type);
    // Nothing when the record is not in the list.
    void removeProp(const TimeLimitPropBase* prop);
    const std::vector<std::unique_ptr<TimeLimitPropBase>>& props() const { return _props; }

private:
    friend class qk::SingletonT<TimeLimitPropSystem>;
    TimeLimitPropSystem() = default;
    void sort();
    void dropExpired();

    std::vector<std::unique_ptr<TimeLimitPropBase>> _props;
};
