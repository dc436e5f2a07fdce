// Input: the text of a "resourceConfig.json". Only strings of the twelve
// kinds are kept, each list within its cap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "veskCore/component/ResourceManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    ResourceManager* resources = ResourceManager::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool loaded = resources->loadResourceConfigFromText(text);
    size_t handed = 0;
    resources->initFrameLoader([&](const std::string&, int kind) {
        check(kind >= 0 && kind < ResourceManager::kKindCount);
        ++handed;
    });
    if (!loaded) check(handed == 0);
    for (int kind = 0; kind < ResourceManager::kKindCount; ++kind)
        check(resources->getFiles(kind).size() <= ResourceManager::kMaxFilesPerKind);
    ResourceManager::destroyInstance();
    return 0;
}
