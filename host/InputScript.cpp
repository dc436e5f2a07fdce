/*
 * Reads a text script of timed input, one event per line as a frame number, a verb and its
 * arguments, and hands the events out as frames pass. parse turns lines into ScriptEvents and
 * sorts them between waiting lines; load does the same from a file. In each frame the host takes
 * the ordinary events with takeDue, asks dueWait for a waiting line that blocks the queue, and
 * calls waitMet once its condition holds. _next marks the first event not yet handed out, and
 * _base is the frame from which the following lines count.
 */
#include "InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace host {

namespace {
constexpr intptr_t kTapTouchId = 100;
constexpr long kMaxFrame = 100000000;
// Ten years.
constexpr long kMaxClockMove = 315360000;

// The whole word must be a number, so "12px" fails, as do nan, inf and sizes above 1e7. Within
// that bound a float holds whole numbers exactly, which the whole-number tests on levels and touch
// ids rely on. out is set on success alone.
bool parseNumber(const std::string& word, float& out) {
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 1e7) return false;
    out = static_cast<float>(d);
    return true;
}

// Read whole as a number, finite or not.
bool looksNumeric(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

bool readNumber(std::istringstream& in, float& out) {
    std::string word;
    return (in >> word) && parseNumber(word, out);
}

// An optional trailing MAX: frames a waiting line may stay unmet past due.
bool readMax(std::istringstream& in, long& out) {
    // Set first, so a line without MAX gets the default. A MAX of 0 is allowed:
    // Host::runWaitingLines then gives up in the first frame it finds the line due but unmet.
    out = InputScript::kDefaultMaxFrames;
    std::string word;
    if (!(in >> word)) return true;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // A word without digits leaves end at its start and fails here; one too large for long comes
    // back as the largest long and fails the range test.
    if (*end != '\0' || v < 0 || v > kMaxFrame) return false;
    out = v;
    return true;
}

// Names are single words, because the stream splits at white space; a form with a space in its
// name cannot be written.
bool readName(std::istringstream& in, std::string& out) {
    if (!(in >> out)) return false;
    return out.size() <= 64;
}

// Read as a number and then required to be whole, from 0 to 1000: "2.5" is refused.
bool readTouchId(std::istringstream& in, intptr_t& out) {
    float v = 0;
    if (!readNumber(in, v) || v < 0 || v > 1000 || v != std::floor(v)) return false;
    out = static_cast<intptr_t>(v);
    return true;
}
} // namespace

// Matches the exact lower-case name; for an unknown one, out is left alone.
bool keyCodeFromName(const std::string& name, eng::KeyCode& out) {
    static const std::pair<const char*, eng::KeyCode> names[] = {
        {"back", eng::KeyCode::Back},   {"menu", eng::KeyCode::Menu},     {"enter", eng::KeyCode::Enter},
        {"space", eng::KeyCode::Space}, {"escape", eng::KeyCode::Escape},
    };
    for (const auto& [n, code] : names)
        if (name == n) {
            out = code;
            return true;
        }
    return false;
}

