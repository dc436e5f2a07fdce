#pragma once

#include <functional>
#include <string>

namespace eng {
class Node;
}

// Developer events for trying levels. Listeners exist only in developer
// builds (GAME_DEVELOPER_TOOLS); elsewhere the registrations do nothing.
class TarrowBible {
public:
    static const char* const EVENT_JUMP_LEVEL;
    static const char* const EVENT_NEXT_LEVEL;
    static const char* const EVENT_LAST_LEVEL;
    static const char* const EVENT_ADD_STEP;
    static const char* const EVENT_SUB_TARGET;
    static const char* const EVENT_LEVEL_ONE_TARGET;
    static const char* const EVENT_LEVEL_ONE_STEP;
    static const char* const EVENT_RETREAT;
    static const char* const EVENT_REPLAY;
    static const char* const EVENT_AUTO_ATTACK;
    static const char* const EVENT_AUTO_ATTACK_ONCE;

    static constexpr bool kEnabled =
#ifdef GAME_DEVELOPER_TOOLS
        true;
#else
        false;
#endif

    // The payload of "EVENT_JUMP_LEVEL" is a pointer to the level number; the
    // function runs on the main thread's next turn.
    static void registJumpLevel(eng::Node* node, std::function<void(int)> jump);
    // The other ten events; the payload is a pointer to an int value.
    static void registCustomEvent(eng::Node* node, std::function<void(const std::string&, int)> handler);
    static void use(int keyCode, eng::Node* node) {
        (void)keyCode;
        (void)node;
    }
};
