/*
 * Checks how tiles that join their neighbours pick their frames: gold floor and moss from four
 * corners, the board outline from twelve pieces. Placeholder sheets give each frame a name, so a
 * test can tell by name which one was chosen. build() turns text rows into a logic board, puts the
 * views and then refreshes them from the logic; the tests read the chosen frames from
 * getSeamless(), getStroke() or the skeleton tracks. One test goes on to change a cell and plays
 * the change on its view, to see the neighbour redraw.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/model/GameItemData.h"
#include "boardview/tiles/TileSprite.h"
#include "datapack/PlaceholderWriter.h"
#include "datapack/SkeletonWriter.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrameCache.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "support/BoardFixture.h"
#include "support/TileBoardStub.h"
#include "support/TileKit.h"
#include "veskCore/component/animation/Spine.h"

namespace {

using testsupport::at;
using testsupport::TileBoardStub;
using Corners = std::array<int, 4>;

class TileJoinsTest : public testsupport::TileBoardTest {
protected:
    void SetUp() override {
        // The base set-up runs first, because the sheets are added through the fixture.
        TileBoardTest::SetUp();
        for (const char* folder : {"golds", "infection"}) {
            std::vector<std::string> names;
            // Numbers 3 to 22 give twenty frames per folder, which covers each corner number the
            // cases expect.
            for (int n = 3; n <= 22; ++n) names.push_back(std::string(folder) + "/" + std::to_string(n) + ".png");
            addSheet(folder, names);
        }
        addSheet("imgs", {"img/1.png", "img/2.png", "img/3.png", "img/4.png", "img/5.png", "img/6.png", "img/7.png"});
        // The outline's frames are put in the cache here; for the corner folders the test only
        // provides the files.
        eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist");
    }
    // A placeholder sheet "plist/<name>.plist" of the frames.
    void addSheet(const std::string& name, const std::vector<std::string>& frames) {
        datapack::PlaceholderSheet sheet;
        sheet.texture = name + ".png";
        sheet.size = 8;
        for (const std::string& f : frames) {
            datapack::PlaceholderFrame frame;
            frame.name = f;
            sheet.frames.push_back(frame);
        }
        std::string text, error;
        std::vector<uint8_t> png;
        // An ASSERT in a helper leaves the helper only. After a failed write the sheet is missing,
        // but the test that called it goes on.
        ASSERT_TRUE(datapack::writePlaceholderSheet(sheet, text, png, error)) << error;
        add("plist/" + name + ".plist", text);
        add("plist/" + name + ".png", png);
    }

    // A board of the rows, a view of the kind in the layer of every cell holding it.
    void build(const std::vector<std::string>& rows, TileConst kind, int layer) {
        board = std::make_unique<TileBoardStub>(scene);
        testsupport::fillBoard(board->logic, rows);
        for (GameItemData* cell : board->logic.itemBook.page.items) {
            // A kind can be one of the cell's layers or the cell's own item, so both are asked.
            // Null cells are skipped.
            if (cell && (cell->has(kind) || cell->is(kind))) board->put(cell->coord, layer, kind);
        }
        // Refreshing is a second pass, after the views have been put, so no tile is refreshed
        // while its neighbours are still being added. The inner pair of the key is handed over in
        // swapped order to form the coordinate.
        for (const auto& [key, tile] : board->tiles) {
            tile->refreshWithLogic(&board->logic, IntCoord(key.first.second, key.first.first, 0));
        }
    }

    // A missing sprite counts as not showing the frame, so a corner that was never drawn fails the
    // expectation instead of crashing.
    static bool shows(const eng::Sprite* sprite, const std::string& frame) {
        return sprite && sprite->getSpriteFrame()->getName() == frame;
    }
    // Corners run top left, top right, bottom left, bottom right. With a neighbour on top only,
    // corners 0 and 1 change to 11 and 14 while 2 and 3 keep 21 and 22.
    static void expectCorners(const TileSprite* tile, const std::string& folder, const Corners& numbers) {
        ASSERT_NE(tile, nullptr);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(shows(tile->getSeamless().corners[k].get(), folder + "/" + std::to_string(numbers[k]) + ".png"))
                << "corner " << k << " should be " << numbers[k];
        }
    }
};

TEST_F(TileJoinsTest, GoldFloorAndMossCornersFollowTheirNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Corners centre;
    };
    // Each corner looks at the two sides it touches and the diagonal between them. In the last
    // case the top left has neither side and stays 19, the top right has only its right side and
    // gives 15, the bottom left has only the bottom and gives 17, and the bottom right has both
    // sides and the diagonal and gives 6. With both sides but no diagonal, the top left gives 7
    // instead of 3.
    const std::vector<Case> cases = {
        {"alone", {"1:1 1:2 1:3", "1:2 1:1+X 1:2", "1:3 1:2 1:1"}, {19, 20, 21, 22}},
        {"top only", {"1:1 1:2+X 1:3", "1:2 1:1+X 1:2", "1:3 1:2 1:1"}, {11, 14, 21, 22}},
        {"all eight", {"1:1+X 1:2+X 1:3+X", "1:2+X 1:1+X 1:2+X", "1:3+X 1:2+X 1:1+X"}, {3, 4, 5, 6}},
        {"top and left, no diagonal", {"1:1 1:2+X 1:3", "1:2+X 1:1+X 1:2", "1:3 1:2 1:1"}, {7, 14, 13, 22}},
        {"right and bottom", {"1:1 1:2 1:3", "1:2 1:1+X 1:2+X", "1:3 1:2+X 1:1+X"}, {19, 15, 17, 6}},
    };
    struct Kind {
        TileConst kind;
        int layer;
        const char* folder;
    };
    for (const Kind& k : {Kind{GoldFloor, TileZOrderGoldFloor, "golds"}, Kind{Moss, TileZOrderMoss, "infection"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.folder) + ": " + c.name);
            std::vector<std::string> rows = c.rows;
            for (std::string& row : rows) {
                // Puts the number of the kind in place of each X, so one table serves both kinds.
                // The loop ends because the digits put in never contain an X.
                for (size_t p; (p = row.find('X')) != std::string::npos;) row.replace(p, 1, std::to_string(k.kind));
            }
            build(rows, k.kind, k.layer);
            const TileSprite* centre = board->at(at(1, 1), k.layer);
            ASSERT_NE(centre, nullptr);
            EXPECT_EQ(centre->getSeamless().folder, k.folder);
            EXPECT_EQ(centre->getSprite(), nullptr) << "drawn from corners only";
            expectCorners(centre, k.folder, c.centre);
        }
    }
}

TEST_F(TileJoinsTest, ALaidGoldFloorAndASpreadOrRemovedMossRedrawTheirNeighbours) {
    struct Case {
        const char* name;
        TileConst kind;
        int layer;
        const char* folder;
        int32_t state;
        Corners neighbour;
    };
    // The neighbour is the centre cell, seen after its right-hand cell has changed. Joined on the
    // right it shows 15 and 18 in its right corners; alone it shows 19 to 22.
    const std::vector<Case> cases = {
        {"gold floor laid", GoldFloor, TileZOrderGoldFloor, "golds", TileSprite::State::Active, {19, 15, 21, 18}},
        {"moss spread", Moss, TileZOrderMoss, "infection", TileSprite::State::Active, {19, 15, 21, 18}},
        {"moss removed", Moss, TileZOrderMoss, "infection", TileSprite::State::Broken, {19, 20, 21, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string k = std::to_string(c.kind);
        build({"1:1 1:2 1:3", "1:2 1:1+" + k + " 1:2+" + k, "1:3 1:2 1:1"}, c.kind, c.layer);
        expectCorners(board->at(at(1, 1), c.layer), c.folder, {19, 15, 21, 18});
        // The rules change the cell before the view plays: a new element
        // there is not yet in the cell's layers, a removed one is gone.
        GameItemData* cell = board->logic.getCell(at(1, 2));
        // Takes the element out of the right-hand cell's data while its view stays on the board.
        cell->eraseAny({c.kind});
        // The corners expected for a laid or spread element are the same as the starting ones.
        // Redrawing the centre from the emptied cell first takes them away, so the check at the
        // end can pass only if the animation joins them again.
        if (c.state == TileSprite::State::Active) board->at(at(1, 1), c.layer)->seamlessWithLogic(at(1, 1), &board->logic);
        TileSprite* changed = board->at(at(1, 2), c.layer);
        testsupport::CallLog log{frameNo};
        changed->addAnimation(c.state, TileSprite::Animation().setLogic(&board->logic).setCoord(at(1, 2)).setCallback(log.note("done")));
        stepSeconds(0.5f);
        // The redraw must not cost the request its callback, nor make it come twice.
        EXPECT_EQ(log.count("done"), 1);
        expectCorners(board->at(at(1, 1), c.layer), c.folder, c.neighbour);
    }
}

TEST_F(TileJoinsTest, TheBoardOutlineRingsTheCellsEdgesWithSpritesOrSkeletonTracks) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::array<int, 12> frames;
    };
    // Pieces 0 to 3 run along the top, 4 to 7 down the sides and 8 to 11 along the bottom; 0 means
    // no piece. A cell above removes the top four. A cell at the bottom left turns piece 6 into
    // frame 7 and removes pieces 8 and 9. The empty list of the surrounded case is twelve zeros.
    const std::vector<Case> cases = {
        {"isolated", {". . .", ". 1:1 .", ". . ."}, {4, 1, 1, 4, 2, 2, 2, 2, 5, 3, 3, 5}},
        {"surrounded", {"1:1 1:2 1:3", "1:2 1:1 1:2", "1:3 1:2 1:1"}, {}},
        {"only above", {". 1:1 .", ". 1:2 .", ". . ."}, {0, 0, 0, 0, 2, 2, 2, 2, 5, 3, 3, 5}},
        {"bottom-left diagonal only", {". . .", ". 1:2 .", "1:1 . ."}, {4, 1, 1, 4, 2, 2, 7, 2, 0, 0, 3, 5}},
    };
    for (bool skeleton : {false, true}) {
        TileSprite::resetForTests();
        if (skeleton) {
            // Every track name: piece variant 0 to 3 plus ten times the frame.
            std::vector<std::string> names = {"stand"};
            for (int frame = 1; frame <= 7; ++frame)
                for (int variant = 0; variant < 4; ++variant) names.push_back(std::to_string(variant + 10 * frame));
            // Frame 4 in variant 2 gives the name "42". With "stand" there are 29 names, from "10"
            // up to "73".
            addSkeletonFile("tile_center", names);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (skeleton ? " with a skeleton" : " with sprites"));
            build(c.rows, Background, TileZOrderFloor);
            const TileSprite* tile = board->at(at(1, 1), TileZOrderFloor);
            ASSERT_NE(tile, nullptr);
            for (size_t i = 0; i < 12; ++i) {
                const int frame = c.frames[i];
                if (skeleton) {
                    // Piece i plays on track i + 1, which leaves track 0 out of the outline.
                    const skel::TrackEntry* track = tile->getSpine()->getState()->getCurrent(int(i) + 1);
                    const std::string name = track && track->getAnimation() ? track->getAnimation()->getName() : "";
                    // A track must have a name exactly when its frame is not 0, so both a missing
                    // piece and a surplus one fail.
                    EXPECT_EQ(name.empty(), frame == 0) << "track " << i + 1;
                    // Piece 6 at frame 7 is variant 2: "72" plays as "71".
                    if (i == 6 && frame == 7) {
                        EXPECT_EQ(name, "71");
                    }
                    // With a skeleton the outline is drawn by tracks alone, and a sprite piece
                    // beside them would draw the edge twice.
                    EXPECT_EQ(tile->getStroke().pieces[i].get(), nullptr);
                } else {
                    const eng::Sprite* piece = tile->getStroke().pieces[i].get();
                    EXPECT_EQ(piece != nullptr, frame != 0) << "piece " << i;
                    if (frame != 0) {
                        EXPECT_TRUE(shows(piece, "img/" + std::to_string(frame) + ".png")) << "piece " << i;
                    }
                }
            }
        }
    }
}

} // namespace
