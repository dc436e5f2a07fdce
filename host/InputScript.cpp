#include "InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace host {

namespace {
constexpr intptr_t kTapTouchId = 100;
constexpr long kMaxFrame = 100000000;

bool readNumber(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 1e7) return false;
    out = static_cast<float>(d);
    return true;
}

bool readTouchId(std::istringstream& in, intptr_t& out) {
    float v = 0;
    if (!readNumber(in, v) || v < 0 || v > 1000 || v != std::floor(v)) return false;
    out = static_cast<intptr_t>(v);
    return true;
}
} // namespace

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
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        _events.clear();
        return false;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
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
        if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
            e.kind = ScriptEvent::Kind::Touch;
            e.phase = verb == "down"   ? eng::TouchPhase::Began
                      : verb == "move" ? eng::TouchPhase::Moved
                      : verb == "up"   ? eng::TouchPhase::Ended
                                       : eng::TouchPhase::Cancelled;
            if (!readTouchId(in, e.touchId)) return fail("bad touch id");
            if (!readNumber(in, e.point.x) || !readNumber(in, e.point.y)) return fail("bad point");
            _events.push_back(e);
        } else if (verb == "tap") {
            std::string first, second;
            in >> first >> second;
            std::istringstream firstIn(first), secondIn(second);
            const bool firstNumber = readNumber(firstIn, e.point.x);
            const bool secondNumber = readNumber(secondIn, e.point.y);
            if (!firstNumber || !secondNumber) {
                if (firstNumber || secondNumber || second.empty()) return fail("bad point");
                e.kind = ScriptEvent::Kind::FormTap;
                e.form = first;
                e.control = second;
                e.cap = kFormTapCap;
                std::string capWord;
                if (in >> capWord) {
                    char* capEnd = nullptr;
                    e.cap = std::strtol(capWord.c_str(), &capEnd, 10);
                    if (*capEnd != '\0' || e.cap < 1 || e.cap > kMaxFrame) return fail("bad frame cap '" + capWord + "'");
                }
                _events.push_back(e);
            } else {
                e.kind = ScriptEvent::Kind::Touch;
                e.touchId = kTapTouchId;
                e.phase = eng::TouchPhase::Began;
                _events.push_back(e);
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
            e.pressed = false;
            _events.push_back(e);
        } else if (verb == "background") {
            e.kind = ScriptEvent::Kind::Background;
            _events.push_back(e);
        } else if (verb == "foreground") {
            e.kind = ScriptEvent::Kind::Foreground;
            _events.push_back(e);
        } else if (verb == "dump") {
            e.kind = ScriptEvent::Kind::Dump;
            _events.push_back(e);
        } else if (verb == "quit") {
            e.kind = ScriptEvent::Kind::Quit;
            _events.push_back(e);
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        if (in >> extra) return fail("unexpected '" + extra + "'");
        if (_events.size() > kMaxEvents) return fail("too many events");
    }
    std::stable_sort(_events.begin(), _events.end(),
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

std::vector<ScriptEvent> InputScript::takeDue(long frame) {
    std::vector<ScriptEvent> due;
    while (_next < _events.size() && _events[_next].frame <= frame) due.push_back(_events[_next++]);
    return due;
}

} // namespace host
