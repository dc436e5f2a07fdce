#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "boardview/tiles/TileBlockers.h"
#include "boardview/tiles/TileCollectables.h"
#include "boardview/tiles/TileFloors.h"
#include "eng/Label.h"
#include "eng/Sprite.h"
#include "support/TileBoardStub.h"
#include "support/TileKit.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using State = TileSprite::State;
using testsupport::TileBoardStub;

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
    names.push_back("change_04to01");
    for (int k = 130; k <= 141; ++k) {
        names.push_back(qk::Tools::format("conveyor%d_stand", k));
        names.push_back(qk::Tools::format("conveyor%d_move", k));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

class TileElementsTest : public testsupport::TileTest {
protected:
    void SetUp() override {
        TileTest::SetUp();
        board = std::make_unique<TileBoardStub>(scene);
    }
    void TearDown() override {
        board.reset();
        TileTest::TearDown();
    }

    // A skeleton with the slot the views carry pieces in, and events along
    // every animation: "drop" twice, the others once.
    void addElementSkeleton(const std::string& file, const std::vector<std::string>& animations,
                            const std::vector<std::string>& events = {}, float seconds = 0.5f,
                            const std::vector<std::string>& extraSlots = {}) {
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        for (const std::string& slot : extraSlots) writer.slot(slot, "root");
        for (const std::string& e : events) writer.event(e);
        for (const std::string& a : animations) {
            datapack::SkeletonWriter::Animation anim;
            anim.name = a;
            anim.duration = seconds;
            float at = seconds * 0.2f;
            for (const std::string& e : events) {
                datapack::SkeletonWriter::EventKey key;
                key.time = at;
                key.name = e;
                anim.events.push_back(key);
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

    TileSprite::Animation request(int column = 1, int row = 1) {
        IntCoord from, to;
        from.column = column;
        from.row = row;
        to.column = column;
        to.row = row + 1;
        return TileSprite::Animation().setLogic(&board->logic).setCoord(std::vector<IntCoord>{from, to});
    }

    std::unique_ptr<TileBoardStub> board;
};

struct SweepKind {
    int32_t kind;
    AnimalTypeConfig color;
    std::vector<int32_t> params;
};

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

const std::vector<int32_t> kStates = {State::Show,   State::Bomb,    State::Recover,   State::Broken,
                                      State::Active, State::Move,    State::Color,     State::Destroy,
                                      State::Transform, State::Fly,  State::Broken,    State::Active};

// Every request of every element view ends, its callbacks called once,
// whether the skeletons are there or not.
int layerOf(int32_t kind) {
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

void sweep(TileBoardStub& board, const std::function<TileSprite::Animation()>& make,
           const std::function<void(float)>& run) {
    std::map<int32_t, int> calls;
    for (const SweepKind& k : kSweep) {
        const IntCoord cell({1, 1});
        const int layer = layerOf(k.kind);
        eng::RefPtr<TileSprite> tile(TileSprite::create(TileConst(k.kind), k.color, k.params));
        ASSERT_TRUE(tile) << k.kind;
        board.placeTile(cell, layer, tile.get());
        // A piece on the floors and under the covers, for the views that carry or dye it.
        if (layer != TileZOrderItem) board.put(cell, TileZOrderItem, Animal, AnimalColor1);
        for (int32_t state : kStates) {
            tile->addAnimation(state, make().setColor(AnimalColor5).setCallback([&calls, k] { ++calls[k.kind]; }));
        }
        run(6.f);
        EXPECT_EQ(calls[k.kind], int(kStates.size())) << tile->getClassName() << " kind " << k.kind;
        EXPECT_TRUE(tile->animations().empty()) << k.kind;
        for (int l : {layer, int(TileZOrderItem)}) {
            if (BoardTile* left = board.takeTile(cell, l)) left->removeTile();
        }
        tile->removeTile();
        run(0.1f);
    }
}

TEST_F(TileElementsTest, EveryRequestEndsOnceWithAssetsMissing) {
    sweep(*board, [this] { return request(); }, [this](float s) { stepSeconds(s); });
}

TEST_F(TileElementsTest, EveryRequestEndsOnceWithEverySkeleton) {
    const std::vector<std::string> names = allAnimations();
    for (const std::string& file : kFiles) {
        addElementSkeleton(file, names, {"drop", "go", "yuansu", "yuansu2", "close", "boom"}, 0.3f, {"collection"});
    }
    sweep(*board, [this] { return request(); }, [this](float s) { stepSeconds(s); });
}

} // namespace
