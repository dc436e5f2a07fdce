#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "board/books/GamePropBook.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"
#include "veskCore/component/AnimationID.h"

namespace eng {
class Node;
}

// The in-level screen as the board logic sees it: the logic's delegate for
// level events. Every hook defaults to doing nothing, and the logic never
// reads a result back.
class GameBoardDelegate {
public:
    virtual void setAllTouchEnable(bool enable) { (void)enable; }
    // The level is won; runs once per level.
    virtual void passLevel(int32_t score) { (void)score; }
    virtual void showBonusTime(const std::function<void()>& callback) { (void)callback; }
    virtual void onShowSuggest(int32_t propsType) { (void)propsType; }
    // The remaining count of one target; position is where the collected
    // item flies from.
    virtual void setTargetNumber(const std::pair<int, int>& target, int32_t remaining, const eng::Vec2& position,
                                 bool flag) {
        (void)target;
        (void)remaining;
        (void)position;
        (void)flag;
    }
    // Moves, score and targets shown again from the logic.
    virtual void refreshTopUI() {}
    virtual void rollbackProps(GamePropsType kind) { (void)kind; }
    // Moves left shown on the move counter.
    virtual void setMoveOrTimeCountCallback(int32_t moves) { (void)moves; }
    virtual void playRemainFiveMoveEffect() {}
    virtual void popupFormRevive() {}
    virtual void popupFormFail() {}
    // The target panel takes the logic's targets and answers at once with
    // its node; without a panel the answer carries null.
    virtual void playLevelTargetPanelAnim(const std::function<void(eng::Node*)>& callback) {
        if (callback) callback(nullptr);
    }
    virtual void initWithPanel() {}
    // The move counter's effect while the bonus turns moves into specials.
    virtual void setMoveEffect() {}
    virtual void removeMoveEffect() {}
    // The screen as a node, for effects the board puts over it; null without one.
    virtual eng::Node* getScreenNode() { return nullptr; }
    // The move counter's place on the screen, in world space.
    virtual eng::Vec2 getMoveCounterWorldPosition() const { return eng::Vec2(); }
    // A star flies from the move counter to the cell, then landed runs once;
    // with nothing to draw it lands at once.
    virtual void playBonusStepAnimation(const IntCoord& c, const std::function<void()>& landed) {
        (void)c;
        if (landed) landed();
    }

    // The reshuffle notice over the screen; shown runs once when the pieces
    // are to fly (at once without a screen to show it on).
    virtual void showRefreshNotice(const std::function<void()>& shown) {
        if (shown) shown();
    }

    // The combo record's animation, shown once over the screen and gone when it ends.
    virtual void playComboAnimation(const qk::AnimationID& animation) { (void)animation; }

protected:
    ~GameBoardDelegate() = default;
};
