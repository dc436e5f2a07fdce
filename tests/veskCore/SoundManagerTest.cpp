/*
 * Checks how the sound manager drives the audio engine for effects, loops, music and cross-fades.
 * Each test calls the singleton, then reads back the engine's volumes and states, or the audio
 * journal, which records every engine call. Time moves only when a test runs director frames, so
 * fades and per-frame limits advance in known steps. The expected volumes all come from one
 * product: the call's own factor times the sound or music volume, which starts at 0.3. The manager
 * and the engine are reset around each test because both keep global state.
 */
#include "veskCore/component/SoundManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/SceneDataWriter.h"
#include "eng/AudioEngine.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"

namespace {

using eng::AudioEngine;
using eng::AudioState;
using qk::SoundManager;

const char* const kClick = "sounds/click.mp3";
const char* const kRain = "sounds/rain.mp3";
const char* const kMapMusic = "music/map.mp3";
const char* const kGameMusic = "music/game.mp3";
const char* const kWinMusic = "music/win.mp3";

// Gives each test a fresh manager over an in-memory file source that holds the five clips under
// the search path, so the tests need no real audio files.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        SoundManager::destroyInstance();
        files = std::make_shared<eng::MemoryFileSource>();
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        for (const char* path : {kClick, kRain, kMapMusic, kGameMusic, kWinMusic})
            files->addFile(std::string("/assets/") + path, "sound");
        AudioEngine::setNominalDurationForTests(100);
        // Emptied last, so that plays() counts only what the test itself starts.
        eng::test::clearAudioJournal();
    }
    void TearDown() override {
        // The manager goes before the engine is reset, while the engine state it worked with is
        // still in place.
        SoundManager::destroyInstance();
        eng::resetForTests();
    }

    static SoundManager* sound() { return SoundManager::getInstance(); }
    static void frames(int n) { eng::Director::instance()->runFrames(n); }
    // Counts successful starts only: a play2d entry with a negative id was refused by the engine
    // and adds nothing.
    static int plays(const std::string& path) {
        int n = 0;
        for (const auto& e : eng::test::audioJournal()) n += e.operation == "play2d" && e.path == path && e.id >= 0;
        return n;
    }
    // A cross-fade is driven by one scheduled callback with this key and the manager as target, so
    // being scheduled means a fade is running.
    static bool fading() {
        return eng::Director::instance()->getScheduler()->isScheduled(SoundManager::kMixKey, sound());
    }

    std::shared_ptr<eng::MemoryFileSource> files;
};

// With a limit of 2, the third start of one path in a frame gives -1 and never reaches the engine.
TEST_F(SoundManagerTest, PerFrameLimitCountsStartsOfOnePath) {
    sound()->setAudioCountPerFrameOn(true);
    sound()->setAudioCountPerFrame(2);
    EXPECT_GE(sound()->playSound(kClick), 0);
    EXPECT_GE(sound()->playSound(kClick), 0);
    EXPECT_EQ(sound()->playSound(kClick), -1);
    EXPECT_GE(sound()->playSound(kRain), 0) << "another path has its own count";
    EXPECT_EQ(plays(kClick), 2);
    // A new frame clears the count. The total then is 3 and not 4, as the refused start left no
    // entry.
    frames(1);
    EXPECT_GE(sound()->playSound(kClick), 0);
    EXPECT_EQ(plays(kClick), 3);

    // Off, the limit does not apply.
    sound()->setAudioCountPerFrameOn(false);
    // Together with the start above, these make five in a single frame, well over the limit of 2
    // that is still set.
    for (int k = 0; k < 4; ++k) EXPECT_GE(sound()->playSound(kClick), 0);
}

