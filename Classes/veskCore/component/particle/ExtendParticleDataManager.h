#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "veskCore/component/SingletonT.h"
#include "veskCore/component/particle/ExtendParticleData.h"

namespace eng {
class ActionInterval;
class Node;
} // namespace eng

namespace qk {

class InputStream;
class ParticleGroup;

// Eases by number, as the particle data names them: 0 none, then in, in-out
// and out of back, bounce, circular, cubic, elastic, exponential, quadratic,
// quartic, quintic and sine.
enum class EaseType { None = 0, Last = 30 };

// "ParticleEx/particle.bin": the particle groups, their emitters' data, zones,
// textures, packs and paths, and the groups built from them.
class ExtendParticleDataManager : public SingletonT<ExtendParticleDataManager> {
public:
    // kind, name, int value, float value, text, the node that fired, its owner, x, y
    using EventCallback = std::function<void(int, const std::string&, int, float, const std::string&, eng::Node*,
                                             eng::Node*, float, float)>;
    static constexpr int kPathActionTag = 345;
    static constexpr int kEventGroupTag = 678;
    // Groups spawned by events or deaths of groups spawned so, and so on.
    static constexpr int kMaxGroupDepth = 4;

    // A missing or malformed file keeps what was read in full (logged).
    bool initWithFile(const std::string& path);
    bool initWithStream(InputStream& stream);
    void clear();

    int getVersion() const { return _file.version; }
    const ExtendParticleFile& getFile() const { return _file; }
    bool isEditor() const { return _editor; }

    bool isParticleGroupExist(const std::string& name) const;
    // Null when the group does not exist.
    ParticleGroup* createParticleGroupByName(const std::string& name);
    ParticleGroup* createParticleGroupByName(const std::string& name, const eng::Vec2& position);
    // A group spawned by an event or a particle's death of from: null (logged)
    // when it names from's own group or nests too deep.
    ParticleGroup* createNestedParticleGroup(const std::string& name, const eng::Vec2& position,
                                             const ParticleGroup* from);

    const ExtendParticleData* getParticleDataByNamePath(const std::string& path) const;
    const ParticleDynamicTextrueData* getParticleDynamicTextrueData(const std::string& name) const;
    const ParticleClipTextureData* getParticleClipTextureData(const std::string& name) const;
    const ParticleCustomCreateZoneData* getRandomCustomParticleCreateZoneData(const std::string& name) const;
    bool isPackedDataExist(const std::string& name) const;
    const PackedInfo* getPackedData(const std::string& name) const;
    const PathData* getPathData(const std::string& name) const;
    bool isPathDataExist(const std::string& name) const;

    void registGlobleParticleEventCallBack(int kind, EventCallback callback);
    EventCallback getGlobleParticleEventCallBack(int kind) const;
    bool isGlobleParticleEventCallBackRegisted(int kind) const;
    // Runs the callback of the event's kind, if any.
    void fireEvent(const EventData& event, eng::Node* node, eng::Node* owner, const eng::Vec2& at) const;

    // Nothing for a null node or an unknown path, or a path without points.
    void runPathToNode(const std::string& pathName, eng::Node* node);
    // Null for an unknown path or one without points.
    eng::ActionInterval* getPathAction(const std::string& pathName, eng::Node* node);
    // The action itself for 0; null for a null action or a type outside 0..30.
    static eng::ActionInterval* createEaseAction(int easeType, eng::ActionInterval* action);

private:
    friend class SingletonT<ExtendParticleDataManager>;
    ExtendParticleDataManager() = default;

    ParticleGroup* buildGroup(const ParticleGroupEditorData& data, const eng::Vec2& position, int depth);
    eng::ActionInterval* buildPathAction(const PathData& path, eng::Node* node);
    void registerDefaultCallbacks();

    ExtendParticleFile _file;
    bool _editor = false;
    std::map<int, EventCallback> _callbacks;
};

} // namespace qk
