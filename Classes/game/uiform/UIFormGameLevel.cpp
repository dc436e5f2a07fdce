// The in-level screen's level: its logic and board view, the HUD, the
// level-start sequence, the booster bar's uses and the replay.
#include "game/uiform/UIFormGame.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RDMapRecords.h"
#include "app/runData/RDPropRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/Level.h"
#include "board/model/LevelManager.h"
#include "boardview/BombEffect.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/BaseInteraction.h"
#include "boardview/interaction/InteractionController.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "veskCore/component/shader/ShaderRenderTexture.h"
#include "game/meta/UIFormPause.h"
#include "game/uiform/LevelWin.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "game/uiform/UIFormItemUse.h"
#include "game/uiform/UIFormPropShop.h"
#include "game/uiform/widgets/LevelTargetPanel.h"
#include "game/uiform/widgets/MoveOrTimeCounter.h"
#include "game/uiform/widgets/NewScoreProgress.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/StoredList.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace vesk {

namespace {

// Builds, starts and replays one level on the in-level screen. startLevel picks the skin, creates
// the logic and its view, fills the HUD, registers the listeners and then starts the logic.
// Closing the goal leads through the opening animation to a lesson and the pre-level boosters.
// _ownedLogic owns the board's logic, while _logic is the plain pointer that the methods use and
// test for null. A replay tears the board down with releaseLogic and builds a new one with
// initGame, so delayed callbacks must check that their form or board still exists.
constexpr int kBoardViewAction = 58;
constexpr int kOpeningAction = 139;
constexpr int kBannerEnterAction = 140;
constexpr int kEnterAction = 192;
constexpr int kNormalSkin = 1;
constexpr int kHardSkin = 2;
constexpr int kBackgroundShade = 76;

Level* levelRecord(int level) { return LevelManager::getInstance()->get(level); }

template <class T>
const T* runData() {
    return RunDataManager::getInstance()->getRunData<T>();
}

// The data action on the node, then the callback; at once without either.
void runActionThen(eng::Node* node, int id, const std::function<void()>& then) {
    eng::FiniteTimeAction* action = node ? qk::VelaActionDataManager::getInstance()->getGameActionBy(id) : nullptr;
    if (!action) {
        if (then) then();
        return;
    }
    node->runAction(eng::Sequence::create(action, eng::CallFunc::create(then), nullptr));
}

bool isBarChargedPrevProp(int32_t booster) {
    // The range includes both ends: 10020 and 10023 pass, 10024 does not, and 10070 is accepted on
    // its own. onPrevPropCharged ignores every other id.
    return (booster >= 10020 && booster <= 10023) || booster == 10070;
}

} // namespace

UIFormGame::~UIFormGame() { releaseLogic(); }

qk::UIBase* UIFormGame::child(const char* name) const {
    // The cast lets const methods such as getMoveCounterWorldPosition use the lookup. Callers test
    // the result, since a layout may lack the name.
    return const_cast<UIFormGame*>(this)->getChildByName(name);
}

// Everything that can call the logic stops before it goes: the view's
// actions and schedules, the interactions, the logic's hooks.
void UIFormGame::releaseLogic() {
    // The poll set up by usePrevProp reads _logic, so it is cancelled before the board goes. Left
    // running, it would carry the old board's callback over to the next one.
    unschedule("updatePrevProp");
    if (_view) {
        _view->setInteraction(nullptr);
        _view->stopAllActions();
        _view->unscheduleAllCallbacks();
        _view->forgetLogic();
        _view->removeFromParent();
        _view = nullptr;
    }
    _controller.reset();
    if (_ownedLogic) {
        _ownedLogic->delegate = nullptr;
        _ownedLogic->boardView = nullptr;
        // Cleared before the owner frees the object, so that the null tests on _logic elsewhere
        // can be relied on.
        if (_logic == _ownedLogic.get()) _logic = nullptr;
        _ownedLogic.reset();
    }
    // These records belong to the board that is going away; an undo on the next board must not
    // refund them.
    _charges.clear();
}

void UIFormGame::startLevel() {
    if (_started) return;
    _level = GameData::getInstance()->curLevel;
    Level* level = levelRecord(_level);
    if (!level) return;
    // Set only once the level record is found, so a call that finds none can be repeated later,
    // while a second start is ignored.
    _started = true;
    TaskSystemManager* tasks = TaskSystemManager::getInstance();
    tasks->saveOldCollectCount();
    tasks->collectElem(1);
    tasks->save();
    chooseBoard(level->difficulty + 1);
    GameData* data = GameData::getInstance();
    if (_levelLabel) {
        // chooseBoard has already written the plain level number; this replaces it with the
        // decoded number that takes event levels into account.
        widgets::setText(_levelLabel, std::to_string(GameData::decodeEventLevel(data->eventId, _level, data->isEventLevel)));
        _levelLabel->setVisible(true);
    }
    if (_livesLabel && !(_infiniteSign && _infiniteSign->isVisible())) _livesLabel->setVisible(true);
    initGame();
    if (!_logic) return;
    // The order matters: initUI reads the logic's move count, and the listeners must be in place
    // before onGameInit can raise events. Touch stays off until onGoalClosed has run the opening.
    initUI();
    registerUI();
    registerBoardEvents();
    setEnableUserTouch(false);
    _logic->onGameInit();
}

