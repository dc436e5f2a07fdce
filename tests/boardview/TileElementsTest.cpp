/*
 * Checks how blockers, covers, collectables and floors answer requests, using a stub board that
 * holds views by cell and layer and a logic object the requests point to. A test puts views on the
 * board, optionally writes skeletons for them, sends a request such as broken or active and steps
 * time until its callback is due. Levels and kinds are often read right after the request, since
 * they change before the animation has played. Skeletons are written before the views that need
 * them are created. The later tests also fill the logic's page of cells, because seeds, belt
 * portals and lifts read or change cells as well as views.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "boardview/tiles/TileBlockers.h"
#include "boardview/tiles/TileCollectables.h"
#include "boardview/tiles/TileFloors.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Sprite.h"
#include "support/TileBoardStub.h"
#include "support/TileKit.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using State = TileSprite::State;
using testsupport::TileBoardStub;

// The files written for the full sweep. A view whose file is not listed here goes through that
// sweep without a skeleton.
const std::vector<std::string> kFiles = {
    "chain",  "icefloor",   "block",         "divide",    "movabledivide", "infected_floor", "impede_01",
    "impede_02", "discolor", "infection",    "sputter",   "movableblock",  "movableblock2",  "mineral",
    "box",    "collection_box", "charge",    "bigblock",  "magic_eye",     "counting_bomb",  "tile_center",
    "flip",   "floor_dyed", "paved",         "belt",      "goldfloor_break", "cain_in",
};

// Every animation name the element views ask for.
std::vector<std::string> allAnimations() {
    std::vector<std::string> names = {
        "stand", "show", "dead", "move", "show_01", "dead_01", "stand_01", "stand_02", "sleep_stand",
        "sleep_to_stand", "stand_to_sleep", "jump_01", "jump_02", "changecolor", "special", "stand_part",
        "show_part", "dead_part", "stand_main", "dead_main", "show1", "show2", "show_02", "effect_01",
    };
    // For i = 3 this adds names such as stand_03, lv03_dead, magiceye_shu_03to04 and
    // change_03to04. Names beyond a view's real levels do no harm, they are simply not asked for.
    for (int i = 0; i <= 4; ++i) {
        for (const char* f : {"stand_0%d", "dead_0%d", "lv0%d_stand", "lv0%d_dead", "move_0%d", "box_0%d_stand",
                              "box_0%d_dead", "chip_0%d", "tip_0%d", "paved_0%d_stand", "paved_0%d_show",
                              "dead_%d", "item0%d_stand", "card0%d_show", "drop_0%d"}) {
            names.push_back(qk::Tools::format(f, i));
        }
        for (const char* lamp : {"heng", "shu", "wrap"}) {
            names.push_back(qk::Tools::format("magiceye_%s_0%d", lamp, i));
            names.push_back(qk::Tools::format("magiceye_%s_0%dto00", lamp, i));
            names.push_back(qk::Tools::format("magiceye_%s_0%dto0%d", lamp, i, i + 1));
        }
        names.push_back(qk::Tools::format("change_0%dto0%d", i, i + 1));
    }
    // The loop's last name is change_04to05, so the step from 4 back to 1 has to be added by hand.
    names.push_back("change_04to01");
    // One pair of names for each of the twelve belt kinds.
    for (int k = 130; k <= 141; ++k) {
        names.push_back(qk::Tools::format("conveyor%d_stand", k));
        names.push_back(qk::Tools::format("conveyor%d_move", k));
    }
    // unique drops only neighbouring duplicates, so the names are sorted first. There are some:
    // stand_01 and stand_02 come from both the fixed list and the loop.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

class TileElementsTest : public testsupport::TileBoardTest {
protected:
    // A skeleton with the slot the views carry pieces in, and events along
    // every animation: "drop" twice, the others once.
    void addElementSkeleton(const std::string& file, const std::vector<std::string>& animations,
                            const std::vector<std::string>& events = {}, float seconds = 0.5f,
                            const std::vector<std::string>& extraSlots = {}) {
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        // These slots get no region, so they exist as places to hang things on but draw nothing.
        for (const std::string& slot : extraSlots) writer.slot(slot, "root");
        for (const std::string& e : events) writer.event(e);
        for (const std::string& a : animations) {
            datapack::SkeletonWriter::Animation anim;
            anim.name = a;
            anim.duration = seconds;
            // Events start at a fifth of the duration and follow a tenth apart. With "drop" alone
            // and one second, the keys lie at 0.2 s and 0.3 s; six events end at 0.7 of the
            // duration, well inside the animation.
            float at = seconds * 0.2f;
            for (const std::string& e : events) {
                datapack::SkeletonWriter::EventKey key;
                key.time = at;
                key.name = e;
                anim.events.push_back(key);
                // The key was copied into the list, so it can be reused with a later time. The
                // second drop shares its time with the next event, which keeps the list in time
                // order.
                if (e == "drop") {
                    key.time = at + seconds * 0.1f;
                    anim.events.push_back(key);
                }
                at += seconds * 0.1f;
            }
            writer.animations.push_back(anim);
        }
        addSkeleton(writer, file);
    }

    // Builds a request from a cell to the one a row below. The braces of IntCoord({r, c}) list the
    // row first while this function takes the column first, hence the named fields: request(1, 1)
    // goes from IntCoord({1, 1}) to IntCoord({2, 1}).
    TileSprite::Animation request(int column = 1, int row = 1) {
        IntCoord from, to;
        from.column = column;
        from.row = row;
        to.column = column;
        to.row = row + 1;
        return TileSprite::Animation().setLogic(&board->logic).setCoord(std::vector<IntCoord>{from, to});
    }
};

// One view of the sweep: the arguments it is created with. An empty params list leaves the view to
// its defaults.
struct SweepKind {
    int32_t kind;
    AnimalTypeConfig color;
    std::vector<int32_t> params;
};

// Each kind may appear once, because sweep counts callbacks per kind and a repeated kind would
// reach twice the expected number.
const std::vector<SweepKind> kSweep = {
    {6, AnimalColorNone, {}},   {16, AnimalColorNone, {}},  {150, AnimalColorNone, {}}, {151, AnimalColorNone, {2}},
    {113, AnimalColorNone, {}}, {103, AnimalColorNone, {}}, {135, AnimalColorNone, {}}, {7, AnimalColorNone, {}},
    {91, AnimalColorNone, {}},  {19, AnimalColorNone, {}},  {26, AnimalColorNone, {}},  {171, AnimalColorNone, {}},
    {192, AnimalColorNone, {}}, {251, AnimalColorNone, {}}, {301, AnimalColorNone, {}}, {31, AnimalColorNone, {}},
    {33, AnimalColorNone, {2}}, {34, AnimalColor2, {}},     {36, AnimalColorNone, {}},  {51, AnimalColorNone, {}},
    {160, AnimalColorNone, {}}, {161, AnimalColorNone, {}}, {14, AnimalColorNone, {}},  {42, AnimalColorNone, {}},
    {46, AnimalColorNone, {}},  {283, AnimalColorNone, {}}, {332, AnimalColorNone, {}}, {291, AnimalColorNone, {}},
    {288, AnimalColorNone, {}}, {107, AnimalColorNone, {2}}, {335, AnimalColorNone, {1}}, {213, AnimalColorNone, {}},
    {265, AnimalColorNone, {}}, {82, AnimalColor3, {2}},    {85, AnimalColor4, {6}},    {321, AnimalColorNone, {1}},
    {17, AnimalColorNone, {}},
};

// Broken and Active come twice, so a view also gets them after its other requests have changed it.
// That makes twelve requests, and twelve callbacks, per kind.
const std::vector<int32_t> kStates = {State::Show,   State::Bomb,    State::Recover,   State::Broken,
                                      State::Active, State::Move,    State::Color,     State::Destroy,
                                      State::Transform, State::Fly,  State::Broken,    State::Active};

// Every request of every element view ends, its callbacks called once,
// whether the skeletons are there or not.
int layerOf(int32_t kind) {
    // Kinds not named here stand on the item layer, even those that other tests place elsewhere. A
    // floor kind added to kSweep needs its case here, or sweep will not put a piece on top of it.
    switch (kind) {
    case 6:
    case 16: return TileZOrderFloor;
    case 150:
    case 151: return TileZOrderFlipFloor;
    case 113: return TileZOrderDyeFloor;
    case 103: return TileZOrderGoldFloor;
    case 135: return TileZOrderConveyorFloor;
    default: return TileZOrderItem;
    }
}

// Tries each kind on the same cell. The caller supplies how a request is made and how time is
// advanced, so the same loop serves with and without skeletons.
void sweep(TileBoardStub& board, const std::function<TileSprite::Animation()>& make,
           const std::function<void(float)>& run) {
    // Outlives the loop because the callbacks write into it by reference.
    std::map<int32_t, int> calls;
    for (const SweepKind& k : kSweep) {
        const IntCoord cell({1, 1});
        const int layer = layerOf(k.kind);
        // The reference keeps the view alive even if one of its requests takes it off the board;
        // it is still asked for its class name and animations afterwards.
        eng::RefPtr<TileSprite> tile(TileSprite::create(TileConst(k.kind), k.color, k.params));
        ASSERT_TRUE(tile) << k.kind;
        board.placeTile(cell, layer, tile.get());
        // A piece on the floors and under the covers, for the views that carry or dye it.
        if (layer != TileZOrderItem) board.put(cell, TileZOrderItem, Animal, AnimalColor1);
        // The requests go out back to back, with no frame in between, so later ones meet a view
        // that is still busy with earlier ones.
        for (int32_t state : kStates) {
            tile->addAnimation(state, make().setColor(AnimalColor5).setCallback([&calls, k] { ++calls[k.kind]; }));
        }
        // Twelve animations of 0.3 s need 3.6 s even when played one after another, so 6 s leaves
        // a margin.
        run(6.f);
        EXPECT_EQ(calls[k.kind], int(kStates.size())) << tile->getClassName() << " kind " << k.kind;
        EXPECT_TRUE(tile->animations().empty()) << k.kind;
        // Clears the cell for the next kind. For an item kind both passes look at the same layer,
        // and the second finds it empty, which the null test covers.
        for (int l : {layer, int(TileZOrderItem)}) {
            if (BoardTile* left = board.takeTile(cell, l)) left->removeTile();
        }
        // The view may have left the board during its requests, in which case the loop above did
        // not reach it.
        tile->removeTile();
        run(0.1f);
    }
}

// No skeleton is written, so requests have to end without an animation's end to wait for.
TEST_F(TileElementsTest, EveryRequestEndsOnceWithAssetsMissing) {
    sweep(*board, [this] { return request(); }, [this](float s) { stepSeconds(s); });
}

TEST_F(TileElementsTest, EveryRequestEndsOnceWithEverySkeleton) {
    const std::vector<std::string> names = allAnimations();
    for (const std::string& file : kFiles) {
        // Any animation of any file fires all six events, with "drop" twice. A view that finishes
        // on an event as well as on the animation's end must still call back once.
        addElementSkeleton(file, names, {"drop", "go", "yuansu", "yuansu2", "close", "boom"}, 0.3f, {"collection"});
    }
    sweep(*board, [this] { return request(); }, [this](float s) { stepSeconds(s); });
}

} // namespace

namespace {

// ---- moves between parents ----

TEST_F(TileElementsTest, SlotMovesCarryAViewAndBringItBackWithItsRequests) {
    addElementSkeleton("floor_dyed", {"stand"});
    const IntCoord cell({2, 3});
    TileSprite* floor = board->put(cell, TileZOrderDyeFloor, TileConst(113));
    TileSprite* piece = board->put(cell, TileZOrderItem, Animal, AnimalColor1);
    // The slot that carries the piece belongs to the skeleton, so without one the moves below
    // would have nothing to work with.
    ASSERT_NE(floor->getSpine(), nullptr);
    int called = 0;
    // The delay keeps this request pending through both moves; it is the one that could get lost
    // or end early.
    piece->show(TileSprite::Animation().setDelay(1.f).setCallback([&] { ++called; }));

    // The view leaves its board layer for the slot but keeps its layer number as local z order,
    // which lets it return to the right layer.
    EXPECT_EQ(floor->pushSlotChild(&board->logic, cell, TileZOrderItem), piece);
    EXPECT_EQ(board->at(cell, TileZOrderItem), nullptr);
    EXPECT_EQ(floor->getSlotChildren().size(), 1u);
    EXPECT_EQ(piece->getLocalZOrder(), int(TileZOrderItem));
    EXPECT_EQ(floor->pushSlotChild(&board->logic, cell, TileZOrderDyeFloor), nullptr) << "never itself";

    // Nothing was taken from the locker layer, so there is nothing to give back, and the piece
    // stays in the slot.
    EXPECT_EQ(floor->pullSlotChild(&board->logic, cell, TileZOrderLocker), nullptr);
    EXPECT_EQ(floor->pullSlotChild(&board->logic, cell, TileZOrderItem), piece);
    EXPECT_EQ(board->at(cell, TileZOrderItem), piece);
    EXPECT_EQ(piece->getPosition(), board->toPosition(cell));
    EXPECT_TRUE(floor->getSlotChildren().empty());
    EXPECT_EQ(called, 0) << "a move is no leaving";
    // Only now does the one second delay run out; the request has survived the trip through the
    // slot.
    stepSeconds(1.2f);
    EXPECT_EQ(called, 1);
}

// The piece and the chain lie on carried layers, the background does not.
TEST_F(TileElementsTest, PackTakesTheListedLayersAndUnpackEntersThemElsewhere) {
    const IntCoord from({1, 1}), to({1, 2});
    TileSprite* belt = board->put(from, TileZOrderConveyorFloor, TileConst(131));
    TileSprite* piece = board->put(from, TileZOrderItem, Animal, AnimalColor2);
    TileSprite* chain = board->put(from, TileZOrderLocker, Locker);
    board->put(from, TileZOrderFloor, Background);

    // With true, pack fills the node with copies, and the cell stays as it was.
    eng::RefPtr<eng::Node> copies(belt->pack(&board->logic, from, true));
    EXPECT_EQ(copies->getChildren().size(), 2u);
    EXPECT_EQ(board->at(from, TileZOrderItem), piece) << "clones leave the views in place";

    // With false, the views themselves move into the node and their board layers fall empty.
    eng::RefPtr<eng::Node> node(belt->pack(&board->logic, from, false));
    ASSERT_EQ(node->getChildren().size(), 2u);
    EXPECT_EQ(board->at(from, TileZOrderItem), nullptr);
    EXPECT_EQ(board->at(from, TileZOrderLocker), nullptr);
    EXPECT_NE(board->at(from, TileZOrderFloor), nullptr) << "the floor is not carried";
    scene->addChild(node.get());
    // Each view enters the layer it came from, at the new cell, and the node is left empty.
    belt->unpack(node.get(), &board->logic, to);
    EXPECT_EQ(board->at(to, TileZOrderItem), piece);
    EXPECT_EQ(board->at(to, TileZOrderLocker), chain);
    EXPECT_EQ(chain->getLocalZOrder(), int(TileZOrderLocker));
    EXPECT_TRUE(node->getChildren().empty());
}

// ---- blockers, covers and collectables ----

struct PlayCase {
    const char* name;
    int32_t kind;
    // Handed to create; where it is given, it sets the level the view starts with.
    std::vector<int32_t> params;
    const char* file;
    int32_t state;
    IntCoord target; // the request's second coordinate
    // The skeleton track to look at. The chest plays its break on track 1, the others on track 0.
    int track;
    const char* played;
    // Read straight after the request, so the level has to change before the animation has run.
    int32_t levelAfter;
    // How far the view's local z order moves at the request; the snow that loses its last level
    // rises by one.
    int zChange;
};

// A break usually plays the animation of the level being left: the fence of kind 171 plays dead_02
// and stands at level 1. The spider uses level 2 for awake and 1 for asleep, so a break sends it
// 2, 1, 0 and a recovery takes it from 1 back to 2. The lamp's names count up while its level
// counts down: 03to04 leaves level 2.
TEST_F(TileElementsTest, RequestsPlayTheirAnimationAndLowerTheLevel) {
    const IntCoord below({2, 1});
    const std::vector<PlayCase> cases = {
        {"fence level 2", 171, {}, "movabledivide", State::Broken, below, 0, "dead_02", 1, 0},
        {"snow level 1 rises", 18, {}, "block", State::Broken, below, 0, "lv01_dead", 0, 1},
        {"snow level 2", 19, {}, "block", State::Broken, below, 0, "lv02_dead", 1, 0},
        {"awake spider falls asleep", 33, {2}, "impede_02", State::Broken, below, 0, "stand_to_sleep", 1, 0},
        {"sleeping spider dies", 33, {1}, "impede_02", State::Broken, below, 0, "dead_01", 0, 0},
        {"spider wakes", 33, {1}, "impede_02", State::Recover, below, 0, "sleep_to_stand", 2, 0},
        {"falling block", 14, {}, "movableblock", State::Broken, below, 0, "dead_02", 1, 0},
        {"rafflesia", 213, {}, "bigblock", State::Broken, below, 0, "dead_03", 2, 0},
        {"chest level 2", 282, {}, "box", State::Broken, below, 1, "box_02_dead", 1, 0},
        {"ice level 3", 92, {}, "icefloor", State::Broken, below, 0, "dead_03", 2, 0},
        {"magic lamp", 82, {3}, "magic_eye", State::Broken, below, 0, "magiceye_shu_03to04", 2, 0},
        {"dandelion fires", 107, {4}, "charge", State::Bomb, below, 0, "stand_04", 4, 0},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        addElementSkeleton(c.file, allAnimations());
        const IntCoord cell({1, 1});
        eng::RefPtr<TileSprite> tile(TileSprite::create(TileConst(c.kind), AnimalColorNone, c.params));
        board->placeTile(cell, TileZOrderItem, tile.get());
        ASSERT_NE(tile->getSpine(), nullptr);
        // Remembered because views start with differing z orders; only the change is compared.
        const int z = tile->getLocalZOrder();
        int called = 0;
        tile->addAnimation(c.state, TileSprite::Animation()
                                        .setLogic(&board->logic)
                                        .setCoord(std::vector<IntCoord>{cell, c.target})
                                        .setCallback([&] { ++called; }));
        EXPECT_EQ(tile->getSpine()->getAnimationName(c.track), c.played);
        EXPECT_EQ(tile->getLevel(), c.levelAfter);
        EXPECT_EQ(tile->getLocalZOrder() - z, c.zChange);
        stepSeconds(1.f);
        EXPECT_EQ(called, 1);
        // Empties the cell before the view is removed, so the next case can use it.
        board->takeTile(cell, TileZOrderItem);
        tile->removeTile();
    }
}

TEST_F(TileElementsTest, AFurballWithoutAMoveAnimationPlaysItsDirection) {
    // Leaves out a plain "move", which is what makes the furball fall back to the numbered ones.
    addElementSkeleton("impede_01", {"stand", "move_01", "move_02", "move_03", "move_04"});
    const struct {
        int column, row;
        const char* played;
    } cases[] = {{1, 0, "move_01"}, {1, 2, "move_02"}, {2, 1, "move_03"}, {0, 1, "move_04"}, {1, 1, "move_04"}};
    TileSprite* furball = board->put(IntCoord({1, 1}), TileZOrderFurball, TileConst(31));
    for (const auto& c : cases) {
        IntCoord to;
        to.column = c.column;
        to.row = c.row;
        furball->active(TileSprite::Animation().setCoord(std::vector<IntCoord>{IntCoord({1, 1}), to}));
        EXPECT_EQ(furball->getSpine()->getAnimationName(0), c.played) << c.column << "," << c.row;
        // Longer than the 0.5 s animation, so the next direction starts with no request left over.
        stepSeconds(0.6f);
        EXPECT_TRUE(furball->animations().empty());
    }
}

TEST_F(TileElementsTest, DropEventsEndTheBookkeepingOnceBeforeTheBreakEnds) {
    // With one second and a single event name, the drops come at 0.2 s and 0.3 s and the animation
    // ends at 1 s. At 0.5 s both drops are past but the break still plays.
    addElementSkeleton("block", allAnimations(), {"drop"}, 1.f);
    TileSprite* snow = board->put(IntCoord({1, 1}), TileZOrderItem, TileConst(20));
    testsupport::CallLog log{frameNo};
    snow->broken(request().setCallback(log.note("broken")));
    stepSeconds(0.5f);
    EXPECT_EQ(log.count("broken"), 1) << "the first drop";
    stepSeconds(1.f);
    EXPECT_EQ(log.count("broken"), 1) << "the second drop and the end call nothing more";
    EXPECT_TRUE(snow->animations().empty());
}

// The first break takes the fence from kind 170 to 169, which is level 0. The second has nothing
// left to lower.
TEST_F(TileElementsTest, AFenceAtLevelZeroChangesNothing) {
    addElementSkeleton("movabledivide", allAnimations());
    TileSprite* fence = board->put(IntCoord({1, 1}), TileZOrderBorderTop, TileConst(170));
    testsupport::CallLog log{frameNo};
    fence->broken(request().setCallback(log.note("first")));
    stepSeconds(1.f);
    ASSERT_EQ(fence->getLevel(), 0);
    const int before = frameNo;
    fence->broken(request().setCallback(log.note("second")));
    stepSeconds(0.2f);
    EXPECT_EQ(fence->getKind(), TileConst(169));
    // Three frames at most, although a break animation would take about 30: the request ends
    // without playing one.
    EXPECT_LE(log.at("second") - before, 3);
}

TEST_F(TileElementsTest, AFenceTurnsToItsEdgeOnlyWithoutAMatchingSkin) {
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skin item_03" : "no skin");
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        // The third side's skin is the one that draws the left edge, so a skeleton having it needs
        // no turn.
        if (skinned) {
            datapack::SkeletonWriter::Attachment a;
            a.slot = TileSprite::DEFAULT_SLOT_NAME;
            a.name = "piece";
            writer.attachment("item_03", a);
        }
        writer.animation("stand_01", 0.5f);
        addSkeleton(writer, "movabledivide");
        TileSprite* fence = board->put(IntCoord({1, 1}), TileZOrderBorderLeft, TileConst(190));
        ASSERT_NE(fence->getSpine(), nullptr);
        // Without the skin the drawing shows the top edge, and 270 degrees bring it to the left.
        EXPECT_FLOAT_EQ(fence->getSpine()->getRotation(), skinned ? 0.f : 270.f);
        EXPECT_FLOAT_EQ(fence->getSpine()->getPositionX(), 0.f);
        fence->removeTile();
        // The next pass writes the same file name with other contents, so what was loaded for this
        // one has to be dropped first.
        TileSprite::resetForTests();
        resetManagers();
    }
}

// A wall sits on the edge its kind names, turned there unless its skin draws the side.
TEST_F(TileElementsTest, AWallSitsOnItsEdge) {
    // The points are the middles of a 70 point cell's edges: top, bottom, left, right. The
    // rotation counts clockwise from the top.
    const struct {
        int32_t kind;
        float x, y, rotation;
    } cases[] = {{25, 35.f, 70.f, 0.f}, {26, 35.f, 0.f, 180.f}, {27, 0.f, 35.f, 270.f}, {28, 70.f, 35.f, 90.f}};
    // Both passes write the file "divide" with different skins, so loaded data is reset before
    // each of them.
    for (bool skinned : {false, true}) {
        TileSprite::resetForTests();
        resetManagers();
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        // The condition includes skinned, so the first pass adds no skin at all.
        for (int side = 1; skinned && side <= 4; ++side) {
            datapack::SkeletonWriter::Attachment a;
            a.slot = TileSprite::DEFAULT_SLOT_NAME;
            a.name = "piece";
            writer.attachment(qk::Tools::format("item_0%d", side), a);
        }
        writer.animation("stand", 0.5f);
        addSkeleton(writer, "divide");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.kind) + (skinned ? " skinned" : ""));
            eng::RefPtr<TileSprite> wall(TileSprite::create(TileConst(c.kind), AnimalColorNone));
            ASSERT_NE(wall->getSpine(), nullptr);
            EXPECT_EQ(wall->getSpine()->getPosition(), eng::Vec2(c.x, c.y));
            // A skin replaces the turn but not the place: the position is the same in both passes.
            EXPECT_FLOAT_EQ(wall->getSpine()->getRotation(), skinned ? 0.f : c.rotation);
        }
    }
}

// The highest level is 4, so from level 1 there is room for three steps. Five asked are cut to
// three, giving level 4 and time scale 3; one step gives level 2 at normal speed. The animation is
// sped up by the steps really taken.
TEST_F(TileElementsTest, ADandelionChargesAsManyStepsAsItHasRoomFor) {
    struct Case {
        int32_t times;
        int32_t levelAfter;
        float timeScale;
    };
    for (const Case& c : {Case{3, 4, 3.f}, Case{5, 4, 3.f}, Case{1, 2, 1.f}}) {
        SCOPED_TRACE(c.times);
        addElementSkeleton("charge", allAnimations());
        TileSprite* dandelion = board->put(IntCoord({1, 1}), TileZOrderDandelion, TileConst(107));
        ASSERT_EQ(dandelion->getLevel(), 1);
        int called = 0;
        dandelion->active(request().setTimes(c.times).setCallback([&] { ++called; }));
        EXPECT_EQ(dandelion->getLevel(), c.levelAfter);
        EXPECT_FLOAT_EQ(dandelion->getSpine()->getTimeScale(), c.timeScale);
        stepSeconds(2.f);
        EXPECT_EQ(called, 1);
        // The faster playback must not outlast the request, or later animations would run too
        // fast.
        EXPECT_FLOAT_EQ(dandelion->getSpine()->getTimeScale(), 1.f);
        board->takeTile(IntCoord({1, 1}), TileZOrderDandelion)->removeTile();
    }
}

TEST_F(TileElementsTest, ABatteryCountsDownItsHitsAndResetsWhenItFires) {
    // The value a battery returns to after firing; its own starting count of 10 comes from the
    // create parameters.
    board->logic.batteryCharge = 12;
    eng::RefPtr<TileSprite> tile(TileSprite::create(TileConst(85), AnimalColor2, {10}));
    auto* battery = static_cast<TileBattery*>(tile.get());
    board->placeTile(IntCoord({1, 1}), TileZOrderItem, battery);
    ASSERT_NE(battery->getLabel(), nullptr);
    EXPECT_EQ(battery->getLabel()->getString(), "10");

    battery->broken(request().setTimes(3));
    // The level takes the three hits at once, while the label follows one number at a time.
    EXPECT_EQ(battery->getLevel(), 7);
    std::vector<std::string> shown;
    // Records the label only when it changes, so the list shows the numbers passed through: a jump
    // from 10 to 7 would miss 9 and 8.
    for (int i = 0; i < 24; ++i) {
        step();
        if (shown.empty() || shown.back() != battery->getLabel()->getString()) shown.push_back(battery->getLabel()->getString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"10", "9", "8", "7"}));

    int called = 0;
    battery->bomb(request().setCallback([&] { ++called; }));
    EXPECT_EQ(battery->getLevel(), 12) << "no skeleton: reset at once";
    EXPECT_EQ(battery->getDisplayed(), 12);
    stepSeconds(0.1f);
    EXPECT_EQ(called, 1);
}

// Colours 1 to 6 have a tint. The refused values include both neighbours of that range, 0 and 7,
// and the tints read belong to its first and last colour.
TEST_F(TileElementsTest, TheBatteryTintIsReadOnlyForTheSixColours) {
    eng::Color3B tint;
    for (int c : {0, 7, -1, 100}) EXPECT_FALSE(TileBattery::labelColor(AnimalTypeConfig(c), tint)) << c;
    ASSERT_TRUE(TileBattery::labelColor(AnimalTypeConfig(1), tint));
    EXPECT_EQ(tint.b, 243);
    ASSERT_TRUE(TileBattery::labelColor(AnimalTypeConfig(6), tint));
    EXPECT_EQ(tint.r, 161);
}

// Kinds 320 to 323 form a ring: 1 steps forward, so 323 wraps to 320, and -1 steps back, so 320
// wraps to 323. Kinds 324 and 325 swap with each other either way. A direction other than 1 or -1
// leaves the kind unchanged.
TEST_F(TileElementsTest, GunsTurnThroughTheirDirections) {
    const struct {
        int32_t kind, direction, after;
    } cases[] = {{323, 1, 320}, {320, 1, 321}, {320, -1, 323}, {322, -1, 321}, {325, 1, 324},
                 {325, -1, 324}, {324, 1, 325}, {321, 0, 321}, {321, 2, 321}};
    for (const auto& c : cases) {
        EXPECT_EQ(int32_t(TileGun::turn(TileConst(c.kind), c.direction)), c.after) << c.kind << " " << c.direction;
    }
}

// The anchor is the centre of the top left cell, (0.5 / columns, 1 - 0.5 / rows). Kind 265 spans
// two columns and three rows, giving 0.25 and 1 - 0.5 / 3 = 5/6; kind 260 covers one cell and
// anchors in its middle.
TEST_F(TileElementsTest, TarotCardsAnchorOnTheirTopLeftCell) {
    const struct {
        int32_t kind;
        float x, y;
    } cases[] = {{260, 0.5f, 0.5f}, {261, 0.5f, 0.75f}, {262, 0.5f, 5.f / 6.f}, {263, 0.25f, 0.5f},
                 {265, 0.25f, 5.f / 6.f}, {266, 1.f / 6.f, 0.5f}, {268, 1.f / 6.f, 5.f / 6.f}};
    for (const auto& c : cases) {
        eng::RefPtr<TileSprite> card(TileSprite::create(TileConst(c.kind), AnimalColorNone));
        EXPECT_FLOAT_EQ(card->getAnchorPoint().x, c.x) << c.kind;
        EXPECT_FLOAT_EQ(card->getAnchorPoint().y, c.y) << c.kind;
    }
}

// The dandelion and the bottle carry their piece unclipped; other carriers keep the slot's clip.
TEST_F(TileElementsTest, DandelionsCarryTheirPieceUnclipped) {
    addElementSkeleton("charge", allAnimations());
    addElementSkeleton("box", allAnimations());
    for (const auto& [kind, clipped] : {std::pair<int32_t, bool>{107, false}, {335, false}, {281, true}}) {
        SCOPED_TRACE(kind);
        eng::RefPtr<TileSprite> carrier(TileSprite::create(TileConst(kind), AnimalColorNone));
        ASSERT_NE(carrier->getSpine(), nullptr);
        // The clip node is there for all three kinds; what differs is whether it clips.
        qk::ClippingNode* clip = carrier->getSpine()->getClipNode(TileSprite::DEFAULT_SLOT_NAME);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->isClippingEnabled(), clipped);
    }
}

// A release sends one seed per target along its flight; each lands as the
// target's main view, and the request ends when the last has landed.
TEST_F(TileElementsTest, ADandelionReleaseFliesASeedToEachTarget) {
    GameItemBook::CellPage& page = board->logic.itemBook.page;
    // Cells are appended row by row, so index i is row i / 3 and column i % 3. The page's size and
    // this order must agree for cells to be found by coordinate.
    page.size = IntSize(3, 3);
    for (int i = 0; i < 9; ++i) {
        GameItemData* cell = GameItemData::create();
        cell->coord = IntCoord({i / 3, i % 3});
        cell->kind = Animal;
        cell->item.color = AnimalColor4;
        page.items.push_back(cell);
    }
    const IntCoord home({1, 1});
    const std::vector<IntCoord> targets = {IntCoord({0, 0}), IntCoord({2, 2}), IntCoord({1, 2})};
    // With no targets there is no landing to wait for, yet the request has to end all the same,
    // already by the first check.
    for (size_t n : {size_t(3), size_t(0)}) {
        SCOPED_TRACE(n);
        TileSprite* dandelion = board->put(home, TileZOrderDandelion, TileConst(107));
        // The request holds a bare pointer to the action, so the action is kept here until the
        // flight is over.
        auto action = GameBoardActionDataSet::create(GameItemActionType(68), home);
        action->coords1.assign(targets.begin(), targets.begin() + std::ptrdiff_t(n));
        int called = 0;
        dandelion->recover(request().setAction(action.get()).setCallback([&] { ++called; }));
        // The dandelion is back at its lowest level as soon as it releases, not when the seeds
        // land.
        EXPECT_EQ(dandelion->getLevel(), 1);
        stepSeconds(0.3f);
        // A seed in the air is not on the board yet; it enters the target's cell when it lands,
        // between 0.3 s and 0.7 s here.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(board->at(targets[i], TileZOrderItem), nullptr) << "still flying";
        EXPECT_EQ(called, n == 0 ? 1 : 0);
        stepSeconds(0.4f);
        EXPECT_EQ(called, 1);
        for (size_t i = 0; i < n; ++i) {
            TileSprite* seed = board->at(targets[i], TileZOrderItem);
            ASSERT_NE(seed, nullptr);
            EXPECT_EQ(seed->getKind(), TileConst(1));
            EXPECT_EQ(seed->getPosition(), board->toPosition(targets[i]));
            EXPECT_EQ(seed->getLocalZOrder(), TileZOrderItem + seed->getLocalZOrderOffset());
            // Clears the targets, so the pass without seeds starts from empty cells.
            board->takeTile(targets[i], TileZOrderItem)->removeTile();
        }
        board->takeTile(home, TileZOrderDandelion)->removeTile();
    }
}

// The card drops in from the top centre over the duration, calls back 0.32 s
// in, and shows its own "cain_in" card; without that skeleton it only fades in.
TEST_F(TileElementsTest, ATarotCardEntersFromTheTopOfTheScreen) {
    // The skeleton file stays once written: the plain entry first.
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "cain_in" : "plain");
        if (drawn) addElementSkeleton("cain_in", {"card05_show"});
        TileSprite* card = board->put(IntCoord({1, 1}), TileZOrderTarot, TileConst(264));
        const eng::Vec2 home = card->getPosition();
        const eng::Size visible = eng::Director::instance()->getVisibleSize();
        testsupport::CallLog log{frameNo};
        const int start = frameNo;
        card->setOpacity(0);
        // The first number is a delay. Drawn, the call comes at 0.2 + 0.32 = 0.52 s, about frame
        // 31; plain, at 0.2 + 0.5 = 0.7 s, frame 42.
        card->enter(0.2f, 0.5f, log.note("entered"));
        // Counts the skeletons directly under the card, which here can only be the "cain_in"
        // effect, as no other file is written.
        auto cardEffects = [card] {
            int n = 0;
            for (eng::Node* child : card->getChildren()) n += dynamic_cast<qk::Spine*>(child) != nullptr;
            return n;
        };
        if (drawn) {
            // Place and opacity are set within the call itself, before the delay has passed.
            EXPECT_EQ(card->getPosition(), eng::Vec2((visible.width - card->getContentSize().width) / 2.f, visible.height));
            EXPECT_EQ(card->getOpacity(), 125);
            stepSeconds(0.22f);
            // At 0.22 s the delay has just ended and the card starts at half size; the tolerance
            // allows for the first frames of growth.
            EXPECT_NEAR(card->getScale(), 0.5f, 0.06f);
        }
        // Brings both passes to 0.75 s in total, past the end of either entry.
        stepSeconds(drawn ? 0.53f : 0.75f);
        EXPECT_EQ(card->getPosition(), home);
        EXPECT_EQ(card->getOpacity(), 255);
        EXPECT_FLOAT_EQ(card->getScale(), 1.f);
        EXPECT_EQ(log.count("entered"), 1);
        EXPECT_NEAR(log.at("entered") - start, drawn ? 31 : 42, 2);
        EXPECT_EQ(cardEffects(), drawn ? 1 : 0);
        board->takeTile(IntCoord({1, 1}), TileZOrderTarot)->removeTile();
    }
}

// No skeleton is written, so the length comes from the action: with a count of 3 the request takes
// about 36 frames, 0.6 s. The kind drops from 288 to 286 at once.
TEST_F(TileElementsTest, ABombedBangerWaitsByItsActionsCount) {
    auto action = GameBoardActionDataSet::create(GameItemActionType(0));
    action->param = 3;
    TileSprite* banger = board->put(IntCoord({1, 1}), TileZOrderItem, TileConst(288));
    testsupport::CallLog log{frameNo};
    const int start = frameNo;
    banger->bomb(request().setAction(action.get()).setCallback(log.note("bomb")));
    EXPECT_EQ(banger->getKind(), TileConst(286));
    stepSeconds(1.f);
    EXPECT_NEAR(log.at("bomb") - start, 36, 2);
}

// ---- floors ----

TEST_F(TileElementsTest, TheBackgroundAlternatesItsLevelSkinAndFrame) {
    // Told apart by their sizes, which the cell's width scales.
    addFrames({"img/tile_center.png"}, 35);
    addFrames({"img/tile_center_02.png"}, 14);
    GameItemData cell;
    // Row 4 plus column 3 is odd, so the view gets level 1 and the second picture, 14 points wide,
    // scaled by 70 / 14 = 5.
    cell.coord = IntCoord({4, 3});
    eng::RefPtr<TileSprite> odd(TileSprite::create(cell, TileZOrderFloor, false));
    EXPECT_EQ(odd->getLevel(), 1);
    ASSERT_NE(odd->getSprite(), nullptr);
    EXPECT_FLOAT_EQ(odd->getSprite()->getScale(), 5.f);
    // An even sum gives level 0 and the first picture, scaled by 70 / 35 = 2.
    cell.coord = IntCoord({4, 4});
    eng::RefPtr<TileSprite> even(TileSprite::create(cell, TileZOrderFloor, false));
    EXPECT_EQ(even->getLevel(), 0);
    ASSERT_NE(even->getSprite(), nullptr);
    EXPECT_FLOAT_EQ(even->getSprite()->getScale(), 2.f);
}

TEST_F(TileElementsTest, AnActiveRequestCutsTheBackgroundsShowShort) {
    addElementSkeleton("tile_center", {"stand", "show"}, {}, 1.f);
    TileSprite* floor = board->put(IntCoord({1, 1}), TileZOrderFloor, Background);
    testsupport::CallLog log{frameNo};
    floor->active(request().setCallback(log.note("first")));
    stepSeconds(0.2f);
    // Taken before the second request without a step in between, so an equal frame number means
    // the first callback ran inside that call.
    const int at = frameNo;
    floor->active(request().setCallback(log.note("second")));
    EXPECT_EQ(log.at("first"), at) << "ended at once";
    EXPECT_EQ(floor->getSpine()->getAnimationName(0), "show");
    // The second show began at 0.2 s and lasts one second, so it is still playing at 0.9 s and
    // over at 1.4 s.
    stepSeconds(0.7f);
    EXPECT_EQ(log.count("second"), 0) << "the first show's end does not end the second";
    stepSeconds(0.5f);
    EXPECT_EQ(log.count("second"), 1);
}

// The first two hits only count and announce the next one on track 1, tip_02 and then tip_03. The
// third plays the turn on track 0, changes kind 151 to 150 and sets the counter back to 0.
TEST_F(TileElementsTest, TheFlipFloorTurnsOnEveryThirdHitCarryingItsCell) {
    addElementSkeleton("flip", allAnimations());
    const IntCoord cell({1, 1});
    TileSprite* floor = board->put(cell, TileZOrderFlipFloor, TileConst(151));
    TileSprite* piece = board->put(cell, TileZOrderItem, Animal, AnimalColor3);
    auto* flip = static_cast<TileFlipFloor*>(floor);
    for (int hit = 1; hit <= 2; ++hit) {
        floor->active(request());
        stepSeconds(0.1f);
        EXPECT_EQ(flip->getCounter(), hit);
        EXPECT_EQ(floor->getSpine()->getAnimationName(1), qk::Tools::format("tip_0%d", hit + 1));
    }
    floor->active(request());
    EXPECT_EQ(floor->getSpine()->getAnimationName(0), "show_01");
    // Checked straight after the request: the piece has to leave the board before the turn starts
    // to show.
    EXPECT_EQ(board->at(cell, TileZOrderItem), nullptr) << "the piece turns with the floor";
    stepSeconds(1.f);
    EXPECT_EQ(floor->getKind(), TileConst(150));
    EXPECT_EQ(flip->getCounter(), 0);
    EXPECT_EQ(piece->getParent() != nullptr, true);
}

TEST_F(TileElementsTest, AFlipFloorWithoutItsSlotHidesTheCellsViews) {
    datapack::SkeletonWriter writer;
    // The skeleton loads but lacks the slot that views are carried in, so the floor cannot take
    // them along.
    writer.bone("root").slot("other", "root", "piece").region("other", "piece");
    writer.animation("stand_02", 0.5f);
    addSkeleton(writer, "flip");
    const IntCoord cell({1, 1});
    board->put(cell, TileZOrderFlipFloor, TileConst(151));
    TileSprite* floor = board->at(cell, TileZOrderFlipFloor);
    std::vector<TileSprite*> views;
    // The kind does not matter here, only the layer does, so one kind fills all seven layers.
    for (int layer : {11, 18, 21, 25, 30, 34, 39}) views.push_back(board->put(cell, layer, Locker));
    TileSprite* border = board->put(cell, TileZOrderBorderTop, TileConst(170));
    TileSprite* hat = board->put(cell, TileZOrderRabbitHat, Locker);
    auto* flip = static_cast<TileFlipFloor*>(floor);
    // False reports that nothing was moved into a slot; the views are hidden in place instead. The
    // border and the hat are not part of what turns and stay visible.
    EXPECT_FALSE(flip->swapToSlot(true, &board->logic, cell));
    for (TileSprite* v : views) EXPECT_FALSE(v->isVisible()) << v->getLocalZOrder();
    EXPECT_TRUE(border->isVisible());
    EXPECT_TRUE(hat->isVisible());
}

// Kinds 130 to 133 run straight, with exit opposite entry, and 134 to 141 are corners. From row 4,
// column 5, kind 135 enters from column 6 of the same row and leaves to row 5 of the same column.
TEST_F(TileElementsTest, BeltsLeadFromTheirEntryToTheirExit) {
    // Column and row steps of the entry and the exit per kind.
    const struct {
        int32_t kind;
        int enterC, enterR, exitC, exitR;
    } cases[] = {{130, 0, 1, 0, -1}, {131, 0, -1, 0, 1}, {132, 1, 0, -1, 0}, {133, -1, 0, 1, 0},
                 {134, 0, 1, -1, 0}, {135, 1, 0, 0, 1},  {136, 0, -1, 1, 0}, {137, -1, 0, 0, -1},
                 {138, 0, -1, -1, 0}, {139, 1, 0, 0, -1}, {140, 0, 1, 1, 0},  {141, -1, 0, 0, 1}};
    const IntCoord at({4, 5});
    for (const auto& c : cases) {
        const IntCoord exit = TileConveyorFloor::toExit(at, TileConst(c.kind));
        const IntCoord enter = TileConveyorFloor::toEnter(at, TileConst(c.kind));
        EXPECT_EQ(exit.column - at.column, c.exitC) << c.kind;
        EXPECT_EQ(exit.row - at.row, c.exitR) << c.kind;
        EXPECT_EQ(enter.column - at.column, c.enterC) << c.kind;
        EXPECT_EQ(enter.row - at.row, c.enterR) << c.kind;
    }
    // The kinds next to either end of the range are no belts and lead back to the cell itself.
    EXPECT_EQ(TileConveyorFloor::toExit(at, TileConst(129)), at);
    EXPECT_EQ(TileConveyorFloor::toEnter(at, TileConst(142)), at);
}

TEST_F(TileElementsTest, AShortBeltAnimationStillSlidesOverThreeTenths) {
    // The animation lasts 0.05 s, about three frames, so a slide timed by it would be over almost
    // at once; the views need 0.3 s, 18 frames.
    addElementSkeleton("belt", {"conveyor135_stand", "conveyor135_move"}, {}, 0.05f);
    const IntCoord from({1, 1}), below({2, 1});
    auto action = GameBoardActionDataSet::create(GameItemActionType(0));
    TileSprite* belt = board->put(from, TileZOrderConveyorFloor, TileConst(135));
    TileSprite* piece = board->put(from, TileZOrderItem, Animal, AnimalColor4);
    testsupport::CallLog log{frameNo};
    const int start = frameNo;
    belt->active(request().setAction(action.get()).setCallback(log.note("slide")));
    // The belt writes its exit cell into the action while handling the request, before anything
    // has moved.
    EXPECT_EQ(action->coord2, below);
    EXPECT_FALSE(static_cast<TileConveyorFloor*>(belt)->isStanding());
    stepSeconds(0.25f);
    // The piece counts as being in its new cell when the slide ends, not when it starts.
    EXPECT_EQ(board->at(below, TileZOrderItem), nullptr);
    stepSeconds(0.2f);
    EXPECT_EQ(board->at(below, TileZOrderItem), piece);
    EXPECT_NEAR(log.at("slide") - start, 18, 2);
}

// Through a conveyor portal the piece's copy leaves its cell clipped at the
// cell's edge while the piece itself slides into the partner cell, clipped to it.
TEST_F(TileElementsTest, ABeltPortalSlidesOutAndInClipped) {
    addElementSkeleton("belt", {"conveyor135_stand", "conveyor135_move"}, {}, 0.5f);
    GameItemBook::CellPage& page = board->logic.itemBook.page;
    page.size = IntSize(3, 3);
    for (int i = 0; i < 9; ++i) {
        GameItemData* cell = GameItemData::create();
        cell->coord = IntCoord({i / 3, i % 3});
        page.items.push_back(cell);
    }
    const IntCoord from({0, 0}), partner({2, 2});
    // The entry cell names its partner and the partner cell holds a belt of its own; both have to
    // be in the logic before the belt is asked to move.
    board->logic.getCell(from)->insert(ConveyorPortalEnter).offsets = {partner};
    board->logic.getCell(partner)->insert(ConveyorFloor).kind = TileConst(135);
    auto action = GameBoardActionDataSet::create(GameItemActionType(0));
    TileSprite* belt = board->put(from, TileZOrderConveyorFloor, TileConst(135));
    TileSprite* piece = board->put(from, TileZOrderItem, Animal, AnimalColor4);
    testsupport::CallLog log{frameNo};
    belt->active(request(0, 0).setAction(action.get()).setCallback(log.note("slide")));
    // The request itself points to the cell below; the portal's partner takes its place.
    EXPECT_EQ(action->coord2, partner);
    // Relies on the order of the container's children: the clipper at the cell being left comes
    // first, the one at the partner second.
    std::vector<eng::ClippingNode*> clippers;
    for (eng::Node* child : board->container->getChildren())
        if (auto* clip = dynamic_cast<eng::ClippingNode*>(child)) clippers.push_back(clip);
    ASSERT_EQ(clippers.size(), 2u);
    EXPECT_EQ(clippers[0]->getPosition(), board->toPosition(from));
    EXPECT_EQ(clippers[1]->getPosition(), board->toPosition(partner));
    ASSERT_EQ(clippers[1]->getChildren().size(), 1u);
    // A clipper holds a single sliding node, and the views hang under that one, hence the two
    // levels.
    const auto& carried = clippers[1]->getChildren().front()->getChildren();
    EXPECT_NE(std::find(carried.begin(), carried.end(), piece), carried.end()) << "the piece itself enters";
    ASSERT_EQ(clippers[0]->getChildren().size(), 1u);
    EXPECT_EQ(clippers[0]->getChildren().front()->getChildren().size(), 1u) << "a copy leaves";
    stepSeconds(0.6f);
    EXPECT_EQ(board->at(partner, TileZOrderItem), piece);
    EXPECT_EQ(log.count("slide"), 1);
    // The clippers serve the slide alone and must be gone with it, or views would pile up on the
    // board with each trip.
    int left = 0;
    for (eng::Node* child : board->container->getChildren()) left += dynamic_cast<eng::ClippingNode*>(child) != nullptr;
    EXPECT_EQ(left, 0);
}

} // namespace

namespace {

// A column of five cells with a lift route down it (route id 7).
class TileLiftTest : public TileElementsTest {
protected:
    // The base sets up the board, so it has to run before the page is filled. The page is 3
    // columns by 5 rows, and the route runs down column 1.
    void SetUp() override {
        TileElementsTest::SetUp();
        GameItemBook::CellPage& page = board->logic.itemBook.page;
        page.size = IntSize(3, 5);
        for (int i = 0; i < 15; ++i) {
            GameItemData* cell = GameItemData::create();
            cell->coord = IntCoord({i / 3, i % 3});
            page.items.push_back(cell);
        }
        for (int row = 0; row < 5; ++row) {
            // The first row gets no previous and the last no next; a missing link is what marks
            // the end of the route.
            RouteLink& link = cell(row)->routeLinks[kRoute];
            if (row < 4) link.next = IntCoord({row + 1, 1});
            if (row > 0) link.previous = IntCoord({row - 1, 1});
        }
    }
    // Ties the cells' links, the lift's tag and the stored direction together; a differing number
    // in one of them would part the lift from its route.
    static constexpr int32_t kRoute = 7;
    // The cell of the route in the given row.
    GameItemData* cell(int row) const { return board->logic.getCell(IntCoord({row, 1})); }

    // A lift of the step count with a piece on it, drawn.
    void placeLift(int row, int32_t steps) {
        // Fills the logic cell as well as the board, because a trip moves both: the cell's
        // contents in the action and the views across the screen.
        GameItem& lift = cell(row)->insert(Lift);
        lift.tag = kRoute;
        lift.values = {steps, 0};
        cell(row)->kind = Animal;
        cell(row)->item.color = AnimalColor3;
        board->put(IntCoord({row, 1}), TileZOrderFloor, Lift);
        board->put(IntCoord({row, 1}), TileZOrderItem, Animal, AnimalColor3);
    }
    // Starts a trip from the row. The caller owns the action, since the request holds a bare
    // pointer to it; a new trip replaces it, so the earlier trip must have ended by then.
    int trip(int row, int& called, std::unique_ptr<GameBoardActionDataSet>& action) {
        action = GameBoardActionDataSet::create(BoardActionLift);
        action->coord1 = IntCoord({row, 1});
        board->at(action->coord1, TileZOrderFloor)
            ->move(TileSprite::Animation().setLogic(&board->logic).setAction(action.get()).setCallback([&called] { ++called; }));
        return frameNo;
    }
};

// Four steps of 0.125 s take 0.5 s. During the trip the cell's contents belong to the action; on
// arrival they enter the last cell and the action is emptied.
TEST_F(TileLiftTest, ALiftCarriesItsCellStepByStepAndTurnsAtTheRoutesEnd) {
    placeLift(0, 4);
    TileSprite* lift = board->at(IntCoord({0, 1}), TileZOrderFloor);
    TileSprite* piece = board->at(IntCoord({0, 1}), TileZOrderItem);
    const float startY = lift->getPositionY();
    int called = 0;
    std::unique_ptr<GameBoardActionDataSet> action;
    trip(0, called, action);
    // The destination is settled when the trip starts, not found step by step.
    EXPECT_EQ(action->coord2, IntCoord({4, 1}));
    EXPECT_NE(action->carried, nullptr) << "the cell travels in the action";
    EXPECT_FALSE(cell(0)->has(Lift));
    stepSeconds(0.125f);
    // One cell in 0.125 s: 70 points, give or take the frame the step starts in.
    EXPECT_NEAR(lift->getPositionY(), startY - 70.f, 70.f / 7.5f);
    stepSeconds(0.45f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(board->at(IntCoord({4, 1}), TileZOrderFloor), lift);
    EXPECT_EQ(board->at(IntCoord({4, 1}), TileZOrderItem), piece);
    EXPECT_TRUE(cell(4)->has(Lift));
    EXPECT_EQ(cell(4)->kind, Animal);
    EXPECT_EQ(action->carried, nullptr);
    EXPECT_EQ(board->logic.liftDestinations, std::vector<IntCoord>{IntCoord({4, 1})});
    EXPECT_EQ(board->logic.liftRouteDirections[kRoute], 1) << "turned at the end";

    // Direction 1 follows the previous links, so this trip climbs from row 4 to row 0, where the
    // direction turns back to 0.
    trip(4, called, action);
    stepSeconds(0.6f);
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(cell(0)->has(Lift));
    EXPECT_EQ(board->logic.liftRouteDirections[kRoute], 0);
}

TEST_F(TileLiftTest, ALiftNearTheEndStopsThereAndNeverLeavesTheRoute) {
    // Four steps are allowed but only two rows are left, so the trip ends at row 4 after two.
    placeLift(2, 4);
    int called = 0;
    std::unique_ptr<GameBoardActionDataSet> action;
    trip(2, called, action);
    EXPECT_EQ(action->coord2, IntCoord({4, 1}));
    stepSeconds(0.6f);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(cell(4)->has(Lift));
    EXPECT_EQ(board->logic.liftRouteDirections[kRoute], 1);

    // Already at the end in the old direction: no trip, only the turn.
    board->logic.liftRouteDirections[kRoute] = 0;
    trip(4, called, action);
    // Shorter than a single step of 0.125 s, so the callback cannot have waited for a movement.
    stepSeconds(0.1f);
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(cell(4)->has(Lift));
    EXPECT_EQ(board->logic.liftRouteDirections[kRoute], 1);
}

// Two steps would take 0.25 s. The board leaves the scene at 0.1 s, and the request still has to
// end once, with the lift's contents left in the action and not lost.
TEST_F(TileLiftTest, ATripCutShortLeavesTheCellInTheAction) {
    placeLift(0, 2);
    int called = 0;
    std::unique_ptr<GameBoardActionDataSet> action;
    trip(0, called, action);
    stepSeconds(0.1f);
    // Holds the container, so that leaving the scene interrupts the trip without destroying the
    // views.
    eng::RefPtr<eng::Node> keep(board->container.get());
    board->container->removeFromParent();
    stepSeconds(0.6f);
    EXPECT_EQ(called, 1);
    ASSERT_NE(action->carried, nullptr);
    EXPECT_TRUE(action->carried->has(Lift));
}

} // namespace
