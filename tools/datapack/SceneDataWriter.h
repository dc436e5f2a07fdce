#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The small packed files of the scene data, the sound list and the texts:
// a struct per file, its writer, its JSON description (read and written) and
// a dump that reads the file through the game's own reader.
namespace datapack {

// "Scene/questvar.bin": variable i has scope scopes[i]; written as the pairs (i, scope).
struct QuestVarFile {
    static constexpr std::size_t kMaxVariables = 128; // numbers are signed bytes
    std::vector<int8_t> scopes;
};

// "Scene/flyer.bin".
struct FlyerUnit {
    std::string name;
    std::array<int16_t, 17> values{};
};
struct FlyerFile {
    std::vector<std::vector<std::array<int16_t, 3>>> skipped; // blocks the game reads past
    std::vector<std::vector<FlyerUnit>> groups;
};

// "Scene/scene.config". The fifth header value is the class count.
struct SceneClass {
    bool flag = false;
    int8_t type = 0;
    int8_t value2 = 0;
    int8_t value3 = 0;
    std::string file;
};
struct SceneImage {
    std::string name;
    bool additive = false;
};
struct SceneConfigFile {
    std::array<int16_t, 4> header{};
    std::vector<SceneClass> classes;
    std::vector<std::array<std::string, 4>> scenes;
    std::vector<SceneImage> images;
};

// "Scene/music.bin": names under "sounds/".
struct MusicFile {
    std::vector<std::string> sounds;
};

// "i18n/i18n.bin". languages[0] is the default language.
struct TextsFile {
    std::map<std::string, std::string> dictionary;
    std::map<std::string, std::vector<std::string>> fonts;
    std::vector<std::string> languages;
    std::array<std::map<std::string, int32_t>, 4> categories; // source text -> text number
};

// "i18n/<tag>/data.bin".
struct LanguageTextsFile {
    std::array<std::map<int32_t, std::string>, 4> categories; // text number -> text
};

bool writeQuestVars(const QuestVarFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeFlyer(const FlyerFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeSceneConfig(const SceneConfigFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeMusic(const MusicFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeTexts(const TextsFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeLanguageTexts(const LanguageTextsFile& file, std::vector<uint8_t>& out, std::string& error);

// The source formats these compile from: "questvar", "flyer", "sceneconfig",
// "music", "i18n", "i18ntexts". True when the format is one of them.
bool isSceneDataFormat(const std::string& format);
// Compiles a source document of one of those formats.
bool sceneDataFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error);

// Whether dumpSceneDataFile knows the file by its name.
bool isSceneDataFileName(const std::string& path);
// The file read through the game's reader, as a source document.
bool dumpSceneDataFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