void UIFormGame::chooseBoard(int skin) {
    // Both skins' panels are hidden and the pointers cleared first, because a replay calls this
    // again on a screen that is already set up.
    for (const char* name : {"or7", "or48"})
        if (qk::UIBase* panel = child(name)) panel->setVisible(false);
    _difficultyPanel = nullptr;
    _levelLabel = nullptr;
    _livesLabel = nullptr;
    _infiniteSign = nullptr;
    // Callers pass the difficulty plus one: 0 gives the normal skin and 1 the hard one. Any other
    // value leaves the pointers null, and the tests below then skip the widgets.
    if (skin == kNormalSkin || skin == kHardSkin) {
        const bool normal = skin == kNormalSkin;
        _normalSkin = normal;
        _difficultyPanel = child(normal ? "or7" : "or48");
        _levelLabel = child(normal ? "tb12" : "tb15");
        _livesLabel = child(normal ? "tb13" : "tb14");
        _infiniteSign = child(normal ? "or53" : "or54");
    }
    if (_levelLabel) {
        widgets::setText(_levelLabel, std::to_string(_level));
        _levelLabel->setVisible(true);
    }
    if (UserEnergyRecoverManager::getInstance()->getMode() == UserEnergyRecoverManager::Infinite) {
        if (_infiniteSign) _infiniteSign->setVisible(true);
    } else if (_livesLabel) {
        widgets::setText(_livesLabel, std::to_string(livesLabelCount(UserManager::getInstance()->getEnergy())));
        _livesLabel->setVisible(true);
    }
    if (_difficultyPanel) _difficultyPanel->setVisible(true);
}

void UIFormGame::initGame() {
    Level* level = levelRecord(_level);
    if (!level) return;
    StreakManager* streak = StreakManager::getInstance();
    const int stage = streak->isStreakOpen() ? streak->getCurrentStreakStage() : 0;
    UserManager* user = UserManager::getInstance();
    bool firstTry = false;
    // The tried mark is read before setLevelAlreadyTry writes it further down; the other way
    // round, firstTry could never be true. An untried top level 12 sends "enter_level_12", and its
    // next start sends nothing.
    if (_level == user->getTopLevelId() && !user->getUserRef()->getLevelAlreadyTry(_level)) {
        VelaSDK::trackEvent("enter_level_" + std::to_string(_level));
        firstTry = true;
    }
    DcUtil::startLevel(_level, stage, firstTry, std::to_string(_level));
    user->getUserRef()->setLevelAlreadyTry(_level);
    GameData* data = GameData::getInstance();
    data->reviveCount = 0;
    data->moveCount = 0;
    qk::SoundManager::getInstance()->playMusic("music/music_game.mp3", true, 1.0f);
    streak->setGameStart();
    VideoManager::getInstance()->reviveVideoUsed = false;
    VideoManager::getInstance()->showVideoWithType(8);

    // Failure is reported through _logic, which stays null: both startLevel and replayGame test it
    // after this method. A logic without a state machine counts as a failure too.
    _ownedLogic.reset(GameBoardLogic::create(level, 0));
    if (!_ownedLogic || !_ownedLogic->stateMachine) {
        _ownedLogic.reset();
        return;
    }
    _logic = _ownedLogic.get();
    _view = GameBoardView::create(_logic, this);
    if (!_view) {
        // The logic was already published in _logic, so both pointers have to be reset together
        // here.
        _ownedLogic.reset();
        _logic = nullptr;
        return;
    }
    _logic->delegate = this;
    _logic->profile = UserManager::getInstance();
    _logic->runData = GameData::getInstance();
    _logic->statistics = DcUtil::getInstance();
    // The revive video's rule reads what this board still lacks.
    setTargetShortfallHook([logic = _logic, alive = _logic->aliveToken()]() {
        // The hook can be called after this board is freed. It captures a plain pointer, so the
        // token is tested first, and a dead board reports an empty shortfall.
        if (alive.expired()) return TargetShortfall{};
        return TargetShortfall{StoredList::clampInt(logic->targetBook.sum_short()),
                               StoredList::clampInt(logic->targetBook.sum_total())};
    });
    _teachProp = _logic->hasPropTeacher();
    _controller = InteractionController::create(_view);
    _view->setInteraction(_controller);
    // The background may sit in the old stage.
    for (eng::Node** node : {&_background, &_backgroundShade}) {
        if (*node) (*node)->removeFromParent();
        *node = nullptr;
    }
    // This comes after the background loop, because removing the effect can destroy nodes still
    // parented to its stage and would leave the two background pointers dangling.
    if (_shaderEffect) {
        _shaderEffect->removeFromParent();
        _shaderEffect = nullptr;
    }
    if (data->shaderFlag) _shaderEffect = BombEffect::create();
    // With the effect on, the board is drawn inside its render texture and only the effect is
    // added to the form. Otherwise the board is a direct child of the form, at the same z-order.
    if (_shaderEffect) {
        _shaderEffect->getRenderTexture()->addChild(_view, BombEffect::kTextureZOrder);
        addChild(_shaderEffect, kBoardZOrder);
    } else {
        addChild(_view, kBoardZOrder);
    }
    qk::VelaActionDataManager::getInstance()->runActionByNode(_view, kBoardViewAction);
    const RDMapBackGround* backgrounds = runData<RDMapBackGround>();
    qk::UIBase* holder = child("or2");
    if (backgrounds && holder && !backgrounds->getAllData().empty()) {
        int id = data->getCurrentBackgroundId();
        const auto& areas = backgrounds->getAllData();
        // The size test alone does not prove that the id is a key. With three areas, id 7 becomes
        // 0, and if there is no entry 0 either, the first one is used.
        if (id < 0 || id >= int(areas.size())) id = 0;
        auto area = areas.find(id);
        if (area == areas.end()) area = areas.begin();
        if (eng::Sprite* picture = eng::Sprite::create(area->second.image)) {
            const eng::Size size = picture->getContentSize();
            eng::LayerColor* shade =
                eng::LayerColor::create(eng::Color4B(0, 0, 0, kBackgroundShade), size.width, size.height);
            if (_shaderEffect) {
                eng::Node* stage = _shaderEffect->getRenderTexture();
                // The picture belongs at the holder's origin, but here its parent is the effect's
                // stage, so the point goes through world space to reach the stage's coordinates.
                picture->setPosition(stage->convertToNodeSpace(holder->convertToWorldSpace(eng::Vec2())));
                stage->addChild(picture, 0);
                if (shade) {
                    // The shade is placed by its lower left corner and the picture by its anchor.
                    // For an 800 by 1200 picture anchored at its centre, the shade moves 400 left
                    // and 600 down to cover it.
                    shade->setPosition(picture->getPosition() - eng::Vec2(size.width * picture->getAnchorPoint().x,
                                                                          size.height * picture->getAnchorPoint().y));
                    stage->addChild(shade, 100);
                }
                // Only this branch keeps the shade, because here it is the picture's sibling and
                // must be removed separately. In the other branch it is the picture's child and
                // goes with it.
                _backgroundShade = shade;
            } else {
                holder->addChild(picture, 0);
                if (shade) picture->addChild(shade, 1);
            }
            _background = picture;
        }
    }
}

