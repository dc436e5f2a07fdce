#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "eng/Value.h"
#include "veskCore/component/RandomObject.h"

namespace qk {

// Static helpers every subsystem shares. The stored-list texts are part of
// the player's saved data: items each followed by ",", pairs as "%d_%d".
class Tools {
public:
    // printf into a string of any length.
    static std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    // Stored lists; an empty container gives the empty text.
    static std::string toString(const std::map<int, int>& map);
    static std::string toString(const std::vector<int>& list);
    static std::string toString(const std::vector<std::vector<int>>& rows);
    // A text holding "," would split into two items when read back, so such
    // an entry is left out and its key logged.
    static std::string toString(const std::map<int, std::string>& map);

    // Add what the text holds to the container (a later duplicate key wins).
    // Numbers read as plain decimal: leading spaces skipped, up to the first
    // non-digit, 0 without digits, clamped to the int range.
    static void praseString(const std::string& text, std::map<int, int>& out);
    static void praseString(const std::string& text, std::map<std::string, int>& out);
    static void praseString(const std::string& text, std::vector<int>& out);
    static void praseString(const std::string& text, std::vector<std::vector<int>>& out);
    // The value is everything after the first "_", so it may hold "_" itself.
    static void praseString(const std::string& text, std::map<int, std::string>& out);
    // The first two numbers of a "," list; a missing one leaves its field as it was.
    static void splitToArray(const std::string& text, std::pair<int, int>& out);

    // Pieces between any of the separator characters; empty pieces dropped.
    static std::vector<std::string> split(const std::string& text, const std::string& separators);
    // Pieces between occurrences of the separator text, as string values; empty pieces dropped.
    static eng::ValueVector componentsSeparatedByString(const std::string& text, const std::string& separator);

    // Whole seconds since the epoch.
    static int64_t currentTime();
    // Local fields of now, laid out as the C library does (month 0..11, years since 1900).
    static std::tm getCurrentDate();
    // Day numbers: consecutive calendar days have consecutive numbers.
    static int getDays();
    static int getDays(int yearsSince1900, int month, int day);
    // "%d.%d.%d": year, month 1..12, day.
    static std::string getFormatDay();

    // Clock texts; negative seconds count as 0.
    static std::string formatTime(int64_t secs, bool withHours, bool emptyAtZero = false, bool compact = false);
    static std::string convertSecondToMinuteFormat(int64_t secs, bool showHours = false, bool allowDays = false);
    static std::string formatPropTime(int64_t secs);
    static std::string covertToDouleFromInt(int64_t n);

    // A display name cut at width: one-byte letters count 1, longer ones 2; the
    // letter that reaches width is kept and "..." added. Letter lengths come
    // from their lead bytes and never reach past the text's end.
    static std::string formatName(const std::string& text, int width);
    // Versions compared number by number between the dots: -1, 0 or 1.
    static int compareVersions(const std::string& a, const std::string& b);

    // Typographic and full-width punctuation to ASCII; every other character kept as it is.
    static void checkFullWidthCharacters(std::string& text);

    // Runs the function on the main thread at the engine queue's next turn, never inside the caller.
    static void pushFunctionToVelaThread(std::function<void()> function);

    // Between scene points and design points measured from the top left, y down
    // (the same flip both ways): (x, H - y), H the design height.
    static eng::Vec2 ConvertPointFromGL(const eng::Vec2& point);

    template <class It>
    static void shuffle(It first, It last) {
        Random::shuffle(first, last);
    }
};

} // namespace qk

// Callers name it both ways.
using qk::Tools;
