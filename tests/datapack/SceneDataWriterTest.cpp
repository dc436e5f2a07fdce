/*
 * Compiles small JSON sources into the game's binary scene data files, dumps those files back to
 * JSON and compares both directions. Bytes made by sceneDataFromJson go to a temporary folder
 * through put, since dumpSceneDataFile works on a path, and the dumped JSON is then compiled
 * again. Dumping also fills game singletons, which one test queries afterwards and TearDown
 * destroys. Further tests check the wording of errors, the refusal of unloadable files, and that
 * the demo's own sources compile, load and name sound files that exist.
 */
#include "datapack/SceneDataWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Engine.h"
#include "eng/Log.h"
#include "support/TempFolder.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/ResourceManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/ParticleDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"
#include "SourceDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Source {
    const char* file; // the name dump knows the file by
    std::string json;
};

// The order matters, because TheDumpShowsWhatTheGameRead takes scene.config as entry 2 and
// music.bin as entry 3. Append new sources at the end, or change those indexes with them. The
// entries leave out optional members on purpose, so the round trip also covers filled-in defaults.
const std::vector<Source>& sources() {
    static const std::vector<Source> list = {
        {"questvar.bin", R"({"format": "questvar", "scopes": [0, 2, 1, -1]})"},
        {"flyer.bin", R"({"format": "flyer", "groups": [
            [{"name": "spark", "values": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -17]}], []]})"},
        {"scene.config", R"({"format": "sceneconfig", "header": [1, 0, 0, 3],
            "classes": [{"file": "hero", "flag": true, "type": 2}, {"file": "tree", "value2": -1, "value3": 4}],
            "scenes": [["main.sc"], ["map.sc", "a", "b", "c"]],
            "images": [{"name": "glow.png", "additive": true}, {"name": "plain.png"}]})"},
        {"music.bin", R"({"format": "music", "sounds": ["click.mp3", "win.mp3"]})"},
        {"i18n.bin", R"({"format": "i18n", "dictionary": {"b": "2", "a": "1"},
            "fonts": {"zh": ["fonts/zh.ttf"], "en": ["fonts/Main.ttf"]}, "languages": ["en", "zh"],
            "categories": [{"Play": 1, "Quit": 2}, {}, {"Level %d": 3}, {}]})"},
        {"data.bin", R"({"format": "i18ntexts",
            "categories": [{"2": "\u9000\u51fa", "1": "\u5f00\u59cb"}, {}, {"3": "\u7b2c%d\u5173"}, {}]})"},
    };
    return list;
}

class SceneDataWriterTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    // The managers are singletons and outlive the fixture object, so without this a later test in
    // the same process could read data that an earlier one loaded. ResourceManager is not in the
    // list; the one test that uses it destroys it itself.
    void TearDown() override {
        qk::EditorDataManager::destroyInstance();
        qk::ParticleDataManager::destroyInstance();
        qk::SceneCommonDataManager::destroyInstance();
        qk::SoundManager::destroyInstance();
        qk::MultiLanguageManager::destroyInstance();
        eng::resetForTests();
    }

    // Name and folder path are joined with no separator between them, so folder.path() has to end
    // in one. The unnamed stream is destroyed at the end of its statement, which closes the file
    // before the path is returned and read. A second put under the same name replaces the earlier
    // content.
    std::string put(const std::string& name, const Bytes& bytes) {
        const std::string path = folder.path() + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    testsupport::TempFolder folder{"scenedata"};
};

// The dump is not compared with the source text, because it may spell out what the source left
// out. Instead two things must be stable: bytes to JSON to bytes, and the JSON of the second dump
// against that of the first.
TEST_F(SceneDataWriterTest, DumpThenBuildGivesTheSameBytes) {
    for (const Source& source : sources()) {
        // Adds the file name to any failure below, as the assertions are shared by the whole list.
        SCOPED_TRACE(source.file);
        Bytes built, rebuilt;
        std::string error, json, again;
        ASSERT_TRUE(datapack::sceneDataFromJson(source.json, built, error)) << error;
        const std::string path = put(source.file, built);
        ASSERT_TRUE(datapack::isSceneDataFileName(path));
        ASSERT_TRUE(datapack::dumpSceneDataFile(path, json, error)) << error;
        ASSERT_TRUE(datapack::sceneDataFromJson(json, rebuilt, error)) << error << "\n" << json;
        EXPECT_EQ(rebuilt, built) << json;
        // The rebuilt bytes go to the same file name, so the second dump runs under the same
        // conditions as the first.
        ASSERT_TRUE(datapack::dumpSceneDataFile(put(source.file, rebuilt), again, error)) << error;
        EXPECT_EQ(again, json);
    }
}

