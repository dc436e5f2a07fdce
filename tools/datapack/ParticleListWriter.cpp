/*
 * Builds one property-list dictionary from a ParticleList, which the two write functions pass to
 * eng::PropertyList as text or as a file.
 */
#include "datapack/ParticleListWriter.h"

#include "eng/PropertyList.h"

namespace datapack {

eng::Value particleListValue(const ParticleList& list) {
    // Starting from the extras lets the typed fields set below replace an extra of the same name.
    eng::ValueMap map = list.extra;
    map["duration"] = eng::Value(list.duration);
    map["maxParticles"] = eng::Value(list.maxParticles);
    map["positionType"] = eng::Value(list.positionType);
    if (!list.textureFileName.empty()) map["textureFileName"] = eng::Value(list.textureFileName);
    return eng::Value(std::move(map));
}

std::string writeParticleList(const ParticleList& list) { return eng::PropertyList::write(particleListValue(list)); }

bool writeParticleListFile(const ParticleList& list, const std::string& path) {
    return eng::PropertyList::writeToFile(particleListValue(list), path);
}

} // namespace datapack
