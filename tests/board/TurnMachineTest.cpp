#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/StateMachine.h"
#include "boardview/GameBoardView.h"
#include "eng/AudioEngine.h"
#include "eng/Create.h"
#include "support/AutoPlayer.h"

#include "board/BoardLogicFixture.h"

using boardtest::BoardLogicTest;
using testsupport::AutoPlayer;
using testsupport::LevelBuilder;

namespace {

const IntCoord A(0, 0, 0);
const IntCoord B(0, 1, 0);
const IntCoord C(1, 1, 0);

// (0,0)-(0,1) makes nothing; (0,1)-(1,1) lines up colour 1 in row 0; a wall
// parts (0,0) from (0,1) in the walled board.
LevelBuilder swapBoard(bool walled) {
    return LevelBuilder(7)
        .board({walled ? "1+28:1 1:2 1:1" : "1:1 1:2 1:1", "1:3 1:1 1:4", "1:2 1:3 1:4"})
        .moves(20)
        .seed(99);
}

// A view that shows a tile in the layers it is given and records what the
// swap state asks of it.
class SwapView : public GameBoardView {
public:
    static SwapView* create(GameBoardLogic* logic, vesk::UIFormGame* screen) {
        return eng::finishCreate(new SwapView(), [&](SwapView* v) { return v->initWithLogic(logic, screen); });
    }

    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        auto it = tiles.find({c, layer});
        return it == tiles.end() ? nullptr : it->second;
    }
    void moveTile(BoardTile* tile, const eng::Vec2& to, float seconds,
                        const std::function<void()>& done) override {
        moves.push_back({name(tile), to, seconds});
        if (done) done();
    }
    void addParticleOn(BoardTile* tile, const std::string& group, int z) override {
        log.push_back("particle " + name(tile) + " " + group + " " + std::to_string(z));
    }
    void activateTile(BoardTile* tile) override { log.push_back("active " + name(tile)); }

    // Fake tile handles, never dereferenced.
    void show(const IntCoord& c, int layer, const std::string& tileName) {
        BoardTile* handle = reinterpret_cast<BoardTile*>(&names[tileName]);
        names[tileName] = tileName;
        tiles[{c, layer}] = handle;
    }

    struct Move {
        std::string tile;
        eng::Vec2 to;
        float seconds;
    };
    std::vector<Move> moves;
    std::vector<std::string> log;

private:
    std::string name(BoardTile* tile) const {
        for (const auto& entry : names)
            if (reinterpret_cast<const BoardTile*>(&entry.second) == tile) return entry.first;
        return "?";
    }
    std::map<std::pair<IntCoord, int>, BoardTile*> tiles;
    std::map<std::string, std::string> names;
};

class TurnMachineTest : public BoardLogicTest {
protected:
    // The recording falling state stays (the pass belongs to other tests);
    // waiting and swap are the real ones.
    void TearDown() override {
        dropSwapView();
        BoardLogicTest::TearDown();
    }

    void buildTurn(bool walled = false) {
        dropSwapView();
        ASSERT_NE(build(swapBoard(walled)), nullptr);
        machine = logic->stateMachine.get();
        ASSERT_TRUE(machine->installState(StateMachine::Waiting, std::make_unique<WaitingState>()));
        machine->changeState(machine->getWaitingState());
        calls.clear();
    }

    // One frame; its trace is the current state and the swap list.
    void frame() {
        logic->updateGame(AutoPlayer::kFrameTime);
        std::string t = stateName();
        for (const auto& a : logic->actionArray.swap())
            t += " " + std::to_string(a->type) + (a->isRunning() ? "r" : a->isWaiting() ? "w" : "f");
        trace.push_back(t);
    }

    std::string stateName() const {
        GameState* s = machine->getCurrentState();
        if (s == machine->getWaitingState()) return "wait";
        if (s == machine->getSwapState()) return "swap";
        if (s == machine->getFallingMatchState()) return "fall";
        return "?";
    }

    // Frames until the board waits again (or the cap).
    void playUntilWaiting(int cap = 60) {
        for (int i = 0; i < cap; ++i) {
            frame();
            if (machine->getCurrentState() == machine->getWaitingState() ||
                machine->getCurrentState() == machine->getFallingMatchState())
                return;
        }
    }

    int framesWith(const std::string& text) const {
        int n = 0;
        for (const std::string& t : trace)
            if (t == text) ++n;
        return n;
    }

