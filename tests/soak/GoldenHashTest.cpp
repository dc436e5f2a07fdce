/*
 * Plays a fixed set of levels and seeds and compares the outcome of each play with a line recorded
 * in a text file. Each play becomes a key of level, seed and move cap and a value of folded hash,
 * turns, score and result; the same text is written to the file and read back, so the comparison
 * is between strings. An environment setting switches from checking to recording, and another
 * splits the checking between processes.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/model/LevelManager.h"
#include "eng/Engine.h"
#include "soak/SoakLevels.h"
#include "soak/SoakPlay.h"
#include "SourceDir.h"

namespace {

// The board after every turn of a fixed set of plays, folded into one number a
// play. A change of rules that changes an outcome changes a line here, and is
// recorded on purpose: SOAK_WRITE_GOLDEN=1 writes the file anew.
constexpr uint32_t kShortSeeds[] = {101, 102};
constexpr int kShortMoves = 4;
constexpr uint32_t kWholeSeed = 103;

std::string goldenPath() {
    // Built from the source directory, so the file is found whatever the working directory is.
    const std::filesystem::path here = std::filesystem::path(GAME_SOURCE_DIR "/tests/soak");
    return (here / "golden/board_hashes.txt").lexically_normal().string();
}

uint64_t fold(const soak::PlayResult& r) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        // Feeds the number in byte by byte from the lowest, using shifts, so the result does not
        // depend on the machine's byte order. The order of the turns does affect it.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (uint64_t turn : r.hashes) mix(turn);
    // Going through 32 bits first keeps a negative score from filling the upper half with sign
    // bits: -1 is mixed as 0x00000000ffffffff.
    mix(uint64_t(uint32_t(r.score)));
    mix(uint64_t(r.won ? 1 : 0));
    return h;
}

// "level seed moves" -> "hash turns score won".
// SOAK_SHARD=i/n plays only every n-th play from the i-th, so the test can
// run as n processes; each checks the plays it made.
std::map<std::string, std::string> playAll(long long shard, long long shards) {
    std::map<std::string, std::string> out;
    long long index = -1;
    for (const soak::SoakLevel& l : soak::allLevels()) {
        auto record = [&](uint32_t seed, int moves) {
            // The count moves on for skipped plays too, so each process numbers the plays alike.
            // With 1/2, plays 1, 3, 5 and so on are made here.
            if (++index % shards != shard) return;
            soak::PlayOptions options;
            options.moveCap = moves;
            const soak::PlayResult r = soak::play(l.level, l.name, seed, options);
            EXPECT_TRUE(r.ok) << r.failure;
            char key[96];
            char value[96];
            std::snprintf(key, sizeof key, "%s %u %d", l.name.c_str(), seed, moves);
            std::snprintf(value, sizeof value, "%016" PRIx64 " %d %d %d", fold(r), r.turns, r.score, r.won ? 1 : 0);
            out[key] = value;
        };
        // A cap of 0 means the whole play. Levels marked fullMoves get it for the short seeds as
        // well.
        for (uint32_t seed : kShortSeeds) record(seed, l.fullMoves ? 0 : kShortMoves);
        record(kWholeSeed, 0);
    }
    return out;
}

std::map<std::string, std::string> readGolden(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first separator and skips its three characters. Lines without one are
        // ignored, and a file that cannot be opened gives an empty map.
        const size_t bar = line.find(" = ");
        if (bar != std::string::npos) out[line.substr(0, bar)] = line.substr(bar + 3);
    }
    return out;
}

TEST(GoldenHashTest, PlaysGiveTheRecordedBoards) {
    const bool write = soak::envNumber("SOAK_WRITE_GOLDEN", 0) == 1;
    long long shard = 0;
    long long shards = 1;
    const std::string shardText = soak::envText("SOAK_SHARD");
    // Writing ignores the shard, since the file must hold every play. Text that does not parse or
    // is out of range, such as 3/3, also falls back to the full set.
    if (write || shardText.empty() || std::sscanf(shardText.c_str(), "%lld/%lld", &shard, &shards) != 2 ||
        shards < 1 || shard < 0 || shard >= shards) {
        shard = 0;
        shards = 1;
    }
    eng::resetForTests();
    const std::map<std::string, std::string> now = playAll(shard, shards);
    LevelManager::destroyInstance();
    eng::resetForTests();
    const std::string path = goldenPath();
    if (write) {
        std::ofstream out(path);
        out << "# level seed moves(0: all) = folded board hashes, turns, score, won\n";
        // The map is sorted by key, so the lines keep a stable order from one writing to the next.
        for (const auto& entry : now) out << entry.first << " = " << entry.second << "\n";
        std::printf("wrote %zu plays to %s\n", now.size(), path.c_str());
        return;
    }
    const std::map<std::string, std::string> golden = readGolden(path);
    ASSERT_FALSE(golden.empty()) << "no golden hashes in " << path << " (SOAK_WRITE_GOLDEN=1 writes them)";
    // Only a full run can tell that a recorded play has gone; a shard lacks the plays of the other
    // processes.
    if (shards == 1)
        for (const auto& entry : golden)
            if (!now.count(entry.first)) ADD_FAILURE() << "play " << entry.first << " is no longer played";
    int differing = 0;
    for (const auto& entry : golden) {
        auto it = now.find(entry.first);
        // Already reported above in a full run, and expected in a shard.
        if (it == now.end()) continue;
        if (it->second != entry.second) {
            ++differing;
            ADD_FAILURE() << "play " << entry.first << ": recorded " << entry.second << ", now " << it->second;
        }
    }
    for (const auto& entry : now)
        if (!golden.count(entry.first)) ADD_FAILURE() << "play " << entry.first << " has no recorded hash";
    EXPECT_EQ(differing, 0);
}

} // namespace
