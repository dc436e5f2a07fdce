#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eng/Event.h"
#include "eng/Math.h"

namespace host {

struct ScriptEvent {
    enum class Kind { Touch, Key, Background, Foreground, Dump, Quit, DumpMap, Clock, Text, TapControl, TapLevel, WaitScene, WaitForm };
    long frame = 0;
    Kind kind = Kind::Touch;
    eng::TouchPhase phase = eng::TouchPhase::Began;
    intptr_t touchId = 0;
    eng::Vec2 point;
    eng::KeyCode key = eng::KeyCode::None;
    bool pressed = false;
    int line = 0;
    // Lines that wait (tap FORM CONTROL, level, wait scene, wait form): what
    // they name, and how many frames past due they may stay unmet.
    std::string form;
    std::string control;
    int level = 0;
    long maxFrames = 0;
    long seconds = 0;  // clock +S / -S
    std::string text;  // the line as written, for the report

    bool waits() const { return kind >= Kind::TapControl; }
};

// A timed list of input events, sorted by frame (stable for one frame). A
// waiting line holds the lines after it until the host finds it met; their
// frames then count from the frame it was met.
class InputScript {
public:
    static constexpr std::size_t kMaxEvents = 1000000;
    static constexpr long kDefaultMaxFrames = 600;

    // On failure returns false and sets error to "line N: ...".
    bool parse(const std::string& text, std::string& error);
    bool load(const std::string& path, std::string& error);

    const std::vector<ScriptEvent>& events() const { return _events; }
    // Events due at the frame, in script order, up to a waiting line; call
    // with ascending frames.
    std::vector<ScriptEvent> takeDue(long frame);
    // The waiting line due at the frame, or null.
    const ScriptEvent* dueWait(long frame) const;
    // The due waiting line was met at the frame (or, overdue, is dropped).
    void waitMet(long frame);
    // The frame the waiting line became due.
    long dueFrame(const ScriptEvent& e) const { return _base + e.frame; }
    bool finished() const { return _next >= _events.size(); }
    // The first clock line, or null.
    const ScriptEvent* firstClockLine() const;

private:
    std::vector<ScriptEvent> _events;
    std::size_t _next = 0;
    long _base = 0;
};

bool keyCodeFromName(const std::string& name, eng::KeyCode& out);

} // namespace host
