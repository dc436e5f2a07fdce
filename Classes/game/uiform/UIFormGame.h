#pragma once

#include "board/hooks/GameBoardDelegate.h"
#include "eng/Node.h"

namespace vesk {

// The in-level screen. So far only the board logic's delegate: every level
// event hook does nothing until the real form derives from this.
class UIFormGame : public eng::Node, public GameBoardDelegate {
protected:
    UIFormGame() = default;
    ~UIFormGame() override = default;
};

} // namespace vesk
