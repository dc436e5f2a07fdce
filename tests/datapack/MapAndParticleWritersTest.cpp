/*
 * Writes a map and a particle list with the datapack writers, loads them with the engine's own
 * loaders and compares what comes out with what went in. The paths are served by a memory source
 * that SetUp installs, so it has to be in place before a loader runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "datapack/ParticleListWriter.h"
#include "datapack/TmxWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/ParticleSystem.h"
#include "eng/TmxMap.h"

namespace {

class MapAndParticleWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        memory = std::make_shared<eng::MemoryFileSource>();
        eng::FileUtils::instance()->setFileSource(memory);
        // Fixtures are written under the full path, such as /assets/maps/demo.tmx, and loaded as
        // maps/demo.tmx, which this search path completes.
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
    }
    void TearDown() override { eng::resetForTests(); }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

// The writer takes editor (top-down) coordinates; the reader gives bottom-up ones.
TEST_F(MapAndParticleWritersTest, TmxFixtureLoadsWithBottomUpObjectsAndBothEncodings) {
    datapack::TmxMapFile fixture;
    fixture.width = 3;
    fixture.height = 2;
    fixture.tileWidth = 10;
    fixture.tileHeight = 20;
    fixture.properties = {{"title", eng::Value("A \"quoted\" <map> & more")}};
    // The same six gids go in as CSV and as Base64, row by row with 3 to a row; 0 is an empty cell
    // in TMX. The second layer is hidden, so that the visible flag is tested too.
    fixture.layers = {{"csv", datapack::TmxTileLayer::Encoding::Csv, {1, 0, 2, 3, 0, 1}, true, {}},
                   {"b64", datapack::TmxTileLayer::Encoding::Base64, {1, 0, 2, 3, 0, 1}, false, {}}};
    datapack::TmxObject button;
    button.id = 4;
    button.name = "play";
    button.type = "button";
    button.x = 5;
    button.y = 8;
    button.width = 12;
    button.height = 6;
    button.properties = {{"level", eng::Value(3)},
                         {"speed", eng::Value(0.25)},
                         {"new", eng::Value(false)},
                         {"label", eng::Value("Play")}};
    fixture.groups = {{"ui", {}, {button}}};
    ASSERT_TRUE(datapack::writeTmxFile(fixture, "/assets/maps/demo.tmx"));

    eng::TmxMap* map = eng::TmxMap::create("maps/demo.tmx");
    ASSERT_NE(map, nullptr);
    // 3 tiles of width 10 and 2 tiles of height 20 make 30 x 40.
    EXPECT_EQ(map->getContentSize(), eng::Size(30, 40));
    EXPECT_EQ(map->getProperties().at("title").asString(), "A \"quoted\" <map> & more");
    ASSERT_NE(map->getLayer("csv"), nullptr);
    ASSERT_NE(map->getLayer("b64"), nullptr);
    EXPECT_EQ(map->getLayer("csv")->getTiles(), fixture.layers[0].gids);
    EXPECT_EQ(map->getLayer("b64")->getTiles(), fixture.layers[1].gids);
    EXPECT_FALSE(map->getLayer("b64")->isVisible());

    const eng::ValueMap o = map->getObjectGroup("ui")->getObject("play");
    EXPECT_FLOAT_EQ(o.at("x").asFloat(), 5);
    // The 8 runs from the map's top down to the button's top edge. The reader gives the height of
    // its lower edge above the map's bottom: 40 - 8 - 6 = 26.
    EXPECT_FLOAT_EQ(o.at("y").asFloat(), 40 - 8 - 6);
    EXPECT_EQ(o.at("id").asInt(), 4);
    // Custom properties share one map with x, y and id, and have to keep their types: the 3 must
    // not come back as text.
    EXPECT_EQ(o.at("level").getType(), eng::Value::Type::Int);
    EXPECT_EQ(o.at("speed").getType(), eng::Value::Type::Double);
    EXPECT_EQ(o.at("new").getType(), eng::Value::Type::Bool);
    EXPECT_FALSE(o.at("new").asBool());
    EXPECT_EQ(o.at("label").asString(), "Play");
}

TEST_F(MapAndParticleWritersTest, ParticleListFixtureLoads) {
    datapack::ParticleList list;
    list.duration = 1.25;
    list.maxParticles = 64;
    list.positionType = 1;
    ASSERT_TRUE(datapack::writeParticleListFile(list, "/assets/fx/burst.plist"));
    eng::ParticleSystem* p = eng::ParticleSystem::create("fx/burst.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getDuration(), 1.25f);
    EXPECT_EQ(p->getTotalParticles(), 64);
    EXPECT_EQ(p->getPositionType(), eng::ParticleSystem::PositionType::Relative);
}

} // namespace
