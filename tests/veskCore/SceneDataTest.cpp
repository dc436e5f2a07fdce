/*
 * Feeds packed scene data to the singleton managers and checks both what they hold afterwards and
 * how they take bad input. The bytes come from the datapack writers or are written by hand with
 * PackedWriter. They reach a manager either as an InputStream or through FileUtils, which the
 * fixture points at a file source in memory. A load that fails must return false and leave its own
 * catalogue empty, and two tests try this for every possible cut of a file.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/PackedWriter.h"
#include "datapack/SceneDataWriter.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ResourceManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/ParticleDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qk::EditorDataManager;
using qk::SceneCommonDataManager;

// Runs one of the datapack writers and returns its bytes. A writer's failure is reported with its
// error text, but the test goes on with whatever was written.
template <class File, class Write>
Bytes bytesOf(const File& file, Write write) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(write(file, out, error)) << error;
    return out;
}

class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        destroyAll();
        files = std::make_shared<eng::MemoryFileSource>();
        eng::FileUtils::instance()->setFileSource(files);
        // With this search path the name "Scene/scene.config" finds the file added as
        // "/assets/Scene/scene.config".
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
    }
    void TearDown() override {
        destroyAll();
        eng::resetForTests();
    }
    // The managers are singletons and outlive a test, with their catalogues and listeners. They
    // are destroyed before a test as well as after it, so each one starts without old data.
    static void destroyAll() {
        EditorDataManager::destroyInstance();
        SceneCommonDataManager::destroyInstance();
        qk::ParticleDataManager::destroyInstance();
        ResourceManager::destroyInstance();
    }

    std::shared_ptr<eng::MemoryFileSource> files;
};

datapack::SceneConfigFile sceneConfig() {
    datapack::SceneConfigFile file;
    file.header = {1, 2, 3, 4};
    // A class's ID is its position in this list: hero is 0, tree 1 and boss 2. The leading flag
    // marks the compact ones, which are therefore 0 and 2.
    file.classes = {{true, 1, 7, -7, "hero"}, {false, 2, 0, 0, "tree"}, {true, 3, 0, 0, "boss"}};
    file.scenes = {{"main.sc", "b", "c", "d"}, {"map.sc", "", "", ""}};
    file.images = {{"glow.png", true}, {"plain.png", false}, {"ring.png", true}};
    return file;
}

TEST_F(SceneDataTest, SceneConfigCataloguesAndTheirDefaults) {
    files->addFile("/assets/Scene/scene.config", bytesOf(sceneConfig(), datapack::writeSceneConfig));
    SceneCommonDataManager* scene = SceneCommonDataManager::getInstance();
    ASSERT_TRUE(scene->initWithFile("Scene/scene.config"));

    EXPECT_EQ(scene->getAniFileNameByClassID(0), "hero");
    EXPECT_EQ(scene->getAniFileNameByClassID(2), "boss");
    // 3 is the first ID past the three classes. An unknown class gives this marker text, while an
    // unknown scene gives an empty string.
    for (int id : {-1, 3, 1000}) EXPECT_EQ(scene->getAniFileNameByClassID(id), "__cantFind__") << id;
    EXPECT_EQ(scene->getClassIDByAniFileName("tree"), 1);
    EXPECT_EQ(scene->getClassIDByAniFileName("none"), -1);
    EXPECT_EQ(scene->getCompactClassIDs(), (std::vector<int>{0, 2}));
    EXPECT_EQ(scene->getClasses()[0].value3, -7);

    EXPECT_EQ(scene->getSceneFileNameBySceneID(1), "map.sc");
    EXPECT_EQ(scene->getSceneFileNameBySceneID(2), "");
    EXPECT_EQ(scene->getSceneFileNameBySceneID(-1), "");

    // The file stores bare image names, but lookups go by the name with "vfs/" in front. The bare
    // "glow.png" is therefore not found, although its flag is set.
    EXPECT_TRUE(scene->isImageNeedBlendAdditive("vfs/glow.png"));
    EXPECT_TRUE(scene->isImageNeedBlendAdditive("vfs/ring.png"));
    EXPECT_FALSE(scene->isImageNeedBlendAdditive("vfs/plain.png"));
    EXPECT_FALSE(scene->isImageNeedBlendAdditive("glow.png"));
    EXPECT_EQ(scene->getImageMaskByName("vfs/glow.png"), -1);

    EXPECT_FALSE(scene->isClipAnimationTextureFullPathExist("clip.png"));
    // Asking for the path also records it, which is why the same question gives false before this
    // call and true after it. No file of that name has been added to the source.
    EXPECT_EQ(scene->getClipAnimationTextureFullPath("clip.png"), "vfs/clip.png");
    EXPECT_TRUE(scene->isClipAnimationTextureFullPathExist("clip.png"));
}

TEST_F(SceneDataTest, AFileCutAnywhereEmptiesOnlyItsOwnCatalogue) {
    const Bytes whole = bytesOf(sceneConfig(), datapack::writeSceneConfig);
    datapack::QuestVarFile vars;
    vars.scopes = {0, 2};
    files->addFile("/assets/Scene/questvar.bin", bytesOf(vars, datapack::writeQuestVars));
    // Loaded into another manager first, so that the check after the loop can show that the failed
    // scene loads leave it alone.
    ASSERT_TRUE(EditorDataManager::getInstance()->initSystemVariatesAndQuestVarWithFile("Scene/questvar.bin"));

    eng::test::LogCapture log;
    // Tries each proper prefix, from no bytes to all but the last. Many of them end after the
    // classes have been read in full, and even then neither classes nor images may remain.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        qk::InputStream stream(whole.data(), size);
        EXPECT_FALSE(SceneCommonDataManager::getInstance()->initWithStream(stream)) << size;
        EXPECT_EQ(SceneCommonDataManager::getInstance()->getAniFileNameByClassID(0), "__cantFind__");
        EXPECT_FALSE(SceneCommonDataManager::getInstance()->isImageNeedBlendAdditive("vfs/glow.png"));
    }
    EXPECT_EQ(EditorDataManager::getInstance()->getSystemVariateCount(), 2);

    // A count that could not fit is refused before anything is made of it.
    datapack::PackedWriter hostile;
    // The four zeros fill the header, and 32767 is then read as the first count, with no bytes
    // behind it.
    for (int k = 0; k < 4; ++k) hostile.WriteJInt16(0);
    hostile.WriteJInt16(32767);
    qk::InputStream stream(hostile.bytes().data(), hostile.size());
    EXPECT_FALSE(SceneCommonDataManager::getInstance()->initWithStream(stream));
    EXPECT_FALSE(SceneCommonDataManager::getInstance()->initWithFile("Scene/missing.config"));
    EXPECT_TRUE(log.contains("LoadFile :Scene/missing.config Failed!"));
}

TEST_F(SceneDataTest, QuestVariablesScopesAndOutOfRangeCalls) {
    // Count 3; the pairs name 2, then 0, then 7 and -1 (ignored).
    datapack::PackedWriter w;
    w.WriteJInt16(3);
    // The pairs are a variable's index and its scope. Variable 2 gets scope 3 and variable 0 gets
    // scope 1. Index 7 lies outside the three variables and changes nothing, and variable 1 is
    // named by no pair, so it keeps scope 0.
    for (int8_t v : {2, 3, 0, 1, 7, 5}) w.WriteInt8(v);
    files->addFile("/assets/Scene/questvar.bin", eng::Data(w.bytes().begin(), w.bytes().end()));
    EditorDataManager* data = EditorDataManager::getInstance();
    ASSERT_TRUE(data->initSystemVariatesAndQuestVarWithFile("Scene/questvar.bin"));
    ASSERT_EQ(data->getSystemVariateCount(), 3);
    EXPECT_EQ(data->getSystemVariateScope(0), 1);
    EXPECT_EQ(data->getSystemVariateScope(1), 0);
    EXPECT_EQ(data->getSystemVariateScope(2), 3);

    for (int i : {0, 1, 2}) data->setSystemVariateValue(i, 10 + i);
    data->changeSystemVariateValue(1, -4);
    // The indexes just outside the range and one far beyond it. Writes to them do nothing and
    // reads give -1.
    for (int i : {-1, 3, 40000}) {
        data->setSystemVariateValue(i, 99);
        data->changeSystemVariateValue(i, 1);
        EXPECT_EQ(data->getSystemVariateValue(i), -1) << i;
    }
    // 11 - 4 = 7, untouched by the calls with bad indexes.
    EXPECT_EQ(data->getSystemVariateValue(1), 7);
    // 7 plus the largest int would overflow, so the sum stops at that largest value.
    data->changeSystemVariateValue(1, 2147483647);
    EXPECT_EQ(data->getSystemVariateValue(1), 2147483647) << "saturates";

    data->resetLocalLSystemVariates(); // scope 2 or more only
    // Variable 0 has scope 1 and keeps its 10, while variable 2 with scope 3 goes back to 0.
    EXPECT_EQ(data->getSystemVariateValue(0), 10);
    EXPECT_EQ(data->getSystemVariateValue(2), 0);
    data->clearAllSystemVariates();
    // 0 and not -1: clearing resets the values whatever their scope, but the variables still
    // exist.
    EXPECT_EQ(data->getSystemVariateValue(0), 0);

    eng::test::LogCapture log;
    EXPECT_FALSE(data->initSystemVariatesAndQuestVarWithFile("Scene/none.bin"));
    // A failed load drops the variables that were there before.
    EXPECT_EQ(data->getSystemVariateCount(), 0);
    EXPECT_TRUE(log.contains("LoadFile :Scene/none.bin Failed!"));
}

TEST_F(SceneDataTest, ListenerModesSeeTheStoreInTheirOrder) {
    datapack::QuestVarFile vars;
    vars.scopes = {0, 0, 0};
    Bytes bytes = bytesOf(vars, datapack::writeQuestVars);
    qk::InputStream stream(bytes.data(), bytes.size());
    EditorDataManager* data = EditorDataManager::getInstance();
    ASSERT_TRUE(data->initSystemVariatesAndQuestVarWithStream(stream));

    struct Call {
        // storedDuringCall is what the store returns while the listener is running. It tells apart
        // a listener called before the new value is stored from one called after.
        int oldValue, newValue, storedDuringCall;
    };
    std::vector<std::vector<Call>> calls(3);
    for (int i = 0; i < 3; ++i) {
        // i is both the variable and the listener mode, so each mode is tried on a variable of its
        // own.
        data->setSystemVariateListener(i, static_cast<EditorDataManager::ListenerMode>(i), [&, i](int o, int n) {
            calls[static_cast<std::size_t>(i)].push_back({o, n, data->getSystemVariateValue(i)});
        });
        data->setSystemVariateValue(i, 5);
    }
    ASSERT_EQ(calls[0].size(), 1u);
    EXPECT_EQ(calls[0][0].storedDuringCall, 0) << "mode 0 calls before storing";
    ASSERT_EQ(calls[1].size(), 1u);
    EXPECT_EQ(calls[1][0].storedDuringCall, 5) << "mode 1 stores first";
    EXPECT_TRUE(calls[2].empty()) << "mode 2 never calls inside the setter";
    EXPECT_EQ(data->getSystemVariateValue(2), 5);

    data->changeSystemVariateValue(2, 3);
    // Mode 2 holds its calls back until a frame runs. Two changes are waiting by now, 0 to 5 and 5
    // to 8, and both arrive in order, not merged into one call from 0 to 8.
    eng::Director::instance()->runFrame(1 / 60.f);
    ASSERT_EQ(calls[2].size(), 2u);
    EXPECT_EQ(calls[2][0].oldValue, 0);
    EXPECT_EQ(calls[2][0].newValue, 5);
    EXPECT_EQ(calls[2][1].oldValue, 5);
    EXPECT_EQ(calls[2][1].newValue, 8);
}

TEST_F(SceneDataTest, FlyerSkipsItsLeadingBlocksAndKeepsUnitsInOrder) {
    datapack::FlyerFile file;
    // Two leading blocks, one with two entries and one empty. The reader has to step over both
    // exactly, or the groups after them are read from the wrong place.
    file.skipped = {{{1, 2, 3}, {4, 5, 6}}, {}};
    datapack::FlyerUnit spark{"spark", {}};
    // Each value is different and the first eight are negative, so a shifted field or a lost sign
    // shows up in the comparison.
    for (std::size_t k = 0; k < spark.values.size(); ++k) spark.values[k] = static_cast<int16_t>(k * 100 - 800);
    file.groups = {{spark, {"smoke", {}}}, {}};
    const Bytes whole = bytesOf(file, datapack::writeFlyer);
    qk::ParticleDataManager* particles = qk::ParticleDataManager::getInstance();
    qk::InputStream stream(whole.data(), whole.size());
    ASSERT_TRUE(particles->initWithStream(stream));
    // The second group has no units but still counts, which keeps the positions of the groups as
    // in the file.
    ASSERT_EQ(particles->getParticleGroups().size(), 2u);
    ASSERT_EQ(particles->getParticleGroups()[0].size(), 2u);
    EXPECT_EQ(particles->getParticleGroups()[0][0].name, "spark");
    EXPECT_EQ(particles->getParticleGroups()[0][0].values, spark.values);
    EXPECT_EQ(particles->getParticleGroups()[0][1].name, "smoke");

    eng::test::LogCapture quiet;
    // The whole file was loaded just before, so the first cut also has to clear groups left by a
    // good load.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        qk::InputStream cut(whole.data(), size);
        EXPECT_FALSE(particles->initWithStream(cut)) << size;
        EXPECT_TRUE(particles->getParticleGroups().empty());
    }
}

TEST_F(SceneDataTest, ParticleListsAreReadOnceByName) {
    files->addFile("/assets/fx/spark.plist",
                   "<?xml version=\"1.0\"?><plist><dict><key>maxParticles</key><integer>30</integer></dict></plist>");
    qk::ParticleDataManager* particles = qk::ParticleDataManager::getInstance();
    EXPECT_EQ(particles->getParticleValueMapBy("fx/spark.plist").at("maxParticles").asInt(), 30);
    // The new content is no particle list. Still finding one entry below means that the first
    // reading was kept and the file was not opened again.
    files->addFile("/assets/fx/spark.plist", "changed");
    EXPECT_EQ(particles->getParticleValueMapBy("fx/spark.plist").size(), 1u) << "cached";
    eng::test::LogCapture quiet;
    EXPECT_TRUE(particles->getParticleValueMapBy("fx/none.plist").empty());
}

TEST_F(SceneDataTest, ResourceListsTakeOnlyStringsOfKnownKinds) {
    ResourceManager* resources = ResourceManager::getInstance();
    // Each kind has something to drop: a number among the images, a string in place of a list, an
    // unknown kind, and an object among the textures. The valid entries around them must still be
    // taken.
    ASSERT_TRUE(resources->loadResourceConfigFromText(
        R"({"png": ["a.png", 3, "b.png"], "music": ["m.mp3"], "sound": "not a list", "other": ["x"],
            "texture": [{"name": "t"}, "plist/imgs.plist"]})"));
    std::vector<std::pair<std::string, int>> handed;
    resources->initFrameLoader([&](const std::string& file, int kind) { handed.emplace_back(file, kind); });
    // Files are handed over by rising kind number, not in the order of the text, where "png"
    // stands first.
    EXPECT_EQ(handed, (std::vector<std::pair<std::string, int>>{
                          {"m.mp3", 4}, {"a.png", 7}, {"b.png", 7}, {"plist/imgs.plist", 11}}));
    EXPECT_TRUE(resources->getFiles(12).empty());
    EXPECT_TRUE(resources->getFiles(-1).empty());

    eng::test::LogCapture log;
    // The text must hold a complete JSON object. A list, an unfinished object, an empty text and a
    // null are all refused.
    for (const char* bad : {"[\"a.png\"]", "{", "", "null"}) EXPECT_FALSE(resources->loadResourceConfigFromText(bad));
    EXPECT_FALSE(resources->loadResourceConfig("resourceConfig.json"));
    EXPECT_TRUE(log.contains("LoadFile :resourceConfig.json Failed!"));
    EXPECT_EQ(resources->getFiles(ResourceManager::kPng).size(), 2u) << "a bad file adds nothing";
}

} // namespace
