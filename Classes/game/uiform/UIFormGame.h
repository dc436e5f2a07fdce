#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "eng/Math.h"

#include "board/books/GamePropBook.h"
#include "board/hooks/GameBoardDelegate.h"
#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"
#include "eng/Math.h"
#include "game/uiform/widgets/PropItemPanel.h"
#include "veskCore/component/ui/UICustomBase.h"

class BombEffect;
class GameBoardLogic;
class GameBoardView;
class InteractionController;
class LevelGoldPanel;
class LevelTargetPanel;
class MoveOrTimeCounter;
class NewScoreProgress;
class PropItemPanel;
struct TimeLimitPropBase;

namespace qk {
class UIBase;
}

namespace vesk {

struct Prop;

// How far the level being played is from its targets: the sum of required
// minus collected, and the sum of required.
struct TargetShortfall {
    int32_t remaining = 0;
    int32_t total = 0;
};

// The in-level screen ("battleui"). Built from its layout it is a bare form;
// startLevel makes it own the current level's logic and board view, its HUD
// and the level-start sequence (the game scene does so).
class UIFormGame : public qk::CreateSimpleT<UIFormGame, qk::UICustomBase>, public GameBoardDelegate {
public:
    using Done = std::function<void()>;
    static constexpr int kComboZOrder = 10000;
    static constexpr int kComboEffectZOrder = 1000;

    static constexpr const char* kFormName = "battleui";
    static constexpr int kBoardZOrder = 67;
    static constexpr float kBoardFadeSeconds = 0.8f;

