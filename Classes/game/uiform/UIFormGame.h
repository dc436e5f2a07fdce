#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"

#include "board/books/GamePropBook.h"
#include "board/hooks/GameBoardDelegate.h"
#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"
#include "veskCore/component/ui/UICustomBase.h"

class GameBoardLogic;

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
    using Done = std::function<void()>;
    static constexpr int kComboZOrder = 10000;
    static constexpr int kComboEffectZOrder = 1000;

    explicit UIFormGame(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormGame() override = default;

    // At the centre of the visible screen, played once; removed through the
    // main-thread queue when it ends, since it ends inside an update.
    void playComboAnimation(const qk::AnimationID& animation) override;
    eng::Node* getScreenNode() override { return this; }

    // Stores the won level once and, 0.1 s later, opens the win form with the
    // level's coins (5 when no bonus gold was shown).
    void passLevel(int32_t score) override;
    static constexpr int32_t kWinCoinsWithoutGold = 5;
    static constexpr float kWinFormDelay = 0.1f;
    // The bonus gold shown so far, 0 when none; set by the gold panel's owner.
    void setLevelGolds(int32_t golds) { _levelGolds = golds; }
    bool hasPassedLevel() const { return _passed; }

    // The logic being played, handed to the revive prompt; not owned.
    void setBoardLogic(GameBoardLogic* logic) { _logic = logic; }
    // Out of moves: "nomoves", then the revive prompt. Failed with moves
    // left: "z_fail", then the same prompt. Neither after a win or while the
    // prompt is open.
    void popupFormRevive() override;
    void popupFormFail() override;
    // The skeleton of that name plays its animation of that name once at the
    // centre; the callback runs at its end, or at once when either is missing.
    void playComboEffect(const std::string& name, const Done& callback);

    // The board view's calls; the real form animates them, these end at once.
    virtual void refreshScore(const Done& done) {
        if (done) done();
    }
    // An element's new look flies from a point of the screen to the cell.
    virtual void playItemChangeFlyEffect(const std::vector<int32_t>& from, const eng::Vec2& to, eng::Node* view,
                                         const Done& done) {
        (void)from;
        (void)to;
        (void)view;
        if (done) done();
    }
    // Moves won fly from a point of the screen to the moves counter.
    virtual void playAddMoveFlyEffect(const std::vector<int32_t>& from, int32_t moves, const Done& done) {
        (void)from;
        (void)moves;
        if (done) done();
    }

    // The board interactions' calls. A booster was applied and is charged
    // here; the aim's dark bottom goes; booster tips and hints show and hide.
    virtual void usePropCallBack(GamePropsType type) { (void)type; }
    virtual void clearBlackBottom() {}
    virtual void showPropTip(GamePropsType type) { (void)type; }
    virtual void stopPropTip(GamePropsType type) { (void)type; }
    virtual void onShowSuggestTip() {}
    virtual void onHideSuggest() {}
    // Must call back, or the colour-change hint never shows.
    virtual void playPowerfulSuggestFlyEffect(const Done& done) {
        if (done) done();
    }
    virtual void playShaderEffect(const eng::Vec2& world, TileConst kind, const Done& done) {
        (void)world;
        (void)kind;
        if (done) done();
    }

    // Set by the running in-level screen; with none, nothing is counted.
    using ShortfallHook = std::function<TargetShortfall()>;
    static void setTargetShortfallHook(ShortfallHook hook) { shortfallHook() = std::move(hook); }
    static TargetShortfall getTargetShortfall() {
        const ShortfallHook& hook = shortfallHook();
        return hook ? hook() : TargetShortfall{};
    }

    // Tutorial hooks, in scene points. Until the board view sits in this
    // form, cells lie on a 9 by 9 grid centred on the screen and no board
    // takes a drag.
    virtual eng::Vec2 convertIntCoordToPos(const IntCoord& cell) const;
    // IntCoord::NPOS off the board.
    virtual IntCoord covertPosToIntCoord(const eng::Vec2& point) const;
    // True when the board took the touch (it does only while it waits for a move).
    virtual bool handleTouchBegin(const eng::Vec2& point);
    virtual bool handleTouchMove(const eng::Vec2& point);

protected:
    // For screens built without a layout.
    UIFormGame() = default;

private:
    bool promptBlocked() const;
    void openRevivePrompt();

    GameBoardLogic* _logic = nullptr;
    int32_t _levelGolds = 0;
    bool _passed = false;
    bool _firstWinToday = false;

    static ShortfallHook& shortfallHook() {
        static ShortfallHook hook;
        return hook;
    }
};

} // namespace vesk
