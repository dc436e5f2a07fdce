#pragma once

#include <new>

#include "eng/Create.h"
#include "eng/Math.h"
#include "eng/Node.h"

namespace eng {

// Holds children that a grid effect would warp. Headless there is no effect:
// it draws its children only and keeps the grid rectangle for whoever asks.
class NodeGrid : public Node {
public:
    static NodeGrid* create() {
        return finishCreate(new (std::nothrow) NodeGrid(), [](NodeGrid* n) { return n->init(); });
    }
    static NodeGrid* create(const Rect& gridRect) {
        NodeGrid* n = create();
        if (n) n->setGridRect(gridRect);
        return n;
    }

    void setGridRect(const Rect& rect) { _gridRect = rect; }
    const Rect& getGridRect() const { return _gridRect; }
    // The node an effect would apply to (weakly held; null means the children).
    void setTarget(Node* target) { _target = WeakRef<Node>(target); }
    Node* getTarget() const { return _target.get(); }

protected:
    NodeGrid() = default;

    Rect _gridRect;
    WeakRef<Node> _target;
};

} // namespace eng
