/*
 * Pins down the label's text measurement: glyph advances, line breaks, wrapping, kerning, line
 * height, fixed dimensions and overflow modes. Most of it is a table of rows holding settings and
 * expected results, which one test applies to fresh labels and compares through getters, with no
 * frame run. Separate tests cover the order of settings, what the renderer records for styled and
 * clamped labels, creation from font files held in memory, and out-of-range numbers. The expected
 * values all come from one simple em-based model, so a change to that model touches many rows at
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::Label;
using eng::Size;
using Overflow = Label::Overflow;

// One row of the metric model. With em 20 (the default size here) a narrow
// glyph is 10 wide, a space or tab 5, a wide glyph (U+1100 and up) 20, and a
// line 25 high. Lines are the laid-out lines (before clamping), as UTF-8.
struct Metric {
    std::string name;
    std::string text;
    float fontSize = 20;
    // Zero sets no limit, so lines then break at newlines only. It also gives way to a width in
    // dimensions: "aa bb" with wrap 20 and dimension width 50 stays on one line.
    float maxLineWidth = 0;
    // A zero axis follows the text, and a nonzero one replaces the measured size. The width also
    // acts as the wrapping width. ResizeHeight is the exception for the height: 50 x 10 with two
    // lines of 25 gives 50 x 50.
    Size dimensions;
    Overflow overflow = Overflow::None;
    // Added between glyphs that have a width, not after the last one: "abc" with 2 is 30 + 2 * 2 =
    // 34. A combining mark adds no gap.
    float kerning = 0;
    // Added between lines only: three lines with 4 are 3 * 25 + 2 * 4 = 83.
    float spacing = 0;
    // Zero means 1.25 times the font size. A set value stays fixed even while Shrink lowers the
    // font size.
    float lineHeight = 0;

    // Malformed UTF-8 appears here as U+FFFD, since the label replaces bad bytes before layout.
    std::vector<std::string> lines;
    Size content;
    float renderingSize = 0; // 0: the font size
    int shownLines = -1;     // -1: every line
    int length = -1;         // code points; -1: not checked

    // A row that never calls expect() would expect no lines and a size of zero.
    Metric(std::string n, std::string t) : name(std::move(n)), text(std::move(t)) {}
    // The setters return the row itself so that calls can be chained inside the table. The
    // temporary lives until its whole expression ends, by which time it has been copied into the
    // list.
    Metric& size(float s) { fontSize = s; return *this; }
    Metric& wrap(float w) { maxLineWidth = w; return *this; }
    Metric& dims(float w, float h) { dimensions = Size(w, h); return *this; }
    Metric& mode(Overflow o) { overflow = o; return *this; }
    Metric& kern(float k) { kerning = k; return *this; }
    Metric& space(float s) { spacing = s; return *this; }
    Metric& height(float h) { lineHeight = h; return *this; }
    // Takes the lines before clamping, then the content width and height. Set dimensions count in
    // that size, so it can differ from what the lines measure.
    Metric& expect(std::vector<std::string> l, float w, float h) {
        lines = std::move(l);
        content = Size(w, h);
        return *this;
    }
    Metric& rendering(float s) { renderingSize = s; return *this; }
    // Needed where Clamp cuts lines: with height 60, two lines take 50 and a third would need 75,
    // so 2 are shown of 4. A spacing of 5 in a height of 55 still shows two, because 25 + 5 + 25
    // fits exactly.
    Metric& shown(int n) { shownLines = n; return *this; }
    Metric& codepoints(int n) { length = n; return *this; }
};

// Wrapping rows turn on exact sums. In "abcdefg i" at 50 the word is cut after five glyphs, and
// the tail "fg" takes the next word because 20 + 5 + 10 fits. Spaces at a break are dropped, but
// trailing spaces at the end of the text stay and may pass the edge: "ab   " at 20 measures 35.
const std::vector<Metric>& metricTable() {
    // Shrink rows go down in whole points from the starting size until the text fits.
    // "Congratulations" has 15 narrow glyphs, so it is 7.5 times the size: 14 gives 105, 13 gives
    // 97.5 and fits 100. From 10.5 the steps are 9.5 and 8.5, and 1 is the floor even if a word is
    // still cut. Where a \x escape comes before a letter that is also a hex digit, the literal is
    // split in two, because the escape would otherwise swallow that letter.
    static const std::vector<Metric> table = {
        // Advances.
        Metric("empty text measures nothing", "").expect({}, 0, 0).codepoints(0),
        Metric("ascii is half an em", "Hello").expect({"Hello"}, 50, 25),
        Metric("space is a quarter em", "a b  c").expect({"a b  c"}, 45, 25),
        Metric("tab is a quarter em", "a\tb").expect({"a\tb"}, 25, 25),
        Metric("leading and trailing spaces count", " ab ").expect({" ab "}, 30, 25),
        Metric("CJK is a full em", "你好").expect({"你好"}, 40, 25).codepoints(2),
        Metric("full em from U+1100 up", "\u10FF\u1100").expect({"\u10FF\u1100"}, 30, 25),
        Metric("Hangul is a full em", "한글").expect({"한글"}, 40, 25),
        Metric("emoji is a full em", "😀!").expect({"😀!"}, 30, 25).codepoints(2),
        Metric("combining marks take no room", "e\u0301\u036F\u0370").expect({"e\u0301\u036F\u0370"}, 20, 25)
            .codepoints(4),
        Metric("controls take no room", "a\x01" "b\x7F\u0085").expect({"a\x01" "b\x7F\u0085"}, 20, 25),
        Metric("no-break space is an ordinary glyph", "a\u00A0b").expect({"a\u00A0b"}, 30, 25),
        Metric("truncated sequence is one U+FFFD", "a\xE4\xBD" "b").expect({"a\uFFFDb"}, 40, 25).codepoints(3),
        Metric("each stray continuation byte is one U+FFFD", "\x80\x80").expect({"\uFFFD\uFFFD"}, 40, 25)
            .codepoints(2),
        Metric("overlong and surrogate bytes are U+FFFD each", "\xC0\xAF\xED\xA0\x80")
            .expect({"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}, 100, 25)
            .codepoints(5),

        // Breaks.
        Metric("newline always breaks", "ab\ncd").expect({"ab", "cd"}, 20, 50).codepoints(5),
        Metric("trailing newline opens an empty line", "ab\n").expect({"ab", ""}, 20, 50),
        Metric("blank line between newlines", "a\n\nb").expect({"a", "", "b"}, 10, 75),
        Metric("carriage return is a zero-width control", "a\r\nb").expect({"a\r", "b"}, 10, 50),
        Metric("newline breaks without a width too", "abc\nd").wrap(0).expect({"abc", "d"}, 30, 50),

        // Wrapping.
        Metric("exact fit stays on the line", "hello world").wrap(50).expect({"hello", "world"}, 50, 50),
        Metric("greedy fills each line", "aa bb cc dd").wrap(60).expect({"aa bb", "cc dd"}, 45, 50),
        Metric("the space run at a break is dropped", "ab    cd").wrap(30).expect({"ab", "cd"}, 20, 50),
        Metric("spaces hang past the edge at the end", "ab   ").wrap(20).expect({"ab   "}, 35, 25),
        Metric("long word is cut between characters", "abcdefgh").wrap(30).expect({"abc", "def", "gh"}, 30, 75),
        Metric("long word starts its own line", "ab abcdefgh").wrap(40).expect({"ab", "abcd", "efgh"}, 40, 75),
        Metric("the cut tail takes the next words", "abcdefg i").wrap(50).expect({"abcde", "fg i"}, 50, 50),
        Metric("CJK without spaces wraps per glyph", "你好世界").wrap(50).expect({"你好", "世界"}, 40, 50),
        Metric("a glyph wider than the line stands alone", "你好").wrap(15).expect({"你", "好"}, 20, 50),
        Metric("combining mark stays with its letter", "ae\u0301" "b").wrap(20).expect({"ae\u0301", "b"}, 20, 50),
        Metric("leading spaces belong to the first word", "   abc").wrap(20).expect({"   ", "ab", "c"}, 20, 75),
        Metric("no-break space does not break", "a\u00A0b").wrap(20).expect({"a\u00A0", "b"}, 20, 50),
        Metric("wrapping restarts after a newline", "aaa bbb\nccc").wrap(40).expect({"aaa", "bbb", "ccc"}, 30, 75),

        // Kerning and line spacing.
        Metric("kerning goes between glyphs", "abc").kern(2).expect({"abc"}, 34, 25),
        Metric("zero-width glyphs take no kerning", "a\u0301" "b").kern(2).expect({"a\u0301" "b"}, 22, 25),
        Metric("negative kerning tightens", "abc").kern(-1).expect({"abc"}, 28, 25),
        Metric("kerning counts in the fit", "abc abc").kern(2).wrap(34).expect({"abc", "abc"}, 34, 50),
        Metric("spacing only between lines", "a\nb\nc").space(4).expect({"a", "b", "c"}, 10, 83),
        Metric("spacing alone on one line does nothing", "a").space(4).expect({"a"}, 10, 25),
        Metric("line height replaces 1.25 em", "a\nb").height(30).expect({"a", "b"}, 10, 60),
        Metric("line height and spacing add up", "a\nb").height(30).space(4).expect({"a", "b"}, 10, 64),
        Metric("other font sizes scale the em", "ab\u4E00").size(16).expect({"ab\u4E00"}, 32, 20),

        // Dimensions.
        Metric("dimensions replace both axes", "ab").dims(100, 80).expect({"ab"}, 100, 80),
        Metric("dimension width wraps and sets the width", "hello world").dims(50, 0).expect({"hello", "world"},
                                                                                               50, 50),
        Metric("dimension width wins over max line width", "aa bb").wrap(20).dims(50, 0).expect({"aa bb"}, 50, 25),
        Metric("dimension height alone", "ab").dims(0, 40).expect({"ab"}, 20, 40),
        Metric("empty text takes the dimensions", "").dims(100, 80).expect({}, 100, 80),

        // Overflow.
        Metric("None keeps the dimensions and every line", "hello world").dims(50, 10).expect({"hello", "world"},
                                                                                                50, 10),
        Metric("Clamp keeps the dimensions and cuts lines", "aa\nbb\ncc\ndd").dims(50, 60).mode(Overflow::Clamp)
            .expect({"aa", "bb", "cc", "dd"}, 50, 60)
            .shown(2),
        Metric("Clamp counts the spacing", "aa\nbb\ncc").dims(50, 55).space(5).mode(Overflow::Clamp)
            .expect({"aa", "bb", "cc"}, 50, 55)
            .shown(2),
        Metric("Clamp without a height cuts nothing", "aa\nbb").dims(50, 0).mode(Overflow::Clamp)
            .expect({"aa", "bb"}, 50, 50),
        Metric("Shrink lowers by points until no word is cut", "Congratulations").size(30).dims(100, 0)
            .mode(Overflow::Shrink)
            .expect({"Congratulations"}, 100, 16.25f)
            .rendering(13),
        Metric("Shrink lowers until the lines fit the height", "aaaa aaaa aaaa").dims(100, 30)
            .mode(Overflow::Shrink)
            .expect({"aaaa aaaa aaaa"}, 100, 30)
            .rendering(15),
        Metric("Shrink steps from a fractional size", "abcdefg").size(10.5f).dims(30, 0).mode(Overflow::Shrink)
            .expect({"abcdefg"}, 30, 10.625f)
            .rendering(8.5f),
        Metric("Shrink stops at one point", "abc").size(5).dims(1, 0).mode(Overflow::Shrink)
            .expect({"ab", "c"}, 1, 2.5f)
            .rendering(1),
        Metric("Shrink leaves fitting text alone", "ab").dims(100, 0).mode(Overflow::Shrink)
            .expect({"ab"}, 100, 25)
            .rendering(20),
        Metric("Shrink keeps a set line height", "aa\nbb").height(30).dims(100, 40).mode(Overflow::Shrink)
            .expect({"aa", "bb"}, 100, 40)
            .rendering(1),
        Metric("ResizeHeight lets the height follow", "hello world").dims(50, 10).mode(Overflow::ResizeHeight)
            .expect({"hello", "world"}, 50, 50),
    };
    return table;
}

class LabelMetricsTest : public testsupport::RunningSceneTest {};

// Labels here never enter a scene. The getters must therefore give a finished layout straight
// after the setters.
TEST_F(LabelMetricsTest, MetricModelTable) {
    for (const Metric& m : metricTable()) {
        // Puts the row's name into any failure message, since all rows share the same assertion
        // lines.
        SCOPED_TRACE(m.name);
        Label* label = Label::createWithSystemFont(m.text, "sans", m.fontSize);
        // A failed ASSERT leaves the test function, so the rows after it would not be checked.
        ASSERT_NE(label, nullptr);
        label->setAdditionalKerning(m.kerning);
        label->setLineSpacing(m.spacing);
        label->setLineHeight(m.lineHeight);
        label->setMaxLineWidth(m.maxLineWidth);
        label->setOverflow(m.overflow);
        label->setDimensions(m.dimensions.width, m.dimensions.height);

        EXPECT_EQ(label->getLinesForTests(), m.lines);
        EXPECT_EQ(label->getStringNumLines(), static_cast<int>(m.lines.size()));
        // Sizes are compared with a tolerance because scaled fonts give fractional sums.
        EXPECT_NEAR(label->getContentSize().width, m.content.width, 1e-3);
        EXPECT_NEAR(label->getContentSize().height, m.content.height, 1e-3);
        EXPECT_FLOAT_EQ(label->getRenderingFontSize(), m.renderingSize > 0 ? m.renderingSize : m.fontSize);
        EXPECT_EQ(label->getShownLineCountForTests(),
                  m.shownLines >= 0 ? m.shownLines : static_cast<int>(m.lines.size()));
        if (m.length >= 0) {
            // Counts code points after bad bytes are replaced: "a", a truncated sequence and "b"
            // make 3, though the input has 4 bytes.
            EXPECT_EQ(label->getStringLength(), static_cast<std::size_t>(m.length));
        }
    }
}

// The same layout whatever order the settings arrive in, and after a round trip.
TEST_F(LabelMetricsTest, SettingsOrderDoesNotMatter) {
    // The first label gets its mode before its width. The second gets its width while holding
    // another text, then the string, and the mode last. Both must arrive at 13, so no setter may
    // leave behind a size worked out from older settings.
    Label* a = Label::createWithSystemFont("Congratulations", "sans", 30);
    a->setOverflow(Overflow::Shrink);
    a->setDimensions(100, 0);
    Label* b = Label::createWithSystemFont("x", "sans", 30);
    b->setDimensions(100, 0);
    b->setString("Congratulations");
    b->setOverflow(Overflow::Shrink);
    EXPECT_FLOAT_EQ(a->getRenderingFontSize(), 13);
    EXPECT_FLOAT_EQ(b->getRenderingFontSize(), 13);

    // Back to None: the full size returns and the long word is cut again.
    b->setOverflow(Overflow::None);
    EXPECT_FLOAT_EQ(b->getRenderingFontSize(), 30);
    // At size 30 a glyph is 15 wide, so six of them (90) fit in 100 and a seventh does not.
    EXPECT_EQ(b->getLinesForTests(), (std::vector<std::string>{"Congra", "tulati", "ons"}));
}

// The two labels share text, font size and width and differ only in style and alignment, so any
// difference in size or lines would come from the styling.
TEST_F(LabelMetricsTest, StylesAndAlignmentLeaveTheMetricsAndAreRecorded) {
    Label* plain = Label::createWithSystemFont("hello world", "sans", 20, Size(50, 0));
    Label* styled = Label::createWithSystemFont("hello world", "sans", 20, Size(50, 0), eng::TextHAlignment::Right,
                                                eng::TextVAlignment::Bottom);
    styled->enableBold();
    styled->enableItalics();
    styled->enableUnderline();
    styled->enableStrikethrough();
    styled->enableOutline(eng::Color4B(1, 2, 3, 4), 3);
    styled->enableShadow(eng::Color4B::Black, Size(2, -2), 1);
    styled->enableGlow(eng::Color4B(9, 9, 9, 255));
    styled->setTextColor(eng::Color4B(10, 20, 30, 255));
    // Even the outline of 3 and the shadow offset must not widen the content.
    EXPECT_EQ(styled->getContentSize(), plain->getContentSize());
    EXPECT_EQ(styled->getLinesForTests(), plain->getLinesForTests());

    styled->setName("styled");
    scene->addChild(styled);
    eng::Director::instance()->runFrame(1 / 60.f);
    auto cmds = eng::Director::instance()->getRenderer()->lastFrame().forNode(styled);
    ASSERT_EQ(cmds.size(), 1u);
    const eng::DrawCommand& c = *cmds[0];
    EXPECT_EQ(c.kind, eng::DrawCommand::Kind::Text);
    EXPECT_EQ(c.text, "hello world");
    // The command keeps the source text apart from the laid-out text. Here the space at the break
    // has become a newline.
    EXPECT_EQ(c.detail("wrapped"), "hello\nworld");
    EXPECT_EQ(c.detail("lines"), "2");
    EXPECT_EQ(c.detail("hAlign"), "right");
    EXPECT_EQ(c.detail("vAlign"), "bottom");
    EXPECT_EQ(c.detail("size"), "20");
    EXPECT_EQ(c.detail("fontType"), "system");
    EXPECT_EQ(c.detail("font"), "sans");
    EXPECT_EQ(c.detail("bold"), "true");
    EXPECT_EQ(c.detail("italics"), "true");
    EXPECT_EQ(c.detail("underline"), "true");
    EXPECT_EQ(c.detail("strikethrough"), "true");
    // Recorded as colour/width. The shadow below is colour/offset/blur.
    EXPECT_EQ(c.detail("outline"), "1,2,3,4/3");
    EXPECT_EQ(c.detail("shadow"), "0,0,0,255/2,-2/1");
    EXPECT_EQ(c.detail("glow"), "9,9,9,255");
    EXPECT_EQ(c.detail("textColor"), "10,20,30,255");

    // With an argument just that effect goes and bold stays. Without one, bold and the shadow are
    // cleared too.
    styled->disableEffect(eng::LabelEffect::Outline);
    EXPECT_FALSE(styled->isOutlineEnabled());
    EXPECT_TRUE(styled->isBold());
    styled->disableEffect();
    EXPECT_FALSE(styled->isBold());
    EXPECT_FALSE(styled->isShadowEnabled());
}

TEST_F(LabelMetricsTest, ClampRecordsOnlyTheLinesThatFit) {
    Label* label = Label::createWithSystemFont("aa\nbb\ncc", "sans", 20, Size(50, 60));
    label->setOverflow(Overflow::Clamp);
    scene->addChild(label);
    eng::Director::instance()->runFrame(1 / 60.f);
    auto cmds = eng::Director::instance()->getRenderer()->lastFrame().forNode(label);
    ASSERT_EQ(cmds.size(), 1u);
    // Clamping leaves the recorded text whole. Only the wrapped form loses the third line, which
    // would need 75 of the 60 available, and cutLines counts it.
    EXPECT_EQ(cmds[0]->text, "aa\nbb\ncc");
    EXPECT_EQ(cmds[0]->detail("wrapped"), "aa\nbb");
    EXPECT_EQ(cmds[0]->detail("cutLines"), "1");
    EXPECT_EQ(cmds[0]->detail("overflow"), "clamp");
}

// Supplies font files from memory, so the tests need no fonts on the machine.
class LabelFontsTest : public testsupport::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        auto files = std::make_shared<eng::MemoryFileSource>();
        // The contents are not font data, yet creation succeeds and the sizes match the model. The
        // tests depend on the paths existing and not on what the files hold.
        files->addFile("/fonts/body.ttf", "not really a font");
        files->addFile("/fonts/digits.fnt", "never parsed");
        eng::FileUtils::instance()->setFileSource(files);
    }
};

TEST_F(LabelFontsTest, CreationFormsNeedTheirFiles) {
    {
        // Holds the messages from the failing calls for the checks below. The block ends this
        // capture before the successful cases start.
        eng::test::LogCapture log;
        EXPECT_EQ(Label::createWithTTF("a", "/fonts/missing.ttf", 20), nullptr);
        EXPECT_EQ(Label::createWithTTF(eng::TTFConfig("/fonts/missing.ttf", 20), "a"), nullptr);
        EXPECT_EQ(Label::createWithBMFont("/fonts/missing.fnt", "a"), nullptr);
        // An empty path fails like a missing file, with a null label.
        EXPECT_EQ(Label::createWithTTF("a", "", 20), nullptr);
        EXPECT_TRUE(log.contains("/fonts/missing.ttf"));
        EXPECT_TRUE(log.contains("/fonts/missing.fnt"));
    }
    Label* ttf = Label::createWithTTF("ab", "/fonts/body.ttf", 20);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getLabelType(), Label::Type::TTF);
    // A TTF label follows the same model as a system font: two glyphs of half an em are 20 wide,
    // and the line is 1.25 em high.
    EXPECT_EQ(ttf->getContentSize(), Size(20, 25));
    EXPECT_EQ(ttf->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));

    // Any system font name works, even one no machine has.
    Label* sys = Label::createWithSystemFont("ab", "No Such Font", 20);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->getContentSize(), Size(20, 25));

    // A bitmap font's em is its own size, 32 unless set.
    Label* bm = Label::createWithBMFont("/fonts/digits.fnt", "12");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getLabelType(), Label::Type::BMFont);
    // Two glyphs at half of 32 give 32, and 32 * 1.25 gives 40. At size 40 the same sums give 40 x
    // 50.
    EXPECT_EQ(bm->getContentSize(), Size(32, 40));
    bm->setBMFontSize(40);
    EXPECT_EQ(bm->getContentSize(), Size(40, 50));
    EXPECT_FLOAT_EQ(bm->getRenderingFontSize(), 40);

    // A failed font switch leaves the label as it was.
    eng::test::LogCapture log;
    // The refused config also asks for size 40, so an unchanged 20 x 25 shows that neither the
    // font nor the size was taken over.
    EXPECT_FALSE(ttf->setTTFConfig(eng::TTFConfig("/fonts/missing.ttf", 40)));
    EXPECT_EQ(ttf->getContentSize(), Size(20, 25));
    EXPECT_TRUE(ttf->setTTFConfig(eng::TTFConfig("/fonts/body.ttf", 40)));
    EXPECT_EQ(ttf->getContentSize(), Size(40, 50));

    // A system font switch takes the system size.
    ttf->setSystemFontSize(16);
    ttf->setSystemFontName("serif");
    EXPECT_EQ(ttf->getLabelType(), Label::Type::SystemFont);
    EXPECT_EQ(ttf->getContentSize(), Size(16, 20));
}

// Bad values are clamped or replaced rather than passed on to the layout. The log capture spans
// the whole test because the oversized text at the end must leave a message.
TEST_F(LabelMetricsTest, BadNumbersAreRefusedWithoutHarm) {
    eng::test::LogCapture log;
    Label* label = Label::createWithSystemFont("ab", "sans", -5);
    ASSERT_NE(label, nullptr);
    // A negative size is raised to one point, the same floor that Shrink stops at.
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 1);
    label->setSystemFontSize(1e9f);
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), Label::kMaxFontSize);
    // Returns to a normal size so that the check after the bad kerning and spacing has a known
    // result of 20 x 25.
    label->setSystemFontSize(20);
    label->setDimensions(std::nanf(""), -3);
    // Both NaN and a negative number end up as zero, which means the axis follows the text.
    EXPECT_EQ(label->getDimensions(), Size(0, 0));
    label->setAdditionalKerning(std::nanf(""));
    label->setLineSpacing(INFINITY);
    // "ab" has one gap between glyphs, so a NaN kerning that got through would spoil the width.
    EXPECT_EQ(label->getContentSize(), Size(20, 25));

    // Oversized text is cut at a code point boundary.
    std::string huge;
    while (huge.size() < Label::kMaxStringBytes + 10) huge += "\u4E00";
    label->setString(huge);
    EXPECT_LE(label->getString().size(), Label::kMaxStringBytes);
    // The repeated character takes 3 bytes in UTF-8, so a length divisible by 3 shows that none
    // was split by the cut.
    EXPECT_EQ(label->getString().size() % 3, 0u);
    EXPECT_TRUE(log.contains("cut"));
}

} // namespace
