#pragma once

#include <string>

#include "eng/Math.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
class Node;
}
namespace qk {
class ParticleGroup;
}

// What the level widgets share: layout copies, child lookups and effects.
namespace widgets {

// A copy of a layout element with its children; null when the layout lacks it.
qk::UIBase* createControl(const std::string& form, const std::string& element);
// The named child of a copied control (itself when the names clash), or null.
qk::UIBase* child(qk::UIBase* control, const std::string& element);
template <class T>
T* child(qk::UIBase* control, const std::string& element) {
    return dynamic_cast<T*>(child(control, element));
}
void setVisible(eng::Node* node, bool visible);
void setText(qk::UIBase* label, const std::string& text);
void setText(qk::UIBase* label, int number);
// Null when the group is not in the particle data.
qk::ParticleGroup* addParticle(eng::Node* parent, const std::string& group, const eng::Vec2& at, int z, int tag = -1);
void playSound(const std::string& path);
// The "levelDiff" of the level being played; 0 when unknown.
int currentLevelDiff();

} // namespace widgets