void UIFormGame::initUI() {
    // The layout also holds the HUD widgets' templates; their copies go into the holders.
    for (const char* name : {"or19", "or64", "tb5", "or15", "or4", "or103", "or26", "or39", "or58", "or62"})
        if (qk::UIBase* shown = child(name)) shown->setVisible(false);
    auto pause = [this](qk::UIBase*) { canCallbackPauseBtn(); };
    qk::UIBase* normalPause = child("bt1");
    qk::UIBase* hardPause = child("bt5");
    const bool shown = UserManager::getInstance()->getTopLevelId() > 4;
    for (qk::UIBase* button : {normalPause, hardPause}) {
        if (!button) continue;
        button->setTouchEndCallback(pause);
        // The comparison matches each button to its skin. On the normal skin bt1 gives true ==
        // true and shows, while bt5 gives false == true and stays hidden. Up to top level 4
        // neither shows.
        const bool mine = shown && (button == normalPause) == _normalSkin;
        button->setVisible(mine);
        button->setTouchEnable(mine);
    }
    if (qk::UIBase* skipLabel = child("or23")) skipLabel->setVisible(false);
    if (qk::UIBase* skip = child("bt2")) {
        // The button stays off until showBonusTime enables it after the victory effect.
        skip->setTouchEnable(false);
        skip->setTouchEnterCallback([this](qk::UIBase* button) {
            // A disabled control still swallows touches: it hides too.
            button->setTouchEnable(false);
            button->setVisible(false);
            skipBonus();
        });
    }
    Level* level = levelRecord(_level);
    resetProgress();
    resetTargets();
    const int32_t cut =
        level->difficulty != 1 ? clampMoveCut(StreakManager::getInstance()->getSubtractMove(_level), _logic->movesLeft)
                               : 0;
    // The cut comes before the counter is created, so the counter starts from the reduced number:
    // 30 moves with a cut of 2 show 28. Levels of difficulty 1 are not cut.
    _logic->movesLeft -= cut;
    if (qk::UIBase* holder = child("or8")) {
        _moveCounter = MoveOrTimeCounter::create(_level, 1, _logic->movesLeft);
        if (_moveCounter) holder->addChild(_moveCounter);
    }
    // Only levels 1 to 4 qualify, and only while the level is the player's top one. The result is
    // kept in a field because a replay creates a new logic and has to set freeMoves on it again.
    _unlimitedMoves = _level == UserManager::getInstance()->getTopLevelId() && _level >= 1 && _level <= 4;
    if (_unlimitedMoves) {
        _logic->freeMoves = true;
        if (_moveCounter) _moveCounter->showUnlimit();
    }
    buildPropPanel();
}

void UIFormGame::buildPropPanel() {
    qk::UIBase* holder = child("or47");
    if (!holder) return;
    Level* level = levelRecord(_level);
    _propPanel = PropItemPanel::create(level ? level->modeName : std::string());
    if (!_propPanel) return;
    _propPanel->registerUsePropCallback([this](const Prop* prop, UsePropsType type) { useBarProp(prop, type); });
    holder->addChild(_propPanel);
    // The flags live on the controller's interactions, and the panel supplies the list of
    // boosters, so this has to follow both. A replay has a new controller, which is one reason it
    // builds the panel again.
    registerInteraction();
}

