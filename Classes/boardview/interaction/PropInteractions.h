#pragma once

#include "boardview/interaction/BaseInteraction.h"

// Aims one cell: the hammer and its variants.
class HammerInteraction : public BaseInteraction {
public:
    void initialize() override { property.preview = TileConst(10035); }
    void onEnter() override;
    bool onTouchBegan(const eng::Vec2& point) override;
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    void updateEffect() override;
    bool hasSuggest(InteractionSuggestType kind) override {
        (void)kind;
        return !suggestions.empty();
    }
    bool needSuggestGrouper(InteractionSuggestType kind) override {
        return kind == SuggestSpecialForTarget || kind == SuggestUnreachableTarget || kind == SuggestLastBlood;
    }

protected:
    // The cells the booster reaches from the selected one.
    virtual std::vector<IntCoord> reach(const IntCoord& c) const {
        (void)c;
        return {};
    }
};

class CrossInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10036); }

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
};

class WrapInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10038); }

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
};

class ColorInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10037); }
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
};

// Turns one plain piece into the colour the board needs most.
class PowerfulInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = None; }
    void onEnter() override;
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    bool needSuggestGrouper(InteractionSuggestType kind) override {
        (void)kind;
        return false;
    }
};

// Swaps two neighbours whether they match or not.
class ForceSwapInteraction : public BaseInteraction {
public:
    void onEnter() override;
    bool onTouchBegan(const eng::Vec2& point) override;
    void onTouchMoved(const eng::Vec2& point) override;
    void onTouchEnded(const eng::Vec2& point) override { (void)point; }
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    void updateEffect() override;
};

// The reshuffle: nothing to aim, the confirm button applies it.
class RefreshInteraction : public BaseInteraction {};

// Undoes the last move; also offers itself after a swap that left a far
// better swap next to it.
class RetreatInteraction : public BaseInteraction {
public:
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    void updateEffect() override { property.effects.clear(); }
    bool onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells, const SwapDone& done) override;
};
