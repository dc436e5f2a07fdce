#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/model/GameTile.h"
#include "board/model/GameTileBook.h"
#include "board/model/LevelManager.h"
#include "board/rules/ProductItemLogic.h"
#include "datapack/LevelsWriter.h"
#include "eng/Engine.h"
#include "soak/SoakLevels.h"
#include "soak/SoakPlay.h"

namespace {

using soak::PlayOptions;
using soak::PlayResult;
using soak::SoakLevel;

// Seeds of every level in the ordinary run; SOAK_PLAYS sets a total instead.
constexpr int64_t kDefaultSeeds = 5;
// Every n-th play is played a second time and must give the same boards.
constexpr int64_t kDefaultReplayEvery = 6;
constexpr size_t kFailuresShown = 3;
// Moves a play may use in the ordinary run; SOAK_MOVES=0 plays whole levels.
constexpr int64_t kDefaultMoveCap = 2;
constexpr int kShortPlayBoosterPercent = 30;
constexpr auto kProgressEvery = std::chrono::seconds(10);

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetForTests(); }
    void TearDown() override {
        LevelManager::destroyInstance();
        eng::resetForTests();
    }
};

// SOAK_LEVELS=FILE: the levels of that level file instead of the demo and fixture levels.
std::string outsideFile() { return soak::envText("SOAK_LEVELS"); }

// The levels to play: all, or only the one SOAK_LEVEL names.
std::vector<SoakLevel> chosen(std::vector<SoakLevel> levels) {
    const std::string only = soak::envText("SOAK_LEVEL");
    if (only.empty()) return levels;
    std::vector<SoakLevel> out;
    for (SoakLevel& l : levels)
        if (l.name == only) out.push_back(std::move(l));
    return out;
}

// A logged line with its cell coordinates taken out, so one kind of line counts once.
std::string withoutPlaces(const std::string& text) {
    std::string out;
    bool inPlace = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '(' && i + 1 < text.size() && (std::isdigit((unsigned char)text[i + 1]) || text[i + 1] == '-')) {
            inPlace = true;
            out += "(..";
            continue;
        }
        if (inPlace) {
            if (ch == ')') {
                inPlace = false;
                out += ')';
            }
            continue;
        }
        out += ch;
    }
    return out;
}

// The options of a play with at most that many moves (0: all of them).
PlayOptions optionsFor(int64_t moveCap) {
    PlayOptions options;
    options.moveCap = int(std::max<int64_t>(0, std::min<int64_t>(moveCap, 1000)));
    // Short plays see few turns; boosters come more often there.
    if (options.moveCap > 0 && options.moveCap <= kDefaultMoveCap) options.boosterPercent = kShortPlayBoosterPercent;
    return options;
}

struct Tally {
    int plays = 0;
    int wins = 0;
    int losses = 0;
    int failures = 0;
    int64_t moves = 0;
    int64_t boosters = 0;
    int64_t reshuffled = 0;
};

// What one soak test plays: its levels and the seeds of each, split over
// the shards (SOAK_SHARD=i/n plays only every n-th play from the i-th, so n
// processes share a long run).
struct Plan {
    std::vector<SoakLevel> levels;
    int64_t seeds = kDefaultSeeds;
    int64_t first = 1;
    long long shard = 0;
    long long shards = 1;

    Plan(std::vector<SoakLevel> chosenLevels, int64_t totalLevels) : levels(std::move(chosenLevels)) {
        const int64_t plays = soak::envNumber("SOAK_PLAYS", 0);
        if (plays > 0) seeds = std::max<int64_t>(1, (plays + totalLevels - 1) / std::max<int64_t>(1, totalLevels));
        first = soak::envNumber("SOAK_FIRST_SEED", 1);
        const std::string shardText = soak::envText("SOAK_SHARD");
        if (shardText.empty() || std::sscanf(shardText.c_str(), "%lld/%lld", &shard, &shards) != 2 || shards < 1 ||
            shard < 0 || shard >= shards) {
            shard = 0;
            shards = 1;
        }
    }
    bool mine(int64_t index) const { return index % shards == shard; }
    int64_t count() const {
        int64_t n = 0;
        for (int64_t i = 0; i < int64_t(levels.size()) * seeds; ++i) n += mine(i) ? 1 : 0;
        return n;
    }
};

Plan demoPlan() {
    if (!outsideFile().empty()) return Plan({}, 1);
    const std::vector<SoakLevel> demo = soak::demoLevels();
    return Plan(chosen(demo), int64_t(demo.size() + soak::fixtureLevels().size()));
}

Plan fixturePlan() {
    if (!outsideFile().empty()) return Plan({}, 1);
    const std::vector<SoakLevel> fixtures = soak::fixtureLevels();
    return Plan(chosen(fixtures), int64_t(soak::demoLevels().size() + fixtures.size()));
}

Plan filePlan() {
    if (outsideFile().empty()) return Plan({}, 1);
    const std::vector<SoakLevel> levels = soak::fileLevels(outsideFile());
    return Plan(chosen(levels), int64_t(levels.size()));
}

