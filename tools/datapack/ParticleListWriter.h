#pragma once

#include <string>

#include "eng/Value.h"

namespace datapack {

// The keys the engine's particle system reads; extra keys are written as given.
struct ParticleList {
    double duration = -1; // -1 = forever
    int maxParticles = 100;
    std::string textureFileName; // beside the list; left out when empty
    int positionType = 0;        // 0 free, 1 relative, 2 grouped
    eng::ValueMap extra;
};

eng::Value particleListValue(const ParticleList& list);
// The property-list text.
std::string writeParticleList(const ParticleList& list);
// Through eng::FileUtils' atomic write (absolute path).
bool writeParticleListFile(const ParticleList& list, const std::string& path);

} // namespace datapack