TEST_F(SoundManagerTest, SoundPlaysAtItsFactorTimesTheSoundVolume) {
    // 0.5 of the default sound volume 0.3 gives 0.15.
    const int id = sound()->playSound(kClick, false, 0.5f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.15f);
    EXPECT_EQ(sound()->playSound("", false), -1);
    // An integer argument picks from the loaded sound list by index, so without a list even 0 is
    // out of range.
    EXPECT_EQ(sound()->playSound(0), -1) << "no sound list yet";

    datapack::MusicFile list;
    // The file holds bare names; the loaded list has them with the "sounds/" folder in front,
    // ready to be played.
    list.sounds = {"click.mp3", "rain.mp3"};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(datapack::writeMusic(list, bytes, error)) << error;
    files->addFile("/assets/Scene/music.bin", bytes);
    ASSERT_TRUE(sound()->initWithFile("Scene/music.bin"));
    EXPECT_EQ(sound()->getSoundList(), (std::vector<std::string>{kClick, kRain}));
    const int listed = sound()->playSound(1);
    EXPECT_EQ(eng::test::audioJournal().back().path, kRain);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(listed), 0.3f);
    // Two entries make 0 and 1 the only valid indexes, so both ends of the range are refused.
    EXPECT_EQ(sound()->playSound(2), -1);
    EXPECT_EQ(sound()->playSound(-1), -1);

    eng::test::clearAudioJournal();
    sound()->preloadAllEditorSound();
    // Unloading stops all audio before it uncaches the listed files one by one. The stopAll entry
    // has no path, which is why its expected text ends in a space.
    sound()->unloadAllEffectFromEditor();
    std::vector<std::string> operations;
    for (const auto& e : eng::test::audioJournal()) operations.push_back(e.operation + " " + e.path);
    EXPECT_EQ(operations, (std::vector<std::string>{"preload sounds/click.mp3", "preload sounds/rain.mp3", "stopAll ",
                                                    "uncache sounds/click.mp3", "uncache sounds/rain.mp3"}));

    eng::test::LogCapture log;
    // One missing byte makes the whole load fail. The list read earlier is emptied and not kept,
    // so a caller can't go on playing stale indexes.
    bytes.resize(bytes.size() - 1);
    files->addFile("/assets/Scene/music.bin", bytes);
    EXPECT_FALSE(sound()->initWithFile("Scene/music.bin"));
    EXPECT_TRUE(sound()->getSoundList().empty());
    EXPECT_TRUE(log.contains("LoadFile :Scene/music.bin Failed!"));
}

// With sound off, a one-shot effect is dropped, but a loop still gets an id and is held paused at
// volume 0. It can then be brought back when the switch goes on.
TEST_F(SoundManagerTest, SoundSwitchSilencesEffectsAndHoldsLoopsPaused) {
    sound()->setSoundCanPlay(false);
    EXPECT_EQ(sound()->playSound(kClick), -1);
    EXPECT_EQ(plays(kClick), 0);
    const int loop = sound()->playSound(kRain, true, 0.5f);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(AudioEngine::getState(loop), AudioState::Paused);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loop), 0.f);
    sound()->setSoundVolume(1.f); // ignored while off
    EXPECT_FLOAT_EQ(sound()->getSoundVolume(), 0.3f);

    sound()->setSoundCanPlay(true);
    EXPECT_EQ(AudioEngine::getState(loop), AudioState::Playing);
    // 0.3 x 0.5: the loop kept its own factor, and the 1.0 set while off left no trace, or this
    // would read 0.5.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loop), 0.15f);

    // A loop of the same path replaces the old one.
    const int again = sound()->playSound(kRain, true);
    EXPECT_EQ(AudioEngine::getState(loop), AudioState::Stopped);
    // Loops are found by path, so the caller doesn't need the id of the running one.
    sound()->setLoopSoundStop(kRain);
    EXPECT_EQ(AudioEngine::getState(again), AudioState::Stopped);
}

// The factor given to playMusic stays with the music, so each later volume change multiplies it in
// again: 0.3 x 0.5 = 0.15, then 0.8 x 0.5 = 0.4.
TEST_F(SoundManagerTest, MusicSwitchAndVolumesKeepTheMusicFactor) {
    sound()->playMusic(kMapMusic, true, 0.5f);
    const int id = sound()->getMusicId();
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.15f);
    sound()->playMusic(kMapMusic, true, 0.5f);
    EXPECT_EQ(sound()->getMusicId(), id) << "the current path goes on";
    EXPECT_EQ(plays(kMapMusic), 1);

    sound()->setMusicVolume(0.8f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.4f);
    sound()->setMusicPause();
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Paused);
    sound()->setMusicResume();
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.4f);

    // Switching off pauses the current music and does not stop it, so its id stays usable.
    sound()->setMusicCanPlay(false);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Paused);
    sound()->setMusicVolume(0.1f); // ignored while off
    sound()->setMusicResume();     // so is this
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Paused);
    // Off, a new music starts silent.
    sound()->playMusic(kGameMusic, true, 1.f);
    const int silent = sound()->getMusicId();
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Stopped);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(silent), 0.f);
    sound()->setMusicCanPlay(true);
    // 0.8 x 1: the last volume set while music was on counts, not the ignored 0.1.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(silent), 0.8f);
    EXPECT_EQ(AudioEngine::getState(silent), AudioState::Playing);

    // The last argument forces a restart; without it, the call would leave the current path
    // running, as checked above.
    sound()->playMusic(kGameMusic, true, 1.f, nullptr, true);
    EXPECT_EQ(AudioEngine::getState(silent), AudioState::Stopped) << "forced, it restarts";
    sound()->setMusicStop();
    EXPECT_EQ(AudioEngine::getState(sound()->getMusicId()), AudioState::Stopped);
}

