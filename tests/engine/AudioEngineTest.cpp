/*
 * Checks the sound engine against an in-memory set of files, so nothing depends on real audio or
 * real time. A sound's life is driven by hand: a test starts it with play2d, runs Director frames
 * of a chosen length, and looks at the state, the finish callbacks and the journal afterwards. The
 * engine is static and shared by the tests, so the fixture resets it on both sides of each one.
 * Many expectations rest on that clean start, such as ids counting from 0 and a default sound
 * length of one second.
 */
#include "eng/AudioEngine.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"

namespace {

using eng::AudioEngine;
using eng::AudioState;

// A default one-second sound therefore lasts 60 of these frames, which is where the 59 and 60 in
// the tests come from.
constexpr float kFrame = 1.0f / 60.0f;

class AudioEngineTest : public testing::Test {
protected:
    // The reset comes first, so the files and the search path are installed into fresh state. With
    // "/snd" as search path, "click.mp3" and "/snd/click.mp3" both reach the same entry.
    void SetUp() override {
        eng::resetForTests();
        auto memory = std::make_shared<eng::MemoryFileSource>();
        memory->addFile("/snd/click.mp3", "x");
        memory->addFile("/snd/music.mp3", "x");
        memory->addFile("/snd/alt.mp3", "x");
        eng::FileUtils::instance()->setFileSource(memory);
        eng::FileUtils::instance()->setSearchPaths({"/snd"});
    }
    // Callbacks made by recordFinish capture the fixture, so none may run once it has been
    // destroyed.
    void TearDown() override { eng::resetForTests(); }

    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) eng::Director::instance()->runFrame(dt);
    }

    // Id and path of each reported finish, in the order the callbacks ran.
    std::vector<std::pair<int, std::string>> finished;

    // The callback belongs to one instance, so call this again for each new id, including one
    // started inside another callback.
    void recordFinish(int id) {
        AudioEngine::setFinishCallback(id, [this](int i, const std::string& p) { finished.emplace_back(i, p); });
    }
};

// A refused play2d returns -1 and logs. The four bad paths and the one call over the limit give
// the five "refused" entries expected at the end. The third path would lead from /snd back to an
// existing file, yet it is still refused.
TEST_F(AudioEngineTest, RefusesMissingFilesAndTheThirtyThirdInstance) {
    eng::test::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d("nope.mp3"), -1);
    EXPECT_EQ(AudioEngine::play2d(""), -1);
    EXPECT_EQ(AudioEngine::play2d("../snd/click.mp3"), -1);
    EXPECT_EQ(AudioEngine::play2d("/snd"), -1) << "a folder is not a sound";

    std::vector<int> ids;
    for (int i = 0; i < AudioEngine::kMaxInstances; ++i) ids.push_back(AudioEngine::play2d("click.mp3"));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), AudioEngine::kMaxInstances - 1);
    AudioEngine::pause(ids[3]);
    EXPECT_EQ(AudioEngine::play2d("/snd/click.mp3"), -1) << "paused instances still count";

    // Stopping one instance frees a place but not its id: with ids 0 to kMaxInstances - 1 handed
    // out, the next sound gets kMaxInstances.
    AudioEngine::stop(ids[0]);
    EXPECT_EQ(AudioEngine::play2d("/snd/click.mp3"), AudioEngine::kMaxInstances) << "ids are never reused";
    EXPECT_EQ(AudioEngine::getState(ids[0]), AudioState::Stopped);
    EXPECT_GE(log.count("refused"), 5u);
}