PropItemPanel* UIFormGame::createOfferPanel(GamePropsType kind) const {
    // Builds a separate panel that shows the one offered booster, and only if the level's own bar
    // exists. The result has no parent yet: the caller has to attach it and must expect null.
    if (!_propPanel) return nullptr;
    Level* level = levelRecord(_level);
    PropItemPanel* panel = PropItemPanel::create(level ? level->modeName : std::string());
    if (!panel) return nullptr;
    panel->hideAll();
    panel->show(int(kind));
    panel->playIconSuggestEffect(int(kind), -1);
    return panel;
}

void UIFormGame::registerInteraction() {
    if (!_propPanel || !_controller) return;
    const bool tips = UserManager::getInstance()->getUserExtendRef()->isOpenGameTips();
    // Swap is set on its own and without a lock test; the boosters listed by the panel get
    // suggestions only when they are unlocked as well.
    if (BaseInteraction* swap = _controller->getInteraction(PropsSwap)) swap->suggestEnabled = tips;
    for (const Prop* prop : _propPanel->getProps()) {
        if (!prop) continue;
        const auto type = GamePropsType(prop->id);
        BaseInteraction* interaction = _controller->getInteraction(type);
        if (!interaction) continue;
        interaction->suggestEnabled = tips && !_propPanel->isLock(prop->id);
        // Refresh keeps its interaction's own preselect and completeOnTouch values. The lines
        // below change them only for the other boosters.
        if (type == PropsRefresh) continue;
        interaction->preselect = true;
        if (type == PropsForceSwap) interaction->completeOnTouch = true;
        if (type == PropsHammer || type == PropsRowAndColumn || type == PropsColorChange)
            interaction->completeOnTouch = false;
    }
}

void UIFormGame::registerUI() {
    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->registerUIRefreshFunctionWithName("replayGame", this, [this] { replayGame(); });
    ui->registerUIRefreshFunctionWithName("ClearBlackBottom", this, [this] { clearBlackBottom(); });
}

void UIFormGame::registerBoardEvents() {
    // startLevel registers these listeners once and a replay does not repeat it, so those that
    // need the board reach it through the form and never capture a particular logic.
    GameBoardEvent::regist(this, GameBoardEvent::EVENT_ITEM_BROKEN, [](GameBoardEvent* e) {
        // Only the first item of the event is looked at, and its kind must be 1. Colour 2 then
        // counts for task 7, while a colour missing from the table counts for nothing.
        if (e->items.empty() || e->items.front().first != TileConst(1)) return;
        static const std::map<int, int> kTaskOfColour = {{1, 5}, {2, 7}, {5, 4}, {6, 6}};
        const auto task = kTaskOfColour.find(int(e->items.front().second.color));
        if (task != kTaskOfColour.end()) TaskSystemManager::getInstance()->collectElem(task->second);
    });
    GameBoardEvent::regist(this, GameBoardEvent::EVENT_PREV_PROPS, [](GameBoardEvent* e) {
        if (!e->values.empty() && e->values[0] != 0) TaskSystemManager::getInstance()->collectElem(3);
    });
    GameBoardEvent::regist(this, {GameBoardEvent::EVENT_DROP_COMPOUND_EFFECTS, GameBoardEvent::EVENT_SWAP_COMPOUND_EFFECTS},
                           [](GameBoardEvent* e) {
                               if (e->items.empty()) return;
                               const int kind = int(e->items.front().first);
                               // Kinds 54 and 55 share task 9, 56 gives 10 and 57 gives 11.
                               // Everything else gives 0, which the next line ignores.
                               const int task = kind == 54 || kind == 55 ? 9 : kind == 56 ? 10 : kind == 57 ? 11 : 0;
                               if (task) TaskSystemManager::getInstance()->collectElem(task);
                           });
    eng::WeakRef<UIFormGame> self(this);
    // This is a second listener on the same event: the one above counts the task, this one charges
    // the booster. A missing second value is passed on as use type 0.
    GameBoardEvent::regist(this, GameBoardEvent::EVENT_PREV_PROPS, [self](GameBoardEvent* e) {
        UIFormGame* form = self.get();
        if (form && !e->values.empty()) form->onPrevPropCharged(e->values[0], e->values.size() > 1 ? e->values[1] : 0);
    });
    GameBoardEvent::regist(this, GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS, [self](GameBoardEvent* e) {
        if (UIFormGame* form = self.get()) form->addLevelGolds(0, e->positions);
    });
    GameBoardEvent::regist(this, GameBoardEvent::EVENT_BONUS_SKIP_SPECIAL_EFFECTS, [self](GameBoardEvent* e) {
        UIFormGame* form = self.get();
        if (!form) return;
        form->ensureGoldPanel();
        // Skipped effects add their gold in one step, without flights. A value of 5 with two
        // positions adds 7, and a negative value counts as 0.
        const int32_t count = e->values.empty() ? 0 : std::max(0, e->values[0]);
        if (form->_goldPanel) form->_goldPanel->addGolds(count + int32_t(e->positions.size()));
    });
}

