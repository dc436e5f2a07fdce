#pragma once

#include "board/hooks/GameBoardDelegate.h"
#include "eng/Node.h"

namespace vesk {

// The in-level screen. So far only the board logic's delegate: the combo
// animation shows; every other level event hook does nothing until the real
// form derives from this.
class UIFormGame : public eng::Node, public GameBoardDelegate {
public:
    static constexpr int kComboZOrder = 10000;

    // At the centre of the visible screen, played once; removed through the
    // main-thread queue when it ends, since it ends inside an update.
    void playComboAnimation(const qk::AnimationID& animation) override;

protected:
    UIFormGame() = default;
    ~UIFormGame() override = default;
};

} // namespace vesk
