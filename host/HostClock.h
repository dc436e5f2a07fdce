#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace host {

// A pinned start for the engine's clock: --clock YYYY-MM-DDTHH:MM:SS[+HH:MM].
struct HostClockStart {
    int64_t epoch = 0;     // seconds since the epoch, UTC
    int utcOffset = 0;     // seconds east of UTC
};

// The time is local at the offset (UTC without one). False sets error.
bool parseClockStart(const std::string& text, HostClockStart& out, std::string& error);
// "2027-01-04T05:59:50+00:00" for epoch at the offset.
std::string formatClockTime(int64_t epoch, int utcOffset);

// Installs the manual clock at the start, moved one frame's time per frame,
// and seeds every source of chance from the start.
void installHostClock(const HostClockStart& start);
// Moves the pinned wall time by seconds (the ticks stay) and prints the line.
void moveHostClock(long frame, long seconds, std::ostream& out);
void removeHostClock();

} // namespace host