TEST_F(SceneDataWriterTest, TheDumpShowsWhatTheGameRead) {
    Bytes built;
    std::string error, json;
    ASSERT_TRUE(datapack::sceneDataFromJson(sources()[2].json, built, error)) << error;
    ASSERT_TRUE(datapack::dumpSceneDataFile(put("scene.config", built), json, error)) << error;
    // The source row is ["main.sc"] alone. A row holds up to four names, and the dump shows the
    // three left out as empty strings.
    EXPECT_NE(json.find("\"scenes\": [[\"main.sc\", \"\", \"\", \"\"]"), std::string::npos) << json;
    // Asks the singleton that the dump has just filled. Class IDs count from 0 in source order, so
    // 1 is the second class, "tree".
    EXPECT_EQ(qk::SceneCommonDataManager::getInstance()->getAniFileNameByClassID(1), "tree");

    ASSERT_TRUE(datapack::sceneDataFromJson(sources()[3].json, built, error)) << error;
    ASSERT_TRUE(datapack::dumpSceneDataFile(put("music.bin", built), json, error)) << error;
    // The search text includes both quotes, so a name with a folder in front, such as
    // "x/click.mp3", would not match.
    EXPECT_NE(json.find("\"click.mp3\""), std::string::npos) << "without the folder the game adds: " << json;
}

