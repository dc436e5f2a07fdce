/*
 * Checks how a label gives out single glyphs as sprites, and what the renderer then records for
 * that label. A test builds a label in the running scene, takes letters by code point index,
 * changes the label or a letter, and then either reads the sprites directly or runs a frame and
 * reads the draw commands filed under the label node. Expected positions follow from the fixed
 * glyph metrics, so they can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"
#include "support/RunningSceneTest.h"

namespace {

using eng::DrawCommand;
using eng::Label;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

class LabelLettersTest : public testsupport::RunningSceneTest {
protected:
    // em 20: narrow glyphs 10 wide, spaces 5, lines 25 high.
    Label* label(const std::string& text, const Size& dims = Size::ZERO,
                 eng::TextHAlignment h = eng::TextHAlignment::Left) {
        Label* l = Label::createWithSystemFont(text, "sans", 20, dims, h);
        l->setName("label");
        scene->addChild(l);
        return l;
    }

    // Runs a whole frame first, so the commands show the state at the time of the call. The tests
    // finish reading one result before they ask for the next.
    std::vector<const DrawCommand*> textsOf(const Label* l) {
        eng::Director::instance()->runFrame(1 / 60.f);
        return eng::Director::instance()->getRenderer()->lastFrame().forNode(l);
    }

    static std::vector<std::string> textOf(const std::vector<const DrawCommand*>& cmds) {
        std::vector<std::string> out;
        for (const DrawCommand* c : cmds) out.push_back(c->text);
        return out;
    }
};

// Indices count code points, the space and the newline included: in "ab c\nde" the c is 3 and the
// e is 6.
TEST_F(LabelLettersTest, LettersAreMadeOnRequestAtTheirGlyph) {
    Label* l = label("ab c\nde");
    EXPECT_EQ(l->getStringLength(), 7u);
    EXPECT_EQ(l->getChildrenCount(), 0u);

    Sprite* b = l->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(l->getChildrenCount(), 1u);
    EXPECT_EQ(b->getParent(), l);
    EXPECT_EQ(l->getLetter(1), b) << "asked again, the same sprite";
    EXPECT_EQ(l->getChildrenCount(), 1u);

    // Content 35 x 50; line 0 spans y 25..50, line 1 spans 0..25.
    ASSERT_EQ(l->getContentSize(), Size(35, 50));
    EXPECT_EQ(b->getContentSize(), Size(10, 25));
    // A letter sits at the centre of its glyph cell: b covers x 10..20 and y 25..50, which gives
    // (15, 37.5). The c starts after 10 + 10 + 5, so its centre is x 30.
    EXPECT_EQ(b->getPosition(), Vec2(15, 37.5f));
    Sprite* c = l->getLetter(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getPosition(), Vec2(30, 37.5f));
    Sprite* e = l->getLetter(6);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getPosition(), Vec2(15, 12.5f));
}

TEST_F(LabelLettersTest, NoLetterForWhatHasNoGlyph) {
    Label* l = label("a b\n\tc\u0301\x01");
    struct Case {
        int index;
        const char* why;
    } cases[] = {{-1, "before the text"}, {1, "space"},     {3, "newline"},      {4, "tab"},
                 {6, "combining mark"},   {7, "control"},   {8, "past the end"}, {1000, "far past the end"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(l->getLetter(c.index), nullptr);
    }
    // Refused requests must leave no child behind. This has to come before the next line, which
    // does make a letter.
    EXPECT_EQ(l->getChildrenCount(), 0u);
    EXPECT_NE(l->getLetter(5), nullptr) << "the c under the mark";
}

TEST_F(LabelLettersTest, OnceLettersExistEachVisibleLetterIsOneText) {
    Label* l = label("ab c");
    auto before = textsOf(l);
    ASSERT_EQ(textOf(before), std::vector<std::string>{"ab c"});

    // Asking for one letter switches the whole label to letters, the others
    // looking like the label.
    Sprite* b = l->getLetter(1);
    ASSERT_NE(b, nullptr);
    auto cmds = textsOf(l);
    ASSERT_EQ(textOf(cmds), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cmds[0]->detail("letter"), "0");
    EXPECT_EQ(cmds[1]->detail("letter"), "1");
    // The space keeps its index though it draws nothing, so c is letter 3 and not 2.
    EXPECT_EQ(cmds[2]->detail("letter"), "3");
    EXPECT_EQ(cmds[1]->detail("letterNode"), std::to_string(b->getId()));
    EXPECT_EQ(cmds[0]->detail("size"), "20");

    // Each letter covers its own glyph in world space.
    const Vec2 origin = l->convertToWorldSpace(Vec2());
    EXPECT_EQ(cmds[0]->worldBounds(), eng::Rect(origin.x, origin.y, 10, 25));
    EXPECT_EQ(cmds[1]->worldBounds(), eng::Rect(origin.x + 10, origin.y, 10, 25));
    EXPECT_EQ(cmds[2]->worldBounds(), eng::Rect(origin.x + 25, origin.y, 10, 25));

    // The typewriter hides letters and fades them in; a letter's own state is drawn.
    Sprite* a = l->getLetter(0);
    Sprite* c = l->getLetter(3);
    a->setVisible(false);
    c->setOpacity(128);
    cmds = textsOf(l);
    ASSERT_EQ(textOf(cmds), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(cmds[0]->opacity, 255);
    EXPECT_EQ(cmds[1]->opacity, 128);

    // The label's opacity reaches its letters.
    l->setOpacity(128);
    cmds = textsOf(l);
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0]->opacity, 128);
    // Opacities multiply: 128 * 128 / 255 is about 64, while the untouched b goes from 255 to the
    // label's 128.
    EXPECT_EQ(cmds[1]->opacity, 64);

    // Letters draw no sprite quads of their own.
    const auto& frame = eng::Director::instance()->getRenderer()->lastFrame();
    EXPECT_EQ(frame.count(DrawCommand::Kind::Quad), 0u);
}

// A height of 30 holds one line of 25 but not two, so "cd" is cut from drawing.
TEST_F(LabelLettersTest, ClampedLinesDrawNoLetters) {
    Label* l = label("ab\ncd", Size(40, 30));
    l->setOverflow(Label::Overflow::Clamp);
    Sprite* d = l->getLetter(4);
    ASSERT_NE(d, nullptr) << "the glyph exists, its line is only cut";
    EXPECT_EQ(textOf(textsOf(l)), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LabelLettersTest, SetStringDropsTheLetters) {
    Label* l = label("abc");
    eng::WeakRef<Sprite> a(l->getLetter(0));
    ASSERT_TRUE(a);
    l->getLetter(2)->setVisible(false);

    // The same string changes nothing.
    l->setString("abc");
    EXPECT_EQ(l->getChildrenCount(), 2u);
    EXPECT_TRUE(a);

    l->setString("xyz");
    EXPECT_EQ(l->getChildrenCount(), 0u);
    // Release is checked after a frame has run, not straight after setString.
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_FALSE(a) << "dropped letters are released";
    // With its letters gone the label is drawn as one text again.
    EXPECT_EQ(textOf(textsOf(l)), std::vector<std::string>{"xyz"});
    ASSERT_NE(l->getLetter(2), nullptr);
    EXPECT_TRUE(l->getLetter(2)->isVisible()) << "a fresh letter, not the hidden one";
}

TEST_F(LabelLettersTest, LayoutChangesMoveExistingLetters) {
    Label* l = label("ab cd", Size(60, 0), eng::TextHAlignment::Center);
    Sprite* d = l->getLetter(4);
    ASSERT_NE(d, nullptr);
    // One line of 45 centred in 60: it starts at 7.5.
    EXPECT_EQ(d->getPosition(), Vec2(7.5f + 40, 12.5f));
    l->setDimensions(30, 0);
    // Now "cd" (20 wide) is the second line, centred in 30.
    EXPECT_EQ(l->getLetter(4), d);
    EXPECT_EQ(d->getPosition(), Vec2(5 + 15, 12.5f));
    l->setHorizontalAlignment(eng::TextHAlignment::Right);
    // The sprite is read straight after the setter, with no frame and no new getLetter call: a
    // layout change itself must move the letters already handed out.
    EXPECT_EQ(d->getPosition(), Vec2(10 + 15, 12.5f));
}

} // namespace
