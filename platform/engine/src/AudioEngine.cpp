/*
 * Keeps the books of audio playback: each started sound is an entry in one shared Mixer, with its
 * flags, volume and elapsed seconds. The entry ends by comparing elapsed time with a nominal
 * duration, not with the length of the file. play2d() checks the request and hands out an id; the
 * other calls look that id up and tolerate one that is gone. Operations that act on playback or
 * the cache append to a journal, unknown ids and refusals included. advanceFrameForEngine() moves
 * time on, delivers preload results, then retires finished entries and runs their callbacks.
 */
#include "eng/AudioEngine.h"

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Math.h"

namespace eng {

namespace {

// One live sound. It exists only while playing or paused: stopping or finishing erases it, so
// there is no stopped flag.
struct Instance {
    std::string path;
    std::string profile;
    bool loop = false;
    bool paused = false;
    float volume = 1;
    double elapsed = 0;
    double duration = AudioEngine::kDefaultNominalDuration;
    AudioEngine::FinishCallback callback;
};

// A preload answer waiting for the next frame; found is settled when preload() is called, not when
// the callback runs.
struct PendingPreload {
    std::function<void(bool)> callback;
    bool found = false;
};

struct Mixer {
    std::map<int, Instance> instances; // ordered, so ends run in id order
    int nextId = 0;
    double nominalDuration = AudioEngine::kDefaultNominalDuration;
    std::vector<test::AudioJournalEntry> journal;
    std::vector<AudioProfile> profiles;
    std::set<std::string> preloaded;
    std::vector<PendingPreload> pendingPreloads;
};

// Built on first use, so calls made during static initialisation elsewhere still find a
// constructed Mixer.
Mixer& state() {
    static Mixer s;
    return s;
}

uint64_t currentFrame() { return Director::instance()->getFrameCount(); }

float clampVolume(float v) {
    // NaN fails both comparisons below and would pass through unchanged, so it becomes silence
    // here. Otherwise -0.5 gives 0 and 1.7 gives 1.
    if (std::isnan(v)) return 0;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

Instance* find(int id) {
    auto& instances = state().instances;
    auto it = instances.find(id);
    return it == instances.end() ? nullptr : &it->second;
}

void journal(const char* operation, int id, const std::string& path, bool loop, float volume,
             const std::string& profile = "") {
    state().journal.push_back({currentFrame(), operation, id, path, loop, volume, profile});
}

// Reads the entry as it is at the moment of the call, so callers choose the order: stop() journals
// before erasing, while setters journal afterwards to record the new value.
void journalInstance(const char* operation, int id) {
    if (const Instance* inst = find(id))
        journal(operation, id, inst->path, inst->loop, inst->volume, inst->profile);
    else
        journal(operation, id, "", false, 0);
}

// Profiles are keyed by name: a repeat overwrites the earlier one in place, keeping its position
// in the list.
void recordProfile(const AudioProfile& profile) {
    for (AudioProfile& p : state().profiles) {
        if (p.name == profile.name) {
            p = profile;
            return;
        }
    }
    state().profiles.push_back(profile);
}

bool fileExists(const std::string& path) { return !path.empty() && FileUtils::instance()->exists(path); }

} // namespace

int AudioEngine::play2d(const std::string& path, bool loop, float volume, const AudioProfile* profile) {
    Mixer& s = state();
    volume = clampVolume(volume);
    std::string profileName = profile ? profile->name : "";
    // Recorded before the checks, so a profile is remembered even when the play request is
    // refused.
    if (profile) recordProfile(*profile);

    // The first failing check names the refusal. No entry or id is used up by a refused request,
    // but it is still journaled with the clamped volume.
    const char* refusal = nullptr;
    if (!fileExists(path))
        refusal = "missing file";
    else if (s.instances.size() >= static_cast<std::size_t>(kMaxInstances))
        refusal = "too many instances";
    else if (s.nextId == INT_MAX)
        refusal = "ids exhausted";
    if (refusal) {
        logAt(LogLevel::Warning, kLogTag, "audio: play2d(%s) refused: %s", path.c_str(), refusal);
        journal("play2d", kInvalidId, path, loop, volume, profileName);
        return kInvalidId;
    }

    // Ids count up from 0 and are not reused until resetForTests(), so a stale id cannot come to
    // mean a newer sound.
    int id = s.nextId++;
    Instance& inst = s.instances[id];
    inst.path = path;
    inst.profile = profileName;
    inst.loop = loop;
    inst.volume = volume;
    // Copied at start: changing the nominal duration later affects new sounds only.
    inst.duration = s.nominalDuration;
    journal("play2d", id, path, loop, volume, profileName);
    return id;
}

void AudioEngine::stop(int id) {
    journalInstance("stop", id);
    // The finish callback is destroyed with the entry and does not run; only a natural end calls
    // it.
    state().instances.erase(id);
}

void AudioEngine::stopAll() {
    journal("stopAll", kInvalidId, "", false, 0);
    state().instances.clear();
}

void AudioEngine::pause(int id) {
    if (Instance* inst = find(id)) inst->paused = true;
    journalInstance("pause", id);
}

void AudioEngine::resume(int id) {
    if (Instance* inst = find(id)) inst->paused = false;
    journalInstance("resume", id);
}

void AudioEngine::pauseAll() {
    for (auto& entry : state().instances) entry.second.paused = true;
    journal("pauseAll", kInvalidId, "", false, 0);
}

void AudioEngine::resumeAll() {
    for (auto& entry : state().instances) entry.second.paused = false;
    journal("resumeAll", kInvalidId, "", false, 0);
}

void AudioEngine::setVolume(int id, float volume) {
    if (Instance* inst = find(id)) inst->volume = clampVolume(volume);
    journalInstance("setVolume", id);
}

float AudioEngine::getVolume(int id) {
    const Instance* inst = find(id);
    return inst ? inst->volume : 0.0f;
}

void AudioEngine::setLoop(int id, bool loop) {
    if (Instance* inst = find(id)) inst->loop = loop;
    journalInstance("setLoop", id);
}

bool AudioEngine::isLoop(int id) {
    const Instance* inst = find(id);
    return inst && inst->loop;
}

AudioState AudioEngine::getState(int id) {
    const Instance* inst = find(id);
    // Unknown, stopped and finished ids all look the same here.
    if (!inst) return AudioState::Stopped;
    return inst->paused ? AudioState::Paused : AudioState::Playing;
}

void AudioEngine::setFinishCallback(int id, FinishCallback callback) {
    // With an unknown id the callback is dropped without being called; an empty one clears the
    // earlier callback.
    if (Instance* inst = find(id)) inst->callback = std::move(callback);
    journalInstance("setFinishCallback", id);
}

bool AudioEngine::preload(const std::string& path) {
    bool found = fileExists(path);
    if (found) state().preloaded.insert(path);
    journal("preload", kInvalidId, path, false, 0);
    return found;
}

void AudioEngine::preload(const std::string& path, std::function<void(bool)> callback) {
    bool found = preload(path);
    // Even a missing file is reported through the callback, with false, and not before the next
    // advanceFrameForEngine().
    if (callback) state().pendingPreloads.push_back({std::move(callback), found});
}

void AudioEngine::uncache(const std::string& path) {
    Mixer& s = state();
    s.preloaded.erase(path);
    // Every sound playing this path goes too, without a finish callback or a journal line of its
    // own. erase() returns the next iterator, which keeps the walk valid.
    for (auto it = s.instances.begin(); it != s.instances.end();)
        it = it->second.path == path ? s.instances.erase(it) : std::next(it);
    journal("uncache", kInvalidId, path, false, 0);
}

void AudioEngine::uncacheAll() {
    state().preloaded.clear();
    state().instances.clear();
    journal("uncacheAll", kInvalidId, "", false, 0);
}

void AudioEngine::advanceFrameForEngine(float dt) {
    Mixer& s = state();
    // Callbacks may start, stop or preload; what they add waits for the next frame.
    std::vector<PendingPreload> preloads;
    // Swapping empties the shared list first, so a callback that preloads again appends to a fresh
    // list instead of the one being walked.
    preloads.swap(s.pendingPreloads);
    for (PendingPreload& p : preloads) p.callback(p.found);

    // A NaN, infinite, zero or negative dt counts as no time, yet the rest of the frame still
    // runs.
    double step = std::isfinite(dt) && dt > 0 ? static_cast<double>(dt) : 0.0;
    std::vector<int> ended;
    for (auto& entry : s.instances) {
        Instance& inst = entry.second;
        if (inst.paused) continue;
        inst.elapsed += step;
        // The tolerance ends a sound whose summed steps fall just short of its duration through
        // rounding. Ids are only collected here, because erasing would disturb the loop over the
        // map.
        if (!inst.loop && inst.elapsed >= inst.duration - kTimeEpsilon) ended.push_back(entry.first);
    }

    // All of this frame's ends are gone before the first callback runs.
    std::vector<std::pair<int, Instance>> finished;
    for (int id : ended) {
        auto it = s.instances.find(id);
        // Must come before the move below, which takes the path and profile out of the entry.
        journal("finish", id, it->second.path, it->second.loop, it->second.volume, it->second.profile);
        finished.emplace_back(id, std::move(it->second));
        s.instances.erase(it);
    }
    // These entries are owned by the local list, so a callback may play or stop sounds freely. Its
    // own id already reads as Stopped, and stopping another id from this list does not cancel that
    // one's callback.
    for (auto& f : finished)
        if (f.second.callback) f.second.callback(f.first, f.second.path);
}

void AudioEngine::setNominalDurationForTests(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        logAt(LogLevel::Warning, kLogTag, "audio: nominal duration %g ignored", seconds);
        return;
    }
    state().nominalDuration = seconds;
}

std::size_t AudioEngine::instanceCountForTests() { return state().instances.size(); }

// Drops everything at once, journal and waiting preloads included, and ids start from 0 again.
void AudioEngine::resetForTests() { state() = Mixer(); }

namespace test {

// Refers to the live journal: the next journaled call may reallocate it, so do not keep pointers
// to its entries.
const std::vector<AudioJournalEntry>& audioJournal() { return state().journal; }

void clearAudioJournal() { state().journal.clear(); }

std::vector<AudioProfile> audioProfiles() { return state().profiles; }

} // namespace test
} // namespace eng
