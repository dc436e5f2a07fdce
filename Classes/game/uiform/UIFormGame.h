#pragma once

#include "board/hooks/GameBoardDelegate.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The in-level screen ("battleui"). So far only the board logic's delegate:
// the combo animation shows; every other level event hook does nothing until
// the real form fills them.
class UIFormGame : public qk::CreateSimpleT<UIFormGame, qk::UICustomBase>, public GameBoardDelegate {
public:
    static constexpr int kComboZOrder = 10000;

    explicit UIFormGame(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormGame() override = default;

    // At the centre of the visible screen, played once; removed through the
    // main-thread queue when it ends, since it ends inside an update.
    void playComboAnimation(const qk::AnimationID& animation) override;
    eng::Node* getScreenNode() override { return this; }

protected:
    // For screens built without a layout.
    UIFormGame() = default;
};

} // namespace vesk
