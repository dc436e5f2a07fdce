/*
 * Tests the panel that shows a level's targets: where the icons stand, and how a count changes
 * while a collected piece flies to its icon. A new lower number starts a flight, the label follows
 * on landing, and the fly-over callback waits until nothing is in the air. A finished icon leaves
 * the panel's list while flights to it may still run, so an icon can outlive its place in the
 * panel.
 */
#include "WidgetFixture.h"

#include "game/uiform/widgets/LevelTargetPanel.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace gametest {
namespace {

class TargetPanelTest : public WidgetTest {
protected:
    // Gives nullptr if the panel cannot be created, so callers check it. The targets are set
    // before they are shown.
    LevelTargetPanel* panel(const std::vector<std::pair<std::string, int>>& targets) {
        LevelTargetPanel* p = LevelTargetPanel::create();
        if (!p) return nullptr;
        scene->addChild(p);
        GameTargetBook book;
        for (const auto& t : targets) book.push_back(GameTarget(t.first, t.second));
        p->setTargets(book);
        p->showTargets();
        return p;
    }
    static std::pair<int, int> kindOf(const std::string& key) {
        const GameTargetKind k = GameTargetBook::lookup(key);
        return {int(k.first), int(k.second)};
    }
    // Gives nullptr for an index past the end. The pointer does not own the icon, so a test that
    // outlasts the list needs its own reference.
    static OrderTarget* icon(LevelTargetPanel* p, std::size_t i) {
        return i < p->getIcons().size() ? dynamic_cast<OrderTarget*>(p->getIcons()[i].get()) : nullptr;
    }
};

TEST_F(TargetPanelTest, IconsStandAtFractionsOfTheHolderWidth) {
    struct Case {
        std::size_t n;
        std::vector<float> fractions; // of the width, from its centre
    };
    // The spacing depends on the count: 0.2 of the width between two or four icons, 0.25 between
    // three.
    const Case cases[] = {{1, {0}}, {2, {-0.1f, 0.1f}}, {3, {-0.25f, 0, 0.25f}}, {4, {-0.3f, -0.1f, 0.1f, 0.3f}}};
    const char* keys[] = {"1_1", "1_2", "1_3", "1_4"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<std::pair<std::string, int>> targets;
        for (std::size_t i = 0; i < c.n; ++i) targets.push_back({keys[i], 10});
        LevelTargetPanel* p = panel(targets);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->getIcons().size(), c.n);
        const float w = p->getHolder()->getContentSize().width;
        // With a width of 0 all expected positions would be 0 and the check would say nothing.
        ASSERT_GT(w, 0);
        for (std::size_t i = 0; i < c.n; ++i) {
            EXPECT_NEAR(p->getIcons()[i]->getPositionX(), c.fractions[i] * w, 0.01f) << i;
            EXPECT_EQ(icon(p, i)->getShownCount(), 10);
        }
        p->setTargets(GameTargetBook()); // built once until reset
        EXPECT_EQ(p->getIcons().size(), c.n);
        p->reset();
        p->removeFromParent();
    }
}

TEST_F(TargetPanelTest, FlightsCountDownShowTheFinishAndHoldTheFlyOverWait) {
    LevelTargetPanel* p = panel({{"1_2", 2}});
    ASSERT_NE(p, nullptr);
    // Holds the icon, because it is dropped from the panel's list as soon as its target reaches 0.
    eng::RefPtr<OrderTarget> target(icon(p, 0));
    ASSERT_TRUE(target);
    int waits = 0, finished = 0;
    p->setTargetNumber(kindOf("1_2"), 1, eng::Vec2(100, 100), scene, 1, [&](bool f) { finished += f; });
    EXPECT_EQ(target->getFlying(), 1);
    EXPECT_EQ(target->getShownCount(), 2) << "the label waits for the flight";
    // The second argument is the number left, not the amount taken off: 2 goes to 1, then to 0.
    p->setTargetNumber(kindOf("1_2"), 0, eng::Vec2(100, 100), scene, 1, [&](bool f) { finished += f; });
    EXPECT_EQ(target->getFlying(), 2);
    EXPECT_TRUE(p->getIcons().empty()) << "finished: out of the icon list";
    // Registered when the icon list is already empty, so the wait has to follow the flights and
    // not the list.
    p->registerTargetFlyOverCallBack([&] { ++waits; });
    frames(30);
    EXPECT_EQ(waits, 0) << "a finished icon still in flight keeps the wait open";
    frames(60);
    EXPECT_EQ(target->getFlying(), 0);
    EXPECT_TRUE(target->isFinishShown());
    EXPECT_TRUE(shown(target->getPanel()->getChildByName<qk::UIBase>("or3")));
    EXPECT_FALSE(shown(target->getCountLabel()));
    EXPECT_EQ(waits, 1);
    // Leaves time for the arrival effect, and shows that the fly-over callback is not called a
    // second time.
    frames(120);
    EXPECT_EQ(finished, 1) << "the finish calls back once, after the arrival effect";
    EXPECT_EQ(waits, 1);

    // A count that goes up shows at once; a flight without its animation lands at once.
    LevelTargetPanel* q = panel({{"1_3", 5}});
    q->setTargetNumber(kindOf("1_3"), 7, eng::Vec2(), scene, 1, nullptr);
    EXPECT_EQ(icon(q, 0)->getShownCount(), 7);
    q->setTargetNumber(kindOf("1_3"), 6, eng::Vec2(), scene, 5, nullptr);
    EXPECT_EQ(icon(q, 0)->getFlying(), 0) << "no goal_1_3_5 animations";
    EXPECT_EQ(icon(q, 0)->getShownCount(), 6);
    // Nothing is in flight here, so the callback comes within one frame.
    q->registerTargetFlyOverCallBack([&] { ++waits; });
    frames(1);
    EXPECT_EQ(waits, 2);
}

TEST_F(TargetPanelTest, AResetOrRemovalMidFlightFreesNothingInUse) {
    for (bool removePanel : {false, true}) {
        LevelTargetPanel* p = panel({{"1_4", 3}, {"1_5", 3}});
        ASSERT_NE(p, nullptr);
        // One target finishes and the other merely drops, so both kinds of flight are in the air
        // at the reset.
        p->setTargetNumber(kindOf("1_4"), 0, eng::Vec2(50, 50), scene, 1, nullptr);
        p->setTargetNumber(kindOf("1_5"), 2, eng::Vec2(50, 50), scene, 1, nullptr);
        frames(10);
        p->reset();
        if (removePanel) p->removeFromParent();
        frames(120); // the flights land on icons nobody else holds
        // After its removal the panel may be gone, so it is touched here only in the pass that
        // kept it.
        if (!removePanel) {
            EXPECT_TRUE(p->getIcons().empty());
            p->removeFromParent();
        }
    }
}

} // namespace
} // namespace gametest
