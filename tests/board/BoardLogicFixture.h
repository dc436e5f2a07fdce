#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/runData/RunDataManager.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/model/Level.h"
#include "board/logic/StateMachine.h"
#include "boardview/GameBoardView.h"
#include "eng/Clock.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "game/uiform/UIFormGame.h"
#include "profile/GameData.h"
#include "support/ProfileServices.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "support/LevelBuilder.h"
#include "support/RunningSceneTest.h"

namespace boardtest {

// Every call the logic makes on its neighbours, in order, as text.
using CallLog = std::vector<std::string>;

// Row comes first: row 2, column 5 gives "2,5". A third coordinate, as passed in cell(), is not
// shown.
inline std::string str(const IntCoord& c) { return std::to_string(c.row) + "," + std::to_string(c.column); }

class FakeScreen : public vesk::UIFormGame {
public:
    static FakeScreen* create(CallLog* log) {
        return eng::finishCreate(new FakeScreen(log), [](FakeScreen* s) { return s->init(); });
    }

    // A bool is written as a number, so the lines to look for are "touch 1" and "touch 0".
    void setAllTouchEnable(bool enable) override { note("touch " + std::to_string(enable)); }
    void passLevel(int32_t score) override { note("passLevel " + std::to_string(score)); }
    // The callback is neither run nor kept, so whatever the caller wanted done after the bonus
    // time does not happen by itself.
    void showBonusTime(const std::function<void()>&) override { note("showBonusTime"); }
    void onShowSuggest(int32_t kind) override { note("onShowSuggest " + std::to_string(kind)); }
    // Target {1, 2} with 5 remaining is logged as "target 1_2 5". The position is left out of the
    // text and kept in lastTargetPosition, which holds only the latest one.
    void setTargetNumber(const std::pair<int, int>& t, int32_t remaining, const eng::Vec2& at, bool) override {
        note("target " + std::to_string(t.first) + "_" + std::to_string(t.second) + " " + std::to_string(remaining));
        lastTargetPosition = at;
    }
    void refreshTopUI() override { note("refreshTopUI"); }
    void rollbackProps(GamePropsType kind) override { note("rollbackProps " + std::to_string(kind)); }

    eng::Vec2 lastTargetPosition;

private:
    explicit FakeScreen(CallLog* log) : _log(log) {}
    void note(const std::string& s) { _log->push_back(s); }
    CallLog* _log;
};

class FakeView : public GameBoardView {
public:
    static FakeView* create(GameBoardLogic* logic, vesk::UIFormGame* screen, CallLog* log) {
        return eng::finishCreate(new FakeView(log), [&](FakeView* v) { return v->initWithLogic(logic, screen); });
    }

    void cleanItemView() override { note("cleanItemView"); }
    void initItemView(bool all) override { note("initItemView " + std::to_string(all)); }
    // A non-null tile view for the cells that show a piece; never dereferenced.
    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        if (layer != TileZOrderItem) return nullptr;
        // All shown cells give the same pointer, so the result cannot tell one cell from another.
        for (const IntCoord& shown : showsPiece)
            if (shown == c) return reinterpret_cast<BoardTile*>(const_cast<FakeView*>(this));
        return nullptr;
    }
    bool isTouchEnable() const override { return touchEnable; }
    bool isInTouch() const override { return inTouch; }
    // Kinds 1 and 4 with props 2 give "suggest 1 4 / 2"; two empty lists still give "suggest /".
    // The answer is suggestAnswer whether or not props contains it, so a test must set it to suit.
    GamePropsType showSuggest(const std::vector<InteractionSuggestType>& kinds,
                              const std::vector<GamePropsType>& props) override {
        std::string s = "suggest";
        for (auto k : kinds) s += " " + std::to_string(k);
        s += " /";
        for (auto p : props) s += " " + std::to_string(p);
        note(s);
        return suggestAnswer;
    }
    void hideSuggest() override { note("hideSuggest"); }
    // Cell 1,2 with direction 0,1 and an arrow gives "advise 1,2 dir 0,1 arrow"; without the arrow
    // the last word is dropped.
    void showAdviseEffect(const IntCoord& c, const IntCoord& d, bool arrow) override {
        note("advise " + str(c) + " dir " + str(d) + (arrow ? " arrow" : ""));
    }
    void stopAdviseEffect(const IntCoord& c) override { note("stopAdvise " + str(c)); }

    bool touchEnable = true;
    bool inTouch = false;
    GamePropsType suggestAnswer = PropsSwap;
    // Cells where tileAt() reports a piece. It starts empty, so each lookup gives null until a
    // test fills it.
    std::vector<IntCoord> showsPiece;

private:
    explicit FakeView(CallLog* log) : _log(log) {}
    void note(const std::string& s) { _log->push_back(s); }
    CallLog* _log;
};

// A mode that records what the logic asks of it and moves the counter the
// way the move-based modes do.
class RecordingMode : public GameMode {
public:
    RecordingMode(GameBoardLogic* logic, CallLog* log) : GameMode(logic), _log(log) {}
    void onGameInit() override { note("mode.onGameInit"); }
    void update(float) override { note("mode.update"); }
    void useMove() override {
        note("mode.useMove");
        --logic->movesLeft;
    }
    void addSteps(int n) override {
        note("mode.addSteps " + std::to_string(n));
        logic->movesLeft += n;
    }
    void afterFail() override { note("mode.afterFail"); }
    // This query and the next answer from the flags below and leave no line in the log.
    bool reachEndCondition() override { return endCondition; }
    bool canChangeMoveToStripe() override { return movesToStripes; }

