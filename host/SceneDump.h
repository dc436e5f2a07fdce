#pragma once

#include <string>

namespace eng {
class Node;
}

namespace host {

// One line a node, indented by depth: type, name, tag, position, size, z, flags.
std::string dumpSceneGraph(const eng::Node* root, int maxDepth = 64);
// The readable class name of a node.
std::string nodeTypeName(const eng::Node* node);

} // namespace host