    // Takes the fixture's view's place as the logic's board view.
    SwapView* useSwapView() {
        swapView = SwapView::create(logic, screen);
        screen->addChild(swapView);
        return swapView;
    }
    void dropSwapView() {
        if (!swapView) return;
        if (logic) logic->boardView = view;
        swapView->forgetLogic();
        swapView->removeFromParent();
        swapView = nullptr;
    }

    StateMachine* machine = nullptr;
    SwapView* swapView = nullptr;
    std::vector<std::string> trace;
};

} // namespace

// ---- machine ----

TEST_F(TurnMachineTest, DoesNothingBeforeTheGameStarts) {
    build();
    machine = logic->stateMachine.get();
    EXPECT_EQ(machine->getCurrentState(), nullptr);
    machine->update(AutoPlayer::kFrameTime);
    machine->onSwapBegan();
    machine->onBoardStableBegan();
    EXPECT_TRUE(calls.empty());

    machine->initState();
    EXPECT_EQ(machine->getCurrentState(), machine->getFallingMatchState());
    machine->changeState(nullptr);
    EXPECT_EQ(machine->getCurrentState(), machine->getFallingMatchState());
    calls.clear();
    machine->changeState(machine->getFallingMatchState());
    EXPECT_EQ(calls, (boardtest::CallLog{"falling.exit", "falling.enter"}));
}

TEST_F(TurnMachineTest, ChangesBeforeItUpdatesAndRequestsWaitAFrame) {
    build();
    machine = logic->stateMachine.get();
    auto swap = std::make_unique<boardtest::RecordingState<SwapState>>("swap", &calls);
    GameState* swapState = swap.get();
    ASSERT_TRUE(machine->installState(StateMachine::Swap, std::move(swap)));
    machine->changeState(machine->getWaitingState());
    calls.clear();

    // A request waits for the next update, and then comes before that update.
    machine->getWaitingState()->nextState = swapState;
    EXPECT_EQ(machine->getCurrentState(), machine->getWaitingState());
    machine->update(AutoPlayer::kFrameTime);
    EXPECT_EQ(calls, (boardtest::CallLog{"waiting.exit", "swap.enter", "swap.update"}));

    // A change made by another part is at once.
    calls.clear();
    machine->changeState(machine->getFallingMatchState());
    EXPECT_EQ(calls, (boardtest::CallLog{"swap.exit", "falling.enter"}));
}

// ---- one turn ----

TEST_F(TurnMachineTest, WaitingStartsAndStopsTheWaitingOperation) {
    buildTurn();
    EXPECT_TRUE(logic->waiting);
    ASSERT_EQ(AutoPlayer::swap(logic, A, B), 1);
    EXPECT_FALSE(logic->waiting) << "the swap stopped the waiting operation";
    EXPECT_EQ(machine->getCurrentState(), machine->getWaitingState()) << "the swap state comes next frame";
    frame();
    EXPECT_EQ(machine->getCurrentState(), machine->getSwapState());
}

// Traces per frame: the current state and the swap list (type and r/w/f).
TEST_F(TurnMachineTest, SwapOutcomesPlayTheirFrames) {
    struct Case {
        const char* name;
        bool walled;
        IntCoord first, second;
        int answer;
        // Frames each action runs after its start frame.
        int swapFrames, swapBackFrames, refusedFrames;
        int movesUsed;
        const char* endsIn;
    };
    const Case cases[] = {
        {"no match", false, A, B, 1, 6, 8, 0, 0, "wait"},
        {"match", false, B, C, 1, 6, 0, 0, 1, "fall"},
        {"refused", true, A, B, -1, 0, 0, 6, 0, "wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildTurn(c.walled);
        trace.clear();
        ASSERT_EQ(AutoPlayer::swap(logic, c.first, c.second), c.answer);
        playUntilWaiting();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), c.endsIn);
        // Counted without the start frame.
        EXPECT_EQ(std::max(0, framesWith("swap 1r") - 1), c.swapFrames);
        EXPECT_EQ(std::max(0, framesWith("swap 2r") - 1), c.swapBackFrames);
        EXPECT_EQ(std::max(0, framesWith("swap 3r") - 1), c.refusedFrames);
        EXPECT_EQ(logic->movesUsed, c.movesUsed);
        // Nothing but the swap state between the start and the end.
        for (size_t i = 0; i + 1 < trace.size(); ++i) EXPECT_EQ(trace[i].substr(0, 4), "swap") << "frame " << i;
        EXPECT_TRUE(logic->actionArray.swap().empty());
    }
}