void UIFormGame::onPrevPropCharged(int32_t booster, int32_t useType) {
    if (useType == 1 || !isBarChargedPrevProp(booster)) return;
    const RDPrevPropData* records = runData<RDPrevPropData>();
    const Prop* prop = records ? records->getPropById(booster) : nullptr;
    if (!prop) return;
    TimeLimitPropSystem* timed = TimeLimitPropSystem::getInstance();
    TimeLimitPropBase* grant = timed->getPropWithType(prop->itemType);
    // Without a timed grant one piece leaves the player's stock. With a grant the stock is
    // untouched, and the grant is used unless its state is already 1.
    if (!grant) UserManager::getInstance()->addUserPropNumber(prop->itemType, -1, true);
    else if (grant->state != 1) timed->useProp(grant);
}

// ---- the level-start sequence ----

void UIFormGame::playLevelTargetPanelAnim(const std::function<void(eng::Node*)>& callback) {
    // The goals are filled in before the callback receives the panel. The callback has to accept
    // null, because the panel may not have been created.
    if (_targetPanel && _logic) _targetPanel->setTargets(_logic->targetBook);
    if (callback) callback(_targetPanel);
    // Without a goal form nothing else would start the board.
    if (!qk::UIManager::getInstance()->getPopUpFormBase("goal")) onGoalClosed();
}

void UIFormGame::initWithPanel() {
    if (!_targetPanel) return;
    for (const auto& icon : _targetPanel->getIcons())
        if (icon) icon->showIcon();
}

void UIFormGame::onGoalClosed() {
    // Closing the goal may be reported more than once, but the opening must run once per board.
    // replayGame clears the flag for the next board.
    if (_goalDone || !_logic) return;
    _goalDone = true;
    initWithPanel();
    setGameBoardViewVisibleTrue();
    eng::WeakRef<UIFormGame> self(this);
    showOpening([self] {
        UIFormGame* form = self.get();
        if (!form) return;
        form->setAllTouchEnable(true);
        // doGuide returns false only for a lesson of kind 1, which has to wait until the pre-level
        // boosters are done. In all other cases, even with no lesson, it returns true and its
        // callback starts the boosters, so they are not started twice.
        const bool guided = form->doGuide(false, [self] {
            if (UIFormGame* f = self.get()) f->usePrevProp(nullptr);
        });
        if (!guided) {
            form->setEnableUserTouch(true);
            form->usePrevProp([self] {
                if (UIFormGame* f = self.get()) f->doGuide(true, nullptr);
            });
        }
    });
}

void UIFormGame::setGameBoardViewVisibleTrue() {
    if (!_view) return;
    _view->setVisible(true);
    // Cascading is needed for the fade to reach the board's child nodes; otherwise only the view's
    // own opacity would change.
    _view->setCascadeOpacityEnabled(true);
    _view->setOpacity(0);
    _view->runAction(eng::Sequence::create(eng::DelayTime::create(0), eng::FadeIn::create(kBoardFadeSeconds), nullptr));
}

void UIFormGame::showOpening(const Done& callback) {
    if (!_view || !_logic) return;
    int style = _logic->getEnterStyle();
    // A replay replaces the level's entry style with 3 unless it is 1: style 2 becomes 3, and 1
    // stays 1. The flag is cleared when the opening ends.
    if (_replay && style != 1) style = 3;
    qk::SoundManager::getInstance()->playSound("sounds/battleui_inout.mp3", false, 1.0f);
    eng::WeakRef<UIFormGame> self(this);
    _view->showOpening(style, [self, callback] {
        UIFormGame* form = self.get();
        if (!form) return;
        form->_replay = false;
        if (qk::UIBase* top = form->child("or83"))
            qk::VelaActionDataManager::getInstance()->runActionByNode(top, kOpeningAction);
        qk::UIBase* enter = form->child("or80");
        const int action = VideoManager::getInstance()->bannerIsShow() ? kBannerEnterAction : kEnterAction;
        // The callback waits for the enter action to finish. If the node or the action is missing
        // it runs at once, so the start sequence cannot stall here.
        runActionThen(enter, action, callback);
    });
}

bool UIFormGame::doGuide(bool now, const Done& callback) {
    const RDTeachData* teaching = runData<RDTeachData>();
    const Teach* teach = teaching ? teaching->getTeachData(_level) : nullptr;
    UserManager* user = UserManager::getInstance();
    // The answer when there is nothing to teach: touch goes on, the callback runs at once, and
    // true tells onGoalClosed that the callback has been dealt with.
    auto plain = [&] {
        setEnableUserTouch(true);
        if (callback) callback();
        return true;
    };
    if (user->isLevelPass(_level) || !teach || user->isTeached(teach->teachId)) return plain();
    const int kind = teach->type;
    const bool booster = kind == PropsRefresh || kind == PropsForceSwap || kind == PropsHammer ||
                         kind == PropsRowAndColumn || kind == PropsColorBlast;
    if (kind == 1 && !now) return false;
    if (!(kind == 0 || kind == 1 || kind == 2 || booster)) return plain();
    setEnableUserTouch(true);
    if (booster || kind == 2) {
        // While this is set, the booster counts as being taught: useBarProp lets it through
        // without stock, and usePropCallBack does not charge for it.
        _propInTeach = GamePropsType(kind);
        if (_propPanel) _propPanel->showUnLock(kind);
    }
    qk::TeachManager* teacher = qk::TeachManager::getInstance();
    teacher->runTeachByIndex(teach->teachId);
    teacher->onTeachEnd = [callback, teacher] {
        // Clearing onTeachEnd destroys this very lambda with its captures, so the callback is
        // copied to a local first. Clearing before the call also lets the callback start another
        // lesson without its handler being wiped.
        Done done = callback;
        teacher->onTeachEnd = nullptr;
        if (done) done();
    };
    // The lesson is recorded as soon as it starts, not when it ends.
    user->setTeachList(teach->teachId);
    return true;
}

