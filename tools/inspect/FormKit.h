#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "eng/Event.h"
#include "eng/Math.h"

namespace eng {
class Node;
}

namespace inspect {

// Reads the layout and action files of the asset folder into the form kit
// and registers the creators and forms, as the preload does; the managers go
// back to their first state when it ends.
class FormKitScope {
public:
    FormKitScope() = default;
    ~FormKitScope();
    FormKitScope(const FormKitScope&) = delete;
    FormKitScope& operator=(const FormKitScope&) = delete;
    bool load(std::ostream& err);
};

// One line of a touch script: `FRAME began|moved|ended X Y`, scene points.
struct ScriptTouch {
    int frame = 0;
    eng::TouchPhase phase = eng::TouchPhase::Began;
    std::string phaseName;
    eng::Vec2 point;
};
// Blank lines and lines from "#" are skipped; false with a line on err.
bool readTouchScript(const std::string& path, const char* who, std::vector<ScriptTouch>& touches, std::ostream& err);

// One line of a node's state: position, scale, rotation, opacity, colour, visibility.
std::string nodeState(const eng::Node* node);

} // namespace inspect
