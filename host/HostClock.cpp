/*
 * Turns a written date and time into epoch seconds plus a UTC offset, turns such a pair back into
 * text, and runs the engine on a manual clock started from it. parseClockStart fills the start
 * that installHostClock takes. The installed clock is kept in one shared pointer, through which
 * moveHostClock and removeHostClock reach it later; both do nothing while no clock is installed.
 */
#include "HostClock.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "eng/Clock.h"
#include "eng/Random.h"

namespace host {

namespace {

// In minutes, for either sign: +14:00 is taken, +14:01 is refused.
constexpr int kMaxOffsetMinutes = 14 * 60;

// Takes exactly count digits, with no sign or blank, and leaves out untouched on failure.
bool readDigits(const std::string& text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must already be 1 to 12, since it indexes the table; parseClockStart tests the month earlier
// in the same condition.
int daysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March here, so a leap day comes last and January and February belong
    // to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4, yoe 369 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::shared_ptr<eng::ManualClock>& installed() {
    static std::shared_ptr<eng::ManualClock> clock;
    return clock;
}

} // namespace

bool parseClockStart(const std::string& text, HostClockStart& out, std::string& error) {
    // Set before the checks so that each early return already carries the message; success clears
    // it.
    error = "bad clock time '" + text + "', expected YYYY-MM-DDTHH:MM:SS with an optional +HH:MM";
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length is settled first because the fixed positions below are indexed directly.
    if (text.size() != 19 && text.size() != 25) return false;
    if (!readDigits(text, 0, 4, y) || text[4] != '-' || !readDigits(text, 5, 2, mo) || text[7] != '-' ||
        !readDigits(text, 8, 2, d) || text[10] != 'T' || !readDigits(text, 11, 2, h) || text[13] != ':' ||
        !readDigits(text, 14, 2, mi) || text[16] != ':' || !readDigits(text, 17, 2, s))
        return false;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    int offsetMinutes = 0;
    if (text.size() == 25) {
        int oh = 0, om = 0;
        if ((text[19] != '+' && text[19] != '-') || !readDigits(text, 20, 2, oh) || text[22] != ':' ||
            !readDigits(text, 23, 2, om) || om > 59)
            return false;
        offsetMinutes = oh * 60 + om;
        if (offsetMinutes > kMaxOffsetMinutes) return false;
        if (text[19] == '-') offsetMinutes = -offsetMinutes;
    }
    out.utcOffset = offsetMinutes * 60;
    // Local time minus the offset gives UTC: 06:59:50+01:00 is stored as 05:59:50 with an offset
    // of 3600.
    out.epoch = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - out.utcOffset;
    error.clear();
    return true;
}

std::string formatClockTime(int64_t epoch, int utcOffset) {
    const eng::LocalTime t = eng::civilTime(epoch, utcOffset);
    // The sign is printed apart from the digits, so -5400 becomes 90 minutes and then -01:30.
    const int minutes = std::abs(utcOffset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, utcOffset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

void installHostClock(const HostClockStart& start) {
    auto clock = std::make_shared<eng::ManualClock>(static_cast<double>(start.epoch));
    clock->setUtcOffset(start.utcOffset);
    clock->setFollowFrames(true);
    // The engine gets this same object, so a later move through installed() changes the time the
    // engine reads.
    installed() = clock;
    eng::setClock(clock);
    eng::random()->seedAll(static_cast<uint64_t>(start.epoch));
}

void moveHostClock(long frame, long seconds, std::ostream& out) {
    const std::shared_ptr<eng::ManualClock>& clock = installed();
    if (!clock) return;
    clock->set(clock->wallSeconds() + static_cast<double>(seconds));
    // A negative number prints its own minus, so only the plus is added by hand.
    out << "[host] frame " << frame << ": clock " << (seconds < 0 ? "" : "+") << seconds << " s, now "
        << formatClockTime(static_cast<int64_t>(std::floor(clock->wallSeconds())), clock->utcOffsetSeconds(0))
        << "\n";
}

void removeHostClock() {
    if (!installed()) return;
    installed().reset();
    eng::setClock(nullptr);
}

} // namespace host
