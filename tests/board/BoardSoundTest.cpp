/*
 * Plays combo sounds through the board's score rules and reads the audio journal to see which of
 * them the sound manager let through.
 */
#include <string>
#include <vector>

#include "board/BoardLogicFixture.h"
#include "board/rules/ScoreCountLogic.h"
#include "eng/AudioEngine.h"
#include "veskCore/component/SoundManager.h"

namespace {

class BoardSoundTest : public boardtest::BoardLogicTest {
protected:
    void SetUp() override {
        BoardLogicTest::SetUp();
        // A new manager for each test keeps its switch and limit from carrying over.
        qk::SoundManager::destroyInstance();
        build();
        // Cleared after the build, so sounds made while the level is set up are not counted.
        eng::test::clearAudioJournal();
    }
    void TearDown() override {
        qk::SoundManager::destroyInstance();
        BoardLogicTest::TearDown();
    }
    static std::vector<std::string> played() {
        std::vector<std::string> paths;
        for (const auto& e : eng::test::audioJournal())
            if (e.operation == "play2d") paths.push_back(e.path);
        return paths;
    }
};

// The board's sounds go through the sound manager, so its switch and its
// per-frame limit hold for them.
TEST_F(BoardSoundTest, BoardSoundsObeyTheSwitchAndThePerFrameLimit) {
    const std::string hit1 = "sounds/battle_normal_hit1.mp3";
    qk::SoundManager::getInstance()->setSoundCanPlay(false);
    ScoreCountLogic::addCombo(logic, 1);
    EXPECT_TRUE(played().empty());

    qk::SoundManager::getInstance()->setSoundCanPlay(true);
    qk::SoundManager::getInstance()->setAudioCountPerFrameOn(true);
    qk::SoundManager::getInstance()->setAudioCountPerFrame(2);
    for (int k = 0; k < 3; ++k) {
        // The combo is reset so that each round plays the same first hit sound. No frame passes
        // between the three, so the limit of 2 drops the last.
        logic->combo = 0;
        ScoreCountLogic::addCombo(logic, 1);
    }
    EXPECT_EQ(played(), std::vector<std::string>(2, hit1));
}

} // namespace
