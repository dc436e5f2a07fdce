#pragma once

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "board/rules/TargetLogic.h"
#include "boardview/interaction/BaseInteraction.h"
#include "eng/Ref.h"

class TileSprite;

// Aims one cell: the hammer and its variants.
class HammerInteraction : public BaseInteraction {
public:
    ~HammerInteraction() override;
    void initialize() override { property.preview = TileConst(10035); }
    void onEnter() override;
    bool onTouchBegan(const eng::Vec2& point) override;
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    void updateEffect() override;
    bool hasSuggest(InteractionSuggestType kind) override;
    void showSuggest() override;
    void hideSuggest() override;
    bool needSuggestGrouper(InteractionSuggestType kind) override {
        return kind == SuggestSpecialForTarget || kind == SuggestUnreachableTarget || kind == SuggestLastBlood;
    }
    // Specials no swap reaches whose blast reaches a grouped target.
    virtual void addSpecialSuggest();

    // The last-moves hint is given once.
    bool lastBlood = true;
    TileSprite* getHintTile() const { return _hint.get(); }

protected:
    // The cells the booster reaches from the selected one.
    virtual std::vector<IntCoord> reach(const IntCoord& c) const {
        (void)c;
        return {};
    }
    // Kind 4: the cells whose use alone finishes the grouped targets.
    virtual void addLastBloodSuggest(const TargetLogic::Grouper& grouper);
    // The one target group, when the grouper holds exactly one.
    static const TargetLogic::Group* onlyGroup(const TargetLogic::Grouper& grouper);
    bool covers(const std::vector<IntCoord>& origins, const TargetLogic::Grouper& grouper) const;
    void addCoveringSpecials(const TargetLogic::Grouper& grouper);

    eng::WeakRef<TileSprite> _hint;
    // Specials already offered by the kind-1 hint.
    std::set<IntCoord> _suggested;
};

class CrossInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10036); }

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
    void addLastBloodSuggest(const TargetLogic::Grouper& grouper) override;
};

class WrapInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10038); }
    bool hasSuggest(InteractionSuggestType kind) override {
        (void)kind;
        return !suggestions.empty();
    }

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
};

class ColorInteraction : public HammerInteraction {
public:
    void initialize() override { property.preview = TileConst(10037); }
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    bool hasSuggest(InteractionSuggestType kind) override {
        (void)kind;
        return !suggestions.empty();
    }

protected:
    std::vector<IntCoord> reach(const IntCoord& c) const override;
};

// Turns one plain piece into the colour the board needs most. Its hint
// shows the pieces that would match flying onto the changed piece.
class PowerfulInteraction : public HammerInteraction {
public:
    ~PowerfulInteraction() override;
    void initialize() override { property.preview = None; }
    void onEnter() override;
    bool isUseEnabled(const std::vector<IntCoord>& cells) override;
    bool needSuggestGrouper(InteractionSuggestType kind) override {
        (void)kind;
        return false;
    }
    bool hasSuggest(InteractionSuggestType kind) override;
    void showSuggest() override;
    void hideSuggest() override;

    const std::vector<IntCoord>& getHiddenCells() const { return _hidden; }

private:
    // The fly-in once the screen's fly effect has ended.
    void playSuggest();
    void clearHintViews();

    std::vector<IntCoord> _hidden;
    // The hint's own views in their cells (the changed piece, the clones).
    struct Placed {
        IntCoord cell;
        int layer;
        eng::WeakRef<TileSprite> view;
    };
    std::vector<Placed> _placed;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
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