// Each case runs one frame less than needed, expects the sound still playing, then runs the last
// frame and expects the end. For a length of 0 that means no frames at first, so play2d alone
// never ends a sound; the first frame does.
TEST_F(AudioEngineTest, NonLoopingInstancesEndOnTheFrameTheirLengthIsReached) {
    struct Case {
        double duration;
        float dt;
        int framesToEnd;
    };
    // As a double, 0.7f is about 1.2e-8 below 0.7, which the engine must forgive, while 0.700002
    // is about 2e-6 away and must cost another frame. The tolerance has to lie between those gaps.
    const Case cases[] = {
        {1.0, kFrame, 60},
        {0.5, kFrame, 30},
        {0.0, kFrame, 1},
        {0.7, 0.7f, 1},          // 0.7f falls just short of 0.7: within the tolerance
        {2.1, 0.7f, 3},
        {0.700002, 0.7f, 2},     // beyond the tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " by " << c.dt);
        // Order matters here: the reset restores the default length, so the case's length is set
        // after it, and before play2d because a sound keeps the length it started with.
        AudioEngine::resetForTests();
        finished.clear();
        AudioEngine::setNominalDurationForTests(c.duration);
        int id = AudioEngine::play2d("click.mp3");
        recordFinish(id);
        frames(c.framesToEnd - 1, c.dt);
        EXPECT_TRUE(finished.empty());
        EXPECT_EQ(AudioEngine::getState(id), AudioState::Playing);
        frames(1, c.dt);
        ASSERT_EQ(finished.size(), 1u);
        // The callback receives the path as given to play2d, not the resolved "/snd/click.mp3".
        EXPECT_EQ(finished[0], std::make_pair(id, std::string("click.mp3")));
        EXPECT_EQ(AudioEngine::getState(id), AudioState::Stopped);
        EXPECT_EQ(AudioEngine::instanceCountForTests(), 0u);
        frames(120);
        EXPECT_EQ(finished.size(), 1u) << "called once";
    }
}

TEST_F(AudioEngineTest, PausedAndLoopingInstancesDoNotEnd) {
    int paused = AudioEngine::play2d("click.mp3");
    int looping = AudioEngine::play2d("music.mp3", true);
    int stopped = AudioEngine::play2d("alt.mp3");
    recordFinish(paused);
    recordFinish(looping);
    recordFinish(stopped);

    frames(30);
    AudioEngine::pause(paused);
    AudioEngine::stop(stopped);
    EXPECT_EQ(AudioEngine::getState(paused), AudioState::Paused);
    frames(300);
    EXPECT_TRUE(finished.empty()) << "stopping never reports a finish";
    EXPECT_EQ(AudioEngine::getState(looping), AudioState::Playing);

    // Paused time does not count: 30 frames before the pause plus 29 now make 59, so the next
    // frame completes the second. The 300 frames in between add nothing.
    AudioEngine::resume(paused);
    frames(29);
    EXPECT_TRUE(finished.empty());
    frames(1);
    EXPECT_EQ(finished, (std::vector<std::pair<int, std::string>>{{paused, "click.mp3"}}));

    // A loop turned off after its nominal length ends in the next frame.
    AudioEngine::setLoop(looping, false);
    EXPECT_FALSE(AudioEngine::isLoop(looping));
    frames(1);
    EXPECT_EQ(finished.back(), std::make_pair(looping, std::string("music.mp3")));

    int a = AudioEngine::play2d("click.mp3");
    int b = AudioEngine::play2d("music.mp3", true);
    // pauseAll and resumeAll reach looping and non-looping instances alike. No frame runs from
    // here on, so the states change through these calls alone.
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(a), AudioState::Paused);
    EXPECT_EQ(AudioEngine::getState(b), AudioState::Paused);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(a), AudioState::Playing);
    AudioEngine::stopAll();
    EXPECT_EQ(AudioEngine::getState(b), AudioState::Stopped);
}

