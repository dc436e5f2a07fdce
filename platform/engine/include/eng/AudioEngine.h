#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class AudioState { Stopped, Playing, Paused };

// Recorded with each play; the limits are not enforced here.
struct AudioProfile {
    std::string name;
    unsigned maxInstances = 0;
    double minDelay = 0;
};

// Plays nothing: instances only keep their state and nominal length, and
// every change is journaled. Main thread only.
class AudioEngine {
public:
    using AudioState = eng::AudioState;
    using FinishCallback = std::function<void(int id, const std::string& path)>;

    static constexpr int kInvalidId = -1;
    // Playing and paused instances both count.
    static constexpr int kMaxInstances = 32;
    static constexpr double kDefaultNominalDuration = 1.0;

    // -1 for a missing file or when kMaxInstances are alive; ids are never reused.
    static int play2d(const std::string& path, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    // Stopping never calls the finish callback.
    static void stop(int id);
    static void stopAll();
    static void pause(int id);
    static void resume(int id);
    static void pauseAll();
    static void resumeAll();

    // Clamped to 0..1; NaN counts as 0.
    static void setVolume(int id, float volume);
    // 0 for an unknown id.
    static float getVolume(int id);
    static void setLoop(int id, bool loop);
    static bool isLoop(int id);
    // Stopped for an unknown or finished id.
    static AudioState getState(int id);
    // Called once when a non-looping instance reaches its nominal end.
    static void setFinishCallback(int id, FinishCallback callback);

    // False for a missing file.
    static bool preload(const std::string& path);
    // The callback gets whether the file exists, in the next frame, never inside the call.
    static void preload(const std::string& path, std::function<void(bool)> callback);
    // Also stops the instances playing the file.
    static void uncache(const std::string& path);
    static void uncacheAll();

    // Called by the director once per frame, at the start of its scheduler
    // step. Playing instances accumulate dt; those that reach their nominal
    // length end, in id order, and their callbacks run from here.
    static void advanceFrameForEngine(float dt);

    // Length of the non-looping instances started from now on; >= 0.
    static void setNominalDurationForTests(double seconds);
    static std::size_t instanceCountForTests();
    // No instances, ids from 0, default length, empty journal and profiles.
    static void resetForTests();
};

namespace test {

// One entry per call that can change something ("play2d", "stop", "stopAll",
// "pause", "resume", "pauseAll", "resumeAll", "setVolume", "setLoop",
// "setFinishCallback", "preload", "uncache", "uncacheAll") and per natural
// end ("finish"). id is -1 for calls without one and for refused plays;
// loop and volume are the instance's after the call.
struct AudioJournalEntry {
    uint64_t frame;
    std::string operation;
    int id;
    std::string path;
    bool loop;
    float volume;
    std::string profile;
};

const std::vector<AudioJournalEntry>& audioJournal();
void clearAudioJournal();
// Every profile seen, first-seen order, with the latest values.
std::vector<AudioProfile> audioProfiles();

} // namespace test
} // namespace eng
