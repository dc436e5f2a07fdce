#pragma once

#include <cstdint>
#include <memory>

namespace eng {

struct LocalTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // 0 = Sunday
    int yearDay = 0; // 0-based
};

// Epochs outside years 1..9999 are clamped to that range before conversion.
constexpr int64_t kMinLocalTimeEpoch = -62135596800LL;
constexpr int64_t kMaxLocalTimeEpoch = 253402300799LL;

// Every source of time in the engine and the game. Replaced by tests.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since the epoch.
    virtual double wallSeconds() const = 0;
    virtual LocalTime localTime(int64_t epoch) const = 0;
    virtual int utcOffsetSeconds(int64_t epoch) const = 0;
    // Nanoseconds from an arbitrary start; never decreases.
    virtual int64_t monotonicTicks() const = 0;
    // The director calls this first in every runFrame, even while drawing is stopped.
    virtual void onFrame(double dt) { (void)dt; }
};

// The machine's clocks and time zone.
class SystemClock : public Clock {
public:
    double wallSeconds() const override;
    LocalTime localTime(int64_t epoch) const override;
    int utcOffsetSeconds(int64_t epoch) const override;
    int64_t monotonicTicks() const override;
};

// Time that moves only when told, in a fixed zone without daylight saving.
class ManualClock : public Clock {
public:
    // 2021-01-01 00:00:00 UTC: an arbitrary start that no game code mistakes for "unset".
    static constexpr double kDefaultWallSeconds = 1609459200.0;

    explicit ManualClock(double wallSeconds = kDefaultWallSeconds);

    double wallSeconds() const override { return _wall; }
    LocalTime localTime(int64_t epoch) const override;
    int utcOffsetSeconds(int64_t epoch) const override;
    int64_t monotonicTicks() const override;
    // Advances by dt when following frames.
    void onFrame(double dt) override;

    // Moves the wall time only: ticks never run backwards.
    void set(double wallSeconds);
    // Moves the wall time, and the ticks too when seconds > 0.
    void advance(double seconds);
    void setUtcOffset(int seconds);
    void setFollowFrames(bool follow) { _followFrames = follow; }
    bool followsFrames() const { return _followFrames; }

private:
    double _wall;
    double _monotonicSeconds = 0;
    int _utcOffset = 0;
    bool _followFrames = true;
};

// UTC calendar fields of epoch + offsetSeconds, without the C library's zone.
LocalTime civilTime(int64_t epoch, int offsetSeconds);

// Never null.
Clock* clock();
// Null restores a SystemClock.
void setClock(std::shared_ptr<Clock> clock);
void resetClockForTests();

} // namespace eng
