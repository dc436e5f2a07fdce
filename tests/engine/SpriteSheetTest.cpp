/*
 * Sprite sheets are loaded here from plist text held in memory, and the frames, textures, return
 * values and log lines that result are checked. The helpers build the text and a test registers it
 * under "/assets/...". SpriteFrameCache then parses it, finds the page image through the texture
 * cache and makes the frames. The file has to be registered before the load, and a LogCapture has
 * to exist before the call it watches. The cache is a singleton, so the engine is reset around
 * each test to keep frames from leaking into the next. The last test works on PropertyList
 * directly, the parser for the same text format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/PropertyList.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "support/PngBytes.h"

namespace {

using eng::PropertyList;
using eng::Rect;
using eng::Size;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::Value;
using eng::Vec2;

// Builds one key and dictionary pair for the "frames" dictionary. An empty optional argument
// leaves its key out altogether, which is how a test gets a frame without an offset. Nothing is
// escaped or checked, so malformed rectangles reach the parser as written. The rotated argument is
// a whole element rather than a word, so that a test can pass "<string>true</string>" where a
// boolean belongs.
std::string frameEntry(const std::string& name, const std::string& frame, const std::string& offset = "{0,0}",
                       const std::string& rotated = "<false/>", const std::string& sourceSize = "") {
    std::string s = "<key>" + name + "</key><dict><key>frame</key><string>" + frame + "</string>";
    if (!offset.empty()) s += "<key>offset</key><string>" + offset + "</string>";
    if (!rotated.empty()) s += "<key>rotated</key>" + rotated;
    if (!sourceSize.empty()) s += "<key>sourceSize</key><string>" + sourceSize + "</string>";
    return s + "</dict>";
}

// Wraps frame entries into a complete list. Without a texture name no metadata is written, and the
// loader then has to find the page by the sheet's own name: ui/sheet.plist goes with ui/sheet.png.
std::string sheet(const std::string& frames, const std::string& textureFileName = "") {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
                    frames + "</dict>";
    if (!textureFileName.empty()) {
        s += "<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>" +
             textureFileName + "</string></dict>";
    }
    return s + "</dict></plist>";
}

class SpriteSheetTest : public ::testing::Test {
protected:
    // The reset comes before the memory files are set up, the same order the malformed frame test
    // repeats for each of its cases. Both pages are 64 x 32, and the bounds used in the tests
    // below depend on that size.
    void SetUp() override {
        eng::resetForTests();
        memory = testsupport::useMemoryAssets();
        // 64 x 32 pages beside the sheets.
        memory->addFile("/assets/ui/sheet.png", testsupport::solidPngBytes(64, 32));
        memory->addFile("/assets/ui/pages/other.png", testsupport::solidPngBytes(64, 32, 0, 0, 255));
    }
    void TearDown() override { eng::resetForTests(); }

    // Asks for the instance at each use, so no test keeps a cache pointer across a reset.
    SpriteFrameCache* frames() { return SpriteFrameCache::instance(); }
    // Looks a texture up by its full path, not by the relative name given to the loaders.
    // "ui/sheet.png" is therefore found as "/assets/ui/sheet.png".
    eng::Texture2D* texture(const std::string& path) {
        return eng::Director::instance()->getTextureCache()->getTextureForKey(path);
    }

    // Kept so that tests can add their sheets after SetUp has run.
    std::shared_ptr<eng::MemoryFileSource> memory;
};

TEST_F(SpriteSheetTest, ValidSheetGivesFramesOnItsTexture) {
    // The three entries cover the defaults (plain), every value given along with spaces inside the
    // braces (trimmed), and a rotated frame with no offset key (turned).
    memory->addFile("/assets/ui/sheet.plist",
                    sheet(frameEntry("plain.png", "{{0,0},{16,8}}") +
                          frameEntry("trimmed.png", "{{16, 0}, {10, 12}}", "{-1.5,2}", "<false/>", "{14,16}") +
                          frameEntry("turned.png", "{{40,0},{20,10}}", "", "<true/>")));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/sheet.plist"));
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    // The relative name and the full path count as the same loaded sheet.
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded("/assets/ui/sheet.plist"));
    ASSERT_EQ(frames()->getSpriteFrameCount(), 3u);

    SpriteFrame* plain = frames()->getSpriteFrameByName("plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTexture(), texture("/assets/ui/sheet.png"));
    EXPECT_EQ(plain->getRect(), Rect(0, 0, 16, 8));
    // With no sourceSize in the sheet, the original size falls back to the size of the frame
    // rectangle.
    EXPECT_EQ(plain->getOriginalSize(), Size(16, 8));
    EXPECT_FALSE(plain->isRotated());
    EXPECT_EQ(plain->getName(), "plain.png");

    SpriteFrame* trimmed = frames()->getSpriteFrameByName("trimmed.png");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->getRect(), Rect(16, 0, 10, 12));
    EXPECT_EQ(trimmed->getOffset(), Vec2(-1.5f, 2));
    // The sourceSize is the size before trimming: 14 x 16, of which the page holds only the 10 x
    // 12 part.
    EXPECT_EQ(trimmed->getOriginalSize(), Size(14, 16));

    // A rotated frame lies on its side: 10 wide and 20 high in the 32-high page.
    SpriteFrame* turned = frames()->getSpriteFrameByName("turned.png");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->isRotated());
    // The rectangle keeps its upright 20 x 10 size. Only the room it takes on the page has its
    // sides swapped: 40 + 10 is within 64 across and 0 + 20 is within 32 down.
    EXPECT_EQ(turned->getRect(), Rect(40, 0, 20, 10));
}

// Every sheet here fails as a whole, unlike a sheet with a bad frame in it, which loads without
// that frame.
TEST_F(SpriteSheetTest, SheetsThatCannotLoadGiveFalseAndTheLogLine) {
    memory->addFile("/assets/ui/notxml.plist", "this is not a list");
    memory->addFile("/assets/ui/array.plist", "<plist><array><string>x</string></array></plist>");
    memory->addFile("/assets/ui/noframes.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>");
    memory->addFile("/assets/ui/framesarray.plist", "<plist><dict><key>frames</key><array/></dict></plist>");
    memory->addFile("/assets/ui/notexture.plist", sheet(frameEntry("a", "{{0,0},{1,1}}"), "gone.png"));
    // No texture is named, so the page would have to be nodefault.png, which is not registered.
    memory->addFile("/assets/ui/nodefault.plist", sheet(frameEntry("a", "{{0,0},{1,1}}")));
    memory->addFile("/assets/ui/climb.plist", sheet(frameEntry("a", "{{0,0},{1,1}}"), "../sheet.png"));
    // The image named here does exist, so it is the absolute form of the name that is refused, not
    // a missing file.
    memory->addFile("/assets/ui/absolute.plist", sheet(frameEntry("a", "{{0,0},{1,1}}"), "/assets/ui/sheet.png"));
    memory->addFile("/assets/ui/badpng.plist", sheet(frameEntry("a", "{{0,0},{1,1}}"), "badpng.png"));
    // The page is found but cannot be decoded, and that too must fail the sheet.
    memory->addFile("/assets/ui/badpng.png", "not a png");
    // Ninety arrays, all properly closed. The text is well formed, so this checks that deep
    // nesting ends in an ordinary failed load.
    std::string deep;
    for (int i = 0; i < 90; ++i) deep += "<array>";
    for (int i = 0; i < 90; ++i) deep += "</array>";
    memory->addFile("/assets/ui/deep.plist", "<plist><dict><key>frames</key>" + deep + "</dict></plist>");

    const char* names[] = {"ui/missing.plist", "ui/notxml.plist",  "ui/array.plist",    "ui/noframes.plist",
                           "ui/framesarray.plist", "ui/notexture.plist", "ui/nodefault.plist", "ui/climb.plist",
                           "ui/absolute.plist", "ui/badpng.plist", "ui/deep.plist"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A fresh capture for each name makes the count below cover one load only. The failure
        // must be logged exactly once, with the name as the caller wrote it.
        eng::test::LogCapture log;
        EXPECT_FALSE(frames()->addSpriteFramesWithFile(name));
        EXPECT_EQ(log.count(std::string("sprite sheet not loaded: ") + name), 1u);
        EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded(name));
    }
    // Several of these sheets hold a valid frame "a". None may be left in the cache when the page
    // fails, so frames must not be added before the texture is known to be good.
    EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);
}

// Each case puts one bad entry next to a good one and expects only the bad one to be lost. Two
// cases turn on the 64 x 32 page: a frame at x 60 that is 5 wide ends at 65, and a rotated 40 x 4
// frame stands 40 high in a page 32 high.
TEST_F(SpriteSheetTest, MalformedFramesAreSkippedAndLogged) {
    struct Case {
        const char* name;
        std::string entry;
    } cases[] = {
        {"short rect", frameEntry("bad", "{{0,0},{3}}")},
        {"letters", frameEntry("bad", "{{0,0},{a,b}}")},
        {"trailing text", frameEntry("bad", "{{0,0},{3,3}}x")},
        {"negative size", frameEntry("bad", "{{0,0},{-3,3}}")},
        {"negative origin", frameEntry("bad", "{{-1,0},{3,3}}")},
        {"past the right edge", frameEntry("bad", "{{60,0},{5,5}}")},
        {"rotated past the bottom", frameEntry("bad", "{{0,0},{40,4}}", "{0,0}", "<true/>")},
        {"rotated as text", frameEntry("bad", "{{0,0},{3,3}}", "{0,0}", "<string>true</string>")},
        {"bad offset", frameEntry("bad", "{{0,0},{3,3}}", "{1}")},
        {"negative source size", frameEntry("bad", "{{0,0},{3,3}}", "{0,0}", "<false/>", "{-1,4}")},
        {"huge number", frameEntry("bad", "{{0,0},{1e30,3}}")},
        {"not a dictionary", "<key>bad</key><string>{{0,0},{3,3}}</string>"},
        {"no frame", "<key>bad</key><dict><key>offset</key><string>{0,0}</string></dict>"},
        {"empty name", frameEntry("", "{{0,0},{3,3}}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same sheet name, and a loaded sheet is not read again. Without a reset
        // the second case would see the frames of the first and pass or fail for the wrong reason.
        eng::resetForTests();
        memory = testsupport::useMemoryAssets();
        memory->addFile("/assets/ui/sheet.png", testsupport::solidPngBytes(64, 32));
        // The bad entry is written first, so parsing has to go on after it. The good frame covers
        // the whole page, which shows that touching the right and bottom edges is still inside.
        memory->addFile("/assets/ui/sheet.plist", sheet(c.entry + frameEntry("good", "{{0,0},{64,32}}")));
        eng::test::LogCapture log;
        // A skipped frame does not make the load fail.
        EXPECT_TRUE(frames()->addSpriteFramesWithFile("ui/sheet.plist"));
        EXPECT_NE(frames()->getSpriteFrameByName("good"), nullptr);
        EXPECT_EQ(frames()->getSpriteFrameByName("bad"), nullptr);
        // This count is what catches the empty name case, since the lookup of "bad" finds nothing
        // there in any event.
        EXPECT_EQ(frames()->getSpriteFrameCount(), 1u);
        EXPECT_EQ(log.count("skipped"), 1u);
    }
}

TEST_F(SpriteSheetTest, TextureNameIsRelativeToTheSheetAndCanBeGiven) {
    // The name in the sheet is resolved from the sheet's folder: "pages/other.png" beside
    // /assets/ui/paged.plist is /assets/ui/pages/other.png.
    memory->addFile("/assets/ui/paged.plist", sheet(frameEntry("p", "{{0,0},{8,8}}"), "pages/other.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/paged.plist"));
    EXPECT_EQ(frames()->getSpriteFrameByName("p")->getTexture(), texture("/assets/ui/pages/other.png"));

    // A texture given by the caller wins over the sheet's own.
    memory->addFile("/assets/ui/given.plist", sheet(frameEntry("g", "{{0,0},{8,8}}"), "gone.png"));
    // The sheet names a page that does not exist, so the load can succeed only by using the given
    // one. That path starts at the asset root, not at the sheet's folder.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/given.plist", "ui/sheet.png"));
    EXPECT_EQ(frames()->getSpriteFrameByName("g")->getTexture(), texture("/assets/ui/sheet.png"));

    memory->addFile("/assets/ui/bytex.plist", sheet(frameEntry("t", "{{0,0},{8,8}}")));
    // This lookup relies on the paged sheet above having already brought the page into the texture
    // cache.
    eng::Texture2D* other = texture("/assets/ui/pages/other.png");
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/bytex.plist", other));
    EXPECT_EQ(frames()->getSpriteFrameByName("t")->getTexture(), other);

    eng::test::LogCapture log;
    // The cast selects the overload that takes a texture pointer. There is neither a texture nor a
    // file of this name, and still only one failure line is logged.
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("ui/bytex2.plist", static_cast<eng::Texture2D*>(nullptr)));
    EXPECT_EQ(log.count("sprite sheet not loaded: ui/bytex2.plist"), 1u);
    // A loaded sheet is not looked at again, whatever texture comes with it.
    EXPECT_TRUE(frames()->addSpriteFramesWithFile("ui/given.plist", "ui/gone.png"));
    EXPECT_EQ(log.count("sprite sheet not loaded: ui/given.plist"), 0u);
    EXPECT_EQ(frames()->getSpriteFrameByName("g")->getTexture(), texture("/assets/ui/sheet.png"));
}

// Two sheets define "shared". The cache has to remember which sheet the current frame came from,
// because removal goes by that and not by the names listed in the file.
TEST_F(SpriteSheetTest, LaterSheetReplacesFramesAndRemovalIsPerSheet) {
    memory->addFile("/assets/ui/a.plist",
                    sheet(frameEntry("shared", "{{0,0},{4,4}}") + frameEntry("onlyA", "{{4,0},{4,4}}"), "sheet.png"));
    memory->addFile("/assets/ui/b.plist", sheet(frameEntry("shared", "{{8,8},{2,2}}"), "pages/other.png"));
    // Starts the read counts at zero, so the count of 1 further down covers both loads of a.plist.
    eng::test::clearFileReadCounts();
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/a.plist"));
    // Holds a reference, which keeps the first frame alive after the second sheet replaces it in
    // the cache.
    eng::RefPtr<SpriteFrame> fromA = frames()->getSpriteFrameByName("shared");
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/b.plist"));

    SpriteFrame* shared = frames()->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    // The replacement is a new object, not the old one changed in place. The pointers can be
    // compared because fromA is still alive, so its address cannot have been reused.
    EXPECT_NE(shared, fromA.get());
    EXPECT_EQ(shared->getRect(), Rect(8, 8, 2, 2));
    EXPECT_EQ(shared->getTexture(), texture("/assets/ui/pages/other.png"));

    // Loading a sheet again reads nothing and keeps the newer frame.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/a.plist"));
    EXPECT_EQ(eng::test::fileReadCount("/assets/ui/a.plist"), 1);
    EXPECT_EQ(frames()->getSpriteFrameByName("shared"), shared);

    // Removing the first sheet leaves what the second one replaced.
    frames()->removeSpriteFramesFromFile("ui/a.plist");
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("ui/a.plist"));
    EXPECT_EQ(frames()->getSpriteFrameByName("onlyA"), nullptr);
    // a.plist lists "shared" too, but the current frame belongs to b.plist and must survive.
    EXPECT_EQ(frames()->getSpriteFrameByName("shared"), shared);
    frames()->removeSpriteFramesFromFile("ui/b.plist");
    EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);

    // The replaced frame lived on while something held it.
    EXPECT_EQ(fromA->getRect(), Rect(0, 0, 4, 4));
}

// Asking for an unknown frame is a normal question answered with null, so unlike a failed load it
// must leave the log empty.
TEST_F(SpriteSheetTest, LookupsOfUnknownNamesAreSilent) {
    eng::test::LogCapture log;
    EXPECT_EQ(frames()->getSpriteFrameByName("nope"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName(""), nullptr);
    EXPECT_TRUE(log.entries().empty());

    eng::Texture2D* t = eng::Director::instance()->getTextureCache()->addImage("ui/sheet.png");
    frames()->addSpriteFrame(SpriteFrame::create(t, Rect(1, 2, 3, 4)), "manual");
    ASSERT_NE(frames()->getSpriteFrameByName("manual"), nullptr);
    // The frame was created without a name and takes the one it is added under.
    EXPECT_EQ(frames()->getSpriteFrameByName("manual")->getName(), "manual");
    frames()->removeSpriteFrameByName("manual");
    EXPECT_EQ(frames()->getSpriteFrameByName("manual"), nullptr);
}

// The limit is 20000, so 20005 frames are offered and the load must succeed with the surplus
// dropped.
TEST_F(SpriteSheetTest, FrameCountIsCapped) {
    std::string entries;
    const std::size_t total = SpriteFrameCache::kMaxFrames + 5;
    // One entry is 76 characters long, so 80 for each avoids repeated growth of the string.
    entries.reserve(total * 80);
    for (std::size_t i = 0; i < total; ++i) {
        char name[16];
        // Zero padding makes the order by name the same as the order in the file. "The first
        // 20000" then means f00000 to f19999 whichever order the frames are visited in.
        std::snprintf(name, sizeof name, "f%05zu", i);
        entries += std::string("<key>") + name + "</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>";
    }
    memory->addFile("/assets/ui/many.plist", sheet(entries, "sheet.png"));
    eng::test::LogCapture log;
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("ui/many.plist"));
    EXPECT_EQ(frames()->getSpriteFrameCount(), SpriteFrameCache::kMaxFrames);
    EXPECT_NE(frames()->getSpriteFrameByName("f19999"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName("f20000"), nullptr);
    EXPECT_TRUE(log.contains("only the first 20000 kept"));
}

TEST_F(SpriteSheetTest, PropertyListValuesAndLimits) {
    // Holds one value of each kind, an escaped ampersand, empty elements and the key "i" twice.
    Value v = PropertyList::parse(
        "<plist><dict><key>i</key><integer>-42</integer><key>r</key><real>2.5</real><key>t</key><true/>"
        "<key>f</key><false/><key>s</key><string>a &amp; b</string><key>e</key><string/>"
        "<key>a</key><array><integer>1</integer><dict/></array><key>i</key><integer>7</integer></dict></plist>");
    ASSERT_EQ(v.getType(), Value::Type::Map);
    const eng::ValueMap& m = v.asValueMap();
    EXPECT_EQ(m.at("i"), Value(7)) << "a repeated key keeps the last value";
    EXPECT_EQ(m.at("r"), Value(2.5));
    EXPECT_EQ(m.at("t"), Value(true));
    EXPECT_EQ(m.at("f"), Value(false));
    EXPECT_EQ(m.at("s"), Value("a & b"));
    EXPECT_EQ(m.at("e"), Value(""));
    ASSERT_EQ(m.at("a").asValueVector().size(), 2u);
    EXPECT_EQ(m.at("a").asValueVector()[1].getType(), Value::Type::Map);

    // What the writer gives, the reader takes back.
    EXPECT_EQ(PropertyList::parse(PropertyList::write(v)), v);

    // One array level too many, against exactly the allowed number below. The plist element around
    // them does not count as a level.
    std::string nested;
    for (int i = 0; i < PropertyList::kMaxDepth + 1; ++i) nested += "<array>";
    for (int i = 0; i < PropertyList::kMaxDepth + 1; ++i) nested += "</array>";
    std::string allowed;
    for (int i = 0; i < PropertyList::kMaxDepth; ++i) allowed += "<array>";
    for (int i = 0; i < PropertyList::kMaxDepth; ++i) allowed += "</array>";
    // Each text breaks one rule: an unfinished list, a key without a value, a value without a key,
    // trailing letters in a number, an unknown element or two root values. The long integer is
    // past 64 bits (about 1.8e19 even unsigned) and 1e999 is past the largest double, about
    // 1.8e308.
    const char* bad[] = {
        "",
        "<plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>x</string><string>y</string></dict></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><real>nan</real></plist>",
        "<plist><real>1e999</real></plist>",
        "<plist><blob/></plist>",
        "<plist><string>a</string><string>b</string></plist>",
    };
    eng::test::LogCapture log;
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A fault anywhere gives a null value, not the part that was read before it.
        EXPECT_TRUE(PropertyList::parse(text).isNull());
    }
    EXPECT_TRUE(PropertyList::parse("<plist>" + nested + "</plist>").isNull());
    EXPECT_EQ(PropertyList::parse("<plist>" + allowed + "</plist>").getType(), Value::Type::Vector);
    EXPECT_TRUE(PropertyList::parse(std::string(PropertyList::kMaxBytes + 1, ' ')).isNull());
    // Reading by file name fails the same way as parsing, but its log line has to carry the name.
    EXPECT_TRUE(PropertyList::read("missing.plist").isNull());
    EXPECT_TRUE(log.contains("property list not read: missing.plist"));
}

} // namespace
