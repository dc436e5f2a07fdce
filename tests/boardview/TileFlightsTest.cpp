/*
 * Runs a TileBird or TileButterfly on a 3 by 3 logic board and checks its flight against the rule
 * data and the views around it. Each test registers skeletons, fills the board, puts views over
 * cells, gives a plan action its colour, kind or carried special, and passes it to broken(). The
 * plan must be complete before that call, since the request is built from it. Frames are then
 * stepped until isPlaying() turns false, with a cap of 600 so that a flight that never ends cannot
 * hang the run. Passing effects are sampled during the steps, and resting states are checked
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/model/GameItemData.h"
#include "board/rules/BombItemLogic.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileButterfly.h"
#include "datapack/SkeletonWriter.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "support/BoardFixture.h"
#include "support/TileBoardStub.h"
#include "support/TileKit.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using testsupport::at;
using testsupport::TileBoardStub;
using Action = GameBoardActionDataSet;

// Gives the animation name on track 0, or an empty string when the tile has no spine, the track
// has no entry or the entry has no animation. Tests can therefore compare names without first
// knowing whether a skeleton was loaded.
std::string trackName(const TileSprite* tile) {
    const qk::Spine* s = tile->getSpine();
    const skel::TrackEntry* entry = s ? s->getState()->getCurrent(0) : nullptr;
    return entry && entry->getAnimation() ? entry->getAnimation()->getName() : std::string();
}

class TileFlightsTest : public testsupport::TileBoardTest {
protected:
    // A skeleton whose animations may fire one event halfway.
    void addSkeletonWith(const std::string& file, const std::vector<std::string>& animations,
                         const std::string& event = {}, const std::vector<std::string>& slots = {},
                         const std::vector<std::string>& skins = {}) {
        // The default slot gets a "piece" region, and each extra skin gets its own "piece"
        // attachment in that same slot. Extra slots hang on the root bone and start with no
        // attachment.
        datapack::SkeletonWriter writer;
        writer.bone("root").slot(TileSprite::DEFAULT_SLOT_NAME, "root", "piece").region(TileSprite::DEFAULT_SLOT_NAME, "piece");
        for (const std::string& slot : slots) writer.slot(slot, "root");
        for (const std::string& skin : skins) {
            datapack::SkeletonWriter::Attachment piece;
            piece.slot = TileSprite::DEFAULT_SLOT_NAME;
            piece.name = "piece";
            writer.attachment(skin, piece);
        }
        // The event is declared once on the skeleton, then keyed in each animation at 0.15 s, half
        // of the 0.3 s duration. An empty name skips both steps, so no key refers to an undeclared
        // event.
        if (!event.empty()) writer.event(event);
        for (const std::string& a : animations) {
            datapack::SkeletonWriter::Animation anim;
            anim.name = a;
            anim.duration = 0.3f;
            if (!event.empty()) {
                datapack::SkeletonWriter::EventKey key;
                key.time = 0.15f;
                key.name = event;
                anim.events.push_back(key);
            }
            writer.animations.push_back(anim);
        }
        addSkeleton(writer, file);
    }

    // A piece view in every board cell holding a piece.
    void putPieces() {
        // Entries of the item list can be null, and cells that hold something other than an Animal
        // get no view here. A test puts its bird, lamp or butterfly itself.
        for (GameItemData* cell : board->logic.itemBook.page.items) {
            if (cell && cell->is(Animal)) board->put(cell->coord, TileZOrderItem, Animal, cell->item.color);
        }
    }
};

TEST_F(TileFlightsTest, AColourBombRaysMarksAndSwingsEachListedCellAndKeepsTheRuleFrames) {
    struct Case {
        const char* name;
        AnimalTypeConfig colour;
        TileConst partner;
        size_t listed;
    };
    // Colour 1 fills the four corners and colour 2 the four sides around the centre, so either
    // lists 4 cells. Colour 6 is nowhere on the board and must list 0, which tests a spread
    // without targets.
    const std::vector<Case> cases = {
        {"colour on the board", AnimalColor1, Animal, 4},
        {"colour absent", AnimalColor6, Animal, 0},
        {"swapped with a wrap", AnimalColor2, Wrap, 4},
    };
    for (const Case& c : cases) {
        std::vector<int> frames;
        // The undrawn pass comes first, so frames[0] is the length without skeletons and frames[1]
        // the length with them.
        for (bool drawn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (drawn ? " drawn" : " undrawn"));
            TileSprite::resetForTests();
            if (drawn) {
                addSkeletonWith("powergem", {"ball_stand", "ball_release_part1", "ball_release_part2", "ball_release_part3"});
                addSkeletonWith("powershot", {"shotout", "select", "dead"}, "shake");
            }
            board = std::make_unique<TileBoardStub>(scene);
            testsupport::fillBoard(board->logic, {"1:1 1:2 1:1", "1:2 57 1:2", "1:1 1:2 1:1"});
            putPieces();
            ASSERT_EQ(BombItemLogic::BombItem(&board->logic, at(1, 1), 1, 0.f), Bird);
            // BombItem leaves its plan at the front of the plan list. Overwriting colour and kind
            // there lets one board serve the three cases without a real swap.
            Action* plan = board->logic.actionArray.list(ActionListPlan).front().get();
            plan->color = c.colour;
            plan->kind = c.partner;
            auto* bird = dynamic_cast<TileBird*>(board->put(at(1, 1), TileZOrderItem, Bird));
            ASSERT_NE(bird, nullptr);
            std::vector<TileSprite*> pieces;
            // The pieces are gathered before the spread starts, and the bird is left out so that
            // its own rotation cannot count as a swinging piece.
            for (const auto& [key, tile] : board->tiles)
                if (tile.get() != bird) pieces.push_back(tile.get());
            bird->broken(testsupport::planRequest(&board->logic, plan, c.partner));
            size_t mostMarks = 0;
            bool swung = false;
            bool released = false;
            int n = 0;
            for (; n < 600 && bird->isPlaying(); ++n) {
                step();
                // Marks and swings are gone again when the spread ends, so the largest count and a
                // sticky flag are kept while stepping. Looking only at the end would miss them.
                mostMarks = std::max(mostMarks, bird->marksShown());
                for (TileSprite* p : pieces) swung = swung || p->getRotation() != 0.f;
                released = released || trackName(bird) == "ball_release_part3";
            }
            frames.push_back(n);
            EXPECT_EQ(bird->targets().size(), c.listed);
            EXPECT_EQ(bird->raysDrawn(), c.listed);
            EXPECT_EQ(bird->marksShown(), 0u);
            for (TileSprite* p : pieces) EXPECT_EQ(p->getRotation(), 0.f) << "a reached piece rests after the spread";
            if (drawn) {
                // Comparing two truth values tests both directions: with 4 listed cells marks must
                // have appeared, and with 0 none may appear.
                EXPECT_EQ(mostMarks > 0, c.listed > 0);
                EXPECT_EQ(swung, c.listed > 0);
                EXPECT_TRUE(released);
            }
            // Applies to the wrap case alone: its listed pieces must end raised to the transform
            // order.
            if (c.partner != Animal) {
                for (const IntCoord& t : bird->targets()) EXPECT_EQ(board->at(t, TileZOrderItem)->getLocalZOrder(), TileBird::kTransformOrder);
            }
            // Clears the views of this pass, so the next board starts on an empty scene.
            scene->removeAllChildren();
        }
        EXPECT_EQ(frames[0], frames[1]) << c.name << ": the drawing never changes the rule steps";
    }
}

TEST_F(TileFlightsTest, AColourBombStopsAndRestsTheMagicLampsItHits) {
    addSkeletonWith("powergem", {"ball_stand", "ball_release_part1", "ball_release_part2", "ball_release_part3"});
    addSkeletonWith("powershot", {"shotout", "select", "dead"}, "shake");
    // The lamp is reached first and hit with the others after the last ray.
    testsupport::fillBoard(board->logic, {"81:1 1:1 1:2", "1:1 57 1:1", "1:2 1:1 1:2"});
    putPieces();
    // putPieces() skips the lamp because its cell is not an Animal, so its view is put by hand.
    auto* lamp = board->put(at(0, 0), TileZOrderItem, MagicLamp, AnimalColor1);
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(BombItemLogic::BombItem(&board->logic, at(1, 1), 1, 0.f), Bird);
    Action* plan = board->logic.actionArray.list(ActionListPlan).front().get();
    plan->color = AnimalColor1;
    auto* bird = dynamic_cast<TileBird*>(board->put(at(1, 1), TileZOrderItem, Bird));
    ASSERT_NE(bird, nullptr);
    bird->broken(testsupport::planRequest(&board->logic, plan, Animal));
    const GameItemData* cell = board->logic.getCell(at(0, 0));
    // The level is copied before the spread. The cell pointer stays live, so the loop below can
    // stop on the very frame in which the hit lowers the level by one.
    const int32_t level = cell->item.level;
    bool swung = false;
    for (int n = 0; n < 600 && bird->isPlaying() && cell->item.level == level; ++n) {
        step();
        swung = swung || lamp->getRotation() != 0.f;
    }
    ASSERT_TRUE(swung) << "the ray reached the lamp";
    ASSERT_EQ(cell->item.level, level - 1) << "the lamp took the hit";
    EXPECT_TRUE(bird->isPlaying()) << "the spread goes on after the hits";
    // Checked on the frame of the hit, while the bird still plays: the lamp's swing must be
    // stopped and its rotation put back at that moment, not when the spread ends.
    EXPECT_EQ(lamp->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(lamp->getRotation(), 0.f);
    // Runs the rest of the spread to show that nothing later sets the lamp swinging again.
    step(600);
    EXPECT_FALSE(bird->isPlaying());
    EXPECT_EQ(lamp->getRotation(), 0.f);
}

TEST_F(TileFlightsTest, AReleasedButterflyFliesOntoItsTargetWithTheSpecialItCarries) {
    struct Case {
        const char* name;
        int32_t carried;
        const char* flight;
        size_t attached;
    };
    // The carried special picks the flight animation and the number of attached parts: none for a
    // plain butterfly, two for either line, one for a wrap.
    const std::vector<Case> cases = {
        {"plain", 0, "move01", 0},
        {"row line", Missile, "move02", 2},
        {"column line", MissileColumn, "move02", 2},
        {"wrap", Wrap, "move03", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileSprite::resetForTests();
        addSkeletonWith("butterfly", {"stand", "move01", "move02", "move03"}, {}, {"yuansu01", "yuansu02"});
        addSkeletonWith("rotation", {"rotation_hengshu", "rotation_zhadan"}, {}, {}, {"item4"});
        board = std::make_unique<TileBoardStub>(scene);
        testsupport::fillBoard(board->logic, {"- 1:1 1:2", "1:2 1:3 1:1", "1:3 1:1 1:2"});
        auto flight = Action::create(BoardActionButterflyFlight, 10000.f, at(0, 0));
        flight->param = c.carried;
        flight->color2 = AnimalColor4;
        // The list takes the action over, and the raw pointer it returns is kept because the
        // flight's target is read back from coord2 at the end.
        Action* plan = board->logic.actionArray.push(ActionListPlan, std::move(flight));
        auto* butterfly = dynamic_cast<TileButterfly*>(board->put(at(0, 0), TileZOrderItem, Butterfly, AnimalColor2));
        ASSERT_NE(butterfly, nullptr);
        const eng::Vec2 start = butterfly->getPosition();
        butterfly->broken(testsupport::planRequest(&board->logic, plan, Butterfly));
        // The target is already chosen when broken() returns, while the view still stands at its
        // start.
        const IntCoord target = butterfly->target();
        ASSERT_FALSE(target.isnpos());
        const eng::Vec2 there = board->toPosition(target);
        EXPECT_EQ(butterfly->getPosition(), start) << "it flies there, not jumps";
        EXPECT_EQ(trackName(butterfly), c.flight);
        EXPECT_EQ(butterfly->attachedCount(), c.attached);
        // Half the arc is stepped so that the rotation is read in mid turn; at the end it must be
        // zero again.
        stepSeconds(TileButterfly::kArcSeconds / 2.f);
        EXPECT_NE(butterfly->getRotation(), 0.f) << "it turns along its arc";
        int n = 0;
        for (; n < 600 && butterfly->isPlaying(); ++n) step();
        // Counting began after the half arc, so the frames left at 60 per second must equal the
        // flight time minus that half. The tolerance of 0.05 s is three frames.
        EXPECT_NEAR(float(n) / 60.f, TileButterfly::kFlightSeconds - TileButterfly::kArcSeconds / 2.f, 0.05f);
        EXPECT_NEAR(butterfly->getPosition().x, there.x, 0.5f);
        EXPECT_NEAR(butterfly->getPosition().y, there.y, 0.5f);
        EXPECT_EQ(butterfly->getRotation(), 0.f);
        EXPECT_EQ(butterfly->attachedCount(), 0u) << "the special leaves on arrival";
        EXPECT_EQ(plan->coord2, target);
        scene->removeAllChildren();
    }
}

} // namespace
