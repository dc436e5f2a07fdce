#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "board/books/GamePropBook.h"
#include "board/hooks/BoardProfile.h"
#include "profile/LevelInfo.h"
#include "veskCore/component/SingletonT.h"

// The level statistics: one record filled while a level runs and sent to
// the statistics endpoint (a setting, SDKConfig::statisticsServer) when it
// ends; a failed upload is not retried.
class DcUtil : public qk::SingletonT<DcUtil>, public BoardStatistics {
public:
    static LevelInfo levelInfo;

    static void startLevel(int32_t level, int32_t streakStage, bool firstTry, const std::string& levelText);
    static void finishLevel(int32_t moves, int32_t landmarkResult);
    static void winLevel(int32_t stars);
    static void failLevel(int32_t figure);
    static void exitLevel();
    static void uploadLevelInfo(LevelInfo& info, bool ignored = false);
    // A POST whose reply is ignored; quiet without an address.
    static void send(const std::string& address, const std::string& body);
    static void trackUserInfo();

    // One booster used in the level being played.
    void usePropInLevel(GamePropsType kind) override;
    // Sent on through the platform bridge.
    void trackEvent(const std::string& name, const std::string& text) override;

    // The last kinds reported, oldest first (at most kKeptUses).
    static constexpr std::size_t kKeptUses = 64;
    static const std::vector<GamePropsType>& usedPropsForTests();
    static void clearForTests();

private:
    friend class qk::SingletonT<DcUtil>;
    DcUtil() = default;
};
