/*
 * Ends combos through the score code and looks at which animation players hang on the game screen
 * afterwards. The fixture serves the actor and its image from memory and loads a one-row table,
 * and that row decides from which combo a clip shows. The first test then steps the director frame
 * by frame to follow the player from its creation to its removal. The second covers two cases in
 * which the counter goes back to zero and nothing is shown.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/runData/RunDataManager.h"
#include "board/BoardLogicFixture.h"
#include "board/rules/ScoreCountLogic.h"
#include "support/AnimationFixture.h"
#include "support/GameDataBuilder.h"
#include "veskCore/component/animation/AniPlayer.h"

namespace {

using B = testsupport::GameDataBuilder;

// The combo record (from 3 on) names class 0, a frame clip of three frames
// of two ticks; the table gives it as a loop.
class ComboAnimationTest : public boardtest::BoardLogicTest {
protected:
    void SetUp() override {
        BoardLogicTest::SetUp();
        testsupport::AnimationTest::resetManagers();
        build();
        files = std::make_shared<eng::MemoryFileSource>();
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        testsupport::registerAnimationClasses({"combo"});
        testsupport::addActorFile(*files, testsupport::simpleActor({{{0, 2}, {1, 2}, {2, 2}}}), "combo");
        testsupport::addClipImage(*files, "clip/sheet.png", 16, 8);
        // The 3 closing the row is the threshold: a combo of 4 passes it in the first test, and 2
        // stays below it in the second.
        B data;
        data.table(0, "pti").row(0, {B::pair(0, 0), B::text("sounds/combo.mp3"), B::num(3)});
        ASSERT_TRUE(data.load());
        vesk::RunDataManager::getInstance()->initDatas();
        logic->playStatus = GamePlayStatusPlaying;
    }
    void TearDown() override {
        testsupport::AnimationTest::resetManagers();
        BoardLogicTest::TearDown();
    }

    std::vector<qk::AniPlayer*> shown() const {
        std::vector<qk::AniPlayer*> players;
        for (eng::Node* child : screen->getChildren())
            if (auto* player = dynamic_cast<qk::AniPlayer*>(child)) players.push_back(player);
        return players;
    }

    std::shared_ptr<eng::MemoryFileSource> files;
};

TEST_F(ComboAnimationTest, TheScreenShowsTheComboOnceAndRemovesItWhenItEnds) {
    logic->combo = 4;
    ScoreCountLogic::endCombo(logic);
    EXPECT_EQ(logic->combo, 0);
    ASSERT_EQ(shown().size(), 1u);
    qk::AniPlayer* player = shown()[0];
    EXPECT_EQ(player->getLocalZOrder(), vesk::UIFormGame::kComboZOrder);
    const eng::Vec2 centre = screen->convertToWorldSpace(player->getPosition());
    EXPECT_FLOAT_EQ(centre.x, eng::Director::instance()->getVisibleSize().width / 2);
    EXPECT_FLOAT_EQ(centre.y, eng::Director::instance()->getVisibleSize().height / 2);
    // The table asks for a loop, yet the player must be in the once state; a loop would not come
    // to the end that removes it.
    EXPECT_EQ(player->getPlayer()->getPlayState(), qk::AniPlayStateOnce);
    // It ends at its sixth drawn step; the removal runs at the next queue turn.
    for (int f = 0; f < 6; ++f) eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_TRUE(player->getPlayer()->isPlayOver());
    EXPECT_EQ(shown().size(), 1u);
    eng::Director::instance()->runFrame(1 / 60.f);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ComboAnimationTest, BelowTheThresholdOrWithoutAScreenOnlyTheCounterResets) {
    logic->combo = 2;
    ScoreCountLogic::endCombo(logic);
    EXPECT_TRUE(shown().empty());
    // 5 is above the threshold, so here the missing delegate alone has to keep the clip away.
    logic->delegate = nullptr;
    logic->combo = 5;
    ScoreCountLogic::endCombo(logic);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(logic->combo, 0);
}

} // namespace
