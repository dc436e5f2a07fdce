/*
 * Carries the in-level form through its endings, and also places effects and translates between
 * cells and screen points. A win goes from passLevel through the board's closing show and a short
 * delay to showExitAction and openWinForm. A loss plays its effect and then reaches
 * openRevivePrompt, with _passed and _promptComing keeping the two endings apart. Delayed steps
 * hold the form weakly and stop if it has gone.
 */
#include "game/uiform/UIFormGame.h"

#include <cmath>

#include "app/CommonTools.h"
#include "boardview/GameBoardView.h"
#include "boardview/tiles/TileSprite.h"
#include "game/uiform/LevelWin.h"
#include "game/uiform/StreakManager.h"
#include "game/meta/UIFormMore5.h"
#include "game/uiform/UIFormWin.h"
#include "board/logic/GameBoardLogic.h"
#include "profile/StoredList.h"
#include "veskCore/component/animation/Spine.h"
#include <memory>
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "eng/Director.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "game/uiform/widgets/LevelTargetPanel.h"
#include "game/uiform/widgets/NewScoreProgress.h"
#include "game/uiform/widgets/PropItemPanel.h"
#include "game/uiform/widgets/WidgetKit.h"

namespace vesk {

namespace {

constexpr int kGridCells = 9;
constexpr float kCellPoints = 70.0f;

eng::Size cellSize() {
    return eng::Size(kCellPoints * GameBoardView::GameBoardView_ScaleX, kCellPoints * GameBoardView::GameBoardView_ScaleY);
}

// Scene point of the centre of the visible screen.
eng::Vec2 visibleCentre() {
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    return director->getVisibleOrigin() + eng::Vec2(visible.width / 2, visible.height / 2);
}

// Scene point of the grid's top left corner.
eng::Vec2 gridTopLeft() {
    // Y grows upwards, so the top edge adds half the grid's height. With both scales at 1 the grid
    // is 630 points wide; on a 720 by 1280 screen with origin 0,0 the corner is (45, 955).
    const eng::Director* director = eng::Director::instance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Size cell = cellSize();
    return director->getVisibleOrigin() + eng::Vec2(visible.width / 2 - cell.width * kGridCells / 2,
                                                    visible.height / 2 + cell.height * kGridCells / 2);
}

} // namespace

UIFormGame::UIFormGame(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT<UIFormGame, qk::UICustomBase>(parameters) {}

void UIFormGame::playComboAnimation(const qk::AnimationID& animation) {
    // Works on a copy because the play state must change to once; a looping player would not reach
    // its end and remove itself.
    qk::AnimationID once = animation;
    once.playState = qk::AniPlayStateOnce;
    qk::AniPlayer* player = qk::AniPlayer::create(once);
    if (!player) return;
    player->setPosition(convertToNodeSpace(visibleCentre()));
    addChild(player, kComboZOrder);
    eng::WeakRef<qk::AniPlayer> weak(player);
    player->setPlayOverFunction([weak](void*) {
        // The player may be gone by the time the queued function runs, hence the weak reference.
        qk::Tools::pushFunctionToVelaThread([weak] {
            if (qk::AniPlayer* shown = weak.get()) shown->removeFromParent();
        });
    });
}

void UIFormGame::showRefreshNotice(const std::function<void()>& shown) {
    TileSprite* notice = TileSprite::create(TileConst(10023), AnimalColorNone);
    if (!notice) {
        // Without a tile the callback still runs, so whoever waits for the notice goes on.
        if (shown) shown();
        return;
    }
    notice->setPosition(convertToNodeSpace(visibleCentre()));
    addChild(notice, kRefreshNoticeZOrder);
    notice->show(TileSprite::Animation().setCleanup(true).setCallback([shown]() {
        if (shown) shown();
    }));
}

// Uses the logic's position only when both logic and view exist. Otherwise half a cell is added to
// reach the centre: row 4, column 4 with 70-point cells and corner (45, 955) gives (360, 640).
eng::Vec2 UIFormGame::convertIntCoordToPos(const IntCoord& cell) const {
    if (_logic && _view) return _logic->getGameItemWorldPosInView(cell);
    const eng::Size size = cellSize();
    return gridTopLeft() + eng::Vec2((float(cell.column) + 0.5f) * size.width, -(float(cell.row) + 0.5f) * size.height);
}

IntCoord UIFormGame::covertPosToIntCoord(const eng::Vec2& point) const {
    if (_view) return _view->toCoord(point);
    const eng::Size size = cellSize();
    if (size.width <= 0 || size.height <= 0) return IntCoord::NPOS;
    const eng::Vec2 corner = gridTopLeft();
    // Floor rather than a cast, since a point just left of the corner must give -1 and be
    // rejected; a cast would round it to column 0.
    const float column = std::floor((point.x - corner.x) / size.width);
    const float row = std::floor((corner.y - point.y) / size.height);
    // Written as a negated range test so that NaN also ends as NPOS.
    if (!(column >= 0 && column < kGridCells && row >= 0 && row < kGridCells)) return IntCoord::NPOS;
    return IntCoord(int32_t(row), int32_t(column), 0);
}

void UIFormGame::passLevel(int32_t score) {
    // The win is recorded below, so a repeated call must stop here or it would be stored twice.
    if (_passed) return;
    _passed = true;
    DcUtil::finishLevel(GameData::getInstance()->moveCount, 0);
    UserEnergyRecoverManager::getInstance()->saveTime();
    StreakManager::getInstance()->setGameOver();
    // Read once, so the stored win and the win form use the same level number.
    const int32_t level = GameData::getInstance()->curLevel;
    _firstWinToday = storeLevelWin(level, score).firstWinToday;
    setEnableUserTouch(false);
    eng::WeakRef<UIFormGame> self(this);
    auto closed = [self, score, level] {
        UIFormGame* form = self.get();
        if (!form) return;
        form->setEnableUserTouch(false);
        if (qk::UIBase* skip = form->child("or23")) skip->setVisible(false);
        if (qk::UIBase* skip = form->child("bt2")) skip->setTouchEnable(false);
        CommonTools::delayTimeDo(form, kWinFormDelay, [self, score, level] {
            // Checked again because the form can be removed during the delay as well as during the
            // closing show.
            UIFormGame* form = self.get();
            if (!form) return;
            qk::SoundManager::getInstance()->setMusicPause();
            form->showExitAction();
            form->openWinForm(score, level);
        });
    };
    if (qk::UIBase* top = child("or83")) qk::VelaActionDataManager::getInstance()->runActionByNode(top, kClosingAction);
    // Without a board there is no closing show to wait for, so the same continuation runs
    // directly.
    if (_view && _logic)
        _view->showClosing(_logic->getExitStyle(), closed);
    else
        closed();
}

void UIFormGame::showExitAction() {
    qk::VelaActionDataManager* actions = qk::VelaActionDataManager::getInstance();
    if (_view) actions->runActionByNode(_view, kExitBoardAction);
    if (_difficultyPanel) _difficultyPanel->setVisible(false);
    for (const char* name : {"or8", "or9", "bt1", "bt5"})
        if (qk::UIBase* node = child(name)) node->setVisible(false);
    if (_propPanel) _propPanel->removeFromParent();
    if (_targetPanel) _targetPanel->removeFromParent();
    // Cleared after removal, so a second call skips the panels instead of using dead pointers.
    _propPanel = nullptr;
    _targetPanel = nullptr;
    if (qk::UIBase* top = child("or37")) actions->runActionByNode(top, kExitTopAction);
    qk::UIBase* targets = child("or10");
    qk::UIBase* moves = child("or4");
    // The two side holders leave as a pair; if either is missing, neither moves.
    if (targets && moves) {
        actions->runActionByNode(targets, kExitSideAction);
        actions->runActionByNode(moves, kExitSideAction);
    }
}

void UIFormGame::openWinForm(int32_t score, int32_t level) {
    UIFormWin* win = qk::UIManager::getInstance()->popUpFormByNameTo<UIFormWin>(UIFormWin::kFormName, false);
    if (!win) return;
    win->setFirstWin(_firstWinToday);
    // Coins still in flight count too. A sum of 12 is passed on as 12, a sum of 0 becomes 5.
    const int32_t golds = levelGoldsWithFlights();
    win->initWithScore(score, level, golds > 0 ? golds : kWinCoinsWithoutGold);
    win->playAction();
}

bool UIFormGame::promptBlocked() const {
    return _passed || _promptComing ||
           dynamic_cast<UIFormMore5*>(qk::UIManager::getInstance()->getTopPopUpForm()) != nullptr;
}

void UIFormGame::openRevivePrompt() {
    // Cleared before the test, because promptBlocked would otherwise see this prompt's own flag
    // and refuse it. The test still matters, as the level may have been won while the effect
    // played.
    _promptComing = false;
    if (promptBlocked()) return;
    if (auto* prompt = qk::UIManager::getInstance()->popUpFormByNameTo<UIFormMore5>(UIFormMore5::kFormName, false))
    {
        prompt->initWithRevive(_logic);
        ++_revivePrompts;
    }
}

void UIFormGame::popupFormRevive() {
    if (promptBlocked()) return;
    if (_logic) DcUtil::levelInfo.targetsLeftAtRevive = StoredList::clampInt(_logic->targetBook.sum_short());
    // Widened to 64 bits before adding 1, so a count already at the 32-bit limit is clamped
    // instead of overflowing.
    DcUtil::levelInfo.revivePrompts = StoredList::clampInt(int64_t(DcUtil::levelInfo.revivePrompts) + 1);
    // Must be set before the effect starts: playComboEffect may call back at once, and setting the
    // flag afterwards would leave it true and block later prompts.
    _promptComing = true;
    eng::WeakRef<UIFormGame> self(this);
    playComboEffect("nomoves", [self] {
        if (UIFormGame* form = self.get()) form->openRevivePrompt();
    });
}

// Follows the same path as popupFormRevive but leaves the level's revive figures untouched.
void UIFormGame::popupFormFail() {
    if (promptBlocked()) return;
    _promptComing = true;
    eng::WeakRef<UIFormGame> self(this);
    playComboEffect("z_fail", [self] {
        if (UIFormGame* form = self.get()) form->openRevivePrompt();
    });
}

void UIFormGame::playComboEffect(const std::string& name, const Done& callback) {
    qk::Spine* effect = qk::Spine::create(name);
    // A skeleton lacking the animation would never complete, so it counts as missing and the
    // callback runs immediately.
    if (!effect || !effect->findAnimation(name)) {
        if (callback) callback();
        return;
    }
    effect->setPosition(convertToNodeSpace(visibleCentre()));
    addChild(effect, kComboEffectZOrder);
    effect->setAnimation(0, name, false);
    eng::WeakRef<qk::Spine> weak(effect);
    // Shared by all copies of the listener, so the callback runs once even if completion is
    // reported again.
    auto once = std::make_shared<bool>(false);
    effect->setCompleteListener([weak, callback, once](skel::TrackEntry*) {
        if (*once) return;
        *once = true;
        if (qk::Spine* shown = weak.get()) shown->removeFromParent();
        if (callback) callback();
    });
}

bool UIFormGame::handleTouchBegin(const eng::Vec2& point) { return _view && _view->handleTouchBegin(point); }
bool UIFormGame::handleTouchMove(const eng::Vec2& point) { return _view && _view->handleTouchMove(point); }

void UIFormGame::refreshScore(const Done& done) {
    if (_scoreBar && _logic) _scoreBar->setScore(_logic->score);
    // Runs even when there is no score bar, so the caller's sequence is not held up.
    if (done) done();
}

void UIFormGame::flyOneGold(const eng::Vec2& from, const eng::Vec2& to, const Done& callback) {
    eng::Node* coin = qk::Spine::create("coin_rotate");
    if (coin) static_cast<qk::Spine*>(coin)->setAnimation(0, "rotate_" + std::to_string(eng::random()->randomInt(1, 7)), true);
    else coin = eng::Node::create();
    const eng::Vec2 start = convertToNodeSpace(from);
    const eng::Vec2 end = convertToNodeSpace(to);
    coin->setPosition(start);
    addChild(coin, kComboZOrder);
    widgets::playSound("coin_show");
    // Lies 100 points above the midpoint: from (0, 0) to (200, 0) it is (100, 100).
    const eng::Vec2 middle = (start + end) * 0.5f + eng::Vec2(0, 100);
    // The callback comes after 0.6 s of flight and 0.5 s of shrinking, 1.1 s in all. Removal stays
    // last, since a removed node would stop running its remaining steps.
    coin->runAction(eng::Sequence::create(
        eng::BezierTo::create(0.6f, eng::BezierConfig{middle, middle, end}),
        eng::CallFunc::create([] { widgets::playSound("sounds/coin_get.mp3"); }), eng::ScaleTo::create(0.5f, 0.6f),
        eng::CallFunc::create(callback), eng::RemoveSelf::create(), nullptr));
}

} // namespace vesk
