#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/AudioEngine.h"
#include "eng/Updatable.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

class InputStream;

// Music and sound effects through the engine's audio player: the two
// switches and volumes, cross-faded music, looping sounds by path and a
// per-frame limit on how often one path may start.
class SoundManager : public SingletonT<SoundManager>, public eng::Updatable {
public:
    static constexpr float kDefaultVolume = 0.3f;
    static constexpr int kDefaultCountPerFrame = 5;
    static constexpr const char* kMixKey = "MixWeaken";
    static constexpr float kMixInterval = 0.01f;

    ~SoundManager() override;

    // "Scene/music.bin": the sound list, entry i being "sounds/" + name i.
    // A missing or malformed file leaves the list empty (logged).
    bool initWithFile(const std::string& fileName);
    bool initWithStream(InputStream& stream);
    const std::vector<std::string>& getSoundList() const { return _sounds; }

    // The audio id or -1.
    int playSound(const std::string& path, bool loop = false, float volume = 1.0f,
                  const eng::AudioProfile* profile = nullptr);
    int playSound(int index, bool loop = false);
    void setSoundStop(int id);
    void setLoopSoundStop(const std::string& path);
    void setAllSoundStop();

    void preloadSound(const std::string& path);
    void preloadMusic(const std::string& path);
    void unloadEffect(const std::string& path);
    void preloadAllEditorSound();
    void unloadAllEffectFromEditor();

    void playMusic(const std::string& path, bool loop = true, float volume = 1.0f,
                   const eng::AudioProfile* profile = nullptr, bool force = false);
    void playMusicMix(float fadeSeconds, const std::string& path, bool loop = true, float volume = 1.0f);
    void setMusicStop();
    void setMusicPause();
    void setMusicResume();

    void setMusicCanPlay(bool on);
    void setSoundCanPlay(bool on);
    bool isMusicCanPlay() const { return _musicOn; }
    bool isSoundCanPlay() const { return _soundOn; }
    void setSoundVolume(float v);
    void setMusicVolume(float v);
    float getSoundVolume() const { return _soundVolume; }
    float getMusicVolume() const { return _musicVolume; }

    void pauseAll();
    void resumeAll();

    void setAudioCountPerFrameOn(bool on) { _limitOn = on; }
    void setAudioCountPerFrame(int count) { _countPerFrame = count; }
    // Whether the path may start again in this frame.
    bool isConformToAudioCountPerFrame(const std::string& path);

    int getMusicId() const { return _musicId; }
    int getPreviousMusicId() const { return _previousMusicId; }
    const std::string& getMusicPath() const { return _music.path; }

    // Empties the starts of the frame.
    void update(float dt) override;

private:
    friend class SingletonT<SoundManager>;
    SoundManager();

    struct Music {
        std::string path;
        bool loop = true;
        float factor = 1.0f;
        const eng::AudioProfile* profile = nullptr;
    };
    struct Loop {
        int id = eng::AudioEngine::kInvalidId;
        float factor = 1.0f;
    };

    float musicLevel() const { return _music.factor * _musicVolume; }
    void startMusic();
    void stopFade();
    void stepFade(float dt);
    void countFrame();

    std::vector<std::string> _sounds;
    bool _soundOn = true;
    bool _musicOn = true;
    float _musicVolume = kDefaultVolume;
    float _soundVolume = kDefaultVolume;
    int _musicId = eng::AudioEngine::kInvalidId;
    int _previousMusicId = eng::AudioEngine::kInvalidId;
    float _previousFactor = 1.0f;
    float _fadeSeconds = 0;
    float _fadeElapsed = 0;
    std::map<std::string, Loop> _loops;
    std::map<std::string, int> _startsThisFrame;
    uint64_t _countedFrame = 0;
    int _countPerFrame = kDefaultCountPerFrame;
    bool _limitOn = false;
    Music _music;
};

} // namespace qk
