#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/books/GameEggDropBook.h"
#include "board/model/GamePortal.h"
#include "board/books/GameScoreBook.h"
#include "board/books/GameTargetBook.h"
#include "board/model/GameTileBook.h"
#include "board/model/IntCoord.h"
#include "veskCore/component/JsonUtils.h"

// One level of the level file. The "gameData" object is kept as text and its
// parts are decoded the first time they are asked for. Problems found while
// decoding are collected in `error` and never stop the decoding.
class Level {
public:
    // Records read from "gameData"; a key that is absent or of the wrong
    // type keeps its default. read is false only when the value is not an
    // object or a list inside it holds an element that does not read.
    struct DropRule : rapidjson::Utils::Serialize {
        int32_t thresholdSteps = 0;
        int32_t itemID = 0;
        int32_t maxNum = 0;
        int32_t dropTotalNum = 0;
        int32_t ruleType = 0;
        int32_t dropNum = 1;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
    };

    struct PR : rapidjson::Utils::Serialize {
        std::vector<int32_t> k;  // "k": integers joined by "_"
        float v = 0.f;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
    };

    struct PF : rapidjson::Utils::Serialize {
        std::vector<std::vector<int32_t>> kList;
        int32_t loop = 0;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
    };

    struct KP : rapidjson::Utils::Serialize {
        int32_t minOnBoard = 0;
        int32_t maxOnBoard = 0;
        int32_t startSpawn = 0;
        int32_t probability = 0;
        std::vector<int32_t> k;
        std::string expects;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
    };

    struct CannonRule : rapidjson::Utils::Serialize {
        std::vector<PR> PRDatas;
        PF PFData;
        std::vector<KP> KPDatas;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
    };

    struct Route : rapidjson::Utils::Serialize {
        int32_t type = 0;  // 0 none, 2 explore road, 3 and 4 moving routes
        int32_t step = 0;
        int32_t interval = 0;
        bool reverse = false;
        std::vector<IntCoord> originList;
        std::vector<IntCoord> offsetList;
        bool read(const rapidjson::Value& value) override;
        void write(rapidjson::Value& value, rapidjson::Utils::Allocator& allocator) const override;
        // The offsets lead back to where they started.
        bool isCycle() const;
    };

    // Limits on what one level may hold; past them the rest is dropped (the
    // tile map also notes it in the error text).
    static constexpr int kMaxColumns = 64;
    static constexpr int kMaxRows = 256;
    static constexpr std::size_t kMaxListLength = 1024;
    static constexpr std::size_t kMaxRecords = 256;
    static constexpr std::size_t kMaxPortals = 256;

    bool valid = false;
    std::string version = "1.0";
    std::string error;
    // The problems of `error`, one text each, without the level prefix.
    std::vector<std::string> errors;
    int32_t number = 0;
    int32_t difficulty = 0;
    int32_t moveLimit = 0;
    // 0: the board seeds its random source from the clock.
    int32_t randomSeed = 0;
    int32_t colourCount = 0;
    int32_t batteryCharge = 0;
    int32_t gunRotation = 0;
    int32_t ingredients = 0;
    int32_t ingredientSpawnDensity = 0;
    int32_t rabbitInitNum = 0;
    int32_t roosts = 0;
    int32_t ingredientsOnScreen = 0;
    std::vector<int32_t> rewardTargets;
    std::vector<int32_t> streakBonus;
    std::vector<DropRule> dropRules;
    std::map<int32_t, CannonRule> cannonRules;
    std::map<int32_t, Route> routes;
    // Failure count -> swap result types (SwapItemResultType, -1 to 27) to plant.
    std::map<uint32_t, std::set<int32_t>> adjust;
    std::string modeName = "Order";
    // The element's "gameData" object as compact JSON.
    std::string gameData;

    Level() = default;
    // One element of the level file: {"totalLevel": N, "gameData": {...}}.
    explicit Level(const rapidjson::Value& element);
    Level(const Level&) = default;
    Level(Level&&) = default;
    Level& operator=(const Level&) = default;
    Level& operator=(Level&&) = default;

    // Decodes every part; on a problem the error becomes "level:N <problems>".
    // True when there was none.
    bool load();
    void showError() const {}

    // Each part is decoded on its first call and kept.
    GameTileBook& getTiles();
    GameTargetBook& getTargets();
    GameEggDropBook& getEggDrops();
    GameScoreBook& getScores();
    std::vector<GamePortal>& getPortals();

    // Fills the target totals the file leaves open from the cell sets.
    bool refreshTargetsTotal();

private:
    bool parseGameData(rapidjson::Document& doc);
    void decodeTiles();
    void decodeTargets(const rapidjson::Value& data);
    void decodeEggDrops(const rapidjson::Value& data);
    void decodeScores(const rapidjson::Value& data);
    void decodePortals(const rapidjson::Value& data);
    bool hasPortalLoop() const;
    void readTileMap(const rapidjson::Value& data);
    void readSpecialMap(const rapidjson::Value& data);
    void readSeaMap(const rapidjson::Value& data);
    void addError(const std::string& text);

    GameTileBook _tiles;
    GameTargetBook _targets;
    GameEggDropBook _eggDrops;
    GameScoreBook _scores;
    std::vector<GamePortal> _portals;
    bool _tilesDecoded = false;
    bool _targetsDecoded = false;
    bool _eggDropsDecoded = false;
    bool _scoresDecoded = false;
    bool _portalsDecoded = false;
    bool _errorWrapped = false;
};
