/*
 * Tile maps are loaded from TMX text held in memory, and their sizes, properties, objects, layers
 * and draw commands are checked. The text is assembled from small pieces, registered as one map
 * file and read back through TmxMap::create. Malformed maps are made by changing one spot in a
 * valid map, so each case fails for a single reason. A structural fault makes create return null
 * and log a line, while a missing tileset image is only logged. The file counts y downward from
 * the top and the loaded objects count it upward from the bottom, which explains most of the
 * numbers expected here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/Texture2D.h"
#include "eng/TmxMap.h"
#include "support/PngBytes.h"

namespace {

using eng::TmxMap;
using eng::Value;

// A 4 x 3 map of 16 x 8 tiles (64 x 24 pixels), top-down file coordinates.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map version=\"1.2\" orientation=\"orthogonal\" width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"8\">\n";

// The image name is relative to the map's folder, so this finds /assets/maps/tiles.png. That image
// is 64 x 8, a single row of four 16 x 8 tiles.
const char* kTileset = " <tileset firstgid=\"1\" name=\"ground\" tilewidth=\"16\" tileheight=\"8\">"
                       "<image source=\"tiles.png\"/></tileset>\n";

// The layer size is fixed at the map's 4 x 3, so a valid csv argument holds exactly 12 ids. Line
// breaks between them are allowed.
std::string csvLayer(const std::string& name, const std::string& csv) {
    return " <layer name=\"" + name + "\" width=\"4\" height=\"3\"><data encoding=\"csv\">" + csv +
           "</data></layer>\n";
}

const char* kButtons =
    " <objectgroup name=\"buttons\">\n"
    "  <properties><property name=\"page\" type=\"int\" value=\"2\"/></properties>\n"
    "  <object id=\"7\" name=\"level1\" type=\"button\" x=\"10\" y=\"4\" width=\"20\" height=\"6\">\n"
    "   <properties>\n"
    "    <property name=\"level\" type=\"int\" value=\"12\"/>\n"
    "    <property name=\"scale\" type=\"float\" value=\"1.5\"/>\n"
    "    <property name=\"locked\" type=\"bool\" value=\"true\"/>\n"
    "    <property name=\"label\" value=\"Go &amp; play\"/>\n"
    "    <property name=\"y\" type=\"int\" value=\"999\"/>\n"
    "   </properties>\n"
    "  </object>\n"
    "  <object id=\"8\" name=\"level2\" x=\"0\" y=\"0\"/>\n"
    "  <object id=\"9\" name=\"level1\" x=\"1\" y=\"1\" width=\"1\" height=\"1\"/>\n"
    " </objectgroup>\n";

// The malformed cases search this text for exact pieces and replace them. Changing the spacing,
// the attribute order or the values here, or in the pieces it is built from, can break those
// cases.
std::string validMap() {
    return std::string(kHeader) +
           " <properties><property name=\"chapter\" value=\"forest\"/></properties>\n" + kTileset +
           csvLayer("ground", "1,2,0,0,\n0,0,0,3,\n1,1,1,1") + kButtons + "</map>\n";
}

class TmxMapTest : public ::testing::Test {
protected:
    // The tileset image has to be registered before a map that uses it is loaded.
    void SetUp() override {
        eng::resetForTests();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/maps/tiles.png", testsupport::solidPngBytes(64, 8));
    }
    void TearDown() override { eng::resetForTests(); }

    // Each call writes its text over the same file name before creating the map, so one test can
    // load many different maps in turn.
    TmxMap* load(const std::string& text) {
        memory->addFile("/assets/maps/test.tmx", text);
        return TmxMap::create("maps/test.tmx");
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(TmxMapTest, ReadsSizesPropertiesAndGroups) {
    TmxMap* map = load(validMap());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapSize(), eng::Size(4, 3));
    EXPECT_EQ(map->getTileSize(), eng::Size(16, 8));
    // 4 tiles of 16 pixels by 3 tiles of 8 pixels.
    EXPECT_EQ(map->getContentSize(), eng::Size(64, 24));
    EXPECT_EQ(map->getProperties().at("chapter").asString(), "forest");

    ASSERT_EQ(map->getObjectGroups().size(), 1u);
    eng::TmxObjectGroup* group = map->getObjectGroup("buttons");
    ASSERT_NE(group, nullptr);
    // An unknown group gives null, while an unknown object below gives an empty map. Callers have
    // to test for each in its own way.
    EXPECT_EQ(map->getObjectGroup("missing"), nullptr);
    EXPECT_EQ(group->getGroupName(), "buttons");
    // The declared type is kept: "2" with type int becomes an integer value, not text.
    EXPECT_EQ(group->getProperties().at("page").getType(), Value::Type::Int);

    // File order, and getObject gives the first of a repeated name.
    ASSERT_EQ(group->getObjects().size(), 3u);
    // "level1" stands first and last in the group, so the ids are needed to tell the two objects
    // apart.
    EXPECT_EQ(group->getObjects()[0].asValueMap().at("id").asInt(), 7);
    EXPECT_EQ(group->getObjects()[1].asValueMap().at("id").asInt(), 8);
    EXPECT_EQ(group->getObjects()[2].asValueMap().at("id").asInt(), 9);
    EXPECT_EQ(group->getObject("level1").at("id").asInt(), 7);
    EXPECT_TRUE(group->getObject("nobody").empty());
}

// Uses the first "level1" object, whose custom properties include one named "y" with the value
// 999.
TEST_F(TmxMapTest, ObjectRectanglesAreBottomUpAndPropertiesTyped) {
    TmxMap* map = load(validMap());
    ASSERT_NE(map, nullptr);
    const eng::ValueMap button = map->getObjectGroup("buttons")->getObject("level1");
    // 24 px high map: y = 24 - 4 - 6, so (x + w/2, y + h/2) is the centre the pages use.
    EXPECT_FLOAT_EQ(button.at("x").asFloat(), 10);
    // The result is 14, so the custom property "y" does not replace the object's own position.
    EXPECT_FLOAT_EQ(button.at("y").asFloat(), 14);
    EXPECT_FLOAT_EQ(button.at("width").asFloat(), 20);
    EXPECT_FLOAT_EQ(button.at("height").asFloat(), 6);
    // Positions are stored as doubles even when the file writes a whole number.
    EXPECT_EQ(button.at("x").getType(), Value::Type::Double);
    EXPECT_EQ(button.at("name").asString(), "level1");
    EXPECT_EQ(button.at("type").asString(), "button");
    EXPECT_EQ(button.at("id").getType(), Value::Type::Int);

    struct Expect {
        const char* key;
        Value::Type type;
        std::string text;
    };
    // The type attribute decides the kind of value: float becomes a double, and a property without
    // a type stays a string, with its escaped ampersand decoded.
    for (const Expect& e : std::vector<Expect>{{"level", Value::Type::Int, "12"},
                                               {"scale", Value::Type::Double, "1.5"},
                                               {"locked", Value::Type::Bool, "true"},
                                               {"label", Value::Type::String, "Go & play"}}) {
        SCOPED_TRACE(e.key);
        // Stops the test here if the key is missing, because at() below would throw.
        ASSERT_EQ(button.count(e.key), 1u);
        EXPECT_EQ(button.at(e.key).getType(), e.type);
    }
    EXPECT_EQ(button.at("level").asInt(), 12);
    EXPECT_DOUBLE_EQ(button.at("scale").asDouble(), 1.5);
    EXPECT_TRUE(button.at("locked").asBool());
    EXPECT_EQ(button.at("label").asString(), "Go & play");

    // A zero-sized object at the file's top-left is the map's top-left corner.
    const eng::ValueMap corner = map->getObjectGroup("buttons")->getObject("level2");
    // With no height, y is 24 - 0 - 0 = 24. The missing width and type below still exist as keys,
    // holding zero and an empty string.
    EXPECT_FLOAT_EQ(corner.at("y").asFloat(), 24);
    EXPECT_FLOAT_EQ(corner.at("width").asFloat(), 0);
    EXPECT_EQ(corner.at("type").asString(), "");
}

TEST_F(TmxMapTest, LayersDrawOneTileLayerCommandEach) {
    // The same grid in both encodings: ids 1,2,0,0 / 0,0,0,3 / 1,1,1,1 as little-endian words,
    // the last one with its horizontal flip bit set.
    const std::string base64 =
        " <layer name=\"top\" width=\"4\" height=\"3\"><data encoding=\"base64\">\n"
        "   AQAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAABAAAAAQAAAAEAAAABAACA\n"
        "  </data></layer>\n";
    // The csv here has no line breaks, unlike the one in the valid map; both forms are accepted.
    // The third layer is well formed but not visible.
    TmxMap* map = load(std::string(kHeader) + kTileset + csvLayer("ground", "1,2,0,0,0,0,0,3,1,1,1,1") + base64 +
                       " <layer name=\"hidden\" width=\"4\" height=\"3\" visible=\"0\"><data encoding=\"csv\">"
                       "0,0,0,0,0,0,0,0,0,0,0,0</data></layer>\n</map>");
    ASSERT_NE(map, nullptr);
    eng::TmxLayer* ground = map->getLayer("ground");
    eng::TmxLayer* top = map->getLayer("top");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(map->getLayer("nope"), nullptr);
    // The two grids are equal although one id carries a flip bit, so the stored ids have that bit
    // removed.
    EXPECT_EQ(ground->getTiles(), top->getTiles());
    // Columns and rows count from the top left as in the file: column 3 of row 1 is entry 1 * 4 +
    // 3 = 7 of the list, which is 3.
    EXPECT_EQ(ground->getTileGIDAt(3, 1), 3u);
    // Column 4 is one past the last. It answers 0, the same as an empty cell, instead of failing.
    EXPECT_EQ(ground->getTileGIDAt(4, 0), 0u);
    ASSERT_NE(ground->getTilesetTexture(), nullptr);

    eng::Scene* scene = eng::Scene::create();
    scene->addChild(map);
    // The scene has to be running before a frame is run, or the map would not be drawn.
    eng::Director::instance()->runFirstScene(scene);
    eng::Director::instance()->runFrame(1 / 60.f);
    const eng::FrameRecord& frame = eng::Director::instance()->getRenderer()->lastFrame();
    // Three layers are loaded but only two draw, because the hidden one records nothing.
    ASSERT_EQ(frame.count(eng::DrawCommand::Kind::TileLayer), 2u);
    const auto commands = frame.find([](const eng::DrawCommand& c) { return c.kind == eng::DrawCommand::Kind::TileLayer; });
    // Layers draw in file order, so "ground" lies under "top".
    EXPECT_EQ(commands[0]->detail("layer"), "ground");
    EXPECT_EQ(commands[1]->detail("layer"), "top");
    // Counts only the cells that hold a tile: two in the first row, one in the second and four in
    // the third. Details are recorded as text.
    EXPECT_EQ(commands[0]->detail("tiles"), "7");
    EXPECT_EQ(commands[0]->textureKey, ground->getTilesetTexture()->getKey());
    EXPECT_EQ(commands[0]->contentSize, eng::Size(64, 24));
}

// A map can be used without its picture, for its objects for instance, so a missing image must not
// turn the result into null.
TEST_F(TmxMapTest, MissingTilesetImageIsLoggedAndTheMapStillLoads) {
    eng::test::LogCapture log;
    const std::string text = std::string(kHeader) +
                             " <tileset firstgid=\"1\" name=\"gone\"><image source=\"gone.png\"/></tileset>\n" +
                             csvLayer("ground", "1,1,1,1,1,1,1,1,1,1,1,1") + "</map>";
    TmxMap* map = load(text);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(log.contains("tileset image missing"));
    // The layer is still there, but callers have to expect its texture to be null.
    EXPECT_EQ(map->getLayer("ground")->getTilesetTexture(), nullptr);
}

// Nothing partly read may come back: one bad value anywhere, even in a button's property, makes
// the whole map null.
TEST_F(TmxMapTest, MalformedMapsGiveNull) {
    // Changes the first match only, in its own copy of the text. The check on the search matters:
    // without it a case whose pattern no longer matches would load the unchanged valid map and
    // fail with a misleading message.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::string valid = validMap();
    struct Case {
        const char* name;
        std::string text;
    };
    // The size cases include "tilewidth" in their pattern so that they hit the map element and not
    // the layer, which has the same width and height. A width of 1025 is one over the limit, and
    // 99999999999 does not fit in 32 bits, whose largest value is 4294967295. Each row of ids in
    // these cases changes only the last four, making 11 or 13 ids where 12 are needed.
    const std::vector<Case> cases = {
        {"not xml", "<map width=\"4\""},
        {"empty", ""},
        {"no map element", "<?xml version=\"1.0\"?><tiles/>"},
        {"isometric", replaced(valid, "orthogonal", "isometric")},
        {"no width", replaced(valid, " width=\"4\" height=\"3\" tilewidth", " height=\"3\" tilewidth")},
        {"zero width", replaced(valid, "width=\"4\" height=\"3\" tilewidth", "width=\"0\" height=\"3\" tilewidth")},
        {"too wide", replaced(valid, "width=\"4\" height=\"3\" tilewidth", "width=\"1025\" height=\"3\" tilewidth")},
        {"text tile size", replaced(valid, "tilewidth=\"16\" tileheight=\"8\">\n", "tilewidth=\"a\" tileheight=\"8\">\n")},
        {"external tileset", replaced(valid, "name=\"ground\" tilewidth", "source=\"ground.tsx\" name=\"ground\" tilewidth")},
        {"csv short", replaced(valid, "1,1,1,1", "1,1,1")},
        {"csv long", replaced(valid, "1,1,1,1", "1,1,1,1,1")},
        {"csv junk", replaced(valid, "1,1,1,1", "1,1,x,1")},
        {"csv id overflow", replaced(valid, "1,1,1,1", "1,1,1,99999999999")},
        {"compressed", replaced(valid, "encoding=\"csv\"", "encoding=\"base64\" compression=\"zlib\"")},
        {"xml tiles", replaced(valid, "encoding=\"csv\"", "encoding=\"xml\"")},
        {"base64 short", replaced(valid, "<data encoding=\"csv\">1,2,0,0,\n0,0,0,3,\n1,1,1,1",
                                  "<data encoding=\"base64\">AQAAAA==")},
        {"base64 junk", replaced(valid, "<data encoding=\"csv\">1,2,0,0,\n0,0,0,3,\n1,1,1,1",
                                 "<data encoding=\"base64\">!!!!")},
        {"layer size differs", replaced(valid, "<layer name=\"ground\" width=\"4\"", "<layer name=\"ground\" width=\"5\"")},
        {"bad int property", replaced(valid, "value=\"12\"", "value=\"twelve\"")},
        {"bad float property", replaced(valid, "value=\"1.5\"", "value=\"1.5x\"")},
        {"infinite float property", replaced(valid, "value=\"1.5\"", "value=\"inf\"")},
        {"bad bool property", replaced(valid, "type=\"bool\" value=\"true\"", "type=\"bool\" value=\"yes\"")},
        {"nameless property", replaced(valid, "name=\"scale\" ", "")},
        {"bad object x", replaced(valid, "x=\"10\"", "x=\"ten\"")},
        {"nan object y", replaced(valid, "y=\"4\"", "y=\"nan\"")},
        {"negative size", replaced(valid, "width=\"20\"", "width=\"-20\"")},
        {"bad object id", replaced(valid, "id=\"7\"", "id=\"-7\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so that a line logged for an earlier map cannot satisfy this
        // one.
        eng::test::LogCapture log;
        EXPECT_EQ(load(c.text), nullptr);
        EXPECT_TRUE(log.contains("tile map")) << c.name;
    }
    // An absent file is reported in different words from a malformed one.
    eng::test::LogCapture log;
    EXPECT_EQ(TmxMap::create("maps/absent.tmx"), nullptr);
    EXPECT_TRUE(log.contains("not found"));
    EXPECT_EQ(TmxMap::create("../maps/test.tmx"), nullptr);
}

// Tests each limit from both sides: the largest value that loads and the first that does not.
TEST_F(TmxMapTest, LimitsAreEnforcedAtTheirEdges) {
    // Ids start again at 1 in each group, so two groups repeat them, and the map must still load.
    auto objects = [](int count) {
        std::string s = " <objectgroup name=\"many\">\n";
        for (int i = 0; i < count; ++i) s += "<object id=\"" + std::to_string(i + 1) + "\"/>";
        return s + "</objectgroup>\n";
    };
    // The names p0, p1 and so on are all different, so no property replaces another and the count
    // is exact.
    auto properties = [](int count) {
        std::string s = " <objectgroup name=\"props\"><object id=\"1\"><properties>";
        for (int i = 0; i < count; ++i) s += "<property name=\"p" + std::to_string(i) + "\" type=\"int\" value=\"1\"/>";
        return s + "</properties></object></objectgroup>\n";
    };
    // A single row of empty 1 x 1 tiles with no tileset, so that the width is the only thing being
    // tested. The first id has no comma before it, which keeps the count equal to the width.
    auto wide = [](int width) {
        std::string csv;
        for (int i = 0; i < width; ++i) csv += i ? ",0" : "0";
        return "<map orientation=\"orthogonal\" width=\"" + std::to_string(width) +
               "\" height=\"1\" tilewidth=\"1\" tileheight=\"1\"><layer name=\"row\" width=\"" +
               std::to_string(width) + "\" height=\"1\"><data encoding=\"csv\">" + csv + "</data></layer></map>";
    };
    const std::string head = kHeader;
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    // Neither group in the failing object case goes over 10000 by itself. Only 5000 + 5001 does,
    // so the limit is counted over the whole map.
    const std::vector<Case> cases = {
        {"10000 objects", head + objects(5000) + objects(5000) + "</map>", true},
        {"10001 objects over two groups", head + objects(5000) + objects(5001) + "</map>", false},
        {"64 properties", head + properties(64) + "</map>", true},
        {"65 properties", head + properties(65) + "</map>", false},
        {"1024 tiles wide", wide(1024), true},
        {"1025 tiles wide", wide(1025), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes in the log lines of the maps that are meant to fail.
        eng::test::LogCapture quiet;
        TmxMap* map = load(c.text);
        EXPECT_EQ(map != nullptr, c.loads);
    }
    TmxMap* map = load(head + properties(64) + "</map>");
    ASSERT_NE(map, nullptr);
    // 64 properties plus the seven fixed keys.
    EXPECT_EQ(map->getObjectGroup("props")->getObjects()[0].asValueMap().size(), 64u + 7u);
}

} // namespace
