/*
 * Supplies wall time, local calendar fields and monotonic nanosecond ticks through one replaceable
 * clock. SystemClock asks the operating system, while ManualClock moves only when told to, by
 * set(), advance() or, if it follows frames, onFrame(). civilTime() computes calendar fields from
 * an epoch and a fixed offset without zone data; ManualClock relies on it, and SystemClock falls
 * back to it when the system conversion fails.
 */
#include "eng/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "eng/Log.h"

namespace eng {

namespace {

// Beyond this an advance would overflow the nanosecond ticks.
constexpr double kMaxStepSeconds = 1e9;
// 14 hours either way covers every real zone.
constexpr int kMaxUtcOffset = 14 * 3600;

int64_t clampEpoch(int64_t epoch) { return std::min(std::max(epoch, kMinLocalTimeEpoch), kMaxLocalTimeEpoch); }

// Rounds down where plain division rounds towards zero. One second before the epoch must be day
// -1, second 86399: floorDiv(-1, 86400) gives -1, while -1 / 86400 gives 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::shared_ptr<Clock>& current() {
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}

} // namespace

LocalTime civilTime(int64_t epoch, int offsetSeconds) {
    int64_t t = clampEpoch(epoch) + std::clamp(offsetSeconds, -kMaxUtcOffset, kMaxUtcOffset);
    int64_t days = floorDiv(t, 86400);
    int64_t secs = t - days * 86400;

    // Days to civil date, proleptic Gregorian (eras of 400 years).
    int64_t z = days + 719468;
    // The shifted day count starts on 1 March of year 0, which puts a leap day at the end of its
    // year. Epoch 0 gives z 719468, era 4, doe 135080, yoe 369 and doy 306, counted from March
    // 1969.
    int64_t era = floorDiv(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months run from March as 0. For doy 306 this gives mp 10 and day 1, so January.
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year but belong to the next calendar year: 1969
    // becomes 1970.
    if (m <= 2) ++y;

    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    LocalTime lt;
    lt.year = static_cast<int>(y);
    lt.month = static_cast<int>(m);
    lt.day = static_cast<int>(d);
    lt.hour = static_cast<int>(secs / 3600);
    lt.minute = static_cast<int>(secs / 60 % 60);
    lt.second = static_cast<int>(secs % 60);
    int64_t weekday = (days + 4) % 7; // 1970-01-01 was a Thursday
    // Sunday is 0. The remainder is negative for early dates: day -5 gives -1, corrected to 6, a
    // Saturday.
    lt.weekday = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
    // Counts from 0. 1 March in a leap year is 59 + 1 - 1 + 1 = 60.
    lt.yearDay = kDaysBefore[m - 1] + static_cast<int>(d) - 1 + (m > 2 && isLeap(y) ? 1 : 0);
    return lt;
}

// ---- SystemClock

double SystemClock::wallSeconds() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

LocalTime SystemClock::localTime(int64_t epoch) const {
    std::time_t t = static_cast<std::time_t>(clampEpoch(epoch));
    std::tm tm{};
    // The fallback is UTC, matching the offset of 0 that utcOffsetSeconds() returns on the same
    // failure.
    if (!::localtime_r(&t, &tm)) return civilTime(epoch, 0);
    LocalTime lt;
    // tm counts years from 1900 and months from 0; its weekday and day of year already match
    // LocalTime.
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.weekday = tm.tm_wday;
    lt.yearDay = tm.tm_yday;
    return lt;
}

int SystemClock::utcOffsetSeconds(int64_t epoch) const {
    std::time_t t = static_cast<std::time_t>(clampEpoch(epoch));
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return 0;
    // Seconds east of UTC, and specific to this epoch, since daylight saving can change it.
    return static_cast<int>(tm.tm_gmtoff);
}

int64_t SystemClock::monotonicTicks() const {
    using namespace std::chrono;
    // Unaffected by changes to the wall clock; only differences between two readings mean
    // anything.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- ManualClock

ManualClock::ManualClock(double wallSeconds) : _wall(std::isfinite(wallSeconds) ? wallSeconds : kDefaultWallSeconds) {}

LocalTime ManualClock::localTime(int64_t epoch) const { return civilTime(epoch, _utcOffset); }

int ManualClock::utcOffsetSeconds(int64_t epoch) const {
    (void)epoch;
    return _utcOffset;
}

// Rounded, because truncating a sum of fractional seconds could lose a nanosecond.
int64_t ManualClock::monotonicTicks() const { return static_cast<int64_t>(std::llround(_monotonicSeconds * 1e9)); }

void ManualClock::onFrame(double dt) {
    if (_followFrames) advance(dt);
}

void ManualClock::set(double wallSeconds) {
    if (!std::isfinite(wallSeconds)) {
        logAt(LogLevel::Warning, kLogTag, "clock: set(%g) ignored", wallSeconds);
        return;
    }
    // Only the wall time jumps; monotonic ticks stay where they are.
    _wall = wallSeconds;
}

void ManualClock::advance(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxStepSeconds) {
        logAt(LogLevel::Warning, kLogTag, "clock: advance(%g) ignored", seconds);
        return;
    }
    // A negative step turns back the wall time alone: advance(-5) leaves the monotonic ticks
    // unchanged.
    _wall += seconds;
    // Capped so the nanosecond ticks always fit in int64.
    if (seconds > 0 && _monotonicSeconds + seconds < 9e9) _monotonicSeconds += seconds;
}

void ManualClock::setUtcOffset(int seconds) {
    if (seconds < -kMaxUtcOffset || seconds > kMaxUtcOffset) {
        logAt(LogLevel::Warning, kLogTag, "clock: UTC offset %d out of range, clamped", seconds);
        seconds = std::clamp(seconds, -kMaxUtcOffset, kMaxUtcOffset);
    }
    _utcOffset = seconds;
}

// ---- current clock

Clock* clock() { return current().get(); }

// Null restores the system clock. The previous clock loses this reference, so a pointer from
// clock() must not be kept across the call unless something else owns that clock.
void setClock(std::shared_ptr<Clock> c) { current() = c ? std::move(c) : std::make_shared<SystemClock>(); }

void resetClockForTests() { current() = std::make_shared<SystemClock>(); }

} // namespace eng
