/*
 * Defines the interface through which the controller drives an interaction, with defaults that do
 * nothing or refuse. The controller calls init once the interaction exists, then onEnter and
 * onExit around its time as the current one, and passes it touches in between. Hints take a
 * separate path: clearSuggest, needSuggestGrouper, hasSuggest and showSuggest are called in that
 * order, whether or not the interaction is current.
 */
#pragma once

#include <functional>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "board/rules/SwapItemLogic.h"
#include "eng/Math.h"

class GameBoardLogic;
class GameBoardView;
class GameItemData;
class InteractionController;

// One board interaction: the ordinary swap or a booster's targeting. The
// controller owns every interaction and routes touches to the current one.
class BaseInteraction {
public:
    // Describes either the live selection or one hint candidate, so a candidate's cells and
    // effects can be copied straight into the selection.
    struct Property {
        GamePropsType type = PropsSwap;
        TileConst preview = None;
        int32_t parameter = 0;
        std::vector<IntCoord> cells;
        std::vector<IntCoord> effects;
    };
    using SwapDone = std::function<void(bool)>;

    BaseInteraction() = default;
    BaseInteraction(const BaseInteraction&) = delete;
    BaseInteraction& operator=(const BaseInteraction&) = delete;
    virtual ~BaseInteraction() = default;

    virtual void init(InteractionController* controller, GamePropsType type);
    virtual void update(float dt);
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual bool onTouchBegan(const eng::Vec2& point) {
        (void)point;
        return false;
    }
    virtual void onTouchMoved(const eng::Vec2& point) { (void)point; }
    virtual void onTouchEnded(const eng::Vec2& point) { (void)point; }
    virtual void onCompleted(bool byTouch);
    virtual void onCancelled(bool byTouch);
    // Returning true claims the swap, and the controller then asks no further interaction.
    virtual bool onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells, const SwapDone& done) {
        (void)result;
        (void)cells;
        (void)done;
        return false;
    }
    virtual bool hasSuggest(InteractionSuggestType kind) {
        (void)kind;
        return false;
    }
    virtual void showSuggest() {}
    virtual void hideSuggest() {}
    virtual void clearSuggest() { suggestions.clear(); }
    virtual bool needSuggestGrouper(InteractionSuggestType kind) {
        (void)kind;
        return false;
    }
    // Every usable cell of the kind's groups, in group order.
    virtual void addSuggestFromSuggestGrouper(InteractionSuggestType kind);
    // The controller also calls this with an empty list, to ask whether the booster can be started
    // at all, so overrides must accept one.
    virtual bool isUseEnabled(const std::vector<IntCoord>& cells) {
        (void)cells;
        return true;
    }
    virtual void onUse(const std::vector<IntCoord>& cells) { (void)cells; }
    virtual void initialize() {}
    virtual bool randomEffect(unsigned n);
    virtual bool randomSuggest(unsigned n);
    virtual void updateEffect();
    virtual bool isItemVisible(const IntCoord& c) const;
    virtual bool isSwapEnabled(const IntCoord& c) const;
    // Overriding just one of the two overloads in a subclass hides the other from calls made
    // through that subclass.
    virtual void onDisabled();
    virtual void onDisabled(const IntCoord& c);

    void addSuggest(const IntCoord& c);
    void addSuggest(const GameItemData* cell);

    GamePropsType getType() const { return property.type; }

    // These three are borrowed, not owned; init copies them from the controller, and view or logic
    // may still be null afterwards.
    InteractionController* controller = nullptr;
    GameBoardView* boardView = nullptr;
    GameBoardLogic* logic = nullptr;
    Property property;
    // When false, the controller applies the booster at once with no cells instead of making it
    // current.
    bool wantsTargeting = true;
    bool preselect = false;
    bool completeOnTouch = false;
    std::vector<Property> suggestions;
    // Gates the hint repeats in update as well as the controller's hint search and its onSwaped
    // calls.
    bool suggestEnabled = false;
    // 0: a shown hint is not repeated; negative: repeated without limit;
    // positive: that many more repeats.
    int32_t repeatAllowance = 0;
    float repeatInterval = 0.f;
    float repeatCountdown = 0.f;
    bool animating = true;
};