void UIFormGame::usePrevProp(const Done& callback) {
    unschedule("updatePrevProp");
    schedule(
        [this, callback](float) {
            // The poll goes on until the logic is waiting, so the boosters are not applied while
            // the board is still busy. A new call replaces a poll that is still pending.
            if (!_logic || !_logic->waiting) return;
            unschedule("updatePrevProp");
            if (!_logic->canUsePrevProps(PropsSwap)) return;
            setAllTouchEnable(false);
            eng::WeakRef<UIFormGame> self(this);
            _logic->usePrevProps([self, callback] {
                if (callback) callback();
                if (UIFormGame* form = self.get()) form->setAllTouchEnable(true);
            });
        },
        "updatePrevProp");
}

// ---- touch and the HUD ----

void UIFormGame::setAllTouchEnable(bool enable) {
    setPauseBtnEnable(enable);
    // The board's flag also guards the other controls: useBarProp and canCallbackPauseBtn both do
    // nothing while it is off.
    if (_view) _view->setTouchEnabled(enable);
    if (_propPanel) _propPanel->setAllTouchEnable(enable);
}

void UIFormGame::setPauseBtnEnable(bool enable) {
    if (qk::UIBase* button = child(_normalSkin ? "bt1" : "bt5")) button->setTouchEnable(enable);
}

void UIFormGame::refreshTopUI() {
    if (!_logic) return;
    if (_moveCounter) _moveCounter->setCount(_logic->movesLeft, true);
    if (_scoreBar) _scoreBar->setScore(_logic->score);
    if (_targetPanel) {
        _targetPanel->reset();
        _targetPanel->setTargets(_logic->targetBook);
        _targetPanel->showTargets();
    }
}

void UIFormGame::setTargetNumber(const std::pair<int, int>& target, int32_t remaining, const eng::Vec2& position,
                                 bool) {
    if (_targetPanel) _targetPanel->setTargetNumber(target, remaining, position, this, 0, nullptr);
}

void UIFormGame::setMoveOrTimeCountCallback(int32_t moves) {
    if (_moveCounter && _logic) _moveCounter->setCount(moves, _logic->moveMade);
}

void UIFormGame::setMoveEffect() {
    if (_moveCounter) _moveCounter->setMoveEffect();
}

void UIFormGame::removeMoveEffect() {
    if (_moveCounter) _moveCounter->removeMoveEffect();
}

void UIFormGame::onShowSuggest(int32_t propsType) {
    if (_propPanel) _propPanel->playIconSuggestEffect(propsType, -1);
}

void UIFormGame::showPropTip(GamePropsType type) {
    if (_propPanel) _propPanel->showFinger(type);
}

void UIFormGame::stopPropTip(GamePropsType type) {
    if (_propPanel) _propPanel->hideFinger(type);
}

void UIFormGame::onHideSuggest() {
    // PropsSwap is the resting value of _propInTeach, so the finger is left alone while a lesson
    // on another booster is using it.
    if (_propPanel && _propInTeach == PropsSwap) _propPanel->hideFinger(0);
}

eng::Vec2 UIFormGame::getMoveCounterWorldPosition() const {
    const eng::Node* holder = child("or8");
    // This point is the start or the target of the flights to and from the counter. Without the
    // holder it falls back to the world origin.
    return holder ? holder->convertToWorldSpace(eng::Vec2()) : eng::Vec2();
}

void UIFormGame::showBonusTime(const std::function<void()>& callback) {
    qk::SoundManager::getInstance()->playSound("sounds/you_win.mp3", false, 1.0f);
    eng::WeakRef<UIFormGame> self(this);
    playComboEffect("victory", [self, callback] {
        if (callback) callback();
        UIFormGame* form = self.get();
        // The callback has already run and may have changed the form, so form and logic are tested
        // only now. Boards with free moves never get the skip button.
        if (!form || !form->_logic || form->_logic->freeMoves) return;
        if (qk::UIBase* label = form->child("or23")) label->setVisible(true);
        if (qk::UIBase* skip = form->child("bt2")) {
            skip->setVisible(true);
            skip->setTouchEnable(true);
        }
    });
}

void UIFormGame::skipBonus() {
    if (qk::UIBase* label = child("or23")) label->setVisible(false);
    if (!_logic) return;
    std::weak_ptr<void> alive = _logic->aliveToken();
    GameBoardLogic* logic = _logic;
    eng::WeakRef<UIFormGame> self(this);
    qk::Tools::pushFunctionToVelaThread([alive, logic, self] {
        UIFormGame* form = self.get();
        // The work runs later, when the board may have been freed or replaced. The token catches a
        // freed logic, and the comparison makes sure the form still shows the same board.
        if (alive.expired() || !form || form->_logic != logic) return;
        logic->settle();
        form->refreshScore(nullptr);
        form->removeMoveEffect();
        form->setMoveOrTimeCountCallback(0);
    });
}

// ---- boosters ----

