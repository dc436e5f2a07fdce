#pragma once

#include <memory>

#include "board/rules/SwapItemLogic.h"
#include "boardview/interaction/BaseInteraction.h"

class GameBoardActionDataSet;

// A drag that reaches a side neighbour of the touched piece swaps the two.
class NormalSwapInteraction : public BaseInteraction {
public:
    static constexpr float kRepeatInterval = 8.5f;

    NormalSwapInteraction();

    bool onTouchBegan(const eng::Vec2& point) override;
    void onTouchMoved(const eng::Vec2& point) override;
    void onTouchEnded(const eng::Vec2& point) override;
    void onUse(const std::vector<IntCoord>& cells) override;
    bool hasSuggest(InteractionSuggestType kind) override;
    void showSuggest() override;
    void hideSuggest() override;
    bool needSuggestGrouper(InteractionSuggestType kind) override { return kind == SuggestSwapForTarget; }

    void runAnimalTouchAction(bool show, bool flag);
    void addSwapAction(std::unique_ptr<GameBoardActionDataSet> action);
    void swapAfterAction(bool proceed, SwapItemResultType result, const SwapItemInfo& info);
    void swapBoardView(const std::vector<IntCoord>& cells);

private:
    // A swap that matches on a listed target, drawn from the best ones.
    bool targetSwap(SwapItemInfo& out);
};
