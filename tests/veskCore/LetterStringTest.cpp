/*
 * Checks how UTF-8 text is split into letters and how tagged text is typed out step by step.
 * UTFString is tested for the split and for substr, which counts letters and not bytes.
 * RichUTFString counts just the letters between an opening tag and its closing tag, and each step
 * returns the text typed so far with the tags kept.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veskCore/component/text/RichUTFString.h"
#include "veskCore/component/text/UTFString.h"

namespace {

using Letters = std::vector<std::string>;

TEST(UTFStringTest, LettersTakeTheirLengthFromTheLeadByte) {
    struct Case {
        const char* name;
        std::string text;
        Letters letters;
    };
    // The byte e4 announces three bytes; when only two are left, those two form the letter. The
    // literal "\x80" "a" is in two parts because a hex escape would swallow the a as another
    // digit.
    const std::vector<Case> cases = {
        {"ascii", "ab", {"a", "b"}},
        {"two bytes", "\xc3\xa9x", {"\xc3\xa9", "x"}},
        {"three bytes", "\xe4\xbd\xa0\xe5\xa5\xbd", {"\xe4\xbd\xa0", "\xe5\xa5\xbd"}},
        {"four bytes", "\xf0\x9f\x98\x80!", {"\xf0\x9f\x98\x80", "!"}},
        {"mixed", "a\xc3\xa9\xe4\xbd\xa0\xf0\x9f\x98\x80", {"a", "\xc3\xa9", "\xe4\xbd\xa0", "\xf0\x9f\x98\x80"}},
        {"cut inside a letter", "a\xe4\xbd", {"a", "\xe4\xbd"}},
        {"cut four-byte letter", "\xf0\x9f", {"\xf0\x9f"}},
        {"stray continuation byte", "\x80" "a", {"\x80", "a"}},
        {"invalid lead byte", "\xff\xfe", {"\xff", "\xfe"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const UTFString s(c.text);
        EXPECT_EQ(s.getLetters(), c.letters) << c.name;
        std::string joined;
        for (const std::string& l : s.getLetters()) joined += l;
        EXPECT_EQ(joined, c.text) << c.name << ": nothing lost, nothing read past the end";
    }
}

TEST(UTFStringTest, SubstrCountsLettersAndCutsAtTheEnd) {
    const UTFString s("a\xc3\xa9\xe4\xbd\xa0z");
    EXPECT_EQ(s.substr(1, 2), "\xc3\xa9\xe4\xbd\xa0");
    EXPECT_EQ(s.substr(2, 100), "\xe4\xbd\xa0z");
    EXPECT_EQ(s.substr(4, 1), "");
    // Start and count are both the largest size_t, so their sum would wrap round; the result must
    // still be empty.
    EXPECT_EQ(s.substr(static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)), "");
    EXPECT_EQ(s.substr(0, static_cast<std::size_t>(-1)), s.getString());
}

TEST(RichUTFStringTest, StepsTypeEachSegmentWithEveryTagKept) {
    const RichUTFString two("<b>ab</b><i>c</i>");
    // Two letters in the first segment and one in the second make three steps. Step 0 already
    // shows one letter.
    ASSERT_EQ(two.getStepCount(), 3u);
    EXPECT_EQ(two.getLetters(0), "<b>a</b><i></i>");
    EXPECT_EQ(two.getLetters(1), "<b>ab</b><i></i>");
    EXPECT_EQ(two.getLetters(2), "<b>ab</b><i>c</i>");
    // An index past the last step gives the finished text.
    EXPECT_EQ(two.getLetters(99), "<b>ab</b><i>c</i>");

    const RichUTFString none("no tags at all");
    EXPECT_EQ(none.getStepCount(), 0u);
    // Without steps the result is empty, not the source text.
    EXPECT_EQ(none.getLetters(0), "");

    // Letters of every length step whole; entities become tags first.
    const RichUTFString wide("&lt;p&gt;\xc3\xa9\xf0\x9f\x98\x80&lt;/p&gt;");
    ASSERT_EQ(wide.getStepCount(), 2u);
    EXPECT_EQ(wide.getLetters(0), "<p>\xc3\xa9</p>");
    EXPECT_EQ(wide.getLetters(1), "<p>\xc3\xa9\xf0\x9f\x98\x80</p>");

    // Unclosed and empty segments add nothing.
    const RichUTFString odd("<a></a>x<b>yz");
    // The x lies outside a tag pair and yz is never closed, so no letter is counted, yet there is
    // one step that shows the whole text.
    EXPECT_EQ(odd.getStepCount(), 1u);
    EXPECT_EQ(odd.getLetters(0), "<a></a>x<b>yz");
    // A letter cut by its closing tag is one step, and the tag stays whole.
    const RichUTFString cut("<b>a\xe4\xbd</b>");
    ASSERT_EQ(cut.getStepCount(), 2u);
    EXPECT_EQ(cut.getLetters(1), "<b>a\xe4\xbd</b>");

    std::string convert = "&lt;&gt;&lt;&gt;";
    RichUTFString::convertStringToXml(convert);
    EXPECT_EQ(convert, "<><>");
}

TEST(RichUTFStringTest, AVeryLongTextEndsOnTheWholeText) {
    const std::string text = "<p>" + std::string(RichUTFString::kMaxSteps * 2, 'x') + "</p>";
    const RichUTFString longText(text);
    // There are twice as many letters as steps allowed, so the count stops at the cap. Index 10
    // still shows 11 letters, while an index equal to the cap lies past the last step and gives
    // the full text.
    EXPECT_EQ(longText.getStepCount(), RichUTFString::kMaxSteps);
    EXPECT_EQ(longText.getLetters(10), "<p>" + std::string(11, 'x') + "</p>");
    EXPECT_EQ(longText.getLetters(RichUTFString::kMaxSteps), text);
}

} // namespace
