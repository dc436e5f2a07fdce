#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eng/Event.h"
#include "eng/Math.h"

namespace host {

struct ScriptEvent {
    enum class Kind { Touch, Key, Background, Foreground, Dump, Quit, FormTap };
    long frame = 0;
    Kind kind = Kind::Touch;
    eng::TouchPhase phase = eng::TouchPhase::Began;
    intptr_t touchId = 0;
    eng::Vec2 point;
    eng::KeyCode key = eng::KeyCode::None;
    bool pressed = false;
    // FormTap: the form and control tapped once visible and touchable, and
    // the frames to wait for that before the run fails.
    std::string form;
    std::string control;
    long cap = 0;
    int line = 0;
};

// A timed list of input events, sorted by frame (stable for one frame).
class InputScript {
public:
    static constexpr std::size_t kMaxEvents = 1000000;
    static constexpr long kFormTapCap = 600;

    // On failure returns false and sets error to "line N: ...".
    bool parse(const std::string& text, std::string& error);
    bool load(const std::string& path, std::string& error);

    const std::vector<ScriptEvent>& events() const { return _events; }
    // Events due at the frame, in script order; call with ascending frames.
    std::vector<ScriptEvent> takeDue(long frame);
    bool finished() const { return _next >= _events.size(); }

private:
    std::vector<ScriptEvent> _events;
    std::size_t _next = 0;
};

bool keyCodeFromName(const std::string& name, eng::KeyCode& out);

} // namespace host
