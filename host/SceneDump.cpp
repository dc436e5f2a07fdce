/*
 * Renders a node tree as indented text, depth first with each parent before its children, the
 * recursion appending to one shared string.
 */
#include "SceneDump.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "eng/Node.h"

namespace host {

std::string nodeTypeName(const eng::Node* node) {
    if (!node) return "null";
    const char* mangled = typeid(*node).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; the result is
    // copied into the std::string before that buffer goes.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

namespace {
void dumpNode(const eng::Node* node, int depth, int maxDepth, std::string& out) {
    char line[512];
    const auto& p = node->getPosition();
    const auto& s = node->getContentSize();
    std::snprintf(line, sizeof line, "%*s%s name=\"%s\" tag=%d pos=(%.1f,%.1f) size=(%.1f,%.1f) z=%d%s%s\n",
                  depth * 2, "", nodeTypeName(node).c_str(), node->getName().c_str(), node->getTag(), p.x, p.y,
                  s.width, s.height, node->getLocalZOrder(), node->isVisible() ? "" : " hidden",
                  node->isRunning() ? "" : " not-running");
    out += line;
    // The root is depth 0, so maxDepth 1 prints it and its children; a child with children of its
    // own gets "..." indented four spaces.
    if (depth >= maxDepth) {
        if (!node->getChildren().empty()) out += std::string((depth + 1) * 2, ' ') + "...\n";
        return;
    }
    for (const eng::Node* child : node->getChildren()) dumpNode(child, depth + 1, maxDepth, out);
}
} // namespace

std::string dumpSceneGraph(const eng::Node* root, int maxDepth) {
    if (!root) return "(no scene)\n";
    std::string out;
    dumpNode(root, 0, maxDepth, out);
    return out;
}

} // namespace host
