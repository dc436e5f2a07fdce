/*
 * Runs the board's destroy step one update at a time and checks what it leaves behind: cells,
 * statuses, target counts, score, moves and events. An action gets into the destroy list through a
 * cell status that the decision picks up, through a rule helper, or straight through queue().
 * frame() runs one update and only then lets the view finish its animations, and framesToRest()
 * repeats that until the step is idle. A table of setups and checks runs against three kinds of
 * board view, because an action has to end whether or not something animates it. The remaining
 * tests step by hand to see the states in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/model/BoardConstants.h"
#include "board/rules/DestroyItemLogic.h"
#include "board/rules/GameExtandPlayLogic.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"

#include "board/BoardLogicFixture.h"

namespace {

using Action = GameBoardActionDataSet;
using Animation = GameBoardView::TileAnimation;

// A board view that shows tile views where told and holds every animation it
// is asked to play until the test ends (or drops) it.
class AnimatingView : public GameBoardView {
public:
    // A record of one request without its callback. Leaving the callback out matters: the
    // ingredient test drops held animations and expects their callbacks to be released, which a
    // copy kept here would prevent.
    struct Played {
        Animation::Kind kind;
        int32_t type;
        int32_t times;
        std::vector<IntCoord> coords;
    };

    static AnimatingView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new AnimatingView(),
                                 [&](AnimatingView* v) { return v->initWithLogic(logic, nullptr); });
    }

    // Tiles are bare (cell, layer) keys in a set, so showing the same one twice changes nothing.
    void show(const IntCoord& c, int layer) { _tiles.insert({c, layer}); }
    void showAll(const IntCoord& c) {
        for (int layer = TileZOrderFloor; layer < TileZOrderCount; ++layer) show(c, layer);
    }
    bool shows(const IntCoord& c, int layer) const { return _tiles.count({c, layer}) != 0; }

    BoardTile* tileAt(const IntCoord& c, int layer) const override {
        return shows(c, layer) ? token() : nullptr;
    }
    // erase() returns how many keys it removed, so the first take yields the token and a second
    // take of the same tile yields null.
    BoardTile* takeTile(const IntCoord& c, int layer) override {
        return _tiles.erase({c, layer}) ? token() : nullptr;
    }
    // The request is recorded even when it is refused. With animate off the result is false and
    // the callback is not kept, so the logic has to finish the action without it.
    bool playTile(BoardTile*, const TileAnimation& r) override {
        played.push_back(Played{r.kind, r.type, r.times, r.coords});
        if (!animate) return false;
        held.push_back(r);
        return true;
    }
    void playAnimalDestroyEffect(const IntCoord&, AnimalTypeConfig color, bool toTarget) override {
        notes.push_back("destroyEffect " + std::to_string(color) + (toTarget ? " target" : ""));
    }
    // Marks the layer as shown, so a later tileAt() finds the new tile. The note holds the plain
    // numbers of kind and colour, which the chameleon case compares as text.
    BoardTile* buildTile(const IntCoord& c, int layer, TileConst kind, AnimalTypeConfig color) override {
        notes.push_back("buildTileItem " + std::to_string(kind) + " " + std::to_string(color));
        show(c, layer);
        return token();
    }
    void playAddMovesEffect(const IntCoord&, int32_t moves) override {
        notes.push_back("addMoves " + std::to_string(moves));
    }

    // Every held animation reaches its end; a collection in two stages.
    void endAnimations() {
        std::vector<TileAnimation> ending;
        // The list is emptied before a callback runs. A callback may lead to another playTile(),
        // which appends to held; that animation then waits for the next call, and the loop's
        // iterators stay valid.
        ending.swap(held);
        for (TileAnimation& r : ending) {
            if (!r.callback) continue;
            r.callback(1);
            // A collection reports twice: stage 1 ends the action on the board, stage 2 ends the
            // flight to the panel.
            if (r.kind == Animation::Collect) r.callback(2);
        }
    }

    bool animate = true;
    std::vector<Played> played;
    std::vector<TileAnimation> held;
    std::vector<std::string> notes;

private:
    // The address of _token serves only as a non-null answer. There is no BoardTile behind it, so
    // it must not be dereferenced; the overrides here ignore the pointer they are given.
    BoardTile* token() const { return reinterpret_cast<BoardTile*>(const_cast<char*>(&_token)); }
    char _token = 0;
    std::set<std::pair<IntCoord, int>> _tiles;
};

// None leaves the logic with a null boardView, Silent keeps the fixture's own view, and Animating
// puts an AnimatingView in its place.
enum class ViewMode { None, Silent, Animating };

const char* modeName(ViewMode m) {
    switch (m) {
    case ViewMode::None: return "no board view";
    case ViewMode::Silent: return "a view without tile views";
    case ViewMode::Animating: return "an animating view";
    }
    return "";
}

class DestroyTest : public boardtest::BoardLogicTest {
protected:
    const IntCoord A{1, 1};
    const IntCoord B{1, 2};

    // Can be called repeatedly within one test; each call starts from a newly built board. It
    // returns void because ASSERT_NE needs that.
    void buildBoard(ViewMode m) {
        ASSERT_NE(build(), nullptr);
        // Cleared before the mode is looked at, since frame() uses anim whenever it is set and
        // would otherwise reach for the view of the previous board.
        anim = nullptr;
        if (m == ViewMode::Silent) return;
        view->forgetLogic();
        logic->boardView = nullptr;
        if (m == ViewMode::Animating) {
            anim = AnimatingView::create(logic);
            screen->addChild(anim);
            // Only these four cells start with tile views, on all layers. Elsewhere tileAt()
            // answers null until a test calls show(), and an action that needs a view there would
            // wait for it.
            for (const IntCoord& c : {A, B, A.bottom(), A.bottom_right()}) anim->showAll(c);
        }
    }

    GameItemData* at(const IntCoord& c) const { return logic->getCell(c); }

    // Returns the action that now sits in the destroy list, so the caller can still set kind,
    // param, removed or callback before the first frame. Use the pointer only while the action is
    // in the list.
    Action* queue(GameItemActionType type, float budget, const IntCoord& c, const IntCoord& second = IntCoord::NPOS) {
        return logic->actionArray.push(ActionListDestroy, Action::create(type, budget, c, second));
    }

    // Five are wanted, so the single pieces collected in these tests leave the target unfulfilled
    // and still counting.
    void target(const std::string& key) { logic->targetBook.push_back(GameTarget(key, 5)); }
    // Gives -1 for a key without a target, which keeps a missing target apart from one that has
    // counted nothing.
    int32_t counted(const std::string& key) const {
        for (const GameTarget& t : logic->targetBook)
            if (t.name == key) return t.count;
        return -1;
    }

    bool hasCheck(const IntCoord& c) const {
        return std::find(logic->checkList.begin(), logic->checkList.end(), c) != logic->checkList.end();
    }

    // One frame of the destroy step, then the view lets its animations end.
    bool frame() {
        // The result is taken before the animations end, so whatever their callbacks change is
        // first seen by the next update.
        const bool busy = DestroyItemLogic::update(logic);
        if (anim) anim->endAnimations();
        return busy;
    }

    // Frames until the destroy step reports nothing to do; -1 past the cap.
    int framesToRest(int cap = 80) {
        // The result is the number of the first idle frame, counted from 1. A board with nothing
        // to do gives 1, so a positive value means the step came to rest.
        for (int i = 1; i <= cap; ++i)
            if (!frame()) return i;
        return -1;
    }

    AnimatingView* anim = nullptr;
};

// ---- the decision ----

TEST_F(DestroyTest, DecisionQueuesMatchedPiecesAndSetsOffSpecialsOnly) {
    buildBoard(ViewMode::None);
    target("1_2");
    // (0,0) colour 1 matched; (0,1) colour 2 hit; (0,2) a matched colour bomb;
    // (1,0) matched in a chest, (1,1) hit in a crystal bottle; the rest idle.
    at({0, 0})->status = ItemStatusMatched;
    at({0, 1})->status = ItemStatusHit;
    GameItemData* bomb = at({0, 2});
    // A colour bomb has no colour of its own; its special value alone marks it.
    bomb->item.color = AnimalColorNone;
    bomb->special = AnimalBird;
    bomb->status = ItemStatusMatched;
    at({1, 0})->insert(Chest);
    at({1, 0})->status = ItemStatusMatched;
    at({1, 1})->insert(CrystalBottle);
    at({1, 1})->status = ItemStatusHit;

    // Three cells are decided but only two actions are queued: (0,0) and (0,1) get one each, while
    // the bomb at (0,2) is merely set off. The chest and bottle cells are passed over.
    EXPECT_EQ(DestroyItemLogic::_destroyDecision(logic), 3);

    std::vector<IntCoord> matched;
    for (auto& a : logic->actionArray.destroy()) {
        ASSERT_EQ(a->type, BoardActionMatched);
        EXPECT_EQ(a->budget, 12);
        matched.push_back(a->coord1);
        if (a->coord1 == IntCoord{0, 1}) {
            EXPECT_EQ(a->param, AnimalColor2);
            EXPECT_TRUE(a->targetResult) << "the colour-2 target still wants more";
        }
    }
    // The comparison depends on order: actions are queued in the order in which the cells are
    // visited, (0,0) before (0,1).
    EXPECT_EQ(matched, (std::vector<IntCoord>{{0, 0}, {0, 1}}));
    // No frame has run yet, so the target is counted at the decision and not when the removal
    // ends.
    EXPECT_EQ(counted("1_2"), 1);
    EXPECT_EQ(at({0, 0})->status, ItemStatusRemoved);
    EXPECT_EQ(at({0, 1})->status, ItemStatusRemoved);
    EXPECT_TRUE(bomb->specialHit) << "the colour bomb is set off";
    EXPECT_NE(bomb->status, ItemStatusRemoved);
    EXPECT_EQ(at({1, 0})->status, ItemStatusMatched) << "a chest cell is never decided here";
    EXPECT_EQ(at({1, 1})->status, ItemStatusHit) << "nor a crystal bottle cell";
    // Queued cells now have the status Removed and the bomb has specialHit set. That keeps a
    // decision repeated on later frames from queuing or counting them again.
    EXPECT_EQ(DestroyItemLogic::_destroyDecision(logic), 0) << "decided cells are not decided again";
}

// ---- every handler comes to its end, with and without a view ----

class DestroyEndTest : public DestroyTest {
public:
    using DestroyTest::at;
    using DestroyTest::B;
    using DestroyTest::counted;
    using DestroyTest::hasCheck;
    using DestroyTest::queue;
    using DestroyTest::target;
    // The table's lambdas are not members of the fixture, so the protected helpers are made public
    // above, and logic and anim are reached through these two accessors.
    GameBoardLogic* board() const { return logic; }
    AnimatingView* animating() const { return anim; }
    bool callbackRan = false;
};

using T = DestroyEndTest;
// The same cell as A in the fixture, at namespace scope so that the table and its helper functions
// can name it.
const IntCoord kA{1, 1};

// setup runs on a new board before the first frame, check after the step has come to rest. Both
// are called once for each view mode, so neither may rely on what an earlier case left.
struct EndCase {
    const char* name;
    std::function<void(T&)> setup;
    std::function<void(T&)> check;
};

// Puts the kind on the action and leaves the cell alone. Cases that want the piece in the cell as
// well set it themselves; the explore power gem case does not, and the cell is cleared all the
// same.
Action* breakOf(T& t, TileConst kind, bool removed, float budget = -1.f) {
    Action* a = t.queue(BoardActionElementBreak, budget, kA);
    a->kind = kind;
    a->removed = removed;
    return a;
}

void cleared(T& t) { EXPECT_EQ(t.at(kA)->kind, None); }

std::vector<EndCase> endCases() {
    return {
        {"18 matched piece",
         [](T& t) {
             t.target("1_5");
             // Nothing is queued here. The status alone makes the first update decide the cell, so
             // this case covers the way from decision to empty cell.
             t.at(kA)->status = ItemStatusMatched;
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("1_5"), 1);
         }},
        {"23 colour-bomb hit", [](T& t) { t.queue(BoardActionBirdHit, 20, kA, t.B); }, cleared},
        {"28 wave step",
         [](T& t) { t.queue(BoardActionBirdSpreadStep, 5, kA)->callback = [&t]() { t.callbackRan = true; }; },
         [](T& t) { EXPECT_TRUE(t.callbackRan); }},
        {"29 wave piece", [](T& t) { t.queue(BoardActionBirdBirdSpreadStep, 1, kA); }, cleared},
        {"35 light-up floor",
         [](T& t) {
             t.target("4_10");
             t.queue(BoardActionIceHit, -1, kA)->removed = true;
         },
         [](T& t) { EXPECT_EQ(t.counted("4_10"), 1); }},
        {"36 chain lock",
         [](T& t) { t.queue(BoardActionLockHit, -1, kA)->callback = [&t]() { t.callbackRan = true; }; },
         [](T& t) {
             EXPECT_TRUE(t.hasCheck(kA));
             EXPECT_TRUE(t.callbackRan);
         }},
        {"40 ingredient",
         [](T& t) {
             t.target("4_9");
             t.at(kA)->set(Rabbit).values = {0};
             t.at(kA)->status = ItemStatusRemoved;
             t.queue(BoardActionIngredientCollected, -1, kA);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("4_9"), 1);
         }},
        {"44 furball",
         [](T& t) {
             t.target("4_5");
             // The cell still holds its ordinary piece; the count and the entry in the check list
             // both come from the action.
             t.queue(BoardActionFurballRemoved, -1, kA);
         },
         [](T& t) {
             EXPECT_EQ(t.counted("4_5"), 1);
             EXPECT_TRUE(t.hasCheck(kA));
         }},
        {"48 dig mineral, last level",
         [](T& t) {
             t.target("5_8");
             t.at(kA)->set(DigMineral);
             // The helper lowers the level and queues the removal itself, so the case runs from
             // the hit to the empty cell.
             GameExtandPlayLogic::decreaseDigJewel(t.board(), kA, 1.f, true, false);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("5_8"), 1);
         }},
        {"64 honey puddle",
         [](T& t) {
             t.target("5_3");
             t.queue(BoardActionHoney, -1, kA);
         },
         [](T& t) { EXPECT_EQ(t.counted("5_3"), 1); }},
        {"65 fence, removed",
         [](T& t) {
             t.at(kA)->insert(FenceRight);
             Action* a = t.queue(BoardActionFence, -1, kA);
             // The action names the side and the cell stores the fence as a kind of its own; the
             // two have to agree for FenceRight to go.
             a->param = TileSideRight;
             a->removed = true;
         },
         [](T& t) { EXPECT_FALSE(t.at(kA)->has(FenceRight)); }},
        {"66 rafflesia, last level",
         [](T& t) {
             t.target("4_8");
             t.target("4_11");
             // One rafflesia covers four cells and its action names only the first. All four must
             // be emptied, yet each of the two targets counts one, not four.
             for (const IntCoord& c : {kA, kA.right(), kA.bottom(), kA.bottom_right()}) t.at(c)->set(Rafflesia);
             Action* a = t.queue(BoardActionRafflesia, 12, kA);
             a->param = 1;
             a->removed = true;
         },
         [](T& t) {
             for (const IntCoord& c : {kA, kA.right(), kA.bottom(), kA.bottom_right()})
                 EXPECT_EQ(t.at(c)->kind, None);
             EXPECT_EQ(t.counted("4_8"), 1);
             EXPECT_EQ(t.counted("4_11"), 1);
         }},
        {"67 dandelion", [](T& t) { t.queue(BoardActionDandelionHit, 1, kA)->param = 1; }, [](T&) {}},
        {"69 crystal bottle", [](T& t) { t.queue(BoardActionCrystalBottleHit, 1, kA)->param = 1; }, [](T&) {}},
        {"71 chest, removed",
         [](T& t) {
             t.at(kA)->insert(Chest);
             // Starts from a status other than Idle, so the check can tell that removing the chest
             // resets it.
             t.at(kA)->status = ItemStatusDamaged;
             Action* a = t.queue(BoardActionChestHit, -1, kA);
             a->removed = true;
             a->param = 1;
         },
         [](T& t) {
             EXPECT_FALSE(t.at(kA)->hasChest());
             EXPECT_EQ(t.at(kA)->status, ItemStatusIdle);
             EXPECT_TRUE(t.hasCheck(kA));
         }},
        {"71 chest, its last lock revealing a crown that is counted once",
         [](T& t) {
             t.target(GameTargetBook::getName(Crown));
             t.at(kA)->set(Crown);
             // The chest goes on top of the crown in the same cell. Taking off the last lock has
             // to collect the crown too, and only once over all the frames until rest.
             t.at(kA)->insert(Chest);
             Action* a = t.queue(BoardActionChestHit, -1, kA);
             a->removed = true;
             a->param = 1;
         },
         [](T& t) {
             EXPECT_EQ(t.counted(GameTargetBook::getName(Crown)), 1);
             EXPECT_EQ(t.at(kA)->kind, None);
         }},
        {"73 moss",
         [](T& t) {
             t.target("5_7");
             t.queue(BoardActionMossHit, -1, kA);
         },
         [](T& t) { EXPECT_EQ(t.counted("5_7"), 1); }},
        {"75 coin block, removed",
         [](T& t) {
             t.target("4_2");
             t.at(kA)->set(Coin);
             breakOf(t, Coin, true);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("4_2"), 1);
         }},
        {"75 coin block, still standing",
         [](T& t) {
             // The second argument is the stored kind, which carries the level, while kind itself
             // stays CoinAlt. Since removed is false, the block stays and its status goes from Hit
             // back to Idle.
             t.at(kA)->set(CoinAlt, TileConst(CoinAlt + 1));
             t.at(kA)->status = ItemStatusHit;
             breakOf(t, CoinAlt, false);
         },
         [](T& t) {
             EXPECT_EQ(t.at(kA)->kind, CoinAlt);
             EXPECT_EQ(t.at(kA)->status, ItemStatusIdle);
         }},
        {"75 snow, last level",
         [](T& t) {
             t.target("4_1");
             // In the snow test further down, Snow + 1 reads level 1 after losing one level. Snow
             // is therefore one level and Snow - 1 none: the break runs when the last level is
             // already gone.
             t.at(kA)->set(Snow, TileConst(Snow - 1));
             breakOf(t, Snow, true);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("4_1"), 1);
         }},
        {"75 explore power gem", [](T& t) { breakOf(t, ExplorePower, true); }, cleared},
        {"75 spider, still standing",
         [](T& t) {
             t.at(kA)->set(Spider).level = 1;
             t.at(kA)->status = ItemStatusHit;
             breakOf(t, Spider, false);
         },
         [](T& t) { EXPECT_EQ(t.at(kA)->status, ItemStatusIdle); }},
        {"75 poison",
         [](T& t) {
             t.target("36");
             t.at(kA)->set(Poison);
             breakOf(t, Poison, true);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("36"), 1);
             EXPECT_TRUE(t.board()->venomDestroyed);
         }},
        {"75 poison, two frames",
         [](T& t) {
             t.target("36");
             t.at(kA)->set(Poison);
             // The same poison with a countdown of 2 in place of -1. The handler now runs over
             // several frames, and the target must still count one.
             breakOf(t, Poison, true, 2);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.counted("36"), 1);
             EXPECT_TRUE(t.board()->venomDestroyed);
         }},
        {"75 add-move piece of stored kind 67",
         [](T& t) {
             // The offset of the stored kind plus one is the number of moves: AddStep + 2 gives 3,
             // so 20 moves become 23.
             t.at(kA)->set(AddStep, TileConst(AddStep + 2));
             t.at(kA)->status = ItemStatusRemoved;
             breakOf(t, AddStep, true);
         },
         [](T& t) {
             cleared(t);
             EXPECT_EQ(t.board()->movesLeft, 23) << "20 + 3";
             // animating() is null in the other two modes, where there are no notes to look at.
             if (AnimatingView* v = t.animating()) {
                 EXPECT_NE(std::find(v->notes.begin(), v->notes.end(), "addMoves 3"), v->notes.end());
             }
         }},
        {"75 chameleon next to a colour-4 match",
         [](T& t) {
             t.at(kA)->set(Chameleon);
             t.at(kA)->status = ItemStatusRemoved;
             // The colour on the action decides the outcome: with one, the chameleon turns into an
             // ordinary piece of that colour and stays; without one, as in the next chameleon
             // case, the cell is cleared.
             breakOf(t, Chameleon, true)->color = AnimalColor4;
         },
         [](T& t) {
             const GameItemData* c = t.at(kA);
             EXPECT_EQ(c->kind, Animal);
             EXPECT_EQ(c->item.color, AnimalColor4);
             EXPECT_EQ(c->status, ItemStatusIdle);
             EXPECT_TRUE(t.hasCheck(kA)) << "examined for matches again";
             if (AnimatingView* v = t.animating()) {
                 EXPECT_NE(std::find(v->notes.begin(), v->notes.end(), "buildTileItem 1 4"), v->notes.end());
             }
         }},
        {"75 chameleon without colour",
         [](T& t) {
             t.at(kA)->set(Chameleon);
             breakOf(t, Chameleon, true);
         },
         cleared},
        {"75 honey jar",
         [](T& t) {
             t.at(kA)->set(HoneyJar);
             // The jar goes but leaves a puddle. The puddle is kept apart from kind, so the cell
             // can read None and still have it.
             breakOf(t, HoneyJar, true);
         },
         [](T& t) {
             cleared(t);
             EXPECT_TRUE(t.at(kA)->has(HoneyPuddle));
         }},
        {"75 honey jar on a puddle",
         [](T& t) {
             t.target("5_3");
             t.at(kA)->set(HoneyJar);
             // With a puddle already in the cell, the breaking jar counts towards the puddle
             // target.
             t.at(kA)->insert(HoneyPuddle);
             breakOf(t, HoneyJar, true);
         },
         [](T& t) { EXPECT_EQ(t.counted("5_3"), 1); }},
        {"75 rock",
         [](T& t) {
             t.at(kA)->set(Rock);
             breakOf(t, Rock, true);
         },
         cleared},
        {"75 battery",
         [](T& t) {
             t.at(kA)->set(Battery).values = {2};
             breakOf(t, Battery, false);
         },
         [](T& t) { EXPECT_EQ(t.at(kA)->kind, Battery); }},
        {"75 butterfly leaving its cell",
         [](T& t) {
             t.at(kA)->set(Butterfly);
             t.at(kA)->status = ItemStatusRemoved;
             breakOf(t, Butterfly, true);
         },
         cleared},
        {"75 without a kind",
         [](T& t) {
             // Message boxes pile up across cases and view modes, so they are cleared first;
             // otherwise the check for exactly one would also see older ones.
             eng::test::clearMessageBoxes();
             breakOf(t, None, false);
         },
         [](T&) {
             const auto boxes = eng::test::messageBoxes();
             // Must be an ASSERT: it leaves the lambda before boxes[0] is read from an empty list.
             ASSERT_EQ(boxes.size(), 1u);
             EXPECT_EQ(boxes[0].title, "no itemtype");
             EXPECT_EQ(boxes[0].text, "not itemtype");
         }},
    };
}

TEST_F(DestroyEndTest, EveryActionEndsAndTheStepComesToRest) {
    static const std::vector<EndCase> cases = endCases();
    for (ViewMode m : {ViewMode::None, ViewMode::Silent, ViewMode::Animating}) {
        for (const EndCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + modeName(m));
            eng::test::LogCapture quiet;
            buildBoard(m);
            // One fixture object serves all cases, so a flag set by an earlier case would hide a
            // callback that never ran.
            callbackRan = false;
            c.setup(*this);
            const int frames = framesToRest();
            // EXPECT rather than ASSERT, so one stuck action does not stop the remaining cases
            // from running.
            EXPECT_GT(frames, 0) << "the destroy step never came to rest";
            EXPECT_TRUE(logic->actionArray.destroy().empty());
            EXPECT_EQ(logic->ingredientsInFlight, 0);
            c.check(*this);
        }
    }
}

// ---- waiting for a view ----

TEST_F(DestroyTest, BreakWaitsForItsViewButNotForever) {
    buildBoard(ViewMode::Animating);
    AnimatingView* v = anim;
    at(B)->set(Poison);
    Action* a = queue(BoardActionElementBreak, 2, B);
    a->kind = Poison;
    a->removed = true;
    // buildBoard() showed every layer of B, so the item view has to be taken away for the break to
    // find none.
    v->takeTile(B, TileZOrderItem);

    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(a->state, ActionStateWaiting);
    EXPECT_EQ(a->phase, "waitting");
    EXPECT_EQ(a->budget, 2) << "the countdown waits with the view";

    // The view appears: the break starts with its animation and ends.
    v->show(B, TileZOrderItem);
    frame();
    ASSERT_EQ(v->played.size(), 1u);
    EXPECT_EQ(v->played[0].kind, Animation::Broken);
    // The second coordinate is NPOS because queue() was given no second cell.
    EXPECT_EQ(v->played[0].coords, (std::vector<IntCoord>{B, IntCoord::NPOS}));
    EXPECT_GT(framesToRest(), 0);
    EXPECT_TRUE(logic->actionArray.destroy().empty());
    EXPECT_TRUE(logic->venomDestroyed);

    // A view that never comes: the break still ends, without animation.
    Action* b = queue(BoardActionElementBreak, -1, B);
    b->kind = Rock;
    b->removed = true;
    v->takeTile(B, TileZOrderItem);
    // Forgets the poison's animation, so that an empty list afterwards means the rock's break
    // played nothing.
    v->played.clear();
    eng::test::LogCapture capture;
    const int frames = framesToRest();
    // The wait gives up after roughly 30 frames. The result lies between 31 and 39, well below the
    // cap of 80 at which framesToRest() would return -1.
    EXPECT_GT(frames, 30) << "it waited first";
    EXPECT_LT(frames, 40);
    EXPECT_TRUE(v->played.empty());
    EXPECT_TRUE(capture.contains("no tile view"));
    EXPECT_EQ(at(B)->kind, None);
}

// ---- ingredients in flight ----

TEST_F(DestroyTest, IngredientsInFlightAlwaysComeBackToZero) {
    buildBoard(ViewMode::Animating);
    target("4_9");
    const int hat = GamePlayConfig::getRabbitHatItemType();
    // The hat's layer comes from the configuration; this confirms that it is among the layers the
    // view shows, without which no collect animation could start.
    ASSERT_TRUE(anim->shows(A, hat));
    at(A)->set(Rabbit).values = {1};
    queue(BoardActionIngredientCollected, -1, A);

    // The hat's animation runs: one ingredient in flight until its second stage.
    DestroyItemLogic::update(logic);
    EXPECT_EQ(logic->ingredientsInFlight, 1);
    EXPECT_FALSE(anim->shows(A, TileZOrderItem)) << "the item view is taken off";
    auto isCollect = [](const Animation& r) { return r.kind == Animation::Collect; };
    auto found = std::find_if(anim->held.begin(), anim->held.end(), isCollect);
    ASSERT_NE(found, anim->held.end());
    // The copy keeps the callback alive when held is cleared on the next line. Without it the
    // ingredient would already count as landed, as the dropped animation below shows.
    Animation collect = *found;
    anim->held.clear();
    collect.callback(1);
    DestroyItemLogic::update(logic);
    EXPECT_TRUE(logic->actionArray.destroy().empty()) << "the first stage ends the action";
    EXPECT_EQ(at(A)->kind, None);
    EXPECT_EQ(logic->ingredientsInFlight, 1) << "still flying to the panel";
    collect.callback(2);
    // Stage 2 is reported twice on purpose: the number in flight must stop at 0 rather than fall
    // to -1, and the target must not count again.
    collect.callback(2);
    EXPECT_EQ(logic->ingredientsInFlight, 0);
    EXPECT_EQ(counted("4_9"), 1) << "counted once";

    // A view that drops the animation without ending it lets the count go too.
    at(B)->set(Rabbit).values = {0};
    anim->show(B, hat);
    queue(BoardActionIngredientCollected, -1, B);
    DestroyItemLogic::update(logic);
    EXPECT_EQ(logic->ingredientsInFlight, 1);
    // This destroys the view's only copy of the callback before either stage has run. The number
    // in flight is bound to the callback's lifetime, so it falls to 0 here without another update.
    anim->held.clear();
    EXPECT_EQ(logic->ingredientsInFlight, 0);
    EXPECT_EQ(counted("4_9"), 2);
    EXPECT_GT(framesToRest(), 0) << "and the action ends";

    // A view that plays nothing: collected at once.
    anim->animate = false;
    const IntCoord C = A.bottom();
    at(C)->set(Rabbit);
    anim->show(C, hat);
    queue(BoardActionIngredientCollected, -1, C);
    EXPECT_GT(framesToRest(), 0);
    EXPECT_EQ(logic->ingredientsInFlight, 0);
    EXPECT_EQ(counted("4_9"), 3);
}

// ---- dig mineral ----

TEST_F(DestroyTest, DigMineralHitTwiceWithinFourFramesLosesOneLevel) {
    buildBoard(ViewMode::None);
    GameItemData* mineral = at(A);
    // The level is the offset of the stored kind plus one, so DigMineral + 2 starts at 3.
    mineral->set(DigMineral, TileConst(DigMineral + 2));
    ASSERT_EQ(mineral->level(), 3);
    // A hit as the explosions deal it: refused while the mineral is covered.
    auto hit = [&]() {
        if (mineral->coveredKinds.count(DigMineral)) return;
        mineral->coveredKinds.insert(DigMineral);
        // The third argument scales the score: 1500 times 2 gives the 3000 checked below.
        GameExtandPlayLogic::decreaseDigJewel(logic, A, 2.f, false, false);
    };
    const int32_t score = logic->score;
    hit();
    EXPECT_EQ(mineral->level(), 2);
    EXPECT_EQ(logic->score - score, 3000) << "1500 times the factor";
    EXPECT_NE(mineral->status, ItemStatusRemoved);
    // Each of these four frames is followed by a hit that finds the mineral still covered, so the
    // level stays 2. The fifth frame lifts the cover, and the hit after it brings the level to 1.
    for (int i = 0; i < 4; ++i) {
        frame();
        hit();
    }
    EXPECT_EQ(mineral->level(), 2) << "the hits of the first frames bounce off";
    frame();
    hit();
    EXPECT_EQ(mineral->level(), 1);

    // The last level removes it, without score when asked.
    mineral->coveredKinds.clear();
    const int32_t before = logic->score;
    // With a factor of 0 the score stays as it was, while the level still goes from 1 to 0.
    GameExtandPlayLogic::decreaseDigJewel(logic, A, 0.f, true, false);
    EXPECT_EQ(mineral->level(), 0);
    EXPECT_EQ(mineral->status, ItemStatusRemoved);
    EXPECT_EQ(logic->score, before);
    // back() is the action just queued; those of earlier hits may still be in front of it.
    EXPECT_TRUE(logic->actionArray.destroy().back()->removed);
    EXPECT_GT(framesToRest(), 0);
    EXPECT_EQ(mineral->kind, None);
}

// ---- battery charge and snow ----

TEST_F(DestroyTest, DestroyedPieceDrainsTheBatteriesOfItsColour) {
    buildBoard(ViewMode::None);
    // (0,0) is a colour-1 piece; batteries of colour 1 (charged, empty) and 2.
    GameItemData* same = at({2, 0});
    same->set(Battery).values = {3};
    same->item.color = AnimalColor1;
    GameItemData* empty = at({2, 1});
    empty->set(Battery).values = {0};
    empty->item.color = AnimalColor1;
    GameItemData* other = at({2, 2});
    other->set(Battery).values = {3};
    other->item.color = AnimalColor2;
    std::vector<int32_t> broken;
    // The listener writes to a local vector, so it has to be cancelled before the test returns.
    GameBoardEvent::regist(GameBoardEvent::EVENT_ITEM_BROKEN, [&](GameBoardEvent* e) {
        for (auto& item : e->items) broken.push_back(item.first);
    });

    at({0, 0})->status = ItemStatusMatched;
    DestroyItemLogic::update(logic);  // decided, then the first frame of its removal
    DestroyItemLogic::update(logic);
    GameBoardEvent::cancel(GameBoardEvent::EVENT_ITEM_BROKEN);

    EXPECT_EQ(broken, (std::vector<int32_t>{Animal}));
    // Only the charged battery of the same colour loses a level, 3 to 2. The empty one stays at 0
    // instead of going negative, and the colour-2 battery keeps its 3.
    EXPECT_EQ(same->level(), 2);
    EXPECT_EQ(empty->level(), 0);
    EXPECT_EQ(other->level(), 3);
    int charges = 0;
    for (auto& a : logic->actionArray.destroy()) {
        // The removal of (0,0) may share the list, so other types are skipped. The one charge runs
        // from battery to source: coord1 is the battery, coord2 the destroyed piece.
        if (a->type != BoardActionElementBreak) continue;
        ++charges;
        EXPECT_EQ(a->coord1, (IntCoord{2, 0}));
        EXPECT_EQ(a->coord2, (IntCoord{0, 0}));
        EXPECT_EQ(a->param, 1);
        EXPECT_EQ(a->kind, Battery);
    }
    EXPECT_EQ(charges, 1);

    // Not a piece: no charge.
    at({1, 0})->set(Snow);
    DestroyItemLogic::chargeBattery(logic, {1, 0});
    EXPECT_EQ(same->level(), 2);
    EXPECT_GT(framesToRest(), 0);
}

TEST_F(DestroyTest, BrokenAndBonusEventsCarryTheWorldPosition) {
    struct Heard {
        std::string name;
        std::vector<IntCoord> positions;
        std::vector<int32_t> values;
    };
    std::vector<Heard> heard;
    // Each listener copies the name pointer but refers to heard, so both are cancelled before
    // heard goes out of scope.
    for (const char* name : {GameBoardEvent::EVENT_ITEM_BROKEN, GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS})
        GameBoardEvent::regist(name, [&heard, name](GameBoardEvent* e) {
            heard.push_back({name, e->positions, e->values});
        });
    buildBoard(ViewMode::Animating);
    auto world = [this](const IntCoord& c) {
        // The event carries whole numbers, so the expected position is cut to int32_t in the same
        // way before comparing.
        const eng::Vec2 at = logic->getGameItemWorldPosInView(c);
        return std::vector<int32_t>{int32_t(at.x), int32_t(at.y)};
    };
    // If both cells mapped to one position, an event sent for the wrong cell would go unnoticed.
    ASSERT_NE(world(A), world(B));

    // A crystal, a butterfly and a plain piece breaking.
    const IntCoord C = A.bottom();
    at(A)->set(Crystal).color = AnimalColor2;
    at(B)->set(Butterfly);
    // chargeBattery() announces the broken piece itself, and it does so although this test places
    // no battery.
    for (const IntCoord& c : {A, B, C}) DestroyItemLogic::chargeBattery(logic, c);
    ASSERT_EQ(heard.size(), 3u);
    const IntCoord broken[] = {A, B, C};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(broken[i].toString());
        EXPECT_EQ(heard[i].name, GameBoardEvent::EVENT_ITEM_BROKEN);
        EXPECT_EQ(heard[i].positions, std::vector<IntCoord>{broken[i]});
        EXPECT_EQ(heard[i].values, world(broken[i]));
    }

    // A butterfly leaving its cell in the bonus phase.
    heard.clear();
    logic->bonusPhase = true;
    at(B)->status = ItemStatusRemoved;
    Action* flight = queue(BoardActionElementBreak, -1.f, B);
    flight->kind = Butterfly;
    flight->removed = true;
    EXPECT_GT(framesToRest(), 0);
    GameBoardEvent::cancel(GameBoardEvent::EVENT_ITEM_BROKEN);
    GameBoardEvent::cancel(GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    // The listener for broken items was active during the flight too, so a single entry also shows
    // that no broken event was sent for it.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, GameBoardEvent::EVENT_BONUS_SPECIAL_EFFECTS);
    EXPECT_EQ(heard[0].positions, std::vector<IntCoord>{B});
    EXPECT_EQ(heard[0].values, world(B));
}

TEST_F(DestroyTest, DestroyHandlerTakesOneSnowLevel) {
    buildBoard(ViewMode::None);
    // Two levels of snow. The first call takes it to 1 with removed false, the second to 0 with
    // removed true. No frame runs, so both actions remain in the list, and the call on B must
    // leave it at two.
    at(A)->set(Snow, TileConst(Snow + 1));
    GameExtandPlayLogic::itemDestroyHandler(logic, A);
    EXPECT_EQ(at(A)->level(), 1);
    ASSERT_EQ(logic->actionArray.destroy().size(), 1u);
    EXPECT_FALSE(logic->actionArray.destroy().back()->removed);
    EXPECT_EQ(logic->actionArray.destroy().back()->kind, Snow);
    GameExtandPlayLogic::itemDestroyHandler(logic, A);
    EXPECT_EQ(at(A)->level(), 0);
    EXPECT_TRUE(logic->actionArray.destroy().back()->removed);

    GameExtandPlayLogic::itemDestroyHandler(logic, B);
    EXPECT_EQ(logic->actionArray.destroy().size(), 2u) << "a plain piece holds no snow";
}

} // namespace