// Only the old music is faded. The new one starts at once at its full level, 0.3 x 1.
TEST_F(SoundManagerTest, CrossFadeLowersTheOldMusicLinearlyForEveryLength) {
    for (float fade : {0.5f, 1.f, 2.f}) {
        SCOPED_TRACE(fade);
        // Each length starts without any music, or the first playMusic could meet the path left by
        // the round before.
        SoundManager::destroyInstance();
        AudioEngine::stopAll();
        sound()->playMusic(kMapMusic, true, 0.5f);
        const int old = sound()->getMusicId();
        sound()->playMusicMix(fade, kGameMusic, true, 1.f);
        const int current = sound()->getMusicId();
        EXPECT_NE(current, old);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(current), 0.3f);
        EXPECT_EQ(sound()->getMusicPath(), kGameMusic);
        // The old music's level: (1 - elapsed / fade) x music volume x its factor.
        double elapsed = 0;
        while (elapsed + 0.1 < fade) {
            // Six frames are a tenth of a second at 60 frames a second.
            frames(6);
            elapsed += 0.1;
            // For a fade of 0.5 s, after 0.1 s this is 0.8 x 0.3 x 0.5 = 0.12.
            const double expected = (1 - elapsed / fade) * 0.3 * 0.5;
            // The tolerance is the level lost in a hundredth of a second, so it narrows as the
            // fade gets longer, plus a little for rounding.
            EXPECT_NEAR(AudioEngine::getVolume(old), expected, 0.01 / fade * 0.15 + 1e-4) << elapsed;
            EXPECT_EQ(AudioEngine::getState(old), AudioState::Playing);
        }
        // Another 0.2 s goes past the end of each of the three lengths.
        frames(12);
        EXPECT_EQ(AudioEngine::getState(old), AudioState::Stopped);
        EXPECT_FALSE(fading());
        EXPECT_EQ(AudioEngine::getState(current), AudioState::Playing);
    }
}

// At most one old music can be fading out. Whatever takes the music next must stop it at once, or
// it would play on with nothing left to lower it.
TEST_F(SoundManagerTest, AFadeEndsAtOnceWhenAnythingElseTakesTheMusic) {
    struct Case {
        const char* name;
        void (*interrupt)(SoundManager*);
    };
    const std::vector<Case> cases = {
        {"second fade", [](SoundManager* s) { s->playMusicMix(1.f, kWinMusic, true, 1.f); }},
        {"playMusic", [](SoundManager* s) { s->playMusic(kWinMusic); }},
        {"setMusicStop", [](SoundManager* s) { s->setMusicStop(); }},
        {"music off", [](SoundManager* s) { s->setMusicCanPlay(false); }},
        {"fade of 0", [](SoundManager* s) { s->playMusicMix(0.f, kWinMusic, true, 1.f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundManager::destroyInstance();
        AudioEngine::stopAll();
        sound()->playMusic(kMapMusic);
        const int first = sound()->getMusicId();
        sound()->playMusicMix(1.f, kGameMusic);
        const int second = sound()->getMusicId();
        // Half of the one-second fade, so the old music is still audible when the interruption
        // comes.
        frames(30);
        EXPECT_EQ(AudioEngine::getState(first), AudioState::Playing);
        c.interrupt(sound());
        // Checked without running a frame: the stop happens inside the interrupting call.
        EXPECT_EQ(AudioEngine::getState(first), AudioState::Stopped);
        // Only the second fade leaves a callback scheduled; a fade of 0 is a plain switch.
        if (std::string(c.name) != "second fade") {
            EXPECT_FALSE(fading());
            continue;
        }
        // The second fade runs its own full second, from the music it took over.
        EXPECT_TRUE(fading());
        EXPECT_EQ(sound()->getPreviousMusicId(), second);
        frames(30);
        // Halfway through its second the level is 0.5 x 0.3 = 0.15.
        EXPECT_NEAR(AudioEngine::getVolume(second), 0.15f, 0.01f);
        // 62 frames in all, just over the 60 of the full fade.
        frames(32);
        EXPECT_EQ(AudioEngine::getState(second), AudioState::Stopped);
    }
}

// Mixing to the path already playing changes nothing. With music off there is nothing to hear
// fading, so the old music stops at once and the new one starts silent.
TEST_F(SoundManagerTest, MixOverTheCurrentPathOrWithMusicOff) {
    sound()->playMusic(kMapMusic);
    const int id = sound()->getMusicId();
    sound()->playMusicMix(1.f, kMapMusic);
    EXPECT_EQ(sound()->getMusicId(), id);
    EXPECT_FALSE(fading());

    sound()->setMusicCanPlay(false);
    sound()->playMusicMix(1.f, kGameMusic, false, 0.5f);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Stopped);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(sound()->getMusicId()), 0.f);
    EXPECT_FALSE(fading());
    sound()->setMusicCanPlay(true);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(sound()->getMusicId()), 0.15f) << "the mix recorded its factor";
    // The loop flag passed to the mix holds as well, though the music started silent.
    EXPECT_FALSE(AudioEngine::isLoop(sound()->getMusicId()));
}

} // namespace