TEST_F(SceneDataWriterTest, SourceErrorsNameTheirPlace) {
    struct Case {
        std::string json, error;
    };
    // Each error is a fragment to be found in the message, not the whole message. Most begin with
    // the place in the source, counted from 0: "groups[0][0]" is the first item of the first
    // group. Values just need to break one rule each, as 200 does for a scope limited to -128 to
    // 127.
    const std::vector<Case> cases = {
        {R"({"format": "questvar", "scopes": [200]})", "scopes[0]: expected an integer from -128 to 127"},
        {R"({"format": "questvar", "scope": []})", "unknown member \"scope\""},
        {R"({"format": "questvar", "scopes": [)", "not valid JSON"},
        {R"({"format": "flyer", "groups": [[{"name": "a", "values": [1]}]]})", "groups[0][0] values: expected 17"},
        {R"({"format": "flyer", "groups": [[{"values": []}]]})", "groups[0][0]: needs a \"name\""},
        {R"({"format": "sceneconfig", "header": [1, 2]})", "header: expected four integers"},
        {R"({"format": "sceneconfig", "scenes": [[]]})", "scenes[0]: expected one to four names"},
        {R"({"format": "sceneconfig", "classes": [{"file": "a", "type": 300}]})", "classes[0] type"},
        {R"({"format": "music", "sounds": [1]})", "sounds[0]: expected a string"},
        {R"({"format": "i18n", "languages": []})", "languages: needs the default language first"},
        {R"({"format": "i18n", "languages": ["en"], "categories": [{}, {}]})", "categories: expected four"},
        {R"({"format": "i18n", "languages": ["en"], "categories": [{"a": 1, "a": 2}, {}, {}, {}]})",
         "\"a\" given twice"},
        {R"({"format": "i18ntexts", "categories": [{"x": "y"}, {}, {}, {}]})", "\"x\" is not a text number"},
        {R"({"format": "i18ntexts", "categories": [{"1": 2}, {}, {}, {}]})", "expected a string"},
    };
    for (const Case& c : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(datapack::sceneDataFromJson(c.json, out, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n  gave: " << error;
    }
    // The structs are passed straight to the writers here, so the writers must enforce these
    // limits themselves and cannot rely on the JSON parser having done so.
    datapack::QuestVarFile tooMany;
    tooMany.scopes.resize(129);
    Bytes out;
    std::string error;
    EXPECT_FALSE(datapack::writeQuestVars(tooMany, out, error));
    datapack::MusicFile longName;
    // 40000 bytes is over the 32767 that the message names as the longest string.
    longName.sounds = {std::string(40000, 'a')};
    EXPECT_FALSE(datapack::writeMusic(longName, out, error));
    EXPECT_NE(error.find("longer than 32767 bytes"), std::string::npos);
}

TEST_F(SceneDataWriterTest, DumpRefusesWhatTheGameWouldNotLoad) {
    eng::test::LogCapture quiet;
    std::string json, error;
    // These four bytes are not a flyer file the game's reader accepts. The dump must report that
    // refusal and not return JSON for half-read data.
    EXPECT_FALSE(datapack::dumpSceneDataFile(put("flyer.bin", {0, 0, 0, 5}), json, error));
    EXPECT_NE(error.find("the game does not load this file"), std::string::npos) << error;
    // The folder "none" is never created, so this is the case of a file that cannot be opened.
    EXPECT_FALSE(datapack::dumpSceneDataFile(folder.path() + "none/music.bin", json, error));
    EXPECT_FALSE(datapack::isSceneDataFileName("gamedata.bin"));
}

// The path is built from GAME_SOURCE_DIR, not from the working directory, and lexically_normal
// removes the ".." parts as text without looking at the disk. "Scene/music.bin" thus becomes
// assets/demo/Scene/music.bin under the source folder. A file that cannot be opened gives an empty
// string, which then fails in whatever parses it.
std::string demoFile(const std::string& name) {
    const std::filesystem::path here = std::filesystem::path(GAME_SOURCE_DIR "/tests/datapack");
    std::ifstream in((here / "../../assets/demo" / name).lexically_normal(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// False for a folder as well as for a missing file, so an empty name does not count as existing.
bool demoFileExists(const std::string& name) {
    const std::filesystem::path here = std::filesystem::path(GAME_SOURCE_DIR "/tests/datapack");
    return std::filesystem::is_regular_file((here / "../../assets/demo" / name).lexically_normal());
}

// Takes the name of the binary file and adds the source's suffix: "i18n/i18n.bin" is compiled from
// "i18n/i18n.bin.pack.json". A failure is recorded with EXPECT because ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever bytes there are.
Bytes compileDemo(const std::string& name) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(datapack::sceneDataFromJson(demoFile(name + ".pack.json"), out, error)) << name << ": " << error;
    return out;
}

// The demo's texts, sound list and resource lists, as the game reads them.
TEST_F(SceneDataWriterTest, DemoDataLoadsAndItsSoundsExist) {
    qk::MultiLanguageManager* texts = qk::MultiLanguageManager::getInstance();
    // Held in a local declared before the stream, so the bytes stay valid for as long as the
    // stream made from their pointer.
    const Bytes i18n = compileDemo("i18n/i18n.bin");
    qk::InputStream stream(i18n.data(), i18n.size());
    ASSERT_TRUE(texts->initWithStream(stream));
    // The comparison covers order too: "en" has to stay first, since the first language is the
    // default.
    EXPECT_EQ(texts->getExistLanguageTag(), (std::vector<std::string>{"en", "de", "fr", "ja", "ko", "es", "pt", "ru", "zh"}));
    const Bytes fr = compileDemo("i18n/fr/data.bin");
    qk::InputStream frStream(fr.data(), fr.size());
    qk::MultiLanguageManager::CategoryTexts frTexts;
    ASSERT_TRUE(qk::MultiLanguageManager::readLanguageTexts(frStream, frTexts));
    // The main file maps a key to a text number and the language file maps numbers to texts. For a
    // key "Quit" with number 2, some French category must hold an entry 2. Any category counts,
    // not just the one the key is in.
    for (const auto& category : texts->getCategoryNumbers()) {
        for (const auto& entry : category) {
            bool translated = false;
            for (const auto& language : frTexts) translated = translated || language.count(entry.second);
            EXPECT_TRUE(translated) << entry.first;
        }
    }

    const Bytes music = compileDemo("Scene/music.bin");
    qk::InputStream musicStream(music.data(), music.size());
    ASSERT_TRUE(qk::SoundManager::getInstance()->initWithStream(musicStream));
    // With an empty list the loop below would check nothing and still pass.
    EXPECT_FALSE(qk::SoundManager::getInstance()->getSoundList().empty());
    for (const std::string& path : qk::SoundManager::getInstance()->getSoundList())
        EXPECT_TRUE(demoFileExists(path)) << path;

    ResourceManager* resources = ResourceManager::getInstance();
    ASSERT_TRUE(resources->loadResourceConfigFromText(demoFile("resourceConfig.json")));
    // Only music and sounds are looked up on disk; entries of other kinds pass through unchecked.
    resources->initFrameLoader([](const std::string& file, int kind) {
        if (kind == ResourceManager::kMusic || kind == ResourceManager::kSound) {
            EXPECT_TRUE(demoFileExists(file)) << file;
        }
    });
    ResourceManager::destroyInstance();
}

} // namespace
