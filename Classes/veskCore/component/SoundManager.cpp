/*
 * Starts, stops and scales sounds through the audio engine, keeping the ids it needs to reach them
 * later. Music has a current track and, during a cross-fade, a previous one that a timer lowers
 * step by step until stopFade ends it. Looping sounds are remembered by path so the sound switch
 * can mute and revive them, while one-shot sounds are not tracked after they start. Levels are a
 * sound's own factor times the shared volume, and the factor is stored separately so the level can
 * be worked out again.
 */
#include "veskCore/component/SoundManager.h"

#include <utility>

#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/InputStream.h"

namespace qk {

using eng::AudioEngine;

namespace {

eng::Scheduler* scheduler() { return eng::Director::instance()->getScheduler(); }

// No id, no call: the audio journal shows only what reached a sound.
void stop(int id) {
    if (id != AudioEngine::kInvalidId) AudioEngine::stop(id);
}
void setVolume(int id, float volume) {
    if (id != AudioEngine::kInvalidId) AudioEngine::setVolume(id, volume);
}
void pause(int id) {
    if (id != AudioEngine::kInvalidId) AudioEngine::pause(id);
}
void resume(int id) {
    if (id != AudioEngine::kInvalidId) AudioEngine::resume(id);
}

} // namespace

SoundManager::SoundManager() {
    scheduler()->scheduleUpdate(this, 0, false);
    _countedFrame = eng::Director::instance()->getFrameCount();
}

SoundManager::~SoundManager() {
    // Removes both the frame update and a running fade timer, whose callback holds this pointer.
    scheduler()->unscheduleAllForTarget(this);
}

bool SoundManager::initWithFile(const std::string& fileName) {
    return loadPackedFile(fileName, [this](InputStream& stream) { return initWithStream(stream); });
}

bool SoundManager::initWithStream(InputStream& stream) {
    _sounds.clear();
    if (stream.invalid()) return false;
    const int count = stream.ReadJInt16();
    if (!stream.canHold(count, 2)) return false;
    // Names are gathered aside, so a stream that runs out midway leaves the list empty, not half
    // filled.
    std::vector<std::string> sounds;
    for (int k = 0; k < count; ++k) sounds.push_back("sounds/" + stream.ReadStringUTF8());
    if (stream.overran()) return false;
    _sounds = std::move(sounds);
    return true;
}

void SoundManager::countFrame() {
    // The scheduler may have been reset under us; the frame number cannot be.
    const uint64_t frame = eng::Director::instance()->getFrameCount();
    if (frame != _countedFrame) {
        _countedFrame = frame;
        _startsThisFrame.clear();
    }
}

// With a limit of 5, the fifth start of a path in a frame passes and the sixth is refused until
// the frame number changes.
bool SoundManager::isConformToAudioCountPerFrame(const std::string& path) {
    countFrame();
    auto it = _startsThisFrame.find(path);
    return it == _startsThisFrame.end() || it->second < _countPerFrame;
}

void SoundManager::update(float) {
    _startsThisFrame.clear();
    _countedFrame = eng::Director::instance()->getFrameCount();
}

int SoundManager::playSound(const std::string& path, bool loop, float volume, const eng::AudioProfile* profile) {
    // With sound off a one-shot is dropped, but a loop goes on and starts silent, so that
    // setSoundCanPlay(true) has something to resume.
    if ((!_soundOn && !loop) || path.empty()) return AudioEngine::kInvalidId;
    // One path has at most one loop: the old one is stopped before its entry is replaced.
    if (loop) setLoopSoundStop(path);
    int id = AudioEngine::kInvalidId;
    if (!_limitOn || isConformToAudioCountPerFrame(path)) {
        // Starts are counted even with the limit off, so switching it on in mid-frame takes the
        // earlier ones into account.
        countFrame();
        ++_startsThisFrame[path];
        id = AudioEngine::play2d(path, loop, volume * _soundVolume, profile);
    }
    if (loop) {
        if (!_soundOn && id != AudioEngine::kInvalidId) {
            setVolume(id, 0);
            pause(id);
        }
        // Stores the caller's volume before scaling; 0.5 at the default 0.3 plays at 0.15 and can
        // be rescaled later.
        _loops[path] = {id, volume};
    }
    return id;
}

int SoundManager::playSound(int index, bool loop) {
    if (index < 0 || static_cast<std::size_t>(index) >= _sounds.size()) return AudioEngine::kInvalidId;
    return playSound(_sounds[static_cast<std::size_t>(index)], loop, 1.0f, nullptr);
}

void SoundManager::setSoundStop(int id) { stop(id); }

void SoundManager::setLoopSoundStop(const std::string& path) {
    auto it = _loops.find(path);
    if (it == _loops.end()) return;
    stop(it->second.id);
    _loops.erase(it);
}

void SoundManager::setAllSoundStop() {
    stopFade();
    AudioEngine::stopAll();
    _loops.clear();
}

void SoundManager::preloadSound(const std::string& path) { AudioEngine::preload(path); }
void SoundManager::preloadMusic(const std::string& path) { AudioEngine::preload(path); }
void SoundManager::unloadEffect(const std::string& path) { AudioEngine::uncache(path); }

void SoundManager::preloadAllEditorSound() {
    for (const std::string& path : _sounds) AudioEngine::preload(path);
}

void SoundManager::unloadAllEffectFromEditor() {
    // Playback ends before the cached data is dropped.
    setAllSoundStop();
    for (const std::string& path : _sounds) AudioEngine::uncache(path);
}

void SoundManager::startMusic() {
    // With music off the track still starts, at volume 0, so there is an id for
    // setMusicCanPlay(true) to raise.
    _musicId = AudioEngine::play2d(_music.path, _music.loop, _musicOn ? musicLevel() : 0.0f, _music.profile);
}

void SoundManager::playMusic(const std::string& path, bool loop, float volume, const eng::AudioProfile* profile,
                             bool force) {
    // The path is compared with the last one requested, whether or not it still plays; force
    // restarts it.
    if (path.empty() || (!force && path == _music.path)) return;
    stopFade();
    _music = {path, loop, volume, profile};
    stop(_musicId);
    startMusic();
}

void SoundManager::playMusicMix(float fadeSeconds, const std::string& path, bool loop, float volume) {
    if (path.empty() || path == _music.path) return;
    // A fade still running ends here: its old music goes at once.
    stopFade();
    // Taken before _music is overwritten, as the old track needs its own factor while it fades.
    const float oldFactor = _music.factor;
    _music = {path, loop, volume, nullptr};
    // Written as a negation so that a NaN duration also switches at once.
    if (!_musicOn || !(fadeSeconds > 0)) {
        stop(_musicId);
        startMusic();
        return;
    }
    // Must precede startMusic(), which overwrites _musicId. Only the old track fades; the new one
    // starts at its full level.
    _previousMusicId = _musicId;
    _previousFactor = oldFactor;
    _fadeSeconds = fadeSeconds;
    _fadeElapsed = 0;
    startMusic();
    scheduler()->schedule([this](float dt) { stepFade(dt); }, this, kMixInterval, false, kMixKey);
}

void SoundManager::stepFade(float dt) {
    _fadeElapsed += dt;
    if (_fadeElapsed < _fadeSeconds) {
        const float left = 1.0f - _fadeElapsed / _fadeSeconds;
        // For a 2 second fade at volume 0.3 and factor 1, 0.5 seconds in leaves 0.75 and sets
        // 0.225. The shared volume is read at each step, so a change during the fade reaches the
        // old track too.
        setVolume(_previousMusicId, left * _musicVolume * _previousFactor);
        return;
    }
    stopFade();
}

// Harmless when no fade runs. Whatever replaces or silences the music calls it first, so that no
// old track or timer is left behind.
void SoundManager::stopFade() {
    if (_previousMusicId != AudioEngine::kInvalidId) stop(_previousMusicId);
    _previousMusicId = AudioEngine::kInvalidId;
    _fadeElapsed = 0;
    _fadeSeconds = 0;
    scheduler()->unschedule(kMixKey, this);
}

void SoundManager::setMusicStop() {
    stopFade();
    stop(_musicId);
}

void SoundManager::setMusicPause() {
    if (!_musicOn) return;
    setVolume(_musicId, 0);
    pause(_musicId);
}

void SoundManager::setMusicResume() {
    if (!_musicOn) return;
    setVolume(_musicId, musicLevel());
    resume(_musicId);
}

void SoundManager::setMusicCanPlay(bool on) {
    if (on == _musicOn) return;
    _musicOn = on;
    if (on) {
        setVolume(_musicId, musicLevel());
        resume(_musicId);
    } else {
        // A fade left running would go on setting the old track's volume after the switch is off.
        stopFade();
        setVolume(_musicId, 0);
        pause(_musicId);
    }
}

void SoundManager::setSoundCanPlay(bool on) {
    if (on == _soundOn) return;
    _soundOn = on;
    for (const auto& entry : _loops) {
        const Loop& loop = entry.second;
        if (on) {
            setVolume(loop.id, loop.factor * _soundVolume);
            resume(loop.id);
        } else {
            setVolume(loop.id, 0);
            pause(loop.id);
        }
    }
}

// Only stored: later starts use it, and running loops take it up when setSoundCanPlay turns sound
// on again. Ignored while sound is off.
void SoundManager::setSoundVolume(float v) {
    if (_soundOn) _soundVolume = v;
}

void SoundManager::setMusicVolume(float v) {
    // While music is off the new value is not even remembered, and the silenced track stays at 0.
    if (!_musicOn) return;
    _musicVolume = v;
    setVolume(_musicId, musicLevel());
}

void SoundManager::pauseAll() { AudioEngine::pauseAll(); }
void SoundManager::resumeAll() { AudioEngine::resumeAll(); }

} // namespace qk