    bool endCondition = false;
    bool movesToStripes = false;

private:
    void note(const std::string& s) { _log->push_back(s); }
    CallLog* _log;
};

// The hooks overridden here log and do not call Base, so the real state's work in them is skipped:
// entering a state named "waiting" only adds "waiting.enter".
template <class Base>
class RecordingState : public Base {
public:
    RecordingState(const std::string& name, CallLog* log) : _name(name), _log(log) {}
    void update(float) override { note("update"); }
    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }
    void afterRefreshStable() override { note("afterRefreshStable"); }
    void onBoardStableBegan() override { note("stableBegan"); }
    void onBoardStableEnded() override { note("stableEnded"); }

private:
    void note(const std::string& s) { _log->push_back(_name + "." + s); }
    std::string _name;
    CallLog* _log;
};

class RecordingFallingState : public RecordingState<FallingMatchState> {
public:
    using RecordingState<FallingMatchState>::RecordingState;
    // Unlike the other hooks this one runs the real transition, and it logs afterwards, so lines
    // written during the transition come before "falling.prevProps".
    void switchToPrevPropsState(const std::function<void()>& callback) override {
        FallingMatchState::switchToPrevPropsState(callback);
        log->push_back("falling.prevProps");
    }
    // Needed because the template's own log pointer is private. It must be set before the state is
    // used, as build() does.
    CallLog* log = nullptr;
};

// A logic on a built level, with a recording screen, view, mode and states.
class BoardLogicTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        clock = std::make_shared<eng::ManualClock>();
        eng::setClock(clock);
        // A fixed seed makes random choices repeat from run to run.
        eng::random()->seedAllForTests(1234);
        resetProfile();
        GameBoardActionRunner::resetRules();
    }

    void TearDown() override {
        // The logic goes first, while the scene and the profile singletons still exist. Deleting
        // null is harmless when a test never called build().
        delete logic;
        logic = nullptr;
        resetProfile();
        GameBoardActionRunner::resetRules();
        RunningSceneTest::TearDown();
    }

    // Called from both SetUp and TearDown, so a test neither inherits profile state nor leaves any
    // behind.
    static void resetProfile() {
        UserManager::destroyInstance();
        GameData::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        VelaSDK::clearEventsForTests();
    }

    // A 3 by 3 board of plain pieces unless told otherwise.
    static testsupport::LevelBuilder defaultLevel() {
        // No two neighbours in a row or column have the same second number; the first column, for
        // example, reads 1, 4, 2.
        return testsupport::LevelBuilder(7).board({"1:1 1:2 1:3", "1:4 1:5 1:1", "1:2 1:3 1:4"}).moves(20).seed(99);
    }

    // Builds the logic with the recorders in place; the screen sits in the scene.
    GameBoardLogic* build(const testsupport::LevelBuilder& builder = defaultLevel()) {
        // A second board in one test replaces the first.
        delete logic;
        logic = nullptr;
        // The view is a child of the screen, so it leaves the scene together with it.
        if (screen) screen->removeFromParent();
        screen = nullptr;
        calls.clear();
        // The logic is given the address of this member, so level must outlive it. The previous
        // logic is already deleted when level is overwritten here.
        level = builder.load();
        logic = GameBoardLogic::create(&level, 0);
        if (!logic) return nullptr;
        testsupport::connectProfile(logic);
        screen = FakeScreen::create(&calls);
        scene->addChild(screen);
        view = FakeView::create(logic, screen, &calls);
        screen->addChild(view);
        logic->delegate = screen;
        auto* recording = new RecordingMode(logic, &calls);
        // Ownership passes to the logic; the mode member is only a borrowed pointer, valid until
        // the logic is deleted or given another mode.
        logic->mode.reset(recording);
        mode = recording;
        auto falling = std::make_unique<RecordingFallingState>("falling", &calls);
        falling->log = &calls;
        // The raw pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        fallingState = falling.get();
        logic->stateMachine->installState(StateMachine::FallingMatch, std::move(falling));
        auto wait = std::make_unique<RecordingState<WaitingState>>("waiting", &calls);
        waitingState = wait.get();
        logic->stateMachine->installState(StateMachine::Waiting, std::move(wait));
        return logic;
    }

    GameItemData* cell(int row, int column) const { return logic->getCell(IntCoord(row, column, 0)); }

    // Engine frames of 1/60 s until that many seconds have passed.
    void runSeconds(float seconds) {
        // Adding a half rounds to the nearest frame: 0.25 s gives 15 frames, and 1.01 s gives
        // 60.6, so 61. Plain truncation could lose a frame when the product lands just under a
        // whole number.
        const int frames = int(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) eng::Director::instance()->runFrame(1.f / 60.f);
    }

    // Compares whole lines, arguments included: "passLevel" does not match "passLevel 100".
    size_t count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : calls)
            if (c == call) ++n;
        return n;
    }
    bool called(const std::string& call) const { return count(call) != 0; }

    std::shared_ptr<eng::ManualClock> clock;
    Level level;
    // Owned by the fixture and deleted in build() and TearDown(). The recorder pointers below are
    // borrowed and must not be deleted by a test.
    GameBoardLogic* logic = nullptr;
    FakeScreen* screen = nullptr;
    FakeView* view = nullptr;
    RecordingMode* mode = nullptr;
    RecordingFallingState* fallingState = nullptr;
    RecordingState<WaitingState>* waitingState = nullptr;
    // The recorders hold the address of this log. A test may clear it between steps to look only
    // at later calls.
    CallLog calls;
};

} // namespace boardtest