// Both sounds end in frame 60. They are marked as stopped before the first callback runs, so
// stop(second) inside it comes too late to cancel the second report. Ids 0 and 1 are taken, which
// makes the replacement 2.
TEST_F(AudioEngineTest, FinishCallbacksMayStartAndStopSounds) {
    int first = AudioEngine::play2d("click.mp3");
    int second = AudioEngine::play2d("music.mp3");
    int replacement = -1;
    std::vector<AudioState> secondSeenAs;
    AudioEngine::setFinishCallback(first, [&](int, const std::string&) {
        secondSeenAs.push_back(AudioEngine::getState(second));
        AudioEngine::stop(second);
        replacement = AudioEngine::play2d("alt.mp3");
        recordFinish(replacement);
    });
    recordFinish(second);

    frames(60);
    EXPECT_EQ(secondSeenAs, std::vector<AudioState>{AudioState::Stopped}) << "both ended in this frame";
    ASSERT_EQ(finished.size(), 1u) << "the second still reports its own end";
    EXPECT_EQ(finished[0].first, second);
    ASSERT_EQ(replacement, 2);
    EXPECT_EQ(AudioEngine::getState(replacement), AudioState::Playing);

    // The replacement began inside frame 60, which is not charged to it, so it needs a full 60
    // frames more.
    frames(59);
    EXPECT_EQ(finished.size(), 1u) << "the new sound did not count the frame it started in";
    frames(1);
    EXPECT_EQ(finished.back().first, replacement);
}

// Volumes are held to 0..1 both at start and in setVolume, and NaN becomes silence rather than
// full volume. Unknown ids answer with 0 and false.
TEST_F(AudioEngineTest, VolumeIsClamped) {
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f},
                                             {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        int id = AudioEngine::play2d("click.mp3", false, c.first);
        EXPECT_EQ(AudioEngine::getVolume(id), c.second);
        // Moves the volume away from the value play2d stored, so the next check can pass only if
        // setVolume clamps too.
        AudioEngine::setVolume(id, 0.25f);
        AudioEngine::setVolume(id, c.first);
        EXPECT_EQ(AudioEngine::getVolume(id), c.second);
    }
    EXPECT_EQ(AudioEngine::getVolume(999), 0.0f);
    EXPECT_FALSE(AudioEngine::isLoop(999));
}

// Failed and pointless calls are journalled as well: a missing file gets id -1, and stopping
// unknown id 42 leaves an entry with an empty path and zero volume. A setVolume entry carries the
// new volume.
TEST_F(AudioEngineTest, JournalRecordsEveryChangeWithItsFrame) {
    const eng::AudioProfile effects{"effects", 4, 0.1};
    int music = AudioEngine::play2d("music.mp3", true, 0.8f);
    frames(2);
    int click = AudioEngine::play2d("click.mp3", false, 1.0f, &effects);
    AudioEngine::play2d("gone.mp3", false, 0.3f, &effects);
    AudioEngine::setVolume(music, 0.4f);
    AudioEngine::stop(music);
    AudioEngine::stop(42);
    // Affects later sounds only. The click already has its one-second length, so the single frame
    // that follows adds no finish entry.
    AudioEngine::setNominalDurationForTests(0);
    frames(1);

    using Entry = eng::test::AudioJournalEntry;
    const std::vector<Entry> expected = {
        {0, "play2d", music, "music.mp3", true, 0.8f, ""},
        {2, "play2d", click, "click.mp3", false, 1.0f, "effects"},
        {2, "play2d", -1, "gone.mp3", false, 0.3f, "effects"},
        {2, "setVolume", music, "music.mp3", true, 0.4f, ""},
        {2, "stop", music, "music.mp3", true, 0.4f, ""},
        {2, "stop", 42, "", false, 0.0f, ""},
    };
    // A reference to the live journal, so the entry added by later frames shows up in it without
    // asking again.
    const auto& journal = eng::test::audioJournal();
    ASSERT_EQ(journal.size(), expected.size()) << "the click's length was fixed when it started";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(journal[i].frame, expected[i].frame);
        EXPECT_EQ(journal[i].operation, expected[i].operation);
        EXPECT_EQ(journal[i].id, expected[i].id);
        EXPECT_EQ(journal[i].path, expected[i].path);
        EXPECT_EQ(journal[i].loop, expected[i].loop);
        EXPECT_EQ(journal[i].volume, expected[i].volume);
        EXPECT_EQ(journal[i].profile, expected[i].profile);
    }
    // The click started after frames 0 and 1, so its 60 frames are numbered 2 to 61. One has run
    // above, 58 run here, and the last one writes the finish entry with frame 61, though no
    // callback was set.
    frames(58);
    EXPECT_EQ(journal.size(), expected.size());
    frames(1);
    ASSERT_EQ(journal.size(), expected.size() + 1);
    EXPECT_EQ(journal.back().operation, "finish");
    EXPECT_EQ(journal.back().id, click);
    EXPECT_EQ(journal.back().frame, 61u);

    // The profile was used by two play2d calls, one of them failing, but is listed once.
    const auto profiles = eng::test::audioProfiles();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].name, "effects");
    EXPECT_EQ(profiles[0].maxInstances, 4u);
    EXPECT_EQ(profiles[0].minDelay, 0.1);

    eng::test::clearAudioJournal();
    EXPECT_TRUE(eng::test::audioJournal().empty());
}

