// Links the board library alone: no board view, tile views, screens or
// profile. The board's hooks are implemented here the least way, and a level
// is played by the game's own hint to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/hooks/BoardTile.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/rules/SwapItemLogic.h"
#include "board/tiles/TilePlayer.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "support/AutoPlayer.h"
#include "support/LevelBuilder.h"
#include "support/RunningSceneTest.h"
#include "support/ScriptedBoardView.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kFrameCap = 200000;

// A tile with no drawing: its player runs the rule steps when ticked.
class BareTile : public BoardTile {
public:
    explicit BareTile(std::unique_ptr<TilePlayer> p) : player(std::move(p)) { player->attach(this); }

    TileConst getKind() const override { return player->getKind(); }
    void broken(const Animation& request) override { player->broken(request); }
    void recover(const Animation& request) override { player->recover(request); }
    void setTilePosition(const eng::Vec2&) override {}
    void setTileOrder(int) override {}
    void removeTile() override { removed = true; }
    void setTicking(bool on) override { ticking = on; }

    std::unique_ptr<TilePlayer> player;
    bool ticking = false;
    bool removed = false;
};

// The board's view hooks with no drawing: effect tiles are bare tiles,
// ticked once a frame and let go at the frame's end once removed.
class BareView : public BoardViewHooks {
public:
    explicit BareView(GameBoardLogic* logic) : _logic(logic) { logic->boardView = this; }
    ~BareView() {
        if (_logic && _logic->boardView == this) _logic->boardView = nullptr;
    }

    GameBoardLogic* getGameBoardLogic() const override { return _logic; }
    void forgetLogic() override { _logic = nullptr; }
    eng::Vec2 toPosition(const IntCoord& c) const override {
        return eng::Vec2(kCellSize * float(c.column), kCellSize * float(c.row));
    }
    eng::Vec2 toWorldPosition(const IntCoord& c) const override { return toPosition(c); }
    eng::Vec2 visibleCentre() const override { return eng::Vec2(); }
    void runViewSequence(eng::Action*) override {}
    void stopViewSequences(int) override {}

    BoardTile* addEffectTile(TileConst kind, AnimalTypeConfig color, const eng::Vec2&, int) override {
        std::unique_ptr<TilePlayer> player = TilePlayer::create(kind, color);
        if (!player) return nullptr;
        _tiles.push_back(std::make_unique<BareTile>(std::move(player)));
        ++tilesMade;
        return _tiles.back().get();
    }

    void tick(float dt) {
        // Tiles made while ticking wait for the next frame.
        const size_t n = _tiles.size();
        for (size_t i = 0; i < n; ++i) {
            BareTile* tile = _tiles[i].get();
            if (tile->ticking && !tile->removed) tile->player->onLogicUpdate(dt);
        }
        _tiles.erase(std::remove_if(_tiles.begin(), _tiles.end(),
                                    [](const std::unique_ptr<BareTile>& t) { return t->removed; }),
                     _tiles.end());
    }

    int tilesMade = 0;

private:
    GameBoardLogic* _logic;
    std::vector<std::unique_ptr<BareTile>> _tiles;
};

class BoardAloneTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        eng::setClock(std::make_shared<eng::ManualClock>());
        eng::random()->seedAllForTests(7);
        GameBoardActionRunner::resetRules();
    }
    void TearDown() override {
        scripted.reset();
        view.reset();
        delete logic;
        logic = nullptr;
        LevelManager::destroyInstance();
        GameBoardActionRunner::resetRules();
        RunningSceneTest::TearDown();
    }

    void build(const testsupport::LevelBuilder& builder) {
        level = builder.load();
        ASSERT_EQ(level.error, "");
        logic = GameBoardLogic::create(&level, 0);
        ASSERT_NE(logic, nullptr);
        view = std::make_unique<BareView>(logic);
        scripted = std::make_unique<testsupport::ScriptedBoardView>(logic->actionArray);
    }

    void frame() {
        logic->updateGame(kFrame);
        view->tick(kFrame);
        scripted->step();
        eng::Director::instance()->runFrame(kFrame);
        ++frames;
    }

    bool waiting() const {
        StateMachine* machine = logic->stateMachine.get();
        return machine && machine->getCurrentState() == machine->getWaitingState();
    }

    // Plays the hint's swap each time the board waits, until the level ends.
    void playToEnd() {
        logic->onGameInit();
        while (frames < kFrameCap && logic->playStatus == GamePlayStatusPlaying) {
            if (waiting()) {
                SwapItemInfo best;
                ASSERT_TRUE(SwapItemLogic::mostSwap(logic, best)) << "no move on a waiting board";
                testsupport::AutoPlayer::swap(logic, best.coords[0], best.coords[1]);
                ++moves;
            }
            frame();
        }
        // The win plays its bonus and its waits before the level counts as passed.
        while (frames < kFrameCap && logic->playStatus != GamePlayStatusPassed &&
               logic->playStatus != GamePlayStatusPassing && logic->playStatus != GamePlayStatusFailed)
            frame();
    }

    Level level;
    GameBoardLogic* logic = nullptr;
    std::unique_ptr<BareView> view;
    std::unique_ptr<testsupport::ScriptedBoardView> scripted;
    int frames = 0;
    int moves = 0;
};

// A roomy level the hint wins with moves to spare, so the bonus turns them
// into line specials that the bare tiles' players set off.
TEST_F(BoardAloneTest, AFixtureLevelIsPlayedToPassedWithNothingAboveTheBoard) {
    build(testsupport::LevelBuilder(1)
              .board({"1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1",
                      "1 1 1 1 1 1 1", "1 1 1 1 1 1 1"})
              .spawnersOnTop()
              .colours(4)
              .moves(30)
              .seed(11)
              .target("1_1", 12));
    playToEnd();
    EXPECT_EQ(logic->playStatus, GamePlayStatusPassed) << "after " << frames << " frames, " << moves << " moves";
    EXPECT_GT(moves, 0);
    EXPECT_GT(view->tilesMade, 0) << "the bonus set off no special";
    EXPECT_EQ(logic->movesLeft, 0) << "the bonus turns every move left into a special";
}

} // namespace