TEST_F(TurnMachineTest, NoMatchSwapGoesStraightIntoTheSwapBack) {
    buildTurn();
    ASSERT_EQ(AutoPlayer::swap(logic, A, B), 1);
    playUntilWaiting();
    // The swap back is queued by the swap's end and starts the frame after.
    auto it = std::find(trace.begin(), trace.end(), "swap 2w");
    ASSERT_NE(it, trace.end());
    EXPECT_EQ(*(it - 1), "swap 1r");
    EXPECT_EQ(*(it + 1), "swap 2r");
    EXPECT_EQ(count("falling.enter"), 0u);
    EXPECT_TRUE(logic->waiting) << "back to waiting starts the waiting operation again";
}

TEST_F(TurnMachineTest, MatchSwapUsesAMoveAndEntersFallingNextFrame) {
    buildTurn();
    ASSERT_EQ(AutoPlayer::swap(logic, B, C), 1);
    const AnimalTypeConfig wasAt1 = cell(1, 1)->item.color;
    playUntilWaiting();
    EXPECT_EQ(count("falling.enter"), 1u);
    EXPECT_EQ(logic->movesUsed, 1);
    EXPECT_EQ(logic->snapshots.size(), 1u);
    EXPECT_EQ(cell(0, 1)->item.color, wasAt1) << "the pieces were exchanged";
    EXPECT_TRUE(logic->needCheck);
}

TEST_F(TurnMachineTest, SwapBeganOutsideWaitingWaitsForTheSwapState) {
    buildTurn();
    machine->changeState(machine->getFallingMatchState());
    ASSERT_EQ(AutoPlayer::swap(logic, A, B), 1);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(machine->getCurrentState(), machine->getFallingMatchState());
    ASSERT_EQ(logic->actionArray.swap().size(), 1u);
    EXPECT_TRUE(logic->actionArray.swap().front()->isWaiting());

    // Once the board waits, the next swap begun plays the queued one too.
    machine->changeState(machine->getWaitingState());
    machine->onSwapBegan();
    trace.clear();
    playUntilWaiting();
    EXPECT_EQ(std::max(0, framesWith("swap 1r") - 1), 6);
    EXPECT_EQ(trace.back(), "wait");
}

TEST_F(TurnMachineTest, SwapViewMovesThePiecesAndTheRefusedSwapShowsItsBorder) {
    buildTurn(true);
    useSwapView();
    swapView->show(A, TileZOrderItem, "a");
    swapView->show(B, TileZOrderChest, "b");
    // The first cell has no fence of its own: the second cell's facing one shows.
    swapView->show(B, TileZOrderBorderLeft, "fence");
    const eng::Vec2 pa = swapView->toPosition(A);
    const eng::Vec2 pb = swapView->toPosition(B);

    ASSERT_EQ(AutoPlayer::swap(logic, A, B), -1);
    frame();
    ASSERT_EQ(swapView->moves.size(), 4u);
    const eng::Vec2 middle = (pa + pb) * 0.5f;
    EXPECT_EQ(swapView->moves[0].tile, "a");
    EXPECT_EQ(swapView->moves[0].to, (pa + middle) * 0.5f) << "a quarter of the way";
    EXPECT_EQ(swapView->moves[1].to, pa) << "and home again";
    EXPECT_FLOAT_EQ(swapView->moves[0].seconds + swapView->moves[1].seconds, 0.1f);
    EXPECT_EQ(swapView->log, (std::vector<std::string>{"active fence", "particle a element_move -1"}));

    // A plain swap: each piece to the other's place, in 6 frames.
    buildTurn();
    useSwapView();
    swapView->show(A, TileZOrderItem, "a");
    swapView->show(B, TileZOrderCrystalBottle, "b");
    eng::test::clearAudioJournal();
    ASSERT_EQ(AutoPlayer::swap(logic, A, B), 1);
    frame();
    ASSERT_EQ(swapView->moves.size(), 2u);
    EXPECT_EQ(swapView->moves[0].to, pb);
    EXPECT_EQ(swapView->moves[1].to, pa);
    EXPECT_FLOAT_EQ(swapView->moves[0].seconds, 0.1f);
    // The swap back takes its pieces home over its 8 frames, with its sound.
    playUntilWaiting();
    ASSERT_EQ(swapView->moves.size(), 4u);
    EXPECT_EQ(swapView->moves[2].to, pa);
    EXPECT_EQ(swapView->moves[3].to, pb);
    EXPECT_FLOAT_EQ(swapView->moves[2].seconds, 8.f / 60.f);
    bool sound = false;
    for (const auto& entry : eng::test::audioJournal())
        if (entry.operation == "play2d" && entry.path == "sounds/battle_nochange.mp3") sound = true;
    EXPECT_TRUE(sound);
}
