/*
 * Tests the asset layer, which rebuilds a split asset from a companion file ending in .meta that
 * names two pieces and a key. AssetLayerTest lays out files in memory under /assets and compares
 * reads of the asset's own name with the expected bytes, mostly after active() has installed the
 * layer. SplitSourceTest works in a temporary folder on disk and checks the datapack compiler that
 * produces such files, up to reading its output back through the layer. Both fixtures reset the
 * engine and the manager before and after a test, because the installed file utility is shared by
 * the whole process.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/MetaWriter.h"
#include "datapack/PackedWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/FileEncryptManager.h"
#include "veskCore/component/FileUtilsExtendAndroid.h"
#include "veskCore/component/InputStream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qk::FileEncryptManager;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes a companion by hand, so a test can choose names and keys that splitAsset() would not
// produce. The order is the format: first piece, second piece, key.
Bytes companionNaming(const std::string& first, const std::string& second, const std::string& key) {
    datapack::PackedWriter w;
    w.WriteEncryptStringUTF8(first);
    w.WriteEncryptStringUTF8(second);
    w.WriteEncryptStringUTF8(key);
    return w.take();
}

class AssetLayerTest : public testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        // A new manager starts inactive, so each test decides for itself when the layer goes in.
        FileEncryptManager::destroyInstance();
        _memory = std::make_shared<eng::MemoryFileSource>();
        files()->setFileSource(_memory);
        files()->setSearchPaths({"/assets"});
    }
    void TearDown() override {
        FileEncryptManager::destroyInstance();
        eng::resetForTests();
    }

    // Asks for the instance on each call, because active() puts another object in its place; a
    // pointer kept from before would not see the layer.
    static eng::FileUtils* files() { return eng::FileUtils::instance(); }

    // Lays out the companion and both pieces of one asset under /assets.
    datapack::SplitAsset addSplit(const std::string& name, const Bytes& content, uint8_t key, std::size_t firstLength) {
        // The split is returned because splitAsset() picks the piece names, and tests need them to
        // remove or restore a piece.
        datapack::SplitAsset split;
        std::string error;
        EXPECT_TRUE(datapack::splitAsset(content, name, key, firstLength, split, error)) << error;
        _memory->addFile("/assets/" + name + ".meta", split.companion);
        _memory->addFile("/assets/" + split.firstName, split.first);
        _memory->addFile("/assets/" + split.secondName, split.second);
        return split;
    }

    std::shared_ptr<eng::MemoryFileSource> _memory;
};

TEST_F(AssetLayerTest, AssemblesSplitAssetsOnceActive) {
    // The content is a small table, so the end of the test can read it as a stream as well as
    // compare its bytes.
    datapack::PackedWriter table;
    table.WriteStringUTF8("General");
    table.WriteJInt32(42);
    const Bytes content = table.take();
    const auto split = addSplit("gamedata.bin", content, 0x5A, 5);
    _memory->addFile("/assets/plain.txt", "as it is");
    // A plain file beside a companion loses to it.
    addSplit("startupConfig.json", bytesOf("{\"w\":720}"), 7, 3);
    _memory->addFile("/assets/startupConfig.json", "stale");

    // The pieces do not hold the asset as it is.
    EXPECT_NE(split.first, Bytes(content.begin(), content.begin() + 5));
    // Without the layer only the companion and the pieces exist, and no file bears the asset's own
    // name.
    EXPECT_TRUE(files()->readBytes("gamedata.bin").empty());

    FileEncryptManager::getInstance()->active();
    // The cast succeeds only if active() has replaced the engine's utility.
    ASSERT_NE(dynamic_cast<qk::FileUtilsExtendAndroid*>(files()), nullptr);
    // The new utility keeps the engine's source and search paths.
    EXPECT_EQ(files()->getSearchPaths(), std::vector<std::string>{"/assets/"});

    EXPECT_EQ(files()->readBytes("gamedata.bin"), content);
    EXPECT_EQ(files()->readText("startupConfig.json"), "{\"w\":720}");
    EXPECT_EQ(files()->readText("plain.txt"), "as it is");
    // A full path is read as well, without going through the search paths.
    EXPECT_EQ(files()->readBytes("/assets/plain.txt"), bytesOf("as it is"));
    EXPECT_TRUE(files()->readBytes("missing.bin").empty());

    // The stream opens the asset by name, so correct values show that it also gets the joined
    // bytes.
    qk::InputStream stream("gamedata.bin");
    EXPECT_EQ(stream.ReadStringUTF8(), "General");
    EXPECT_EQ(stream.ReadJInt32(), 42);
    EXPECT_TRUE(stream.valid());
}

TEST_F(AssetLayerTest, AnySplitPointAndKeyGivesTheAssetBack) {
    Bytes content;
    // The bytes wrap at 256, so i = 7 gives 259 - 256 = 3. As 37 is odd, the 40 values all differ,
    // and a lost or misplaced byte would show.
    for (int i = 0; i < 40; ++i) content.push_back(static_cast<uint8_t>(i * 37));
    struct Case {
        Bytes content;
        uint8_t key;
        std::size_t firstLength;
    };
    // First lengths of 0 and 40 leave one of the two pieces empty, and the last case splits an
    // asset with no bytes at all.
    const std::vector<Case> cases = {
        {content, 0x00, 10}, {content, 0xFF, 0}, {content, 0x81, 40}, {content, 0x3C, 1}, {{}, 0x11, 0},
    };
    FileEncryptManager::getInstance()->active();
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " first " + std::to_string(c.firstLength));
        // The cases share one asset name, so files of the case before must go first.
        _memory->clear();
        addSplit("UI/uiform.bin", c.content, c.key, c.firstLength);
        EXPECT_EQ(files()->readBytes("UI/uiform.bin"), c.content);
        // The manager is given the companion's name here, while the read above uses the asset's;
        // both must lead to the same bytes.
        EXPECT_EQ(FileEncryptManager::getInstance()->getUnencryptData("UI/uiform.bin.meta"), c.content);
    }
}

TEST_F(AssetLayerTest, MissingPieceGivesAShorterAsset) {
    FileEncryptManager::getInstance()->active();
    const Bytes content = bytesOf("headtail");
    // A split after 4 bytes puts head in the first piece and tail in the second, so the text read
    // shows which piece was used.
    const auto split = addSplit("i18n/i18n.bin", content, 0x20, 4);

    eng::test::LogCapture logs;
    _memory->remove("/assets/" + split.secondName);
    EXPECT_EQ(files()->readText("i18n/i18n.bin"), "head");
    // The gap doesn't fail the read, so the log line naming the piece is the sign that something
    // was missing.
    EXPECT_TRUE(logs.contains(split.secondName));

    // The second piece comes back before the first is removed, so one piece is missing at a time.
    _memory->addFile("/assets/" + split.secondName, split.second);
    _memory->remove("/assets/" + split.firstName);
    EXPECT_EQ(files()->readText("i18n/i18n.bin"), "tail");
    EXPECT_TRUE(logs.contains(split.firstName));
}

TEST_F(AssetLayerTest, RefusesPieceNamesOutsideTheAssets) {
    FileEncryptManager::getInstance()->active();
    // Each would be readable if the layer let it through.
    _memory->addFile("/secret.bin", "secret");
    // The good piece that accompanies each refused name below.
    _memory->addFile("/assets/ok.bin", "ok");
    // The names are absolute, climb out with "..", use a backslash or hide a zero byte. The length
    // 8 keeps that zero and the x after it; read as a C string, the name would end early and look
    // like ok.bin.
    const std::vector<std::string> unsafe = {
        "/secret.bin", "../secret.bin", "pieces/../../secret.bin", "..",
        "pieces\\ok.bin", std::string("ok.bin\0x", 8), "",
    };
    for (const auto& name : unsafe) {
        // Each name is tried in both places with ok.bin in the other, so an empty result shows
        // that one bad name refuses the whole asset and not just its own piece.
        for (bool first : {true, false}) {
            SCOPED_TRACE((first ? "first " : "second ") + name);
            eng::test::LogCapture logs;
            _memory->addFile("/assets/asset.bin.meta",
                             first ? companionNaming(name, "ok.bin", "\x01") : companionNaming("ok.bin", name, "\x01"));
            EXPECT_TRUE(files()->readBytes("asset.bin").empty());
            EXPECT_TRUE(logs.contains("outside the assets"));
        }
    }
    // Dots inside a name are not a ".." component.
    _memory->addFile("/assets/a..b/x.bin", "x");
    _memory->addFile("/assets/asset.bin.meta", companionNaming("a..b/x.bin", "ok.bin", std::string(1, '\0')));
    // The x comes from the first piece and ok from the second, joined in that order.
    EXPECT_EQ(files()->readText("asset.bin"), "xok");
}

TEST_F(AssetLayerTest, MalformedCompanionGivesAnEmptyAsset) {
    FileEncryptManager::getInstance()->active();
    _memory->addFile("/assets/p0", "a");
    _memory->addFile("/assets/p1", "b");
    const Bytes good = companionNaming("p0", "p1", std::string(1, '\0'));
    _memory->addFile("/assets/x.bin.meta", good);
    // Proves that the uncut companion works, so the empty reads below are due to the cut alone.
    ASSERT_EQ(files()->readText("x.bin"), "ab");

    // Tries each shorter length from 0 to one byte less than the whole, so the data ends inside
    // and between all three strings.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        eng::test::LogCapture logs;
        _memory->addFile("/assets/x.bin.meta", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(files()->readBytes("x.bin").empty());
        // One report per read: a broken companion must neither pass silently nor log once for each
        // field.
        EXPECT_EQ(logs.count("FileEncryptManager"), 1u);
    }
    // These companions are complete, but their keys have the wrong length; ab, for one, is two
    // bytes.
    for (const std::string& key : {std::string(), std::string("ab")}) {
        eng::test::LogCapture logs;
        _memory->addFile("/assets/x.bin.meta", companionNaming("p0", "p1", key));
        EXPECT_TRUE(files()->readBytes("x.bin").empty());
    }
}

// A piece with a companion of its own is read as a plain file, so a companion
// naming its own asset cannot loop.
TEST_F(AssetLayerTest, PiecesAreReadAsPlainFiles) {
    FileEncryptManager::getInstance()->active();
    _memory->addFile("/assets/loop.bin", "raw");
    // The asset names itself as its first piece and its own companion as the second, so reading
    // pieces through the layer again would never end.
    const Bytes companion = companionNaming("loop.bin", "loop.bin.meta", std::string(1, '\0'));
    _memory->addFile("/assets/loop.bin.meta", companion);
    Bytes expected = bytesOf("raw");
    // The expected result is the plain file followed by the companion's own bytes.
    expected.insert(expected.end(), companion.begin(), companion.end());
    EXPECT_EQ(files()->readBytes("loop.bin"), expected);
}

TEST_F(AssetLayerTest, ActiveTwiceDoesNothing) {
    FileEncryptManager* manager = FileEncryptManager::getInstance();
    EXPECT_FALSE(manager->isActive());
    manager->active();
    eng::FileUtils* installed = files();
    ASSERT_NE(dynamic_cast<qk::FileUtilsExtendAndroid*>(installed), nullptr);
    EXPECT_TRUE(manager->isActive());
    manager->active();
    // The same object is still installed, so the second call didn't build another utility.
    EXPECT_EQ(files(), installed);
}

// A utility that can't be initialised, used to drive active() into its failure path.
class FailingUtility : public qk::FileUtilsExtendAndroid {
public:
    bool init() override { return false; }
};

TEST_F(AssetLayerTest, FailedInitKeepsTheEngineUtility) {
    int made = 0;
    // The factory counts its calls through a reference to a local variable, so the manager must
    // let go of it before the test ends; destroyInstance() further down sees to that.
    FileEncryptManager::getInstance()->setUtilityFactoryForTests([&made] {
        ++made;
        return std::unique_ptr<qk::FileUtilsExtendAndroid>(new FailingUtility());
    });
    addSplit("gamedata.bin", bytesOf("data"), 1, 2);
    // Taken before active(), to show that the very same object is in use after the failure.
    eng::FileUtils* engineOwn = files();

    eng::test::LogCapture logs;
    FileEncryptManager::getInstance()->active();
    EXPECT_EQ(files(), engineOwn);
    EXPECT_EQ(dynamic_cast<qk::FileUtilsExtendAndroid*>(files()), nullptr);
    EXPECT_TRUE(logs.contains("asset layer not installed"));
    // Files keep being read unchanged, and a second call does not try again.
    EXPECT_TRUE(files()->readBytes("gamedata.bin").empty());
    FileEncryptManager::getInstance()->active();
    // The manager remembers the failed attempt: two calls to active(), one utility made.
    EXPECT_EQ(made, 1);

    // Back to the first state, the real utility installs.
    FileEncryptManager::destroyInstance();
    // The new manager doesn't have the test's factory, and the asset that read as empty above now
    // comes back whole.
    FileEncryptManager::getInstance()->active();
    EXPECT_EQ(files()->readText("gamedata.bin"), "data");
}

// Uses real folders, as the compiler takes a source root and an output root. SetUp() fills only
// the source root, so an output folder can exist only if the compiler made it.
class SplitSourceTest : public testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        FileEncryptManager::destroyInstance();
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/') pattern += '/';
        pattern += "split-XXXXXX";
        // mkdtemp() overwrites the six X characters in place, so it needs a writable copy that
        // ends in a zero byte.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        _root = std::string(buf.data()) + "/";
        _source = _root + "src/";
        _out = _root + "out/";
        // Ten bytes exactly; the limit for firstLength in the refused cases depends on this.
        ASSERT_TRUE(files()->writeBytes(_source + "tables/gamedata.raw", bytesOf("0123456789")));
    }
    void TearDown() override {
        FileEncryptManager::destroyInstance();
        eng::resetForTests();
        std::error_code ec;
        // The overload with an error code reports trouble there instead of throwing during
        // clean-up.
        std::filesystem::remove_all(_root, ec);
    }

    static eng::FileUtils* files() { return eng::FileUtils::instance(); }

    std::string _root, _source, _out;
};

TEST_F(SplitSourceTest, CompiledPiecesReadBackThroughTheAssetLayer) {
    std::string error;
    ASSERT_TRUE(datapack::compileSplitSource(
        R"({"format":"split","source":"tables/gamedata.raw","key":200,"firstLength":4})", _source, _out,
        "data/gamedata.bin", error))
        << error;
    // The output name decides the layout: the companion keeps its folder, the pieces go below
    // pieces/ with .0 and .1 added, and the asset itself isn't written.
    EXPECT_TRUE(files()->exists(_out + "data/gamedata.bin.meta"));
    EXPECT_TRUE(files()->exists(_out + "pieces/data/gamedata.bin.0"));
    EXPECT_TRUE(files()->exists(_out + "pieces/data/gamedata.bin.1"));
    EXPECT_FALSE(files()->exists(_out + "data/gamedata.bin"));
    // Rebuilding gives the same bytes.
    const eng::Data companion = files()->readBytes(_out + "data/gamedata.bin.meta");
    ASSERT_TRUE(datapack::compileSplitSource(
        R"({"format":"split","source":"tables/gamedata.raw","key":200,"firstLength":4})", _source, _out,
        "data/gamedata.bin", error));
    EXPECT_EQ(files()->readBytes(_out + "data/gamedata.bin.meta"), companion);

    // The output folder becomes the search root, so the piece names in the companion are found
    // relative to it.
    files()->setSearchPaths({_out});
    FileEncryptManager::getInstance()->active();
    EXPECT_EQ(files()->readText("data/gamedata.bin"), "0123456789");
}

TEST_F(SplitSourceTest, RefusesBadSourcesAndWritesNothing) {
    // The expected part of the message ties a refusal to its own cause, so a case can't pass
    // because of some other error.
    struct Case {
        const char* json;
        const char* outputName;
        const char* errorPart;
    };
    // The limits are tried one step outside: 256 and -1 don't fit the key's byte, and a
    // firstLength of 11 is one more than the source's ten bytes. Unsafe paths are tried for the
    // source and for the output name.
    const std::vector<Case> cases = {
        {"not json", "a.bin", "JSON"},
        {R"({"format":"table","source":"tables/gamedata.raw","key":1,"firstLength":1})", "a.bin", "format"},
        {R"({"format":"split","key":1,"firstLength":1})", "a.bin", "source"},
        {R"({"format":"split","source":"../gamedata.raw","key":1,"firstLength":1})", "a.bin", "unsafe"},
        {R"({"format":"split","source":"/etc/hostname","key":1,"firstLength":1})", "a.bin", "unsafe"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":1,"firstLength":1})", "../a.bin", "unsafe"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":1,"firstLength":1})", "/tmp/a.bin", "unsafe"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":1,"firstLength":1})", "a\\b.bin", "unsafe"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":256,"firstLength":1})", "a.bin", "key"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":-1,"firstLength":1})", "a.bin", "key"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":"1","firstLength":1})", "a.bin", "key"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":1})", "a.bin", "firstLength"},
        {R"({"format":"split","source":"tables/gamedata.raw","key":1,"firstLength":11})", "a.bin", "beyond"},
        {R"({"format":"split","source":"tables/none.raw","key":1,"firstLength":0})", "a.bin", "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(datapack::compileSplitSource(c.json, _source, _out, c.outputName, error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // The folder must not even be created, so a refusal has to come before the first write.
        EXPECT_FALSE(files()->isDirectory(_out));
    }
}

} // namespace
