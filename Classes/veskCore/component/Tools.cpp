/*
 * Gathers stateless helpers for stored list texts, dates, clock texts, display names and versions.
 * The toString overloads write lists that the praseString overloads read back, both relying on ","
 * between items and "_" inside them. Reading goes through split, which drops empty pieces, and
 * toInt, which accepts any text without failing. Most of the text output is built by format. The
 * clock helpers take their time from the engine's clock, and queued functions go to the director's
 * scheduler.
 */
#include "veskCore/component/Tools.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "eng/Log.h"
#include "veskCore/component/GlobleConfig.h"

namespace qk {

namespace {

// atoi without its undefined overflow.
int toInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t v = 0;
    // The negative limit is one larger, so INT_MIN itself can be read: "-2147483649" stops at
    // 2147483648 and returns -2147483648.
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping after each digit keeps v within 2^31, so the next multiplication by ten cannot
        // overflow 64 bits.
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), limit);
    }
    return static_cast<int>(negative ? -v : v);
}

bool isLeapYear(int64_t year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

} // namespace

std::string Tools::toString(const std::map<int, int>& map) {
    std::string text;
    for (const auto& entry : map) {
        // {1: 5, 2: 7} becomes "1_5,2_7,"; the comma at the end yields no extra item when read
        // back.
        text += format("%d_%d,", entry.first, entry.second);
    }
    return text;
}

std::string Tools::toString(const std::vector<int>& list) {
    std::string text;
    for (int n : list) {
        text += format("%d,", n);
    }
    return text;
}

std::string Tools::toString(const std::vector<std::vector<int>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (int n : row) {
            // Every number carries its own "_", so {1, 2} and {3} become "1_2_,3_,".
            text += format("%d_", n);
        }
        text += ',';
    }
    return text;
}

std::string Tools::toString(const std::map<int, std::string>& map) {
    std::string text;
    for (const auto& entry : map) {
        if (entry.second.find(',') != std::string::npos) {
            eng::logAt(eng::LogLevel::Warning, "qk", "Tools::toString: text of key %d holds ',', not stored",
                       entry.first);
            continue;
        }
        text += format("%d_", entry.first);
        text += entry.second;
        text += ',';
    }
    return text;
}

void Tools::praseString(const std::string& text, std::map<int, int>& out) {
    for (const auto& piece : split(text, ",")) {
        auto parts = split(piece, "_");
        // Items without both halves are skipped and parts after the second are ignored: "1_5_9"
        // stores 5 under 1.
        if (parts.size() < 2) continue;
        out[toInt(parts[0])] = toInt(parts[1]);
    }
}

void Tools::praseString(const std::string& text, std::map<std::string, int>& out) {
    for (const auto& piece : split(text, ",")) {
        auto parts = split(piece, "_");
        if (parts.size() < 2) continue;
        out[parts[0]] = toInt(parts[1]);
    }
}

void Tools::praseString(const std::string& text, std::vector<int>& out) {
    for (const auto& piece : split(text, ",")) {
        out.push_back(toInt(piece));
    }
}

void Tools::praseString(const std::string& text, std::vector<std::vector<int>>& out) {
    for (const auto& piece : split(text, ",")) {
        std::vector<int> row;
        for (const auto& part : split(piece, "_")) {
            row.push_back(toInt(part));
        }
        out.push_back(std::move(row));
    }
}

void Tools::praseString(const std::string& text, std::map<int, std::string>& out) {
    for (const auto& piece : split(text, ",")) {
        // Cut by hand because split would break the value at each "_" and lose empty parts:
        // "3_a__b" stores "a__b" under 3, and "3_" stores an empty text.
        std::size_t at = piece.find('_');
        if (at == std::string::npos) continue;
        out[toInt(piece.substr(0, at))] = piece.substr(at + 1);
    }
}

void Tools::splitToArray(const std::string& text, std::pair<int, int>& out) {
    auto parts = split(text, ",");
    // Positions count non-empty pieces, so ",7" puts 7 in first.
    if (parts.size() > 0) out.first = toInt(parts[0]);
    if (parts.size() > 1) out.second = toInt(parts[1]);
}

