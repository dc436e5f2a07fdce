/*
 * Reads packed particle groups from a stream and keeps a separate cache of property lists, filled
 * on demand. A load walks past a leading section it does not store, then parses the groups into a
 * local list and swaps that in once the whole stream has checked out. The cache is independent of
 * loading: a reload leaves it alone, and clear() empties both.
 */
#include "veskCore/component/editorData/ParticleDataManager.h"

#include <utility>

#include "eng/PropertyList.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

constexpr std::size_t kTripleBytes = 6;
// The least a unit can take: 2 bytes for an empty name plus 17 two-byte values, 36 in all.
constexpr std::size_t kUnitBytes = 2 + ParticleDataManager::kUnitValues * 2;

} // namespace

bool ParticleDataManager::initWithFile(const std::string& fileName) {
    return loadPackedFile(fileName, [this](InputStream& stream) { return initWithStream(stream); });
}

bool ParticleDataManager::initWithStream(InputStream& stream) {
    _groups.clear();
    if (stream.invalid()) return false;
    const int skipped = stream.ReadJInt16();
    if (!stream.canHold(skipped, 2)) return false;
    for (int b = 0; b < skipped; ++b) {
        // Each skipped block carries its own count, so the section has to be walked block by block
        // to find where the groups start.
        const int triples = stream.ReadJInt16();
        if (!stream.canHold(triples, kTripleBytes)) return false;
        stream.Skip(static_cast<long>(triples) * static_cast<long>(kTripleBytes));
    }
    const int groups = stream.ReadJInt16();
    if (!stream.canHold(groups, 2)) return false;
    std::vector<ParticleGroup> read(static_cast<std::size_t>(groups));
    for (ParticleGroup& group : read) {
        const int units = stream.ReadJInt16();
        if (!stream.canHold(units, kUnitBytes)) return false;
        group.resize(static_cast<std::size_t>(units));
        for (ParticleUnit& unit : group) {
            unit.name = stream.ReadStringUTF8();
            for (int16_t& value : unit.values) value = stream.ReadJInt16();
        }
    }
    if (stream.overran()) return false;
    _groups = std::move(read);
    return true;
}

void ParticleDataManager::clear() {
    _groups.clear();
    _valueMaps.clear();
}

const eng::ValueMap& ParticleDataManager::getParticleValueMapBy(const std::string& name) {
    auto it = _valueMaps.find(name);
    if (it != _valueMaps.end()) return it->second;
    eng::Value root = eng::PropertyList::read(name);
    eng::ValueMap map;
    if (root.getType() == eng::Value::Type::Map) map = root.asValueMap();
    // A failed read is stored as an empty map too, so the file is not tried again until clear().
    return _valueMaps.emplace(name, std::move(map)).first->second;
}

} // namespace qk
