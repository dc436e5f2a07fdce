/*
 * Draws "edge" placeholders and samples single pixels to see which sides and corners are darkened,
 * then checks that an unknown edge letter is refused when read from JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datapack/PlaceholderWriter.h"

namespace {

// A join piece is its colour inside, darker only on the sides and corners it names.
TEST(PlaceholderEdge, RimsOnlyTheNamedSidesAndCorners) {
    struct Case {
        const char* edges;
        bool top, left, bottomRightCorner, right;
    };
    // A side includes its end pixels: "rt" darkens the bottom right corner through its right side,
    // while "4" darkens that corner alone.
    const std::vector<Case> cases = {
        {"", false, false, false, false},
        {"tl", true, true, false, false},
        {"4", false, false, true, false},
        {"rt", true, false, true, true},
    };
    constexpr int kSize = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edges);
        datapack::PlaceholderFrame frame;
        frame.style = "edge";
        frame.colour = 0xFFCA28;
        frame.edges = c.edges;
        const std::vector<uint8_t> px = datapack::drawPlaceholder(frame, kSize);
        // The frame colour has a red byte of 0xFF, so a lower red means rim. Pixels take 4 bytes,
        // row by row: (31, 16) starts at (16 * 32 + 31) * 4 = 2172.
        auto dark = [&](int x, int y) { return px[size_t((y * kSize + x) * 4)] < 0xFF; };
        EXPECT_FALSE(dark(kSize / 2, kSize / 2));
        EXPECT_EQ(dark(kSize / 2, 0), c.top);
        EXPECT_EQ(dark(0, kSize / 2), c.left);
        EXPECT_EQ(dark(kSize - 1, kSize - 1), c.bottomRightCorner);
        EXPECT_EQ(dark(kSize - 1, kSize / 2), c.right);
    }
    datapack::PlaceholderSheet sheet;
    std::string error;
    // "t" is a good letter, so it is the "x" that spoils the string.
    EXPECT_FALSE(datapack::placeholdersFromJson(
        R"({"format":"placeholders","texture":"x.png","frames":[{"name":"a","style":"edge","edges":"tx"}]})", sheet,
        error));
    EXPECT_NE(error.find("\"edges\""), std::string::npos) << error;
}

} // namespace
