/*
 * Checks the score bar, the floating score label, the move counter and the gold panel as single
 * widgets. Setters are called directly, frames are run, and then the shown text, tags, visibility
 * and played sounds are read back. Growth and delays advance with frames, so the frame counts are
 * part of what is tested. Sounds are counted from an audio journal, which has to be cleared
 * wherever a count should start at zero.
 */
#include "WidgetFixture.h"

#include "game/uiform/widgets/MoveOrTimeCounter.h"
#include "game/uiform/widgets/NewScoreProgress.h"

namespace gametest {
namespace {

using ScoreBarTest = WidgetTest;

// Gives back null when create() fails, so the calling test can assert on it. Otherwise the parent
// holds the bar.
NewScoreProgress* bar(eng::Node* parent, int one, int two, int three) {
    NewScoreProgress* p = NewScoreProgress::create(one, two, three);
    if (p) parent->addChild(p);
    return p;
}

TEST_F(ScoreBarTest, GrowsTenPointsAFrameAndLightsEachPassedStarOnce) {
    NewScoreProgress* p = bar(scene, 1000, 2000, 3000);
    ASSERT_NE(p, nullptr);
    p->setScore(2500);
    // 99 frames at ten points make 990, one frame short of the first star. A star's tag changes
    // when it lights: 1 becomes 11 and 2 becomes 22, while an unlit third star keeps 3.
    frames(99);
    EXPECT_FLOAT_EQ(p->getShownScore(), 990);
    EXPECT_EQ(p->getStarTag(1), 1);
    frames(1);
    EXPECT_EQ(p->getStarTag(1), 11) << "lit as the bar reaches 1000";
    p->setScore(2800); // mid-growth: only the target moves
    // 1000 + 150 * 10 = 2500, the old target, and the bar has to go on past it. The remaining 300
    // points take 30 frames; the 31st shows that it stops at 2800.
    frames(150);
    EXPECT_FLOAT_EQ(p->getShownScore(), 2500);
    EXPECT_TRUE(p->isGrowing());
    frames(31);
    EXPECT_FLOAT_EQ(p->getShownScore(), 2800);
    EXPECT_FALSE(p->isGrowing());
    EXPECT_NEAR(p->getPercent(), 2800 * 100 / 3000.f, 0.01f);
    EXPECT_EQ(p->getStarTag(2), 22);
    EXPECT_EQ(p->getStarTag(3), 3);
    frames(60);
    EXPECT_EQ(plays("sounds/battle_star_get.mp3"), 2) << "0.8 s after each star, once";

    // A lower score: the label at once, the bar keeps its length.
    const float percent = p->getPercent();
    p->setScore(1200);
    EXPECT_EQ(text(p->getScoreLabel()), "1200");
    frames(2);
    EXPECT_FLOAT_EQ(p->getPercent(), percent);
    EXPECT_FALSE(p->isGrowing());
    // 2000 is the second star's score but lies below the 2800 already reached, so passing it again
    // must not play its sound.
    p->setScore(2000);
    frames(200);
    EXPECT_EQ(plays("sounds/battle_star_get.mp3"), 2) << "lit stars stay lit";
}

TEST_F(ScoreBarTest, AThreeStarScoreOfZeroGivesAFullBarWithoutGrowth) {
    // The percentage is a share of the three-star score, so zero needs a case of its own: the bar
    // is full from the start and has nothing to grow to.
    NewScoreProgress* p = bar(scene, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getPercent(), 100);
    p->setScore(40);
    frames(2);
    EXPECT_FALSE(p->isGrowing());
    EXPECT_FLOAT_EQ(p->getPercent(), 100);
}

TEST_F(ScoreBarTest, ScoreLabelColoursAndLeavesAfterItsAction) {
    struct Case {
        int kind, colour;
        eng::Color4B expected;
    };
    const Case cases[] = {{1, 1, {47, 162, 243, 255}}, {1, 6, {255, 180, 0, 255}}, {1, 7, {238, 207, 133, 255}},
                          {2, 1, {238, 207, 133, 255}}};
    for (const Case& c : cases) {
        // Kind 1 has its own colour per number, while kind 2 with colour 1 gives the same as kind
        // 1 with colour 7. Alpha is not compared.
        const eng::Color4B got = ScoreLabel::getColorbyItemType(c.kind, c.colour);
        EXPECT_TRUE(got.r == c.expected.r && got.g == c.expected.g && got.b == c.expected.b) << c.kind << "," << c.colour;
    }
    // The reference keeps the label alive after it leaves the scene, so its parent can still be
    // read at the end.
    eng::RefPtr<ScoreLabel> label(ScoreLabel::create(1, 3));
    ASSERT_NE(label.get(), nullptr);
    scene->addChild(label.get());
    label->setString("120");
    EXPECT_EQ(text(label->getLabel()), "120");
    int called = 0;
    label->show(0.5f, [&] { ++called; });
    // The 0.5 s action is still running after 20 frames and over after 32. The callback comes
    // before the removal, so the label still has its parent then.
    frames(20);
    EXPECT_EQ(called, 0);
    frames(12);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(label->getParent(), scene);
    frames(10);
    EXPECT_EQ(label->getParent(), nullptr) << "gone after the 0.1 s wait";
}

using CounterTest = WidgetTest;

TEST_F(CounterTest, WarnsFromFiveMovesOnceAndStopsAtTheUnlimitedSign) {
    struct Step {
        int moves;
        bool warning;
        int sounds; // warning sounds so far
    };
    struct Case {
        int start;
        std::vector<Step> steps;
    };
    // The sound and the pulse belong to reaching exactly five, by a move or at creation. A counter
    // that starts at 4 shows the warning label but stays silent and still.
    const Case cases[] = {
        {6, {{6, false, 0}, {5, true, 1}, {4, true, 1}}},
        {5, {{5, true, 1}, {4, true, 1}}},
        {4, {{4, true, 0}, {3, true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Sounds from the previous case would otherwise be added to this one's count.
        eng::test::clearAudioJournal();
        MoveOrTimeCounter* counter = MoveOrTimeCounter::create(1, MoveCounter, c.start);
        ASSERT_NE(counter, nullptr);
        scene->addChild(counter);
        for (const Step& s : c.steps) {
            // Skipping the call when the count already fits lets the first step test what create()
            // alone has set up.
            if (s.moves != counter->getCount()) counter->setCount(s.moves, false); // else: as constructed
            EXPECT_EQ(shown(counter->getWarningLabel()), s.warning) << s.moves;
            EXPECT_EQ(shown(counter->getNormalLabel()), !s.warning) << s.moves;
            EXPECT_EQ(text(counter->getWarningLabel()), std::to_string(s.moves));
            EXPECT_EQ(plays("sounds/battle_last_5step.mp3"), s.sounds) << s.moves;
            EXPECT_EQ(counter->getWarningLabel()->getActionByTag(MoveOrTimeCounter::kPulseTag) != nullptr,
                      s.sounds > 0)
                << "the pulse runs from the warning on";
        }
        counter->showUnlimit();
        // Once the unlimited sign is up, setCount() is ignored, so the count stays at the last
        // step's value and not 9.
        counter->setCount(9, false);
        EXPECT_EQ(counter->getCount(), c.steps.back().moves) << "unlimited: nothing changes";
        EXPECT_FALSE(shown(counter->getNormalLabel()));
        EXPECT_TRUE(shown(counter->getUnlimitSign()));
        counter->removeFromParent();
    }
    MoveOrTimeCounter* counter = MoveOrTimeCounter::create(1, MoveCounter, 9);
    counter->setMoveEffect();
    EXPECT_NE(counter->getEffectHolder()->getChildByTag(MoveOrTimeCounter::kEffectTag), nullptr);
    counter->removeMoveEffect();
    EXPECT_EQ(counter->getEffectHolder()->getChildByTag(MoveOrTimeCounter::kEffectTag), nullptr);
    EXPECT_EQ(MoveOrTimeCounter::create(1, 2, 9)->getNormalLabel(), nullptr) << "only moves build a display";
}

TEST_F(CounterTest, GoldPanelStartsAtFive) {
    LevelGoldPanel* golds = LevelGoldPanel::create();
    ASSERT_NE(golds, nullptr);
    EXPECT_EQ(golds->getGolds(), 5);
    EXPECT_EQ(text(golds->getLabel()), "5");
    // Adds to the amount and does not replace it: 5 + 7 = 12, in the label too.
    golds->addGolds(7);
    EXPECT_EQ(golds->getGolds(), 12);
    EXPECT_EQ(text(golds->getLabel()), "12");
}

} // namespace
} // namespace gametest
