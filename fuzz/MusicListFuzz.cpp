// Input: the bytes of a "Scene/music.bin". A failed load leaves no list;
// every entry lies under "sounds/", and an index outside the list plays nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "eng/AudioEngine.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/SoundManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::SoundManager* sound = qk::SoundManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = sound->initWithStream(stream);
    const auto& list = sound->getSoundList();
    if (!loaded) check(list.empty());
    check(list.size() * 2 <= size);
    for (const std::string& path : list) check(path.compare(0, 7, "sounds/") == 0);
    check(sound->playSound(static_cast<int>(list.size())) == -1);
    check(sound->playSound(-1) == -1);
    qk::SoundManager::destroyInstance();
    eng::AudioEngine::resetForTests();
    return 0;
}
