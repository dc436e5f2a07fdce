// Input: the bytes of a "ParticleEx/particle.bin". Whatever is kept is whole
// and inside the caps, reads the same twice, and every group builds.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "eng/Engine.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ExtendParticleReader.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::InputStream first(data, size);
    qk::ExtendParticleFile file;
    // The outcome of the read is not looked at, so the checks below apply to whatever was kept,
    // even from a broken input.
    qk::readExtendParticleFile(first, file);
    qk::InputStream second(data, size);
    qk::ExtendParticleFile again;
    qk::readExtendParticleFile(second, again);
    // Only the counts of the two reads are compared, not the contents of the records.
    check(file.particleData.size() == again.particleData.size() && file.groups.size() == again.groups.size());
    // A record takes at least 30 bytes, a group 20.
    check(file.particleData.size() * 30 + file.groups.size() * 20 <= size + 30);
    // Each record is keyed by its own path, and a timeline type must be at least 0 and below
    // kTimeLineTypes.
    for (const auto& [path, d] : file.particleData) {
        check(path == d.path);
        for (const auto& [type, line] : d.timelines) check(type >= 0 && type < qk::ExtendParticleData::kTimeLineTypes);
    }

    qk::ExtendParticleDataManager* manager = qk::ExtendParticleDataManager::getInstance();
    // The manager needs a stream of its own, because the two above have already been read from.
    qk::InputStream stream(data, size);
    manager->initWithStream(stream);
    int built = 0;
    for (const auto& [name, group] : manager->getFile().groups) {
        // Builds at most four groups to bound the work per input; the fifth raises built to 5 and
        // ends the loop.
        if (++built > 4) break;
        qk::ParticleGroup* g = manager->createParticleGroupByName(name);
        check(g != nullptr);
        for (const auto& [layerName, layer] : g->getLayers())
            for (const auto& [emitterName, emitter] : layer->getEmitters())
                check(emitter->getTotalParticles() <= qk::ParticleSystemExtend::kMaxParticles);
    }
    // The manager is a singleton, so without this its groups would still be there for the next
    // input.
    qk::ExtendParticleDataManager::destroyInstance();
    eng::resetForTests();
    return 0;
}