int UIFormGame::getItemTypeWithTeachType(int booster) {
    // Turns a booster id into an item type that can be compared with a Prop: PropsHammer gives 1.
    // The default of -1 marks boosters without an entry here.
    switch (booster) {
    case PropsHammer: return 1;
    case PropsRowAndColumn: return 2;
    case PropsColorBlast: return 3;
    default: return -1;
    }
}

void UIFormGame::useBarProp(const Prop* prop, UsePropsType useType) {
    if (!prop || !_logic || !_view || !_view->isTouchEnabled()) return;
    const int owned = UserManager::getInstance()->getUserPropNumber(prop->itemType);
    const int timed = TimeLimitPropSystem::getInstance()->getPropCountWithType(prop->itemType);
    // The shop opens when neither the stock nor a timed grant is enough. The booster being taught
    // is exempt, so a lesson works with nothing in stock.
    if (!checkPropEnough(useType, owned, timed) && prop->id != _propInTeach) {
        if (auto* shop = CommonTools::popUp<UIFormPropShop>(UIFormPropShop::kFormName)) {
            Level* level = levelRecord(_level);
            shop->initWithProp(prop, level ? level->difficulty + 1 : 1);
        }
        return;
    }
    // The view may refuse the booster. This is asked before the pause button and the bar are
    // locked, so a refusal leaves nothing to undo.
    if (!_view->showUseProp(GamePropsType(prop->id))) return;
    drawBlackBottom(0);
    eng::WeakRef<UIFormGame> self(this);
    if (auto* confirm = CommonTools::popUp<UIFormItemUse>(UIFormItemUse::kFormName)) {
        confirm->initWithProp(
            prop,
            [self] {
                if (UIFormGame* form = self.get()) form->cancelPropUse();
            },
            [self, prop] {
                UIFormGame* form = self.get();
                if (!form || !form->_controller) return;
                UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
                // The first use of a booster is reported once; the flag is set before the event is
                // sent. Using the booster this level teaches does not count and leaves the flag
                // unset.
                if (getItemTypeWithTeachType(form->_teachProp) != prop->itemType && !extend->isFirstUseProp()) {
                    extend->setFirstUseProp(true);
                    VelaSDK::trackEvent("firstprop_passlevels", "level_" + std::to_string(form->_level));
                }
                form->_controller->onCompleted();
            });
    }
    _logic->stopAIPropAdvise();
}

void UIFormGame::canCallbackPauseBtn() {
    if (qk::UIManager::getInstance()->popUpCount() != 0 || !_logic || !_view || !_view->isTouchEnabled()) return;
    CommonTools::popUp<qk::UIBase>(UIFormPause::kFormName);
}

void UIFormGame::cancelPropUse() {
    if (_controller) _controller->onCancelled();
}

void UIFormGame::drawBlackBottom(int) {
    // Locks the pause button and the bar while a booster is being used. clearBlackBottom is the
    // counterpart: it frees both again and closes the confirmation.
    setPauseBtnEnable(false);
    if (_propPanel) _propPanel->setAllTouchEnable(false);
}

void UIFormGame::clearBlackBottom() {
    CommonTools::removePopUp(UIFormItemUse::kFormName);
    setPauseBtnEnable(true);
    if (_propPanel) _propPanel->setAllTouchEnable(true);
}

void UIFormGame::usePropCallBack(GamePropsType type) {
    const RDPropData* records = runData<RDPropData>();
    Level* level = levelRecord(_level);
    const Prop* prop = records && level ? records->getProp(level->modeName, type) : nullptr;
    if (!prop || type == _propInTeach) {
        // A taught booster is free, so an older record is dropped too; otherwise an undo could
        // refund something this use never took.
        _charges.erase(type);
        return;
    }
    TimeLimitPropSystem* timed = TimeLimitPropSystem::getInstance();
    Charge charge;
    charge.itemType = prop->itemType;
    if (timed->getPropCountWithType(prop->itemType) >= 1) {
        if (TimeLimitPropBase* grant = timed->getPropWithType(prop->itemType)) {
            charge.kind = Charge::Timed;
            // The copy is made before useProp can change the grant, so rollbackProps has the
            // earlier state to give back. Timed grants are spent first, and the stock is reduced
            // only when there are none.
            charge.timed = std::make_shared<TimeLimitPropBase>(*grant);
            timed->useProp(grant);
        }
    } else {
        UserManager::getInstance()->addUserPropNumber(prop->itemType, -1, true);
        charge.kind = Charge::Owned;
    }
    // One record is kept for each type, so a second use replaces the first and only the latest can
    // be refunded.
    _charges[type] = charge;
}

// The undo gives back what the undone booster took.
void UIFormGame::rollbackProps(GamePropsType kind) {
    if (kind != PropsColorChange) return;
    auto found = _charges.find(kind);
    if (found == _charges.end()) return;
    const Charge charge = found->second;
    // The record is removed before the refund, so a second rollback without a new use in between
    // gives nothing.
    _charges.erase(found);
    if (charge.kind == Charge::Owned) {
        UserManager::getInstance()->addUserPropNumber(charge.itemType, 1, true);
    } else if (charge.kind == Charge::Timed && charge.timed && charge.timed->getSurplusTime() > 0) {
        // A timed grant is returned only while it has time left; one that expired in the meantime
        // is lost.
        TimeLimitPropSystem::getInstance()->addProp(*charge.timed);
    }
}