bool InputScript::parse(const std::string& text, std::string& error) {
    _events.clear();
    _next = 0;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    // Drops the events read so far, so a failed parse leaves an empty script, not the part before
    // the bad line. It returns false so that callers can return its result directly.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        _events.clear();
        return false;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
        // When there is no '#', find gives npos and substr keeps the whole line. Blank and comment
        // lines are skipped below but still counted, so reported line numbers match the file.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::string frameWord, verb;
        if (!(in >> frameWord)) continue;
        char* end = nullptr;
        long frame = std::strtol(frameWord.c_str(), &end, 10);
        if (*end != '\0' || frame < 0 || frame > kMaxFrame) return fail("bad frame '" + frameWord + "'");
        if (!(in >> verb)) return fail("missing event after the frame");

        ScriptEvent e;
        e.frame = frame;
        e.line = lineNo;
        {
            // Keeps the line as written, without comment, margins or carriage return, for the
            // host's messages about met and unmet lines.
            const auto first = line.find_first_not_of(" \t");
            const auto last = line.find_last_not_of(" \t\r");
            e.text = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        }
        if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
            e.kind = ScriptEvent::Kind::Touch;
            e.phase = verb == "down"   ? eng::TouchPhase::Began
                      : verb == "move" ? eng::TouchPhase::Moved
                      : verb == "up"   ? eng::TouchPhase::Ended
                                       : eng::TouchPhase::Cancelled;
            if (!readTouchId(in, e.touchId)) return fail("bad touch id");
            if (!readNumber(in, e.point.x) || !readNumber(in, e.point.y)) return fail("bad point");
            _events.push_back(e);
        } else if (verb == "level") {
            e.kind = ScriptEvent::Kind::TapLevel;
            float level = 0;
            if (!readNumber(in, level) || level < 1 || level > 100000 || level != std::floor(level))
                return fail("bad level");
            e.level = static_cast<int>(level);
            if (!readMax(in, e.maxFrames)) return fail("bad MAX");
            _events.push_back(e);
        } else if (verb == "wait") {
            std::string what;
            in >> what;
            if (what != "scene" && what != "form") return fail("expected wait scene NAME or wait form NAME");
            e.kind = what == "scene" ? ScriptEvent::Kind::WaitScene : ScriptEvent::Kind::WaitForm;
            if (!readName(in, e.form)) return fail("missing NAME");
            if (!readMax(in, e.maxFrames)) return fail("bad MAX");
            _events.push_back(e);
        } else if (verb == "tap") {
            std::string a, b;
            if (!(in >> a >> b)) return fail("bad point");
            if (!parseNumber(a, e.point.x) || !parseNumber(b, e.point.y)) {
                // tap FORM CONTROL [MAX]: names, not numbers of any kind.
                if (looksNumeric(a) || looksNumeric(b) || a.size() > 64 || b.size() > 64) return fail("bad point");
                e.kind = ScriptEvent::Kind::TapControl;
                e.form = a;
                e.control = b;
                if (!readMax(in, e.maxFrames)) return fail("bad MAX");
                _events.push_back(e);
            } else {
                e.kind = ScriptEvent::Kind::Touch;
                e.touchId = kTapTouchId;
                e.phase = eng::TouchPhase::Began;
                _events.push_back(e);
                // The release is a second event one frame later, so "10 tap 5 5" touches in frame
                // 10 and lifts in frame 11.
                e.phase = eng::TouchPhase::Ended;
                e.frame = frame + 1;
                _events.push_back(e);
            }
        } else if (verb == "key") {
            std::string name;
            if (!(in >> name) || !keyCodeFromName(name, e.key)) return fail("unknown key '" + name + "'");
            e.kind = ScriptEvent::Kind::Key;
            e.pressed = true;
            _events.push_back(e);
            // Press and release share a frame; the stable sort below keeps them in this order.
            e.pressed = false;
            _events.push_back(e);
        } else if (verb == "text") {
            e.kind = ScriptEvent::Kind::Text;
            if (!(in >> e.form >> e.control) || e.form.size() > 64 || e.control.size() > 64)
                return fail("expected text FORM CONTROL");
            _events.push_back(e);
        } else if (verb == "background") {
            e.kind = ScriptEvent::Kind::Background;
            _events.push_back(e);
        } else if (verb == "foreground") {
            e.kind = ScriptEvent::Kind::Foreground;
            _events.push_back(e);
        } else if (verb == "dump") {
            std::string what;
            e.kind = ScriptEvent::Kind::Dump;
            if (in >> what) {
                if (what != "map") return fail("expected dump or dump map");
                e.kind = ScriptEvent::Kind::DumpMap;
            }
            _events.push_back(e);
        } else if (verb == "clock") {
            std::string word;
            in >> word;
            char* end = nullptr;
            const long v = word.size() > 1 ? std::strtol(word.c_str() + 1, &end, 10) : 0;
            // The sign is taken by hand and strtol starts after it. Requiring a digit next refuses
            // "+-5", which strtol would accept. A lone sign or a missing word never reaches strtol
            // and is refused too.
            if ((word[0] != '+' && word[0] != '-') || !end || *end != '\0' || word[1] < '0' || word[1] > '9' ||
                v > kMaxClockMove)
                return fail("expected clock +S or clock -S, S seconds up to " + std::to_string(kMaxClockMove));
            e.kind = ScriptEvent::Kind::Clock;
            e.seconds = word[0] == '-' ? -v : v;
            _events.push_back(e);
        } else if (verb == "quit") {
            e.kind = ScriptEvent::Kind::Quit;
            _events.push_back(e);
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        // Leftover words are an error, so "5 quit now" is refused, not half obeyed.
        if (in >> extra) return fail("unexpected '" + extra + "'");
        if (_events.size() > kMaxEvents) return fail("too many events");
    }
    // Each waiting line closes a stretch of the script; only lines within a
    // stretch are ordered by frame, and the waiting line stays last in it.
    auto begin = _events.begin();
    for (auto it = _events.begin(); it != _events.end(); ++it) {
        if (!it->waits()) continue;
        // Needed even for lines written in order, since a tap's release at 11 must follow another
        // line's event at 10. Equal frames keep their written order.
        std::stable_sort(begin, it, [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
        begin = it + 1;
    }
    std::stable_sort(begin, _events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool InputScript::load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read script " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Hands out copies and moves past them, so each event comes once. It stops at a waiting line even
// when later events would be due by frame.
std::vector<ScriptEvent> InputScript::takeDue(long frame) {
    std::vector<ScriptEvent> due;
    while (_next < _events.size() && !_events[_next].waits() && _base + _events[_next].frame <= frame)
        due.push_back(_events[_next++]);
    return due;
}

// Searches the whole script, whatever has been handed out already; null when it moves no clock.
const ScriptEvent* InputScript::firstClockLine() const {
    for (const ScriptEvent& e : _events)
        if (e.kind == ScriptEvent::Kind::Clock) return &e;
    return nullptr;
}

// Null while ordinary events still stand before the waiting line, so takeDue has to run first. The
// pointer refers into _events and holds until the next parse.
const ScriptEvent* InputScript::dueWait(long frame) const {
    if (_next >= _events.size()) return nullptr;
    const ScriptEvent& e = _events[_next];
    return e.waits() && _base + e.frame <= frame ? &e : nullptr;
}

// Later lines count from the frame in which the wait was met, not from when it fell due: due at 50
// and met at 75, a following line at 5 runs in frame 80. Does nothing when the next event is not a
// waiting line.
void InputScript::waitMet(long frame) {
    if (_next >= _events.size() || !_events[_next].waits()) return;
    ++_next;
    _base = frame;
}

} // namespace host
