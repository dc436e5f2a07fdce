// Input: the bytes of a "Scene/flyer.bin". A failed load leaves no groups,
// and no group can hold more units than the file has room for.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/ParticleDataManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::ParticleDataManager* manager = qk::ParticleDataManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = manager->initWithStream(stream);
    if (!loaded) check(manager->getParticleGroups().empty());
    size_t needed = 0; // a unit is its name and 17 values of 2 bytes, a name at least its length
    for (const auto& group : manager->getParticleGroups()) {
        for (const auto& unit : group) needed += 36 + unit.name.size();
    }
    check(needed <= size);
    qk::ParticleDataManager::destroyInstance();
    return 0;
}
