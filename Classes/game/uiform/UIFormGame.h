#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "board/hooks/GameBoardDelegate.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// How far the level being played is from its targets: the sum of required
// minus collected, and the sum of required.
struct TargetShortfall {
    int32_t remaining = 0;
    int32_t total = 0;
};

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

    // Set by the running in-level screen; with none, nothing is counted.
    using ShortfallHook = std::function<TargetShortfall()>;
    static void setTargetShortfallHook(ShortfallHook hook) { shortfallHook() = std::move(hook); }
    static TargetShortfall getTargetShortfall() {
        const ShortfallHook& hook = shortfallHook();
        return hook ? hook() : TargetShortfall{};
    }

protected:
    // For screens built without a layout.
    UIFormGame() = default;

private:
    static ShortfallHook& shortfallHook() {
        static ShortfallHook hook;
        return hook;
    }
};

} // namespace vesk
