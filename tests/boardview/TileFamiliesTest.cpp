/*
 * Exercises tile views one at a time on a stepped clock: a test puts a tile in the scene, sends it
 * requests such as show, active or broken, steps frames, and then checks callbacks, positions and
 * skeleton state. Requests carry a raw pointer to the board logic, and moves that involve other
 * tiles find them through a map-backed board view that registers itself on that logic. Many cases
 * run twice, first undrawn and then with a skeleton written for the test, because a request has to
 * complete whether or not anything can be drawn. Callbacks are counted by name in one log per
 * test, so names differ or counts add up across passes.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/rules/BombItemLogic.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileExplore.h"
#include "boardview/tiles/TileMissile.h"
#include "boardview/tiles/TileMovers.h"
#include "boardview/tiles/TileSprite.h"
#include "SourceDir.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "skel/Runtime.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "support/BoardFixture.h"
#include "support/TileKit.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using testsupport::at;
using testsupport::CallLog;
using State = TileSprite::State;

// The board view's lookup of tile views by cell and layer.
class TileBoard : public BoardViewHooks {
public:
    // Constructing the view is enough to register it, so a test only has to keep it in scope. A
    // second view on the same logic replaces the first.
    explicit TileBoard(GameBoardLogic* logic) : _logic(logic) { logic->boardView = this; }
    ~TileBoard() {
        // Unregisters only if this view is still the current one, so a view that was replaced does
        // not cut off its successor. After forgetLogic the pointer is null and the logic is left
        // alone.
        if (_logic && _logic->boardView == this) _logic->boardView = nullptr;
    }
    GameBoardLogic* getGameBoardLogic() const override { return _logic; }
    void forgetLogic() override { _logic = nullptr; }
    eng::Vec2 toPosition(const IntCoord& c) const override {
        // Rows grow downwards on the board while y grows upwards in the scene, hence the minus:
        // cell (1,2) lies at x = 2 * kCellSize, y = -kCellSize.
        return eng::Vec2(float(c.column) * kCellSize, -float(c.row) * kCellSize);
    }
    eng::Vec2 toWorldPosition(const IntCoord& c) const override { return toPosition(c); }
    eng::Vec2 visibleCentre() const override { return eng::Vec2::ZERO; }
    void runViewSequence(eng::Action* sequence) override { (void)sequence; }
    void stopViewSequences(int tag) override { (void)tag; }
    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        const auto it = tiles.find({c, layer});
        return it == tiles.end() ? nullptr : it->second;
    }

    // Hands the tile over and drops it from the map, so later lookups of that cell and layer find
    // nothing. The node stays in the scene; removing it is up to the caller.
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        const auto it = tiles.find({c, layer});
        if (it == tiles.end()) return nullptr;
        TileSprite* tile = it->second;
        tiles.erase(it);
        return tile;
    }
    // Only records the call and builds no tile, so callers get null here. The worm hole test reads
    // the record to see which cells were refreshed.
    BoardTile* refreshTile(const IntCoord& c, int layer) override {
        refreshed.emplace_back(c, layer);
        return nullptr;
    }

    // Tiles by cell and layer, entered by hand in each test. The pointers do not own: the scene or
    // a RefPtr must keep a tile alive while it is listed.
    std::map<std::pair<IntCoord, int>, TileSprite*> tiles;
    std::vector<std::pair<IntCoord, int>> refreshed;

private:
    // Null once forgetLogic has run.
    GameBoardLogic* _logic;
};

// Gives each test a fresh logic and a call log. Tests that need a clean board in the middle
// replace the logic themselves and must then fill it again.
class TileFamiliesTest : public testsupport::TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        logic = std::make_unique<GameBoardLogic>();
    }
    void TearDown() override {
        // Tiles go before the logic, since requests they still hold may point to it.
        scene->removeAllChildren();
        logic.reset();
        TileTest::TearDown();
    }
    // The scene holds the new tile, so the returned pointer is good only while the tile stays
    // there. Tests that look at a tile after it leaves its parent wrap it in a RefPtr.
    TileSprite* add(TileConst kind, AnimalTypeConfig color = AnimalColor2, const std::vector<int32_t>& params = {}) {
        TileSprite* t = TileSprite::create(kind, color, params);
        scene->addChild(t);
        return t;
    }
    // Fills whichever logic is current, so call it after replacing the logic, not before.
    void board(const std::vector<std::string>& rows) { testsupport::fillBoard(*logic, rows); }

    std::unique_ptr<GameBoardLogic> logic;
    CallLog log{frameNo};
};

// The skeletons and animations the element views name.
void addNamedSkeletons(const std::function<void(const std::string&, const std::vector<std::string>&)>& add) {
    add("gem", {"stand", "special", "dead", "stand_add_1_move"});
    add("remove_boom", {"show", "bomb", "stand", "item2_show", "item2_bomb", "item2_stand"});
    add("boom", {"heng", "shu"});
    add("double_bomb", {"bomb"});
    add("5streak", {"open1", "open2"});
    add("collection_01", {"collection_01_stand", "collection_01_touch"});
    add("collection_fall", {"removearea", "collect_01", "collect_02"});
    add("portal", {"portal_in", "portal_out", "in_show", "out_show"});
    add("portal_belt", {"t_1", "t_1_pass", "t_2", "t_2_pass"});
    add("black_hole", {"stand", "show"});
    add("path_roles", {"stand", "sleep", "excite", "move", "win"});
    add("path_gems", {"stand", "show"});
    add("path_belt", {"conveyor230_stand"});
    add("path_sf", {"start_stand", "goal_stand", "start_stand2", "goal_stand2"});
    add("bonus_item_show", {"show"});
}

// Sends 11 states to 23 kinds, 253 requests a round, and wants exactly one callback for each. A
// lost callback would stall whoever waits for it, and a doubled one would advance them twice.
TEST_F(TileFamiliesTest, EveryRequestOfEveryKindCallsBackOnceWithAndWithoutSkeletons) {
    const std::vector<int32_t> kinds = {1,  65, 56, 84,  10010, 10013, 10017, 10018, 10043, 8,   9,  11,
                                        12, 52, 53, 86, 87,    24,    220,   221,   222,   224, 230};
    const std::vector<int32_t> states = {State::Show,  State::Bomb,      State::Broken, State::Sleep,
                                         State::Active, State::Color,    State::Transform, State::Fly,
                                         State::Destroy, State::Move,    State::Recover};
    // The undrawn round has to come first, because skeleton files stay available once they are
    // written.
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "with skeletons" : "without assets");
        if (drawn) {
            addNamedSkeletons([this](const std::string& n, const std::vector<std::string>& a) {
                addSkeletonFile(n, a);
            });
        }
        // The references keep the views readable in the checks below even if a request takes a
        // view out of the scene.
        std::vector<eng::RefPtr<TileSprite>> views;
        for (int32_t kind : kinds) {
            TileSprite* t = add(TileConst(kind));
            ASSERT_NE(t, nullptr) << kind;
            // These three kinds are expected to have no skeleton even in the drawn round.
            const bool plain = kind == 84 || kind == 10017 || kind == 10018;
            EXPECT_EQ(t->getSpine() != nullptr, drawn && !plain) << kind;
            views.emplace_back(t);
            for (int32_t state : states) {
                // The trailing "d" keeps the two rounds apart in the shared log; without it the
                // second round would count 2.
                const std::string name = std::to_string(kind) + "/" + std::to_string(state) + (drawn ? "d" : "");
                TileSprite::Animation request;
                request.setLogic(logic.get()).setCoord({at(0, 0), at(0, 1)}).setColor(AnimalColor3);
                // An active request that asks for two plays still owes a single callback.
                request.setTimes(state == State::Active ? 2 : 1).setCallback(log.note(name));
                t->addAnimation(state, request);
            }
        }
        // All requests for a tile are made without a frame in between, so the wait has to cover
        // everything that ends up playing in turn.
        stepSeconds(20.f);
        for (int32_t kind : kinds) {
            for (int32_t state : states) {
                const std::string name = std::to_string(kind) + "/" + std::to_string(state) + (drawn ? "d" : "");
                EXPECT_EQ(log.count(name), 1) << name;
            }
        }
        for (auto& v : views) {
            EXPECT_TRUE(v->animations().empty()) << v->getClassName();
            v->removeFromParent();
        }
        // Clears the state that the class itself keeps, so that the drawn round does not start
        // from what the undrawn one left.
        TileSprite::resetForTests();
    }
}

// Checks the asset folder on disk instead of skeletons written by the test. It catches an
// animation that a view asks for but the demo files lack.
TEST_F(TileFamiliesTest, TheDemoSetHoldsEverySkeletonTheViewsName) {
    eng::FileUtils::instance()->setFileSource(std::make_shared<eng::DiskFileSource>());
    eng::FileUtils::instance()->setSearchPaths({GAME_SOURCE_DIR "/assets/demo"});
    struct Case {
        int32_t kind;
        std::vector<std::string> animations;
    };
    const std::vector<Case> cases = {
        {1, {"stand", "special", "dead"}},    {65, {"stand_add_1_move"}},  {69, {"stand_add_5_move"}},
        {54, {"show", "bomb", "stand"}},      {55, {"show", "bomb"}},      {56, {"show", "bomb", "stand"}},
        {57, {"ball_show", "ball_stand", "ball_doublerelease"}},          {23, {"stand", "move01"}},
        {10010, {"heng", "shu"}},             {10013, {"bomb"}},           {10047, {"open5"}},
        {8, {"stand", "touch", "show"}},      {9, {"removearea", "collect_01"}},
        {11, {"portal_in", "in_show"}},       {12, {"portal_out", "out_show"}},
        {52, {"t_1", "t_2_pass"}},            {86, {"stand", "show"}},     {24, {"stand", "show"}},
        {220, {"stand", "sleep", "excite", "move", "spurt", "win", "attack_03_c2"}},
        {222, {"start_stand2"}},              {225, {"goal_stand"}},       {241, {"conveyor241_stand"}},
    };
    for (const Case& c : cases) {
        TileSprite* t = add(TileConst(c.kind), AnimalColor3);
        // An assertion rather than an expectation, because the loop below dereferences the
        // skeleton.
        ASSERT_NE(t->getSpine(), nullptr) << c.kind;
        for (const std::string& a : c.animations) EXPECT_NE(t->getSpine()->findAnimation(a), nullptr) << c.kind << " " << a;
    }
}

TEST_F(TileFamiliesTest, SignsAndTheChameleonCompleteAtOnceWhatTheyDoNotPlay) {
    for (int32_t kind : {222, 223, 224, 225, 230, 241, 84}) {
        TileSprite* t = add(TileConst(kind));
        const std::string name = std::to_string(kind);
        t->active(TileSprite::Animation().setCallback(log.note(name)));
        t->show(TileSprite::Animation().setCallback(log.note(name)));
        // No frame is stepped before this check, so both callbacks must have come from inside the
        // two calls. Nothing may be left in the queue either, or later requests would wait behind
        // it.
        EXPECT_EQ(log.count(name), 2) << kind;
        EXPECT_TRUE(t->animations().empty()) << kind;
    }
}

// Covers the interruption of a running show, with a plain picture first and a skeleton second. The
// old request must be settled before the new one takes over.
TEST_F(TileFamiliesTest, AShowCutShortByANewRequestCallsBackOnceAndTheNewOnePlays) {
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "skeleton" : "picture");
        if (drawn) addSkeletonFile("gem", {"stand", "special"});
        TileSprite* t = add(Animal);
        const std::string tag = drawn ? "d" : "p";
        t->show(TileSprite::Animation().setCallback(log.note("show" + tag)));
        // Three frames put the show in mid-play, so there is something to cut short.
        step(3);
        t->color(TileSprite::Animation().setColor(AnimalColor4).setCallback(log.note("color" + tag)));
        // Checked without stepping: the colour request itself has to call the show back. The scale
        // must be back at 1 too, or a piece interrupted while growing would stay at the wrong
        // size.
        EXPECT_EQ(log.count("show" + tag), 1);
        EXPECT_FLOAT_EQ(t->getScale(), 1.f);
        step(3);
        EXPECT_EQ(log.count("color" + tag), 1);
        EXPECT_EQ(t->getItemColor(), AnimalColor4);
        // Enough time for the show to have ended by itself; the count must still be 1, which
        // proves the cut animation does not report a second time.
        stepSeconds(1.f);
        EXPECT_EQ(log.count("show" + tag), 1);
        t->removeFromParent();
        TileSprite::resetForTests();
    }
}

TEST_F(TileFamiliesTest, APortalPlaysMergedPassesFasterAndCallsEachBackOnce) {
    addSkeletonFile("portal", {"portal_in", "in_show"});
    TileSprite* t = add(PortalEnter);
    // Holding the queue keeps the first pass from starting, so all three requests meet there and
    // merge into one entry with times 3.
    t->pauseAnimation();
    for (int i = 0; i < 3; ++i) t->active(TileSprite::Animation().setCallback(log.note("pass")));
    EXPECT_EQ(t->animations().size(), 1u);
    EXPECT_EQ(t->animations().front().getTimes(), 3);
    t->resumeAnimation();
    // The speed follows the merged count: three passes play at three times the rate. Each of the
    // three callers is still called back, and the speed then returns to 1 so that later plays are
    // not rushed.
    EXPECT_FLOAT_EQ(t->getSpine()->getTimeScale(), 3.f);
    stepSeconds(2.f);
    EXPECT_EQ(log.count("pass"), 3);
    EXPECT_FLOAT_EQ(t->getSpine()->getTimeScale(), 1.f);
}

TEST_F(TileFamiliesTest, LinkedConveyorPortalsShareOneLookWhateverTheSkeletonHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> animations;
        // With two looks the second pair gets index 2. With a single one the count wraps and both
        // pairs get 1. Without a skeleton the indexes still advance as if there were two.
        int32_t first, second; // indexes of two pairs made one after the other
    };
    const std::vector<Case> cases = {
        // The skeleton file, once written, stays for the later cases.
        {"no skeleton", {}, 1, 2},
        {"two looks", {"t_1", "t_1_pass", "t_2", "t_2_pass"}, 1, 2},
        {"one animation", {"t_1"}, 1, 1},
    };
    board({"- -", "- -"});
    for (int r = 0; r < 2; ++r) {
        GameItemData* enter = logic->getCell(at(r, 0));
        GameItemData* exit = logic->getCell(at(r, 1));
        // Entrance and exit name each other's cell in offsets, which is what links the pair. Row 0
        // links (0,0) with (0,1), row 1 links (1,0) with (1,1).
        enter->insert(ConveyorPortalEnter).offsets = {at(r, 1)};
        exit->insert(ConveyorPortalExit).offsets = {at(r, 0)};
        enter->insert(TileConst(133));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case expects its first pair to get index 1, so what earlier cases left in the
        // class and the managers has to go first.
        TileSprite::resetForTests();
        resetManagers();
        if (!c.animations.empty()) addSkeletonFile("portal_belt", c.animations);
        TileBoard view(logic.get());
        std::vector<int32_t> got;
        for (int r = 0; r < 2; ++r) {
            auto* enter = static_cast<TileConveyorPortal*>(add(ConveyorPortalEnter));
            auto* exit = static_cast<TileConveyorPortal*>(add(ConveyorPortalExit));
            // Both halves are in the map before either refreshes, so a lookup of the partner by
            // cell and layer can succeed whichever goes first. Here the exit does, and the
            // entrance must end up with the same index.
            view.tiles[{at(r, 0), TileZOrderConveyorPortalEnter}] = enter;
            view.tiles[{at(r, 1), TileZOrderConveyorPortalExit}] = exit;
            exit->refreshWithLogic(logic.get(), at(r, 1));
            enter->refreshWithLogic(logic.get(), at(r, 0));
            EXPECT_EQ(enter->getAnimationIndex(), exit->getAnimationIndex());
            got.push_back(enter->getAnimationIndex());
            // The first case has no skeleton to turn, so the rotation is checked only where there
            // is one.
            if (enter->getSpine()) {
                EXPECT_FLOAT_EQ(enter->getSpine()->getRotation(), 90.f);
            }
        }
        EXPECT_EQ(got, (std::vector<int32_t>{c.first, c.second}));
        scene->removeAllChildren();
        logic->boardView = nullptr;
    }
    // Minus one is the answer for a pair of kinds that gives no turn, as distinct from 0, which is
    // a valid turn of no quarters.
    EXPECT_EQ(TileConveyorPortal::quarterTurns(ConveyorPortalExit, TileConst(141)), -1);
    EXPECT_EQ(TileConveyorPortal::quarterTurns(ConveyorPortalEnter, TileConst(129)), 0);
}

// The request names two cells, entrance first and exit second. The hole takes the tiles listed at
// the entrance, shrinks them away, and asks the board to refresh the exit.
TEST_F(TileFamiliesTest, AWormHoleCarriesThePieceWithItsCoversToTheExit) {
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "skeleton" : "no skeleton");
        if (drawn) addSkeletonFile("black_hole", {"stand", "show"});
        TileBoard view(logic.get());
        TileSprite* hole = add(TileConst(86));
        // References are needed because the piece and the lock leave the scene during the trip and
        // their parents are read afterwards.
        eng::RefPtr<TileSprite> piece(add(Animal));
        eng::RefPtr<TileSprite> lock(add(Locker));
        eng::RefPtr<TileSprite> other(add(Animal));
        view.tiles[{at(0, 0), TileZOrderItem}] = piece.get();
        view.tiles[{at(0, 0), TileZOrderLocker}] = lock.get();
        // A bystander in another cell: it must stay both in the map and in the scene.
        view.tiles[{at(1, 1), TileZOrderItem}] = other.get();
        const std::string name = drawn ? "travel d" : "travel";
        hole->active(TileSprite::Animation().setLogic(logic.get()).setCoord({at(0, 0), at(0, 2)}).setCallback(log.note(name)));
        // Checked before any frame: the tiles leave the map inside the call, so nothing else can
        // find them at the entrance while they shrink.
        EXPECT_EQ(view.tiles.size(), 1u) << "the entrance's piece and lock are in transit";
        step(6);
        EXPECT_LT(piece->getScale(), 1.f);
        stepSeconds(1.5f);
        EXPECT_EQ(log.count(name), 1);
        EXPECT_EQ(piece->getParent(), nullptr);
        EXPECT_EQ(lock->getParent(), nullptr);
        EXPECT_NE(other->getParent(), nullptr);
        // The exit gets one refresh for each travel layer, including layers for which the entrance
        // held no tile, so that nothing stale is left showing there.
        EXPECT_EQ(view.refreshed.size(), TileWormHole::travelLayers().size());
        for (const auto& r : view.refreshed) EXPECT_EQ(r.first, at(0, 2));
        scene->removeAllChildren();
    }
}

TEST_F(TileFamiliesTest, TheHeroFindsItsNextCellAndFaceAlongTheRoad) {
    // Row 0: hero at (0,0), a road going right (233), then a road turning down
    // (241), then the goal below it; row 1 holds a road going up (230) that
    // leads nowhere.
    board({"220 - - -", "- - - -"});
    logic->getCell(at(0, 1))->insert(TileConst(233));
    logic->getCell(at(0, 2))->insert(TileConst(241));
    logic->getCell(at(1, 2))->insert(ExplorePoint).kind = TileConst(223);
    logic->getCell(at(1, 0))->insert(TileConst(232));
    struct Case {
        IntCoord from;
        IntCoord next; // NPOS: none
    };
    // Standing beside a road is not enough: (0,3) touches the turning road at (0,2) but gets no
    // next cell. The goal is different: (1,3) has no road of its own and still reaches the goal
    // next to it.
    const std::vector<Case> cases = {
        {at(0, 0), at(0, 1)},
        {at(0, 1), at(0, 2)},
        {at(0, 2), at(1, 2)}, // no road enters from here: the goal
        {at(1, 3), at(1, 2)},
        {at(0, 3), IntCoord::NPOS},
        {at(5, 5), IntCoord::NPOS}, // off the board
    };
    for (const Case& c : cases) {
        const GameItemData* n = TileExploreHero::getNext(logic.get(), c.from);
        // A null result is mapped to NPOS, so that "no next cell" compares like any other case.
        EXPECT_EQ(n ? n->coord : IntCoord::NPOS, c.next) << c.from.row << "," << c.from.column;
    }
    EXPECT_TRUE(TileExploreHero::checkFinishing(logic->getCell(at(1, 2))));
    // The face is a sign, 1 or -1, and a cell without a road falls back to 1.
    EXPECT_EQ(TileExploreHero::getFaceDirection(logic.get(), at(0, 1)), 1);
    EXPECT_EQ(TileExploreHero::getFaceDirection(logic.get(), at(1, 0)), -1);
    EXPECT_EQ(TileExploreHero::getFaceDirection(logic.get(), at(1, 1)), 1); // no road
}

TEST_F(TileFamiliesTest, TheHeroWalksStandsWithoutANextCellAndSleepsWhenIdle) {
    addSkeletonFile("path_roles", {"stand", "sleep", "excite", "move", "win", "spurt"});
    board({"220 - -"});
    logic->getCell(at(0, 1))->insert(TileConst(233));
    TileBoard view(logic.get());
    auto* hero = static_cast<TileExploreHero*>(add(ExploreHero));
    view.tiles[{at(0, 0), TileZOrderItem}] = hero;
    hero->refreshWithLogic(logic.get(), at(0, 0));

    // A broken request is what makes the hero take a step. The kind of step is decided inside the
    // call, so lastStep can be read before any frame; the position follows while the step plays.
    hero->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 0)).setCallback(log.note("step")));
    EXPECT_EQ(hero->lastStep(), TileExploreHero::kStateMoving);
    stepSeconds(1.f);
    EXPECT_EQ(log.count("step"), 1);
    EXPECT_EQ(hero->getPosition(), view.toPosition(at(0, 1)));

    // From the road's end there is no next cell: no step.
    hero->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 2)).setCallback(log.note("stand")));
    EXPECT_EQ(hero->lastStep(), State::Stand);
    stepSeconds(1.f);
    EXPECT_EQ(log.count("stand"), 1);
    EXPECT_EQ(hero->getPosition(), view.toPosition(at(0, 1)));

    // Idle requests merge away while another plays.
    hero->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 2)).setCallback(log.note("busy")));
    // The merged request is called back at once and adds nothing to the queue, which still holds
    // only the busy one.
    hero->active(TileSprite::Animation().setCallback(log.note("merged")));
    EXPECT_EQ(log.count("merged"), 1);
    EXPECT_EQ(hero->animations().size(), 1u);
    stepSeconds(1.f);

    // Nine seconds without requests bring a sleep.
    stepSeconds(TileExploreHero::kIdleSeconds - 1.5f);
    EXPECT_NE(hero->getSpine()->getAnimationName(0), "sleep");
    stepSeconds(1.f);
    EXPECT_EQ(hero->getSpine()->getAnimationName(0), "sleep");
}

// The next cell alone picks the step. Its barrier is the sum of the levels in the way: 0 lets the
// hero walk, 1 is broken through, 2 or more is only attacked, and a goal makes it spurt.
TEST_F(TileFamiliesTest, AWalkStepMovesAttacksBreaksThroughOrSpurtsByTheNextCell) {
    addSkeletonFile("path_roles", {"stand", "move", "spurt", "attack_03_a", "attack_03_b", "attack_03_c2"});
    struct Case {
        const char* name;
        std::function<void(GameItemData&)> next;
        int32_t step;
        int32_t barrier;
    };
    const std::vector<Case> cases = {
        {"plain road", [](GameItemData&) {}, TileExploreHero::kStateMoving, 0},
        {"chest of two", [](GameItemData& c) { c.insert(Chest).kind = TileConst(282); }, TileExploreHero::kStateAttack, 2},
        {"chain and furball", [](GameItemData& c) {
             // One chain level and one furball level add up to 2, so this is an attack although
             // neither cover alone would need more than one hit.
             c.insert(Locker).level = 1;
             c.insert(Furball).level = 1;
         }, TileExploreHero::kStateAttack, 2},
        {"last level", [](GameItemData& c) { c.insert(Chest).level = 1; }, TileExploreHero::kStateBreak, 1},
        {"goal", [](GameItemData& c) { c.insert(ExplorePoint).kind = TileConst(223); }, TileExploreHero::kStateSpurt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new logic for each case, so that the covers of the last one do not add to the barrier.
        // No board view is registered on it, and the steps must play and call back without one.
        logic = std::make_unique<GameBoardLogic>();
        board({"220 1:1"});
        GameItemData* next = logic->getCell(at(0, 1));
        next->insert(TileConst(233));
        c.next(*next);
        EXPECT_EQ(TileExploreHero::barrierLevel(next), c.barrier);
        auto* hero = static_cast<TileExploreHero*>(add(ExploreHero));
        hero->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 0)).setCallback(log.note(c.name)));
        EXPECT_EQ(hero->lastStep(), c.step);
        // Only the spurt to the goal marks the hero as finished.
        EXPECT_EQ(hero->finished(), c.step == TileExploreHero::kStateSpurt);
        stepSeconds(1.f);
        EXPECT_EQ(log.count(c.name), 1);
        scene->removeAllChildren();
    }
}

// The hero and the piece in front swap places on a plain step and on a
// break-through of a chain or chest; an attack that does not break through moves neither.
TEST_F(TileFamiliesTest, TheHeroAndThePieceInFrontSwapWhenTheHeroGetsThrough) {
    addSkeletonFile("path_roles", {"stand", "move", "attack_03_a", "attack_03_b", "attack_03_c2"});
    struct Case {
        const char* name;
        std::function<void(GameItemData&)> next;
        bool swapped;
    };
    const std::vector<Case> cases = {
        {"plain road", [](GameItemData&) {}, true},
        {"last chest level", [](GameItemData& c) { c.insert(Chest).level = 1; }, true},
        {"last chain level", [](GameItemData& c) { c.insert(Locker).level = 1; }, true},
        {"chest of two", [](GameItemData& c) { c.insert(Chest).kind = TileConst(282); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic = std::make_unique<GameBoardLogic>();
        board({"220 1:1"});
        GameItemData* next = logic->getCell(at(0, 1));
        next->insert(TileConst(233));
        c.next(*next);
        TileBoard view(logic.get());
        auto* hero = static_cast<TileExploreHero*>(add(ExploreHero));
        TileSprite* piece = add(TileConst(1), AnimalColor1);
        // Tiles are not placed when they are added, so both get their cell's position by hand; the
        // checks below compare against these.
        hero->setPosition(view.toPosition(at(0, 0)));
        piece->setPosition(view.toPosition(at(0, 1)));
        view.tiles[{at(0, 0), TileZOrderItem}] = hero;
        // The hero can only swap with a piece that the board view can find, so the piece is listed
        // in its item layer.
        view.tiles[{at(0, 1), TileZOrderItem}] = piece;
        hero->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 0)));
        stepSeconds(2.f);
        // On a plain road the hero ends at (0,1) and the piece at (0,0). Against the chest of two
        // both must be back where they began, even if the attack moved the hero meanwhile.
        EXPECT_EQ(hero->getPosition(), view.toPosition(at(0, c.swapped ? 1 : 0)));
        EXPECT_EQ(piece->getPosition(), view.toPosition(at(0, c.swapped ? 0 : 1)));
        scene->removeAllChildren();
    }
}

TEST_F(TileFamiliesTest, ThePowerGemWakesAHeroOfEitherKind) {
    for (int32_t kind : {220, 221}) {
        SCOPED_TRACE(kind);
        board({"24:2 -"});
        logic->getCell(at(0, 1))->set(TileConst(kind));
        TileBoard view(logic.get());
        TileSprite* gem = add(ExplorePower, AnimalColor2);
        TileSprite* hero = add(TileConst(kind));
        view.tiles[{at(0, 1), TileZOrderItem}] = hero;
        gem->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 0)).setCallback(log.note("gem")));
        // The hero is locked inside the call, before the gem's effect has played, and the lock
        // must be released by the end. A lock left behind would show as a count above 0.
        EXPECT_EQ(hero->getLockCount(), 1);
        stepSeconds(2.f);
        // Both passes log under the same name, so the second one expects a total of 2.
        EXPECT_EQ(log.count("gem"), kind == 220 ? 1 : 2);
        EXPECT_EQ(hero->getLockCount(), 0);
        EXPECT_EQ(hero->getLastState(), 0);
        scene->removeAllChildren();
        // The view lives until the end of the pass and so outlasts this logic. This is the case
        // that forgetLogic exists for.
        logic = std::make_unique<GameBoardLogic>();
    }
}

// Covers three effects that cannot play: an unknown name, a kind without a shader effect, and a
// missing logic. Each reports failure through its return value and still calls back, so a caller
// may wait on the callback alone.
TEST_F(TileFamiliesTest, NamedAndShaderEffectsCallBackOnceWhenNothingPlaysThem) {
    TileSprite* t = add(Animal);
    EXPECT_EQ(t->addAniPlayerEffect("no_such_effect", nullptr, 0, log.note("player")), nullptr);
    EXPECT_FALSE(t->addShaderEffect(logic.get(), None, log.note("shader")));
    EXPECT_FALSE(t->addShaderEffect(nullptr, Wrap, log.note("shader")));
    stepSeconds(0.5f);
    EXPECT_EQ(log.count("player"), 1);
    EXPECT_EQ(log.count("shader"), 2);
}

TEST_F(TileFamiliesTest, LineHalvesFlyToTheFirstCoinBlockWithLevelsOrFourteenCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // These are distances in cells, while the 14 in the rows is the coin block's kind. In the
        // second case the blocks at columns 0 and 4 are each 2 cells from column 2. In the third
        // the locked block is skipped and that half flies the full 14.
        std::array<int, 2> cells; // first half (left or down), second half
        bool row;
    };
    const std::vector<Case> cases = {
        {"nothing to aim at", {"1:1 1:2 54:3 1:4 1:5"}, {14, 14}, true},
        {"a coin block each side", {"14 1:2 54:3 1:4 14"}, {2, 2}, true},
        {"a locked coin block is passed", {"14+7 1:2 54:3 14 1:5"}, {14, 1}, true},
        {"column: down first", {"14", "1:1", "55:3", "14"}, {1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic = std::make_unique<GameBoardLogic>();
        board(c.rows);
        // The row cases start in the middle column. The column case starts at row 2, with one
        // block a single row below and another two rows above, hence {1, 2}.
        const IntCoord from = c.row ? at(0, 2) : at(2, 0);
        // The first half flies left in a row but down in a column, where rows count upwards, so
        // its direction is -1 in one and 1 in the other.
        EXPECT_EQ(TileMissile::flightCells(logic.get(), from, c.row, c.row ? -1 : 1), c.cells[0]);
        EXPECT_EQ(TileMissile::flightCells(logic.get(), from, c.row, c.row ? 1 : -1), c.cells[1]);
    }
    // Drawn: the piece hides, two halves fly out and leave once they have burst.
    addSkeletonFile("remove_horizontal", {"item3_stand", "item3_bomb", "item3_bomb2"});
    logic = std::make_unique<GameBoardLogic>();
    board(cases[1].rows);
    TileSprite* t = add(Missile, AnimalColor3);
    t->broken(TileSprite::Animation().setLogic(logic.get()).setCoord(at(0, 2)).setCallback(log.note("line")));
    // Counts the skeletons attached to the tile other than its own, which is how the flying halves
    // appear.
    auto halves = [t] {
        int n = 0;
        for (eng::Node* child : t->getChildren()) n += dynamic_cast<qk::Spine*>(child) && child != t->getSpine();
        return n;
    };
    // Checked before any frame: the piece must vanish in the same call that launches the halves,
    // or both would be seen together.
    EXPECT_FALSE(t->getSpine()->isVisible());
    EXPECT_EQ(halves(), 2);
    stepSeconds(2.f);
    EXPECT_EQ(halves(), 0);
    EXPECT_EQ(log.count("line"), 1);
}

// A line made without a colour draws one of the six and wears that colour's
// skin from the start: it never asks its skeleton for a colour-0 skin.
TEST_F(TileFamiliesTest, ALineWithoutAColourWearsTheSkinOfTheColourItDraws) {
    datapack::SkeletonWriter writer;
    writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
    // Only skins 1 to 6 are written, so a request for any other number would leave a message in
    // the log.
    for (int c = 1; c <= 6; ++c) {
        datapack::SkeletonWriter::Attachment piece;
        piece.slot = TileSprite::DEFAULT_SLOT_NAME;
        piece.name = "piece";
        writer.attachment("skin_" + std::to_string(c), piece);
    }
    writer.animation("stand", 0.5f);
    addSkeleton(writer, "remove_vertical");
    skel::resetForTests();
    // Hides the fixture's call log in this test. It has to exist before the tile is made, because
    // the skin is chosen during creation.
    eng::test::LogCapture log;
    TileSprite* line = add(MissileColumn, AnimalColorNone);
    const int32_t colour = int32_t(line->getProperty().color);
    // The colour is drawn, so the test accepts any of the six and then requires the skin to match
    // the one found.
    EXPECT_GE(colour, 1);
    EXPECT_LE(colour, 6);
    ASSERT_NE(line->getSpine(), nullptr);
    const skel::Skin* skin = line->getSpine()->getSkeleton()->getSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getName(), "skin_" + std::to_string(colour));
    EXPECT_FALSE(log.contains("skin not found"));
}

// A skinned wrap calls its broken request back with 1 at the blast's "boom",
// once; a wrap drawn by colour has no such moment and calls back at the end.
TEST_F(TileFamiliesTest, ASkinnedWrapCallsBackWithOneAtItsBoom) {
    datapack::SkeletonWriter writer;
    writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
    datapack::SkeletonWriter::Attachment piece;
    piece.slot = TileSprite::DEFAULT_SLOT_NAME;
    piece.name = "piece";
    // The file has a skin for colour 2 only. That makes the same skeleton serve both passes:
    // colour 2 is skinned, and colour 3 has to be drawn by colour.
    writer.attachment("skin_2", piece);
    writer.event("boom");
    // Every animation carries the event at 0.1 s, so the result does not depend on which of them
    // the blast plays.
    for (const char* name : {"stand", "show", "bomb", "item3_bomb"}) {
        datapack::SkeletonWriter::Animation& anim = writer.animation(name, 0.5f);
        datapack::SkeletonWriter::EventKey key;
        key.time = 0.1f;
        key.name = "boom";
        anim.events.push_back(key);
    }
    addSkeleton(writer, "remove_boom");
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skinned" : "by colour");
        TileSprite* wrap = add(Wrap, skinned ? AnimalColor2 : AnimalColor3);
        ASSERT_NE(wrap->getSpine(), nullptr);
        std::vector<int32_t> values;
        wrap->broken(TileSprite::Animation().setLogic(logic.get()).setCallback(
            [&](int32_t, int32_t value) { values.push_back(value); }));
        stepSeconds(2.f);
        // The whole list is compared, so a second callback at the end of the skinned blast would
        // fail as well as a wrong value.
        EXPECT_EQ(values, (std::vector<int32_t>{skinned ? 1 : 0}));
        scene->removeAllChildren();
    }
}

// The rules advance while the tile plays, so drawing must not change their pace: both rounds have
// to take the same number of frames and reach the same score.
TEST_F(TileFamiliesTest, RuleStepsKeepTheirTimingWithOrWithoutSkeletons) {
    struct Case {
        const char* name;
        TileConst kind;
        const char* file;
        std::vector<std::string> animations;
    };
    const std::vector<Case> cases = {
        {"row line", Missile, "remove_horizontal", {"item5_stand", "item5_bomb", "item5_bomb2"}},
        {"colour bomb", Bird, "powergem", {"ball_stand", "ball_release_part1", "ball_release_part2"}},
    };
    // Each row is the one above shifted by one column, so no two neighbours are alike and no ready
    // match disturbs the score.
    const std::vector<std::string> rows = {"1:1 1:2 1:3 1:4 1:5", "1:2 1:3 1:4 1:5 1:1", "1:3 1:4 1:5 1:1 1:2"};
    for (const Case& c : cases) {
        std::vector<int> frames;
        std::vector<int32_t> scores;
        // Undrawn comes first, since the skeleton file remains once it is written.
        for (bool drawn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (drawn ? " drawn" : " undrawn"));
            TileSprite::resetForTests();
            if (drawn) addSkeletonFile(c.file, c.animations);
            logic = std::make_unique<GameBoardLogic>();
            board(rows);
            GameItemData* special = logic->getCell(at(1, 2));
            special->special = c.kind == Missile ? AnimalRowLine : AnimalBird;
            if (c.kind == Bird) special->item.color = AnimalColorNone;
            // This call turns the prepared cell into a blast and queues its plan. It must succeed
            // before the next line takes the front of the plan list.
            ASSERT_EQ(BombItemLogic::BombItem(logic.get(), at(1, 2), 1, 0.f), c.kind);
            GameBoardActionDataSet* plan = logic->actionArray.list(ActionListPlan).front().get();
            TileSprite* tile = add(c.kind, AnimalColor5);
            EXPECT_EQ(tile->getSpine() != nullptr, drawn);
            tile->broken(testsupport::planRequest(logic.get(), plan, c.kind).setCallback(log.note(c.name)));
            int n = 0;
            // The logic update is called by hand ahead of each frame, and the frames are counted
            // until the tile stops playing. The cap of 2000 turns an endless blast into a failure
            // instead of a hang.
            for (; n < 2000 && tile->isPlaying(); ++n) {
                tile->onLogicUpdate(testsupport::kFrame);
                step();
            }
            frames.push_back(n);
            scores.push_back(logic->score);
            stepSeconds(1.f);
            scene->removeAllChildren();
        }
        // Guards the comparison below: two blasts that ended at once would also have equal frame
        // counts.
        EXPECT_GT(frames[0], 3) << c.name;
        EXPECT_EQ(frames[0], frames[1]) << c.name;
        EXPECT_EQ(scores[0], scores[1]) << c.name;
        // One callback from each round under the shared name.
        EXPECT_EQ(log.count(c.name), 2) << c.name;
    }
}

} // namespace