std::vector<std::string> Tools::split(const std::string& text, const std::string& separators) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        // After the last piece this lies past the end, which ends the loop. "a,,b," gives "a" and
        // "b".
        start = end + 1;
    }
    return pieces;
}

eng::ValueVector Tools::componentsSeparatedByString(const std::string& text, const std::string& separator) {
    eng::ValueVector pieces;
    // An empty separator is found at every position without advancing start, so the loop below
    // would never end.
    if (separator.empty()) {
        if (!text.empty()) pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

int64_t Tools::currentTime() {
    // Floor, not a plain cast, so that fractions before the epoch also round down.
    return static_cast<int64_t>(std::floor(eng::clock()->wallSeconds()));
}

std::tm Tools::getCurrentDate() {
    eng::LocalTime t = eng::clock()->localTime(currentTime());
    std::tm tm{};
    tm.tm_sec = t.second;
    tm.tm_min = t.minute;
    tm.tm_hour = t.hour;
    tm.tm_mday = t.day;
    // The engine's month counts from 1 and its year is the full year, while std::tm wants months
    // from 0 and years since 1900.
    tm.tm_mon = t.month - 1;
    tm.tm_year = t.year - 1900;
    tm.tm_wday = t.weekday;
    tm.tm_yday = t.yearDay;
    return tm;
}

int Tools::getDays() {
    std::tm now = getCurrentDate();
    return getDays(now.tm_year, now.tm_mon, now.tm_mday);
}

// Counts days from 1 January of year 1, which is 0, by Gregorian leap rules. For 1 January 2000, y
// is 1999 and the sum is 729635 + 499 - 19 + 4 = 730119. Years before 1900 count as 1900.
int Tools::getDays(int yearsSince1900, int month, int day) {
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Dates come from stored and downloaded texts too: keep the month an index.
    month = std::min(std::max(month, 0), 11);
    int64_t year = 1900 + static_cast<int64_t>(std::max(yearsSince1900, 0));
    int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    // The table is for common years; the leap day is added from March on, so 1 March 2000 is
    // 730119 + 60 = 730179.
    days += kDaysBefore[month] + (month >= 2 && isLeapYear(year) ? 1 : 0);
    // The day is not clamped and runs on into neighbouring months: 32 January equals 1 February.
    days += static_cast<int64_t>(day) - 1;
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(days, INT_MIN), INT_MAX));
}