    explicit UIFormGame(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormGame() override;

    // The current level of the run-time data on this form: chooseBoard,
    // initGame, initUI, registerUI, then the logic's start. Nothing when the
    // level has no record or builds no board.
    void startLevel();
    void chooseBoard(int skin);
    void initGame();
    void initUI();
    void registerUI();
    void registerInteraction();
    // The same level again on this form, from a new logic and board view.
    void replayGame();
    // The score bar and the target panel made again in their holders.
    void resetProgress();
    void resetTargets();

    GameBoardLogic* getBoardLogic() const { return _logic; }
    GameBoardView* getBoardView() const { return _view; }
    InteractionController* getInteractionController() const { return _controller.get(); }
    PropItemPanel* getPropPanel() const { return _propPanel; }
    // A booster bar of the level's mode for an offer over the board: only the
    // kind shows, its suggest effect playing; null while the screen has no bar.
    PropItemPanel* createOfferPanel(GamePropsType kind) const;
    MoveOrTimeCounter* getMoveCounter() const { return _moveCounter; }
    NewScoreProgress* getScoreBar() const { return _scoreBar; }
    LevelTargetPanel* getTargetPanel() const { return _targetPanel; }
    LevelGoldPanel* getGoldPanel() const { return _goldPanel; }
    int getLevel() const { return _level; }
    bool isNormalSkin() const { return _normalSkin; }
    GamePropsType getTeachProp() const { return _teachProp; }

    // The level's delegate hooks.
    void setAllTouchEnable(bool enable) override;
    void setPauseBtnEnable(bool enable);
    void refreshTopUI() override;
    void setTargetNumber(const std::pair<int, int>& target, int32_t remaining, const eng::Vec2& position,
                         bool flag) override;
    void setMoveOrTimeCountCallback(int32_t moves) override;
    void setMoveEffect() override;
    void removeMoveEffect() override;
    void playLevelTargetPanelAnim(const std::function<void(eng::Node*)>& callback) override;
    void initWithPanel() override;
    void onShowSuggest(int32_t propsType) override;
    void rollbackProps(GamePropsType kind) override;
    eng::Vec2 getMoveCounterWorldPosition() const override;
    void playBonusStepAnimation(const IntCoord& c, const std::function<void()>& landed) override;

    // The goal form's one continuation: the target icons, the board fading
    // in and its opening; runs once per logic.
    void onGoalClosed();
    // "victory", then the callback and the skip button (not with unlimited moves).
    void showBonusTime(const std::function<void()>& callback) override;
    void setGameBoardViewVisibleTrue();
    void showOpening(const Done& callback);
    // The level's tutorial; false only for a kind-1 tutorial not yet due.
    bool doGuide(bool now, const Done& callback);
    // Waits for the board's touch, then applies the chosen pre-level boosters.
    void usePrevProp(const Done& callback);
    void cancelPropUse();
    // The pause buttons' handler: the pause form, when no pop-up is open and the board takes touch.
    void canCallbackPauseBtn();
    void drawBlackBottom(int unused);
    // The booster bar's use handler.
    void useBarProp(const Prop* prop, UsePropsType useType);
    static int getItemTypeWithTeachType(int booster);
    // The bonus phase's coins: the panel's and those still flying to it.
    int32_t levelGoldsWithFlights() const;
    // A coin from one point to another over the scene; the callback when it lands.
    void flyOneGold(const eng::Vec2& from, const eng::Vec2& to, const Done& callback);

    // At the centre of the visible screen, played once; removed through the
    // main-thread queue when it ends, since it ends inside an update.
    void playComboAnimation(const qk::AnimationID& animation) override;
    // The reshuffle notice (tile 10023) at the centre of the visible screen,
    // removing itself when its animation ends.
    void showRefreshNotice(const std::function<void()>& shown) override;
    static constexpr int kRefreshNoticeZOrder = 1000;
    eng::Node* getScreenNode() override { return this; }

    // Stores the won level once and, 0.1 s later, opens the win form with the
    // level's coins (5 when no bonus gold was shown).
    void passLevel(int32_t score) override;
    // The HUD leaves: the board's, the panels' and the side holders' exit actions.
    void showExitAction();
    static constexpr int32_t kWinCoinsWithoutGold = 5;
    static constexpr float kWinFormDelay = 0.1f;
    static constexpr int kClosingAction = 141;
    static constexpr int kExitBoardAction = 59;
    static constexpr int kExitTopAction = 27;
    static constexpr int kExitSideAction = 28;
    // The bonus gold shown so far, 0 when none; set by the gold panel's owner.
    void setLevelGolds(int32_t golds) { _levelGolds = golds; }
    bool hasPassedLevel() const { return _passed; }
    // Revive prompts opened with initWithRevive on this form.
    int getRevivePromptsOpened() const { return _revivePrompts; }

    // The logic being played, handed to the revive prompt; not owned.
    void setBoardLogic(GameBoardLogic* logic) { _logic = logic; }
    // Out of moves: "nomoves", then the revive prompt. Failed with moves
    // left: "z_fail", then the same prompt. Neither after a win or while the
    // prompt is open or coming.
    void popupFormRevive() override;
    void popupFormFail() override;
    // The skeleton of that name plays its animation of that name once at the
    // centre; the callback runs at its end, or at once when either is missing.
    void playComboEffect(const std::string& name, const Done& callback);

    // The board view's calls; the real form animates them, these end at once.
    // The score bar takes the logic's score.
    virtual void refreshScore(const Done& done);
    // An element's new look rises from slot from[0] of from[1] over the
    // screen's middle and flies to the point (scene space).
    virtual void playItemChangeFlyEffect(const std::vector<int32_t>& from, const eng::Vec2& to, eng::Node* view,
                                         const Done& done);
    // Moves won fly from slot from[0] of from[1], or from a world point (an
    // add-move piece that breaks), to the moves counter.
    virtual void playAddMoveFlyEffect(const std::vector<int32_t>& from, int32_t moves, const Done& done);
    virtual void playAddMoveFlyEffect(const eng::Vec2& from, int32_t moves, const Done& done);
    void playAddMoveEffect();
    void playRemainFiveMoveEffect() override;
    // The node rises from slot index of count (nothing when count is 0), or
    // from a point, then flies to the target; points in scene space.
    void propFlyTo(int32_t index, int32_t count, eng::Node* node, const eng::Vec2& target, const Done& done);
    void propFlyTo(const eng::Vec2& start, eng::Node* node, const eng::Vec2& target, const Done& done, bool rise);
    void propFly(eng::Node* node, const eng::Vec2& target, const Done& done);
    void fly(eng::Node* node, const eng::Vec2& target, const Done& done);

    // The board interactions' calls. A booster was applied and is charged
    // here; the aim's dark bottom goes; booster tips and hints show and hide.
    virtual void usePropCallBack(GamePropsType type);
    virtual void clearBlackBottom();
    virtual void showPropTip(GamePropsType type);
    virtual void stopPropTip(GamePropsType type);
    // The retreat booster's hint "or58"; other boosters show none.
    virtual void onShowSuggestTip(GamePropsType booster);
    virtual void onHideSuggest();
    // The node flies from the bar's colour change to the target (scene
    // space), then the callback; at once when nothing flies (no node, or no
    // colour change on a bar), since the hint waits for it.
    virtual void playPowerfulSuggestFlyEffect(const Done& done);
    void playPowerfulSuggestFlyEffect(eng::Node* node, const eng::Vec2& target, const Done& done);
    // With the shader stage, a ripple of a line, wrap or double-wrap burst
    // at the world point; false (nothing called) otherwise.
    virtual bool playShaderEffect(const eng::Vec2& world, TileConst kind, const Done& done);
    BombEffect* getShaderEffect() const { return _shaderEffect; }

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
    void openWinForm(int32_t score, int32_t level);
    void openRevivePrompt();
    void releaseLogic();
    void buildPropPanel();
    void registerBoardEvents();
    void onPrevPropCharged(int32_t booster, int32_t useType);
    void addLevelGolds(int32_t golds, const std::vector<IntCoord>& from);
    void ensureGoldPanel();
    void skipBonus();
    void flyMovesWon(int32_t moves, bool flies, const Done& done,
                     const std::function<void(eng::Node*, const eng::Vec2&, const Done&)>& launch);
    qk::UIBase* child(const char* name) const;

    // How a bar booster's last use was paid, for the undo to give back.
    struct Charge {
        enum Kind { None, Owned, Timed } kind = None;
        int32_t itemType = 0;
        std::shared_ptr<TimeLimitPropBase> timed;
    };

    std::unique_ptr<GameBoardLogic> _ownedLogic;
    GameBoardView* _view = nullptr;
    std::shared_ptr<InteractionController> _controller;
    MoveOrTimeCounter* _moveCounter = nullptr;
    PropItemPanel* _propPanel = nullptr;
    NewScoreProgress* _scoreBar = nullptr;
    LevelTargetPanel* _targetPanel = nullptr;
    LevelGoldPanel* _goldPanel = nullptr;
    eng::Node* _background = nullptr;
    eng::Node* _backgroundShade = nullptr;
    BombEffect* _shaderEffect = nullptr;
    qk::UIBase* _difficultyPanel = nullptr;
    qk::UIBase* _levelLabel = nullptr;
    qk::UIBase* _livesLabel = nullptr;
    qk::UIBase* _infiniteSign = nullptr;
    std::map<int32_t, Charge> _charges;
    int _level = 0;
    int32_t _goldsInFlight = 0;
    GamePropsType _teachProp = PropsSwap;
    GamePropsType _propInTeach = PropsSwap;
    bool _replay = false;
    bool _normalSkin = true;
    bool _unlimitedMoves = false;
    bool _goalDone = false;
    bool _started = false;

    GameBoardLogic* _logic = nullptr;
    int32_t _levelGolds = 0;
    bool _passed = false;
    bool _firstWinToday = false;
    int _revivePrompts = 0;
    // A loss effect plays before its prompt opens.
    bool _promptComing = false;

    static ShortfallHook& shortfallHook() {
        static ShortfallHook hook;
        return hook;
    }
};

} // namespace vesk