// A line every ten seconds while the process plays, whatever a play takes:
// the plays done of all the soak tests this run will make, the failures.
class Progress {
public:
    static Progress& instance() {
        static Progress progress;
        return progress;
    }

    void played(bool failed) {
        if (failed) ++_failed;
        if (++_played < _total) return;
        // The last line, and no more.
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
    }

private:
    Progress() : _total(plannedPlays()), _started(std::chrono::steady_clock::now()), _thread([this]() { run(); }) {}
    ~Progress() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }

    static int64_t plannedPlays() {
        const std::pair<const char*, Plan (*)()> tests[] = {
            {"DemoLevelsPlayToTheirEnd", &demoPlan},
            {"FixtureLevelsPlayToTheirEnd", &fixturePlan},
            {"FileLevelsPlayToTheirEnd", &filePlan},
        };
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        int64_t n = 0;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            if (std::string(suite.name()) != "SoakTest") continue;
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const ::testing::TestInfo& info = *suite.GetTestInfo(j);
                for (const auto& test : tests)
                    if (info.should_run() && std::string(info.name()) == test.first) n += test.second().count();
            }
        }
        return n;
    }

    void run() {
        std::unique_lock<std::mutex> lock(_mutex);
        bool last = false;
        while (true) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
            std::printf("soak: progress %lld of %lld plays, %lld failed, %.0f s\n", (long long)_played.load(),
                        (long long)_total, (long long)_failed.load(), seconds);
            std::fflush(stdout);
            if (last) return;
            last = _wake.wait_for(lock, kProgressEvery, [this]() { return _stop; });
        }
    }

    const int64_t _total;
    const std::chrono::steady_clock::time_point _started;
    std::atomic<int64_t> _played{0};
    std::atomic<int64_t> _failed{0};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

