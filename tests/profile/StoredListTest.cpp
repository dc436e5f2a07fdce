/*
 * Checks the text form of stored lists both ways: reading drops the pieces that don't fit and
 * keeps their valid neighbours, and writing closes each entry with a comma in the order given.
 */
#include <gtest/gtest.h>

#include "profile/StoredList.h"

namespace {

TEST(StoredListTest, PiecesThatAreNotWholeIntegersAreSkipped) {
    EXPECT_EQ(StoredList::parseIntList("3,7,12,"), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(StoredList::parseIntList("3,x,7a, 8,9.5,-2,,4"), (std::vector<int>{3, -2, 4}));
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    EXPECT_EQ(StoredList::parseIntList("99999999999,2147483647,-2147483648,"),
              (std::vector<int>{2147483647, -2147483647 - 1}));

    EXPECT_EQ(StoredList::parseIntMap("1_3,2_1,1_5,"), (std::map<int, int>{{1, 5}, {2, 1}})) << "a later key wins";
    EXPECT_EQ(StoredList::parseIntMap("1_3,2,3_x,4_1_2,_5,6_,7_7,"), (std::map<int, int>{{1, 3}, {7, 7}}));
    // The last underscore separates name from number: a_b_2 gives "a_b" and 2.
    EXPECT_EQ(StoredList::parseTextMap("name_1,a_b_2,bad,_3,c_x,"),
              (std::map<std::string, int>{{"name", 1}, {"a_b", 2}}));
    EXPECT_EQ(StoredList::parseRows("1_3_1700000000,1_3,2_2_2_2,4_5_6,", 3),
              (std::vector<std::vector<int>>{{1, 3, 1700000000}, {4, 5, 6}}));
}

TEST(StoredListTest, TextsAreWrittenInListOrder) {
    EXPECT_EQ(StoredList::pairsText({{5, 2}, {1, 3}}), "5_2,1_3,");
    EXPECT_EQ(StoredList::pairsText({}), "");
    EXPECT_EQ(StoredList::rowsText({{1, 3, 1700000000}, {2, -1, 0}}), "1_3_1700000000,2_-1_0,");
    // Pairs must survive reading and writing unchanged, order and sign included.
    for (const char* text : {"5_2,1_3,", "7_-4,"})
        EXPECT_EQ(StoredList::pairsText(StoredList::parsePairs(text)), text);
}

} // namespace
