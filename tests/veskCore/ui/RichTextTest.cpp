/*
 * Lays out marked-up text with fixed letter metrics, so each row, size and letter count can be
 * worked out by hand. Most tests go through layout(), which sets width, wrap mode and text before
 * formatText() builds the rows, and then read them back as bracketed strings from rows(). Others
 * look at the parsed elements, tap a link through injected touches, or call the static colour and
 * escape helpers. The last test covers the control that wraps the rich text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Label.h"
#include "eng/RenderView.h"
#include "eng/Sprite.h"
#include "support/RunningSceneTest.h"
#include "veskCore/component/ui/richtext/RichText.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace {

using qk::RichText;

// The metric model at the default 12 points: a letter is 6 wide, a space 3, a row 15 high.
class RichTextTest : public testsupport::RunningSceneTest {
protected:
    // The content height is 0, so the rows hang below y 0. The settings and the text come before
    // formatText(), which the row and size getters depend on here. The result is kept in the
    // member, so it stays alive until the next layout() call or the end of the test.
    RichText* layout(const std::string& text, float width, RichText::WrapMode mode = RichText::WRAP_PER_WORD,
                     bool singleLine = false) {
        rich = RichText::create();
        rich->setContentSize(eng::Size(width, 0));
        rich->setWrapMode(mode);
        rich->ignoreContentAdaptWithSize(singleLine);
        rich->appendXML(text);
        rich->formatText();
        return rich.get();
    }
    // Each rendered piece gets its own brackets, which makes run boundaries visible: "[ab][cdef]"
    // is one row made of two runs. Anything that is not a label shows as "[node]".
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : rich->getRowsForTests()) {
            std::string line;
            for (const auto& r : row) {
                if (auto* label = dynamic_cast<eng::Label*>(r.get())) line += "[" + label->getString() + "]";
                else line += "[node]";
            }
            out.push_back(line);
        }
        return out;
    }
    eng::RefPtr<RichText> rich;
};

TEST_F(RichTextTest, RowsSizesAndLettersFollowTheMetricModel) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        RichText::WrapMode mode;
        std::vector<std::string> rows;
        // Width of the widest row and the sum of the row heights.
        eng::Size size;
        // Spaces do not count: "Hello world" has 10 letters.
        std::size_t letters;
    };
    // At width 40 a row holds six letters (36). A word that is too wide first moves to an empty
    // row and is cut only there, whereas per-char wrapping fills the current row: after "ab" (12)
    // four more letters fit. The space at a wrap is dropped, so "Hello" measures 30. The small and
    // big runs scale by 0.8 and 1.25: 9.6 + 15 = 24.6 wide and 15 * 1.25 = 18.75 high.
    const Case cases[] = {
        {"fits", "Hello world", 100, RichText::WRAP_PER_WORD, {"[Hello world]"}, {63, 15}, 10},
        {"word wrap", "Hello world", 40, RichText::WRAP_PER_WORD, {"[Hello]", "[world]"}, {30, 30}, 10},
        {"too-wide word is cut on its empty row", "abcdefghij", 40, RichText::WRAP_PER_WORD,
         {"[abcdef]", "[ghij]"}, {36, 30}, 10},
        {"too-wide word after a short one", "x abcdefghij", 40, RichText::WRAP_PER_WORD,
         {"[x]", "[abcdef]", "[ghij]"}, {36, 45}, 11},
        {"per char", "abcdefghij", 40, RichText::WRAP_PER_CHAR, {"[abcdef]", "[ghij]"}, {36, 30}, 10},
        {"per char continues a row", "ab<b>cdefgh</b>", 40, RichText::WRAP_PER_CHAR,
         {"[ab][cdef]", "[gh]"}, {36, 30}, 8},
        {"width 0 keeps one letter a row", "ab c", 0, RichText::WRAP_PER_WORD, {"[a]", "[b]", "[c]"}, {6, 45}, 3},
        {"width 0 per char", "ab", 0, RichText::WRAP_PER_CHAR, {"[a]", "[b]"}, {6, 30}, 2},
        {"break", "a<br>b<br/>c", 100, RichText::WRAP_PER_WORD, {"[a]", "[b]", "[c]"}, {6, 45}, 3},
        {"a taller run sets its row", "a <font size=24>b</font>", 100, RichText::WRAP_PER_WORD,
         {"[a ][b]"}, {21, 30}, 2},
        {"small and big", "<small>aa</small><big>aa</big>", 100, RichText::WRAP_PER_WORD,
         {"[aa][aa]"}, {24.6f, 18.75f}, 4},
        {"entities", "a &lt;b&gt; &amp; &quot;&apos; & c", 200, RichText::WRAP_PER_WORD,
         {"[a <b> & \"' & c]"}, {69, 15}, 9},
        {"unclosed and stray tags", "<b>a</i>b</font>", 100, RichText::WRAP_PER_WORD, {"[a][b]"}, {12, 15}, 2},
        {"a broken tag stays text", "a <b x=\"1 c", 100, RichText::WRAP_PER_WORD, {"[a <b x=\"1 c]"}, {57, 15}, 8},
        {"a missing image is left out", "a<img src=\"missing.png\">b", 100, RichText::WRAP_PER_WORD,
         {"[a][b]"}, {12, 15}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout(c.text, c.width, c.mode);
        EXPECT_EQ(rows(), c.rows);
        // Float comparison, because the scaled font sizes give fractions such as 24.6.
        EXPECT_FLOAT_EQ(rich->getTextSize().width, c.size.width);
        EXPECT_FLOAT_EQ(rich->getTextSize().height, c.size.height);
        EXPECT_EQ(rich->getRenderElementsRowCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(rich->getAllLetters().size(), c.letters);
    }
}

TEST_F(RichTextTest, RowsHangFromTheTopWithTheVerticalSpace) {
    rich = RichText::create();
    rich->setContentSize(eng::Size(40, 100));
    rich->setVerticalSpace(4);
    rich->appendXML("Hello world");
    rich->formatText();
    const auto& r = rich->getRowsForTests();
    ASSERT_EQ(r.size(), 2u);
    // The space of 4 goes above each row, the first included: 100 - 4 - 15 = 81, then 81 - 4 - 15
    // = 62.
    EXPECT_EQ(r[0][0]->getBoundingBox(), eng::Rect(0, 81, 30, 15));
    EXPECT_EQ(r[1][0]->getBoundingBox(), eng::Rect(0, 62, 30, 15));
    EXPECT_FLOAT_EQ(rich->getTextSize().height, 30) << "the spaces are not part of the text size";
}

TEST_F(RichTextTest, SingleLineIsOneRowWhateverTheBreaksAndTakesItsContentSize) {
    // The width of 10 would allow one letter a row, yet "abcd" stays whole. The break still starts
    // a new line of pieces, while the reported row count is 1 and the content size grows to the
    // text: 4 * 6 = 24 wide, 2 * 15 = 30 high.
    layout("ab<br>abcd", 10, RichText::WRAP_PER_WORD, true);
    EXPECT_EQ(rows(), (std::vector<std::string>{"[ab]", "[abcd]"}));
    EXPECT_EQ(rich->getRenderElementsRowCount(), 1);
    EXPECT_EQ(rich->getContentSize(), eng::Size(24, 30));
}

TEST_F(RichTextTest, StylesNestAndLinksTakeTheAnchorDefaults) {
    layout("<font color=#f00><b>r<i>ri</i></b><a href=\"go\">l</a></font>n", 200);
    const auto& e = rich->getElements();
    ASSERT_EQ(e.size(), 4u);
    // The cast relies on all four elements being text, which holds for this markup.
    auto text = [&](std::size_t i) { return static_cast<const qk::RichElementText&>(*e[i]); };
    EXPECT_EQ(text(0).getColor(), eng::Color3B(255, 0, 0));
    EXPECT_EQ(text(0).flags, qk::RichElementText::BOLD_FLAG);
    EXPECT_EQ(text(1).flags, qk::RichElementText::BOLD_FLAG | qk::RichElementText::ITALICS_FLAG);
    // The link is blue and carries only the URL flag, although it stands inside a red font tag:
    // the anchor's own defaults win over the enclosing colour.
    EXPECT_EQ(text(2).getColor(), eng::Color3B(0, 0, 255));
    EXPECT_EQ(text(2).flags, qk::RichElementText::URL_FLAG);
    EXPECT_EQ(text(2).url, "go");
    // After the closing font tag the defaults are back, so the style was restored and not just
    // overwritten.
    EXPECT_EQ(text(3).getColor(), eng::Color3B::White);
    EXPECT_EQ(text(3).fontName, "Verdana");
    EXPECT_FLOAT_EQ(text(3).fontSize, 12);
    // The link "l" sits at x 18..24, y -15..0 of the rich text.
    rich->setPosition(eng::Vec2(100, 100));
    // The text must be in the scene to receive touches. At position 100,100 the link covers x 118
    // to 124 and y 85 to 100.
    scene->addChild(rich.get());
    auto tap = [this](float x, float y) {
        view()->injectTouch(eng::TouchPhase::Began, 0, {x, y});
        view()->injectTouch(eng::TouchPhase::Ended, 0, {x, y});
    };
    tap(121, 92); // no handler: nothing happens
    std::vector<std::string> opened;
    rich->setOpenUrlHandler([&](const std::string& url) { opened.push_back(url); });
    // This tap lands on "ri", which is no link, so only the next one opens a url.
    tap(110, 92);
    tap(121, 92);
    EXPECT_EQ(opened, (std::vector<std::string>{"go"}));
}

TEST_F(RichTextTest, OutsideTextEscapedStaysText) {
    // Holds what markup would react to: tags, a break, an entity and both kinds of quotes. The
    // "&amp;" must come out as those five characters, not as a single ampersand.
    const std::string outside = "<font size=99>Bo&amp;b</font> <br> 'x' \"y\"";
    // The great width keeps everything on one row, so the comparison covers the whole string.
    layout("Hi " + RichText::escape(outside), 10000);
    EXPECT_EQ(rows(), (std::vector<std::string>{"[Hi " + outside + "]"}));
}

TEST_F(RichTextTest, ColoursOfThreeSixOrEightDigitsAndTheFallback) {
    const eng::Color3B fallback(1, 2, 3);
    struct Case {
        const char* text;
        eng::Color3B color;
        uint8_t opacity;
    };
    // Three digits are doubled (f becomes ff), and the last two of eight are the opacity: 0x44 is
    // 68. A wrong digit count, a letter outside hex or a missing # gives the fallback colour and
    // full opacity, never a partly read colour.
    const Case cases[] = {
        {"#f00", {255, 0, 0}, 255},       {"#FF8000", {255, 128, 0}, 255}, {"#11223344", {17, 34, 51}, 0x44},
        {"#ff", fallback, 255},           {"#ff000", fallback, 255},       {"#gg0000", fallback, 255},
        {"ff0000", fallback, 255},        {"", fallback, 255},             {"#ff00000", fallback, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RichText::color3BWithString(c.text, fallback), c.color);
        EXPECT_EQ(RichText::opacityWithString(c.text), c.opacity);
    }
    EXPECT_EQ(RichText::stringWithColor3B(eng::Color3B(255, 0, 16)), "#ff0010");
    EXPECT_EQ(RichText::stringWithColor4B(eng::Color4B(255, 0, 16, 1)), "#ff001001");
    layout("<font color=#zz>a</font>", 100);
    EXPECT_EQ(rich->getElements()[0]->getColor(), eng::Color3B::White) << "the default font colour";
}

TEST_F(RichTextTest, ControlRealSizeAddsTheSpaceOfEveryRowAndTagsWithoutContentBreak) {
    eng::RefPtr<qk::UIRichTextSimple> text(
        qk::UIRichTextSimple::create("aa bb cc", eng::Rect(0, 0, 12, 100), false, 4.f));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getRenderElementsRowCount(), 3);
    // Three rows of 15 make 45, and unlike the text size of the plain rich text, the control's
    // real size adds the space of 4 for each row, 12 in all.
    EXPECT_EQ(text->getRealSize(), eng::Size(12, 45 + 12));
    EXPECT_EQ(text->getString(), "aa bb cc");

    // Without breaks the three letters would need only two rows at width 12, so a count of 3 shows
    // that both tags ended their row.
    text->setString("a<aniplayer name=\"hero\"/>b<netImage default=\"x.png\"/>c");
    EXPECT_EQ(text->getRenderElementsRowCount(), 3) << "no action, no url: line breaks";
}

} // namespace
