#pragma once

#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "eng/Node.h"

namespace qk {

class ParticleGroup;
class ParticleSystemExtend;

// A node of a particle effect: where it was placed (paths start from there)
// and the group it belongs to.
class ParticleNode : public eng::Node {
public:
    const eng::Vec2& getOriginPosition() const { return _origin; }
    void setOriginPosition(const eng::Vec2& origin) { _origin = origin; }
    ParticleGroup* getOwner() const { return _owner; }
    void setOwner(ParticleGroup* owner) { _owner = owner; }

protected:
    ParticleNode() = default;

    eng::Vec2 _origin;
    ParticleGroup* _owner = nullptr;
};

// Stops the node's path and runs the named one again from its origin.
void rerunParticlePath(ParticleNode* node, const std::string& pathName);

// A particle node with named parts (children) that it counts: in all, alive
// and running; a part that leaves is forgotten.
template <class Part>
class ParticleParent : public ParticleNode {
public:
    int getTotalCount() const { return _total; }
    int getAliveCount() const { return _alive; }
    int getRunningCount() const { return _running; }
    const std::string& getPathName() const { return _pathName; }
    void setPathName(const std::string& name) { _pathName = name; }

    void removeChild(eng::Node* child, bool cleanup = true) override {
        for (auto it = _parts.begin(); it != _parts.end();) it = it->second == child ? _parts.erase(it) : std::next(it);
        ParticleNode::removeChild(child, cleanup);
    }
    void removeAllChildrenWithCleanup(bool cleanup) override {
        _parts.clear();
        ParticleNode::removeAllChildrenWithCleanup(cleanup);
    }

protected:
    Part* part(const std::string& name) const {
        auto it = _parts.find(name);
        return it == _parts.end() ? nullptr : it->second;
    }
    // False when the name is taken. Only a counted part keeps its parent from ending.
    bool addPart(const std::string& name, Part* p, int zOrder, bool counted) {
        if (!p || _parts.count(name)) return false;
        addChild(p, zOrder);
        _parts[name] = p;
        if (counted) ++_total, ++_alive, ++_running;
        return true;
    }
    // One part has ended; true when none is left running.
    bool partEnded() {
        if (_alive > 0) --_alive;
        if (_running > 0) --_running;
        return _running == 0;
    }
    void restart() {
        rerunParticlePath(this, _pathName);
        _alive = _running = _total;
    }

    std::map<std::string, Part*> _parts;
    int _total = 0, _alive = 0, _running = 0;
    std::string _pathName;
};

class ParticleLayer : public ParticleParent<ParticleSystemExtend> {
public:
    static ParticleLayer* create();

    // Counts the emitter and tells the layer when it ends.
    void addEmitter(const std::string& name, ParticleSystemExtend* emitter, int zOrder);
    ParticleSystemExtend* getEmitter(const std::string& name) const { return part(name); }
    const std::map<std::string, ParticleSystemExtend*>& getEmitters() const { return _parts; }
    // Called once the last running emitter has ended.
    void setFinishCallback(std::function<void(ParticleLayer*)> callback) { _finished = std::move(callback); }

    void reset();
    void setPauseEmissions(bool pause);

protected:
    ParticleLayer() = default;

private:
    std::function<void(ParticleLayer*)> _finished;
};

// One named effect. When all its layers have ended it calls its finish
// callback once, hides, and leaves its parent on the next main-thread turn.
class ParticleGroup : public ParticleParent<ParticleLayer> {
public:
    static ParticleGroup* create(const std::string& groupName, int depth);

    void addLayer(const std::string& name, ParticleLayer* layer, int zOrder);
    ParticleLayer* getLayer(const std::string& name) const { return part(name); }
    const std::map<std::string, ParticleLayer*>& getLayers() const { return _parts; }

    const std::string& getGroupName() const { return _groupName; }
    // 0 for a group the game asked for; one more for each group spawned by an event or a death.
    int getDepth() const { return _depth; }

    void setFinishCallback(std::function<void(ParticleGroup*)> callback) { _finishCallback = std::move(callback); }
    bool isRunning() const { return !_parts.empty() && _running > 0; }
    bool isPauseEmissions() const { return _pauseEmissions; }
    void setPauseEmissions(bool pause);
    void reset();

protected:
    ParticleGroup() = default;

private:
    void onLayerFinished();

    std::string _groupName;
    int _depth = 0;
    bool _pauseEmissions = false;
    bool _finished = false;
    std::function<void(ParticleGroup*)> _finishCallback;
};

} // namespace qk
