#pragma once

#include <ostream>
#include <string>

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

// One line of a node's state: position, scale, rotation, opacity, colour, visibility.
std::string nodeState(const eng::Node* node);

} // namespace inspect