// Plays every level of the plan under its seeds; a progress line every ten
// seconds, then one line per level and the first few failures in full.
void soakAll(const Plan& plan, bool realView = false) {
    if (plan.levels.empty()) GTEST_SKIP() << "no level chosen";
    const int64_t seeds = plan.seeds;
    const int64_t first = plan.first;
    const int64_t replayEvery = std::max<int64_t>(0, soak::envNumber("SOAK_REPLAY_EVERY", kDefaultReplayEvery));
    PlayOptions options = optionsFor(soak::envNumber("SOAK_MOVES", kDefaultMoveCap));
    options.realView = realView;
    const auto started = std::chrono::steady_clock::now();
    Progress& progress = Progress::instance();

    std::vector<std::string> failures;
    std::map<std::string, Tally> tally;
    std::map<std::string, int> warnings;
    int64_t played = 0;
    int64_t index = -1;
    for (const SoakLevel& l : plan.levels) {
        Tally& t = tally[l.name];
        for (int64_t s = first; s < first + seeds; ++s) {
            if (!plan.mine(++index)) continue;
            const uint32_t seed = uint32_t(s);
            PlayOptions own = l.fullMoves ? optionsFor(0) : options;
            own.realView = realView;
            const PlayResult r = soak::play(l.level, l.name, seed, own);
            ++played;
            ++t.plays;
            t.moves += r.moves;
            t.boosters += r.boosters;
            t.reshuffled += r.reshuffled;
            if (r.won) ++t.wins;
            if (r.ended && !r.won) ++t.losses;
            std::set<std::string> logged;
            for (const std::string& w : r.warnings) logged.insert(l.name + ": " + withoutPlaces(w));
            for (const std::string& w : logged) ++warnings[w];
            std::string failure = r.failure;
            if (r.ok && replayEvery > 0 && played % replayEvery == 0) {
                const PlayResult again = soak::play(l.level, l.name, seed, own);
                if (again.hashes != r.hashes || !again.ok) {
                    size_t turn = 0;
                    while (turn < r.hashes.size() && turn < again.hashes.size() && r.hashes[turn] == again.hashes[turn])
                        ++turn;
                    failure = "soak: level " + l.name + " seed " + std::to_string(seed) +
                              ": a second play of the same input differs from turn " + std::to_string(turn) +
                              " (replay it twice and compare)\n" + again.failure;
                }
            }
            if (!failure.empty()) {
                ++t.failures;
                failures.push_back(failure);
            }
            progress.played(!failure.empty());
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %lld plays, seeds %lld to %lld, %.1f s\n", (long long)played, (long long)first,
                (long long)(first + seeds - 1), seconds);
    for (const auto& entry : tally) {
        const Tally& t = entry.second;
        std::printf("  level %-10s %4d plays %4d won %4d lost %4d failed; a play: %.1f moves, %.1f boosters, %.1f "
                    "reshuffled\n",
                    entry.first.c_str(), t.plays, t.wins, t.losses, t.failures, double(t.moves) / std::max(1, t.plays),
                    double(t.boosters) / std::max(1, t.plays), double(t.reshuffled) / std::max(1, t.plays));
    }
    for (const auto& w : warnings) std::printf("  logged in %d plays of level %s\n", w.second, w.first.c_str());
    std::string shown;
    for (size_t i = 0; i < failures.size() && i < kFailuresShown; ++i) shown += failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << played << " plays broke a rule; the first:\n"
                                  << shown;
}

// Between them the demo levels hold every element kind a cell set can hold,
// in every variant (the old ice spellings are read as ice and cannot show).
TEST_F(SoakTest, DemoLevelsHoldEveryElementKind) {
    // Every kind a cell set is read for, as ranges of kind numbers.
    const int plainSpawner = ProductItemLogic::kIngredientProducer - 1;
    const std::vector<std::pair<int, int>> held = {
        {Animal, Animal}, {Producer, Producer}, {Background, WallRight}, {Furball, Crystal}, {Poison, NoItem},
        {plainSpawner, ProductItemLogic::kBlockProducer}, {CoinAlt, CoinAlt + 2}, {DigMineral, DigMineral + 2},
        {PoisonBottle, HidePortalExit}, {AddStep, AddStep + 4}, {MagicLamp, WormHole + 1}, {Ice, Ice + 4},
        {GoldFloor, DandelionAim}, {DyeFloor, DyeFloor + 5}, {CollectFloor, CollectFloor + 5},
        {ConveyorFloor, ConveyorFloor + 11}, {FlipFloor, FlipFloor + 1}, {HoneyPuddle, HoneyJar},
        {FenceTop, FenceTop + 2}, {FenceBottom, FenceBottom + 2}, {FenceLeft, FenceLeft + 2},
        {FenceRight, FenceRight + 2}, {Rafflesia, Rafflesia + 5}, {ExploreHero, ExplorePoint + 1},
        {ExploreRoad, ExploreRoad + 11}, {Rock, Rock + 3}, {Tarot, Tarot + 8}, {Chest, Chest + 3},
        {Banger, Banger + 3}, {Crown, Crown}, {Moss, Moss},
        {ProductItemLogic::kSequenceProducerFirst, ProductItemLogic::kSequenceProducerLast}, {Gun, Gun + 5},
        {ChestAlt, CrystalBottleAim},
    };
    std::set<int> present;
    for (soak::SoakLevel& l : soak::demoLevels()) {
        EXPECT_EQ(l.level.error, "") << "level " << l.name;
        for (const GameTile& tile : l.level.getTiles().tiles)
            for (int k = 1; k < datapack::kCellSetKinds; ++k)
                if (tile.hasAny(k)) present.insert(k);
    }
    for (const auto& range : held)
        for (int k = range.first; k <= range.second; ++k)
            EXPECT_TRUE(present.count(k)) << "no demo level holds kind " << k;
}

TEST_F(SoakTest, DemoLevelsPlayToTheirEnd) {
    if (!outsideFile().empty()) GTEST_SKIP() << "SOAK_LEVELS plays the levels of " << outsideFile() << " only";
    soakAll(demoPlan());
}

TEST_F(SoakTest, FixtureLevelsPlayToTheirEnd) {
    if (!outsideFile().empty()) GTEST_SKIP() << "SOAK_LEVELS plays the levels of " << outsideFile() << " only";
    soakAll(fixturePlan());
}

// The same plays on the real board view: its item views, tile views and
// action runner in place of the scripted stand-in; one seed a level.
TEST_F(SoakTest, LevelsPlayOnTheRealView) {
    if (!outsideFile().empty()) GTEST_SKIP() << "SOAK_LEVELS plays the levels of " << outsideFile() << " only";
    for (Plan plan : {demoPlan(), fixturePlan()}) {
        plan.seeds = soak::envNumber("SOAK_REAL_VIEW_SEEDS", 1);
        soakAll(plan, true);
    }
}

// A designer's level file, soaked as it is.
TEST_F(SoakTest, FileLevelsPlayToTheirEnd) {
    if (outsideFile().empty()) GTEST_SKIP() << "set SOAK_LEVELS to a level file to soak its levels";
    soakAll(filePlan());
}

// SOAK_LEVEL and SOAK_SEED replay one play, printing every turn's input and
// board; SOAK_TRACE_TURN=T prints every frame of turn T.
TEST_F(SoakTest, Replay) {
    const std::string name = soak::envText("SOAK_LEVEL");
    const int64_t seed = soak::envNumber("SOAK_SEED", -1);
    if (name.empty() || seed < 0) GTEST_SKIP() << "set SOAK_LEVEL and SOAK_SEED to replay one play";
    const std::vector<SoakLevel> levels =
        chosen(outsideFile().empty() ? soak::allLevels() : soak::fileLevels(outsideFile()));
    ASSERT_FALSE(levels.empty()) << "no level " << name;
    PlayOptions options = optionsFor(levels.front().fullMoves ? 0 : soak::envNumber("SOAK_MOVES", 0));
    options.verbose = true;
    options.traceTurn = int(soak::envNumber("SOAK_TRACE_TURN", -1));
    const PlayResult r = soak::play(levels.front().level, name, uint32_t(seed), options);
    std::printf("%d turns, %d moves, %d boosters, %d pieces reshuffled, %d frames, score %d, %s\n", r.turns, r.moves,
                r.boosters, r.reshuffled, r.frames, r.score, r.won ? "won" : "lost");
    EXPECT_TRUE(r.ok) << r.failure;
}

} // namespace
