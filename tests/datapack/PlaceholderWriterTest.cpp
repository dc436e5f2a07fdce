/*
 * Tests placeholder sheets from their description to pixels on a screen. placeholdersFromJson
 * checks and reads a document, drawPlaceholder draws one frame, and writePlaceholderSheet gives a
 * plist text and a PNG that the engine can load as a sprite sheet. The first tests look at error
 * messages and single frames. The last one puts the demo sheet on disk, builds a 9 by 3 board of
 * sprites from it, renders one frame with the rasterizer and reads colours back from the image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "datapack/PlaceholderWriter.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Platform.h"
#include "eng/Rasterizer.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrameCache.h"
#include "SourceDir.h"

namespace {

namespace fs = std::filesystem;

TEST(PlaceholderWriter, RefusesBadDocumentsWithTheirPlace) {
    // Frames are counted from 0, so the second "a" is reported as frame 1. "size" is a known
    // member with a bad value, while "sizes" is not a member at all.
    const struct {
        const char* json;
        const char* fragment;
    } cases[] = {
        {"[]", "must be an object"},
        {R"({"format":"placeholders","frames":[{"name":"a"}]})", "\"texture\" is required"},
        {R"({"format":"placeholders","texture":"../x.png","frames":[{"name":"a"}]})", "file name beside"},
        {R"({"format":"placeholders","texture":"x.png","frames":[]})", "non-empty array"},
        {R"({"format":"placeholders","texture":"x.png","frames":[{"name":"a","style":"blob"}]})", "frame 0: style"},
        {R"({"format":"placeholders","texture":"x.png","frames":[{"name":"a","colour":"teal"}]})", "frame 0: colour"},
        {R"({"format":"placeholders","texture":"x.png","frames":[{"name":"a","letter":"~"}]})", "no letter"},
        {R"({"format":"placeholders","texture":"x.png","frames":[{"name":"a"},{"name":"a"}]})", "frame 1: the name"},
        {R"({"format":"placeholders","texture":"x.png","size":0,"frames":[{"name":"a"}]})", "\"size\""},
        {R"({"format":"placeholders","texture":"x.png","sizes":3,"frames":[{"name":"a"}]})", "unknown member"},
    };
    for (const auto& c : cases) {
        datapack::PlaceholderSheet sheet;
        std::string error;
        EXPECT_FALSE(datapack::placeholdersFromJson(c.json, sheet, error)) << c.json;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.json << " -> " << error;
    }
}

// The middle pixel of a frame of each style and colour: pieces are filled,
// covers hollow, so a board of them can be told apart.
TEST(PlaceholderWriter, StylesDifferWhereTheEyeLooks) {
    datapack::PlaceholderFrame piece{"p", "piece", 0xE53935, "R"};
    datapack::PlaceholderFrame cover{"c", "cover", 0x9FD8FF, "I"};
    const std::vector<uint8_t> p = datapack::drawPlaceholder(piece, 40);
    const std::vector<uint8_t> c = datapack::drawPlaceholder(cover, 40);
    // 40 is the size both frames are drawn at. Pixel (6, 20) starts at byte (20 * 40 + 6) * 4 =
    // 3224, with red at [0] and alpha at [3].
    auto at = [](const std::vector<uint8_t>& px, int x, int y) { return px.data() + (y * 40 + x) * 4; };
    EXPECT_EQ(at(p, 6, 20)[0], 0xE5); // the piece's colour beside its letter
    EXPECT_EQ(at(p, 6, 20)[3], 255);
    EXPECT_EQ(at(c, 20, 30)[3], 0);   // a cover is hollow
    EXPECT_EQ(at(c, 2, 20)[3], 255);  // and outlined
}

// The demo data's sheet, drawn as a small board through the engine and its rasterizer.
TEST(PlaceholderWriter, ADemoBoardIsReadable) {
    const fs::path source = fs::path(GAME_SOURCE_DIR "/tests/datapack") / ".." / ".." / "assets" / "demo" / "plist" /
                            "imgs.plist.pack.json";
    std::ifstream in(source);
    ASSERT_TRUE(in) << source;
    std::stringstream json;
    json << in.rdbuf();
    datapack::PlaceholderSheet sheet;
    std::string text, error;
    std::vector<uint8_t> png;
    ASSERT_TRUE(datapack::placeholdersFromJson(json.str(), sheet, error)) << error;
    ASSERT_TRUE(datapack::writePlaceholderSheet(sheet, text, png, error)) << error;

    // There is no fixture here, so the test resets the engine itself, before and after.
    eng::resetForTests();
    // The process id keeps runs that overlap out of each other's files.
    const fs::path dir = fs::path(::testing::TempDir()) / ("placeholders_" + std::to_string(::getpid()));
    fs::create_directories(dir / "plist");
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the engine reads them.
    std::ofstream(dir / "plist" / "imgs.plist") << text;
    std::ofstream(dir / "plist" / sheet.texture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    eng::FileUtils::instance()->setSearchPaths({dir.string() + "/"});
    ASSERT_TRUE(eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist"));

    // Frame and design size are both 360 x 120, so one unit is one pixel and positions can be
    // looked up in the image without scaling.
    eng::Platform::setFrameSize(9 * 40, 3 * 40);
    eng::RefPtr<eng::RenderView> view(eng::RenderView::create("board"));
    view->setDesignResolution(9 * 40, 3 * 40, eng::FitPolicy::None);
    eng::Director* director = eng::Director::instance();
    director->setRenderView(view.get());
    director->getRenderer()->setRasterizer(std::make_unique<eng::Rasterizer>());
    eng::Scene* scene = eng::Scene::create();
    director->runFirstScene(scene);
    // Row 0: the six colours; row 1: line, column and wrap pieces and the bird; row 2: covers and floors on cells.
    const std::vector<std::vector<std::string>> rows = {
        {"bubbles/1/1.png", "bubbles/1/2.png", "bubbles/1/3.png", "bubbles/1/4.png", "bubbles/1/5.png",
         "bubbles/1/6.png", "bubbles/1/1.png", "bubbles/1/2.png", "bubbles/1/3.png"},
        {"bubbles/54/1.png", "bubbles/55/2.png", "bubbles/56/3.png", "bubbles/57.png", "bubbles/54/4.png",
         "bubbles/55/5.png", "bubbles/56/6.png", "bubbles/1/4.png", "bubbles/1/5.png"},
        {"bubbles/90.png", "bubbles/7.png", "bubbles/18.png", "bubbles/103.png", "bubbles/121.png",
         "bubbles/301.png", "bubbles/281.png", "bubbles/250.png", "bubbles/13.png"},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Engine y runs upwards and image y downwards: row 0 sits at y = 100 here and at 120 -
            // 100 = 20 in the image, row 2 at 20 here and 100 there.
            const eng::Vec2 at(20 + 40.0f * c, 100 - 40.0f * r);
            eng::Sprite* cell = eng::Sprite::createWithSpriteFrameName((c + r) % 2 ? "img/tile_center.png"
                                                                                   : "img/tile_center_02.png");
            ASSERT_TRUE(cell);
            cell->setScale(40.0f / 72);
            cell->setPosition(at);
            scene->addChild(cell);
            eng::Sprite* item = eng::Sprite::createWithSpriteFrameName(rows[r][c]);
            ASSERT_TRUE(item) << rows[r][c];
            // A 72-unit frame becomes 36 wide in a cell of 40, which leaves 2 pixels of floor on
            // each side.
            item->setScale(36.0f / 72);
            item->setPosition(at);
            // Order 1 keeps the item above the floor cells, which are added at the default order.
            scene->addChild(item, 1);
        }
    }
    // A frame has to run before lastFrame() has this scene to draw.
    director->runFrame(1 / 60.f);
    eng::Image image;
    ASSERT_TRUE(director->getRenderer()->getRasterizer()->drawScreen(director->getRenderer()->lastFrame(), image));
    // Set RASTER_PNG_DIR to keep a picture of the board to look at; the checks do not depend on
    // it.
    if (const char* eyes = std::getenv("RASTER_PNG_DIR")) image.saveToPNG(std::string(eyes) + "/demo_board.png");

    // Left of each piece's letter, the six colours are six different colours.
    std::vector<eng::Color4B> seen;
    for (int c = 0; c < 6; ++c) {
        // 6 pixels into the cell is 4 inside the piece, whose edge is at 2. For the third colour
        // that is the pixel (86, 20).
        const eng::Color4B p = image.pixelAt(40 * c + 6, 20);
        for (const eng::Color4B& s : seen) EXPECT_NE(p, s) << "colour " << c + 1;
        seen.push_back(p);
    }
    // A cover shows the cell through it; a piece does not.
    EXPECT_NE(image.pixelAt(20, 20 + 80 + 10), image.pixelAt(20, 20 + 10));
    EXPECT_EQ(director->getRenderer()->getRasterizer()->faultsForTests().total(), 0);
    // Lets go of the test's own reference before the engine is reset.
    view.reset();
    eng::resetForTests();
    fs::remove_all(dir);
}

} // namespace