// Requests made within a callback wait for the following frame, so the nested one for alt.mp3 is
// answered one frame after its parent. Without a callback, preload returns its answer directly.
TEST_F(AudioEngineTest, PreloadAnswersInTheNextFrameAndUncacheStopsTheFile) {
    std::vector<bool> answers;
    AudioEngine::preload("music.mp3", [&](bool ok) {
        answers.push_back(ok);
        AudioEngine::preload("alt.mp3", [&](bool again) { answers.push_back(again); });
    });
    AudioEngine::preload("nope.mp3", [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    frames(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    frames(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(AudioEngine::preload("click.mp3"));
    EXPECT_FALSE(AudioEngine::preload("nope.mp3"));

    int a = AudioEngine::play2d("music.mp3", true);
    int b = AudioEngine::play2d("click.mp3");
    int c = AudioEngine::play2d("music.mp3");
    // Stops both instances of this file, looping or not, and leaves the click alone.
    AudioEngine::uncache("music.mp3");
    EXPECT_EQ(AudioEngine::getState(a), AudioState::Stopped);
    EXPECT_EQ(AudioEngine::getState(c), AudioState::Stopped);
    EXPECT_EQ(AudioEngine::getState(b), AudioState::Playing);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(b), AudioState::Stopped);
}

// The 5 second sound, its finish callback and the pending preload must all vanish. Running 600
// frames, ten seconds, would expose any of them through the finished list.
TEST_F(AudioEngineTest, ResetForgetsEverythingAndRestartsIds) {
    AudioEngine::setNominalDurationForTests(5);
    int id = AudioEngine::play2d("click.mp3");
    recordFinish(id);
    AudioEngine::preload("click.mp3", [&](bool) { finished.emplace_back(-2, ""); });
    AudioEngine::resetForTests();
    EXPECT_TRUE(eng::test::audioJournal().empty());
    EXPECT_EQ(AudioEngine::instanceCountForTests(), 0u);
    frames(600);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(AudioEngine::play2d("click.mp3"), 0);
    // With the earlier 5 seconds still in force, the sound would be playing at this point.
    frames(60);
    EXPECT_EQ(AudioEngine::getState(0), AudioState::Stopped) << "default length again";

    eng::test::LogCapture log;
    // Negative and NaN lengths each log one entry.
    AudioEngine::setNominalDurationForTests(-1);
    AudioEngine::setNominalDurationForTests(NAN);
    EXPECT_EQ(log.entries().size(), 2u);
    // Frame times that are not usable must be tolerated; reaching the end of the test is the
    // check.
    AudioEngine::advanceFrameForEngine(NAN);
    AudioEngine::advanceFrameForEngine(-5);
}

} // namespace