// ---- bonus gold ----

void UIFormGame::ensureGoldPanel() {
    if (_goldPanel) return;
    qk::UIBase* holder = child("or101");
    if (!holder) return;
    _goldPanel = LevelGoldPanel::create();
    if (!_goldPanel) return;
    _goldPanel->setCascadeOpacityEnabled(true);
    _goldPanel->setOpacity(0);
    holder->addChild(_goldPanel);
    _goldPanel->runAction(eng::FadeIn::create(0.5f));
    // The gold panel appears with the first bonus gold and takes over from the goals, which are
    // hidden here.
    if (_targetPanel) _targetPanel->setVisible(false);
}

void UIFormGame::addLevelGolds(int32_t golds, const std::vector<IntCoord>& from) {
    ensureGoldPanel();
    if (!_goldPanel) return;
    // Only a single source gets a flight. In all other cases the gold is added at once, one for
    // each position on top of golds: 2 with three positions adds 5.
    if (from.size() != 1 || !_view) {
        _goldPanel->addGolds(golds + int32_t(from.size()));
        setLevelGolds(_goldPanel->getGolds());
        return;
    }
    ++_goldsInFlight;
    const eng::Vec2 start = _view->toWorldPosition(from.front());
    const eng::Vec2 end = _goldPanel->convertToWorldSpace(eng::Vec2());
    eng::WeakRef<UIFormGame> self(this);
    flyOneGold(start, end, [self] {
        UIFormGame* form = self.get();
        if (!form) return;
        // The flight leaves the counter in the same step that adds its gold to the panel, so the
        // total from levelGoldsWithFlights stays level: 4 shown plus 1 flying is 5, and after
        // landing 5 plus 0.
        form->_goldsInFlight = std::max(0, form->_goldsInFlight - 1);
        if (form->_goldPanel) {
            form->_goldPanel->addGolds(1);
            form->setLevelGolds(form->_goldPanel->getGolds());
        }
    });
}

int32_t UIFormGame::levelGoldsWithFlights() const {
    // Counts gold still in the air, so a caller asking in mid-flight does not get too little.
    // Before the panel exists the stored number stands in for it.
    return (_goldPanel ? _goldPanel->getGolds() : _levelGolds) + _goldsInFlight;
}

// ---- the replay ----

void UIFormGame::resetProgress() {
    if (_scoreBar) {
        _scoreBar->removeFromParent();
        _scoreBar = nullptr;
    }
    qk::UIBase* holder = child("or9");
    Level* level = levelRecord(_level);
    if (!holder || !level) return;
    GameScoreBook& stars = level->getScores();
    // A level may list fewer than three scores, and the missing ones read as 0: {1000, 2000} gives
    // 1000, 2000 and 0.
    auto at = [&stars](std::size_t i) { return i < stars.size() ? stars[i] : 0; };
    _scoreBar = NewScoreProgress::create(at(0), at(1), at(2));
    if (_scoreBar) holder->addChild(_scoreBar);
}

void UIFormGame::resetTargets() {
    if (_targetPanel) {
        _targetPanel->removeFromParent();
        _targetPanel = nullptr;
    }
    qk::UIBase* holder = child("or10");
    if (!holder) return;
    // The new panel has no goals yet; refreshTopUI or playLevelTargetPanelAnim fills them in from
    // the logic.
    _targetPanel = LevelTargetPanel::create();
    if (_targetPanel) holder->addChild(_targetPanel);
}

void UIFormGame::replayGame() {
    GameData::getInstance()->isReplay = false;
    // The old board has to go before initGame, which replaces _ownedLogic and would otherwise free
    // a logic that the old view still points to.
    releaseLogic();
    _passed = false;
    _goalDone = false;
    setPauseBtnEnable(true);
    initGame();
    if (!_logic) return;
    resetProgress();
    resetTargets();
    if (_moveCounter) _moveCounter->reset();
    if (_unlimitedMoves) {
        _logic->freeMoves = true;
        if (_moveCounter) _moveCounter->showUnlimit();
    }
    if (_levelLabel) {
        widgets::setText(_levelLabel, std::to_string(_level));
        _levelLabel->setVisible(true);
    }
    // This follows the two resets because it fills the new score bar and goal panel from the new
    // logic.
    refreshTopUI();
    _logic->onGameInit();
    if (qk::UIBase* label = child("or23")) label->setVisible(false);
    if (qk::UIBase* skip = child("bt2")) {
        skip->setTouchEnable(false);
        skip->setVisible(false);
    }
    if (_propPanel) {
        if (qk::UIBase* holder = child("or47")) holder->setVisible(true);
        _propPanel->removeFromParent();
        _propPanel = nullptr;
        buildPropPanel();
    }
    // Back to the resting value, so that a booster taught on the last board is charged for again.
    _propInTeach = PropsSwap;
    Level* level = levelRecord(_level);
    if (auto* form = qk::UIManager::getInstance()->getFormByName<UIFormGame>(kFormName, -1))
        form->chooseBoard(level ? level->difficulty + 1 : 0);
    if (qk::UIBase* enter = child("or80")) enter->setVisible(false);
    // Tells the next showOpening to use the replay style; it stays set until that opening has
    // finished.
    _replay = true;
}

} // namespace vesk
