#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "board/model/Level.h"
#include "veskCore/component/SingletonT.h"

// Every level of the game by number, read once from the level file. Levels
// sent by the game server replace entries in memory for the rest of the run.
class LevelManager : public qk::SingletonT<LevelManager> {
public:
    static constexpr const char* kLevelFile = "data/levels.json";
    // More elements than this are not read; the game ships far fewer.
    static constexpr std::size_t kMaxLevels = 100000;

    // Reads the level file on the first call; later calls keep the table.
    // False, with a log line, when the file is missing or is no JSON array
    // (the table stays empty then).
    bool initialize(const std::string& path = kLevelFile);
    // Replaces the table with the levels of a level-file text.
    bool initializeWithText(const std::string& text, const std::string& source = "level text");

    // Null when there is no such level: callers must check.
    Level* get(int number);
    const Level* get(int number) const;

    // One element of the level file as text; when valid it is stored under
    // its number with this version, replacing any level of that number.
    bool replaceLevel(const std::string& version, const std::string& text);

    std::size_t size() const { return _levels.size(); }
    const std::map<int, Level>& levels() const { return _levels; }

private:
    friend class qk::SingletonT<LevelManager>;
    LevelManager() = default;

    std::map<int, Level> _levels;
    bool _initialized = false;
};
