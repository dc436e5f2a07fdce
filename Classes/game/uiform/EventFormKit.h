#pragma once

#include <string>

#include "veskCore/component/AnimationID.h"
#include "veskCore/component/ui/UIBase.h"

// What the event list, task and star forms share.
namespace eventkit {

// A node of class T after its init, autoreleased; null when init fails.
template <class T>
T* createNode() {
    auto* node = new T();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The named child's visibility; a missing child is skipped.
void show(qk::UIBase* root, const std::string& name, bool visible);
// Touchable and shown, or neither.
void enable(qk::UIBase* button, bool on);
// The holder emptied (when asked) and given a player of the animation; null
// when the holder is missing or the animation does not load.
eng::Node* putAnimation(qk::UIBase* holder, const qk::AnimationID& id, bool empty = true, int z = 0);
// The holder emptied and given the item's icon, or its grey icon (the
// record's second animation after its texts).
eng::Node* putItemIcon(qk::UIBase* holder, int item, bool grey = false);
// A progress bar's percent; other controls are skipped.
void setBar(qk::UIBase* bar, float percent);

} // namespace eventkit