std::string Tools::getFormatDay() {
    std::tm now = getCurrentDate();
    return format("%d.%d.%d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}

std::string Tools::formatTime(int64_t secs, bool withHours, bool emptyAtZero, bool compact) {
    secs = std::max<int64_t>(secs, 0);
    if (secs == 0 && emptyAtZero) return {};
    long long h = secs / 3600;
    long long m = secs % 3600 / 60;
    long long s = secs % 60;
    if (withHours) return format(compact ? "%02lld%02lld%02lld" : "%02lld:%02lld:%02lld", h, m, s);
    // Without withHours the two fields change meaning at one hour: 61 seconds and 3661 seconds
    // both give "01:01", the first as minutes and seconds, the second as hours and minutes.
    if (h > 0) return format(compact ? "%02lld%02lld" : "%02lld:%02lld", h, m);
    return format(compact ? "%02lld%02lld" : "%02lld:%02lld", m, s);
}

std::string Tools::convertSecondToMinuteFormat(int64_t secs, bool showHours, bool allowDays) {
    secs = std::max<int64_t>(secs, 0);
    long long h = secs / 3600;
    long long m = secs % 3600 / 60;
    long long s = secs % 60;
    if (secs < 3600) return format("%02lld:%02lld", m, s);
    // Rounds up, so 86400 seconds give "1 days" and 86401 give "2 days". Tested before showHours,
    // so allowDays wins from a full day on.
    if (secs >= 86400 && allowDays) return format("%lld days", static_cast<long long>((secs + 86399) / 86400));
    if (showHours) return format("%02lld:%02lld:%02lld", h, m, s);
    // Also rounded up: 3601 seconds give "2 h".
    return format("%lld h", static_cast<long long>((secs + 3599) / 3600));
}

std::string Tools::formatPropTime(int64_t secs) {
    secs = std::max<int64_t>(secs, 0);
    // Rounds down, unlike convertSecondToMinuteFormat: 7199 seconds give "1h".
    if (secs >= 3600) return format("%lldh", static_cast<long long>(secs / 3600));
    return format("%02lld:%02lld", static_cast<long long>(secs / 60), static_cast<long long>(secs % 60));
}

std::string Tools::covertToDouleFromInt(int64_t n) {
    // Division drops the remainder towards zero: 1999 gives "1K" and 999 gives "0K".
    return format("%lldK", static_cast<long long>(n / 1000));
}

void Tools::checkFullWidthCharacters(std::string& text) {
    struct Replacement {
        const char* from;
        const char* to;
    };
    // UTF-8 of U+2018, U+201C, U+2026, U+3002, U+FF01, U+FF0C, U+FF1A, U+FF1B, U+FF1F.
    static const Replacement kReplacements[] = {
        {"\xE2\x80\x98", "'"}, {"\xE2\x80\x9C", "\""}, {"\xE2\x80\xA6", "..."},
        {"\xE3\x80\x82", "."}, {"\xEF\xBC\x81", "!"},  {"\xEF\xBC\x8C", ","},
        {"\xEF\xBC\x9A", ":"}, {"\xEF\xBC\x9B", ";"},  {"\xEF\xBC\x9F", "?"},
    };
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Replacement* hit = nullptr;
        if (i + 3 <= text.size()) {
            for (const auto& r : kReplacements) {
                // All the from texts are three bytes long, which this comparison and the step
                // below depend on. Each begins with a lead byte, so a match cannot start inside
                // another character.
                if (text.compare(i, 3, r.from) == 0) {
                    hit = &r;
                    break;
                }
            }
        }
        if (hit) {
            result += hit->to;
            i += 3;
        } else {
            result += text[i];
            ++i;
        }
    }
    text.swap(result);
}

void Tools::pushFunctionToVelaThread(std::function<void()> function) {
    if (function) eng::Director::instance()->getScheduler()->performInMainThread(std::move(function));
}

std::string Tools::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring call uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // One byte more for the terminator vsnprintf writes, cut off again afterwards. A
        // formatting error or an empty result leaves the text empty.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

} // namespace qk

namespace qk {

std::string Tools::formatName(const std::string& text, int width) {
    // No letter counts more than its bytes, so a text of at most width bytes always fits. A
    // negative width is raised to 0 first, since the cast would turn it into a huge one.
    if (text.empty() || text.size() <= static_cast<std::size_t>(std::max(width, 0))) return text;
    std::size_t pos = 0;
    int count = 0;
    while (pos < text.size() && count < width) {
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        // A stray continuation byte, 0x80 to 0xBF, counts as a one-byte letter, so the scan keeps
        // moving.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        pos = std::min(text.size(), pos + length);
        // At width 4, "a" followed by three-byte letters counts 1, 3, 5, so two of those letters
        // are kept.
        count += length == 1 ? 1 : 2;
    }
    return text.substr(0, pos) + "...";
}

int Tools::compareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    // Runs until both texts end; the shorter one supplies zeros, so "1.2" equals "1.2.0", and
    // "1.10" is above "1.9".
    while (i < a.size() || j < b.size()) {
        auto part = [](const std::string& s, std::size_t& k) {
            long long n = 0;
            while (k < s.size() && s[k] != '.') {
                // Other characters are skipped, so "2b" reads as 2. Digits are ignored once n
                // reaches 1000000000, which rules out overflow.
                if (s[k] >= '0' && s[k] <= '9' && n < 1000000000LL) n = n * 10 + (s[k] - '0');
                ++k;
            }
            if (k < s.size()) ++k;
            return n;
        };
        const long long x = part(a, i), y = part(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

eng::Vec2 Tools::ConvertPointFromGL(const eng::Vec2& point) {
    // The height is read from the configuration at each call, so the design size must be set
    // before points are converted.
    return eng::Vec2(point.x, GlobleConfig::getInstance()->getDesignSize().height - point.y);
}

} // namespace qk
