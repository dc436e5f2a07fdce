#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Value.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

class InputStream;

// "Scene/flyer.bin": particle groups of named units, and the particle lists
// (property-list files) read once by name.
class ParticleDataManager : public SingletonT<ParticleDataManager> {
public:
    static constexpr std::size_t kUnitValues = 17;
    struct ParticleUnit {
        std::string name;
        std::array<int16_t, kUnitValues> values{};
    };
    using ParticleGroup = std::vector<ParticleUnit>;

    // A missing or malformed file leaves no groups (logged).
    bool initWithFile(const std::string& fileName);
    bool initWithStream(InputStream& stream);
    void clear();

    const std::vector<ParticleGroup>& getParticleGroups() const { return _groups; }
    // The list's top-level map, read on first use; empty when the file is missing or not a map.
    const eng::ValueMap& getParticleValueMapBy(const std::string& name);

private:
    friend class SingletonT<ParticleDataManager>;
    ParticleDataManager() = default;

    std::vector<ParticleGroup> _groups;
    std::map<std::string, eng::ValueMap> _valueMaps;
};

} // namespace qk
