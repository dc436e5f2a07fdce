/*
 * Builds the list of levels a soak run plays and reads numbers and texts from the environment.
 * Levels come from a level file, read through loadLevelFile, or from boards written out here with
 * LevelBuilder, and both kinds end up as loaded SoakLevel values in one list type. A level that
 * does not load is reported through a gtest expectation, which marks the calling test failed but
 * still lets the list come back. The environment readers report no errors and answer with a
 * fallback or an empty text instead.
 */
#include "soak/SoakLevels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "soak/SoakPlay.h"
#include "support/LevelBuilder.h"

namespace soak {

namespace {

using testsupport::LevelBuilder;

// EXPECT rather than ASSERT, so a broken fixture still joins the list with its error text. The
// play then refuses it, because Player::setup() stops on a level whose error is not empty.
SoakLevel fixture(const std::string& name, const LevelBuilder& builder, bool fullMoves = false) {
    SoakLevel out{name, builder.load(), fullMoves};
    EXPECT_EQ(out.level.error, "") << "fixture " << name;
    return out;
}

} // namespace

// Both expectations are non-fatal: after a read error the loop simply has nothing to do and the
// caller receives an empty list, so a test that walks the result must not take at least one level
// for granted.
std::vector<SoakLevel> fileLevels(const std::string& path) {
    std::string error;
    std::vector<Level> levels = loadLevelFile(path, &error);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(levels.empty()) << path;
    std::vector<SoakLevel> out;
    for (Level& level : levels) {
        // load() works on the element in place and has to come before the copy into the list
        // below, or the SoakLevel would carry the level as it was before loading.
        level.load();
        out.push_back(SoakLevel{std::to_string(level.number), level});
    }
    return out;
}

std::vector<SoakLevel> demoLevels() { return fileLevels(demoLevelsPath()); }

// Each fixture sets its own board seed. A play with seed 0 keeps that seed, while any other play
// seed is mixed into it by Player::setup(). The name counts too: it feeds inputSeed(), so renaming
// a fixture changes the boosters and stray swaps it meets, and an old replay line no longer finds
// it.
std::vector<SoakLevel> fixtureLevels() {
    std::vector<SoakLevel> out;

    // Three colours and a crowd of specials: pairs, cascades and long chains.
    out.push_back(fixture("specials", LevelBuilder(901)
                                          .board({"1 1 1 1 1 1 1 1 1", "1 54:1 1 55:2 1 56:3 1 57 1",
                                                  "1 1 1 1 1 1 1 1 1", "1 56:2 1 1 57 1 1 54:3 1",
                                                  "1 1 1 1 1 1 1 1 1", "1 55:1 1 54:2 1 55:3 1 56:1 1",
                                                  "1 1 1 1 1 1 1 1 1", "1 57 1 56:2 1 1 54:1 1 1",
                                                  "1 1 1 1 1 1 1 1 1"})
                                          .spawnersOnTop()
                                          .colours(3)
                                          .moves(18)
                                          .seed(4242)
                                          .target("1_1", 60)
                                          .target("1_2", 60)));

    // Holes, walls and a portal that feeds the lower half through the gap.
    out.push_back(fixture("holes", LevelBuilder(902)
                                       .board({"1 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1 1",
                                               "1 1 1+26 1+26 1+11 1+26 1 1 1", ". . . . . . . . .",
                                               "4+1 4+1 4+1 4+1 1+12 4+1 4+1 4+1 4+1", "1 1 . 1 1 1 . 1 1",
                                               "1 1 . 1 1 1 . 1 1", "1 1 4+1 1 1 1 4+1 1 1", "1 1 1 1 1 1 1 1 1"})
                                       .spawnersOnTop()
                                       .colours(5)
                                       .moves(22)
                                       .seed(5151)
                                       .target("1_3", 25)
                                       .gameData("portals", "[[[4, 2], [4, 4]]]")));

    // Three colours and nothing else: long cascades, many stable moments.
    out.push_back(fixture("cascade", LevelBuilder(903)
                                         .board(std::vector<std::string>(9, "1 1 1 1 1 1 1 1 1"))
                                         .spawnersOnTop()
                                         .colours(3)
                                         .moves(15)
                                         .seed(6161)
                                         .target("1_1", 200)));

    // Won in a move or two with most moves left: the bonus phase does the rest.
    out.push_back(fixture("bonus", LevelBuilder(904)
                                       .board({"1 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1 1", "1 1 54:1 1 1 1 56:2 1 1",
                                               "1 1 1 1 1 1 1 1 1", "1 1 1 1 57 1 1 1 1", "1 1 1 1 1 1 1 1 1",
                                               "1 1 55:4 1 1 1 23:5 1 1", "1 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 1 1"})
                                       .spawnersOnTop()
                                       .colours(5)
                                       .moves(10)
                                       .seed(7171)
                                       .target("1_1", 3),
                                   true));

    // Covers and blockers stacked on one another around the moves.
    out.push_back(fixture("stacked", LevelBuilder(905)
                                         .board({"1 1 1 1 1 1 1 1 1",
                                                 "1+7 34+31 23+281 65+90 1+107 1+335 1+160 1+301 1+103",
                                                 "1 1 1 1 1 1 1 1 1",
                                                 "54+7:2 1+31 1+331 56+90:3 1+111 1+121 57+7 1+150 81",
                                                 "1 1 1 1 1 1 1 1 1",
                                                 "33 1+32 14+90 1+192 1+201 1+172 36 1+336 1+108",
                                                 "1 1 1 1 1 1 1 1 1",
                                                 "1+9 161 18+301 1+183 86+1 1 87+1 1+151 85:4",
                                                 "1 1 1 1 1 1 1 1 1"})
                                         .spawnersOnTop()
                                         .colours(6)
                                         .moves(24)
                                         .seed(8181)
                                         .target("1_2", 25)
                                         .target("4_10", 0)
                                         .gameData("chargeBombEnergy", "4")
                                         .gameData("wormHoles", "[[[4, 7], [6, 7]]]")));

    // Eleven rows show at once; narrow and with holes in the middle.
    out.push_back(fixture("narrow", LevelBuilder(906)
                                        .board({"1 1 1 1 1", "1 1 1 1 1", "1 . 1 . 1", "1 1 1 1 1", "1 1 1 1 1",
                                                "1 1 6 1 1", "1+90 1 1 1 1+90", "1 1 . 1 1", "1 1 1 1 1",
                                                "1+7 1 1 1 1+7", "1 1 1 1 1"})
                                        .spawnersOnTop()
                                        .colours(4)
                                        .moves(18)
                                        .seed(9191)
                                        .target("1_4", 20)
                                        .target("4_10", 0)));

    // Three columns of five colours: boards without a move come often, so
    // the reshuffle runs, and fails now and then.
    out.push_back(fixture("sparse", LevelBuilder(907)
                                        .board(std::vector<std::string>(9, "1 1 1"))
                                        .spawnersOnTop()
                                        .colours(5)
                                        .moves(20)
                                        .seed(1231)
                                        .target("1_5", 30)));
    return out;
}

std::vector<SoakLevel> allLevels() {
    std::vector<SoakLevel> out = demoLevels();
    // The temporary list lives until the range-for ends, so its elements can be moved out instead
    // of copying whole levels. Demo levels come first, then the fixtures in the order they are
    // written.
    for (SoakLevel& l : fixtureLevels()) out.push_back(std::move(l));
    return out;
}

// Takes the whole text as one decimal number or not at all: "12" gives 12 and "-3" gives -3, while
// "12x", "abc", an empty text and a number too large for long long give the fallback.
int64_t envNumber(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Three separate refusals: a value out of range, no digits at all (end stays at the start),
    // and text left over after the digits, as in "12x", where end stops at the x.
    if (errno != 0 || end == text || *end != '\0') return fallback;
    return v;
}

// An unset variable and one set to nothing both come back as an empty string, so the caller cannot
// tell them apart. The check is needed because a std::string must not be built from a null
// pointer.
std::string envText(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::string(text) : std::string();
}

} // namespace soak
