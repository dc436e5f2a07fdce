#pragma once

#include <string>
#include <vector>

namespace eng {

class Node;
class Touch;

class Event {
public:
    enum class Type { Touch, Keyboard, Custom };

    virtual ~Event() = default;
    Type getType() const { return _type; }
    // Ends delivery to the listeners not yet called.
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    void resetStopped() { _stopped = false; }
    // The node of the scene-graph listener being called, or null.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* node) { _currentTarget = node; }

protected:
    explicit Event(Type type) : _type(type) {}

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

// Derived by the game for its own typed events; receivers check the dynamic type.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::Custom), _name(std::move(name)) {}
    ~EventCustom() override = default;
    const std::string& getEventName() const { return _name; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _name;
    void* _userData = nullptr;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventTouch : public Event {
public:
    EventTouch(TouchPhase phase, std::vector<Touch*> touches)
        : Event(Type::Touch), _phase(phase), _touches(std::move(touches)) {}
    TouchPhase getEventCode() const { return _phase; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

private:
    TouchPhase _phase;
    std::vector<Touch*> _touches;
};

// Back is the phone's back key; the rest are numbered from 100.
enum class KeyCode : int {
    None = 0,
    Back = 6,
    Menu = 100,
    Enter,
    Space,
    Escape,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::Keyboard), _code(code), _pressed(pressed) {}
    KeyCode getKeyCode() const { return _code; }
    bool isPressed() const { return _pressed; }

private:
    KeyCode _code;
    bool _pressed;
};

} // namespace eng
