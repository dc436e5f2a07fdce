#pragma once

#include <functional>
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

class ParticleLayer : public ParticleNode {
public:
    static ParticleLayer* create();

    // Counts the emitter and tells the layer when it ends.
    void addEmitter(const std::string& name, ParticleSystemExtend* emitter, int zOrder);
    ParticleSystemExtend* getEmitter(const std::string& name) const;
    const std::map<std::string, ParticleSystemExtend*>& getEmitters() const { return _emitters; }
    int getTotalCount() const { return _total; }
    int getAliveCount() const { return _alive; }
    int getRunningCount() const { return _running; }

    const std::string& getPathName() const { return _pathName; }
    void setPathName(const std::string& name) { _pathName = name; }
    // Called once when the last running emitter has ended.
    void setFinishCallback(std::function<void(ParticleLayer*)> callback) { _finished = std::move(callback); }

    void reset();
    void setPauseEmissions(bool pause);

    // The emitters by name forget one that leaves.
    void removeChild(eng::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    ParticleLayer() = default;

private:
    void onEmitterFinished();

    std::map<std::string, ParticleSystemExtend*> _emitters; // children
    int _total = 0, _alive = 0, _running = 0;
    std::string _pathName;
    std::function<void(ParticleLayer*)> _finished;
};

// One named effect. When all its layers have ended it calls its finish
// callback once, hides, and leaves its parent on the next main-thread turn.
class ParticleGroup : public ParticleNode {
public:
    static ParticleGroup* create(const std::string& groupName, int depth);

    void addLayer(const std::string& name, ParticleLayer* layer, int zOrder);
    ParticleLayer* getLayer(const std::string& name) const;
    const std::map<std::string, ParticleLayer*>& getLayers() const { return _layers; }
    int getTotalCount() const { return _total; }
    int getAliveCount() const { return _alive; }
    int getRunningCount() const { return _running; }

    const std::string& getGroupName() const { return _groupName; }
    // 0 for a group the game asked for; one more for each group spawned by an event or a death.
    int getDepth() const { return _depth; }
    const std::string& getPathName() const { return _pathName; }
    void setPathName(const std::string& name) { _pathName = name; }

    void setFinishCallback(std::function<void(ParticleGroup*)> callback) { _finishCallback = std::move(callback); }
    bool isRunning() const { return !_layers.empty() && _running > 0; }
    bool isPauseEmissions() const { return _pauseEmissions; }
    void setPauseEmissions(bool pause);
    void reset();

    void removeChild(eng::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    ParticleGroup() = default;

private:
    void onLayerFinished();

    std::map<std::string, ParticleLayer*> _layers; // children
    int _total = 0, _alive = 0, _running = 0;
    std::string _groupName;
    int _depth = 0;
    std::string _pathName;
    bool _pauseEmissions = false;
    bool _finished = false;
    std::function<void(ParticleGroup*)> _finishCallback;
};

} // namespace qk
