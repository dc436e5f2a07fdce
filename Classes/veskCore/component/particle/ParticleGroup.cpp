#include "veskCore/component/particle/ParticleGroup.h"

#include <iterator>

#include "eng/Create.h"
#include "eng/Ref.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"

namespace qk {

namespace {

void rerunPath(ParticleNode* node, const std::string& pathName) {
    node->stopActionByTag(ExtendParticleDataManager::kPathActionTag);
    if (!pathName.empty()) ExtendParticleDataManager::getInstance()->runPathToNode(pathName, node);
}

template <class Map>
void forget(Map& map, eng::Node* child) {
    for (auto it = map.begin(); it != map.end();) it = it->second == child ? map.erase(it) : std::next(it);
}

} // namespace

ParticleLayer* ParticleLayer::create() {
    struct Made : ParticleLayer {};
    return eng::finishCreate(new (std::nothrow) Made(), [](Made* m) { return m->init(); });
}

void ParticleLayer::addEmitter(const std::string& name, ParticleSystemExtend* emitter, int zOrder) {
    if (!emitter || _emitters.count(name)) return;
    addChild(emitter, zOrder);
    _emitters[name] = emitter;
    emitter->setFinishCallback([this](ParticleSystemExtend*) { onEmitterFinished(); });
    ++_total;
    ++_alive;
    ++_running;
}

ParticleSystemExtend* ParticleLayer::getEmitter(const std::string& name) const {
    auto it = _emitters.find(name);
    return it == _emitters.end() ? nullptr : it->second;
}

void ParticleLayer::onEmitterFinished() {
    if (_alive > 0) --_alive;
    if (_running > 0) --_running;
    if (_running == 0 && _finished) {
        auto callback = _finished;
        callback(this);
    }
}

void ParticleLayer::removeChild(eng::Node* child, bool cleanup) {
    forget(_emitters, child);
    ParticleNode::removeChild(child, cleanup);
}

void ParticleLayer::removeAllChildrenWithCleanup(bool cleanup) {
    _emitters.clear();
    ParticleNode::removeAllChildrenWithCleanup(cleanup);
}

void ParticleLayer::reset() {
    rerunPath(this, _pathName);
    for (auto& [name, emitter] : _emitters) emitter->resetSystem();
    _alive = _running = _total;
}

void ParticleLayer::setPauseEmissions(bool pause) {
    for (auto& [name, emitter] : _emitters) pause ? emitter->pauseEmissions() : emitter->resumeEmissions();
}

ParticleGroup* ParticleGroup::create(const std::string& groupName, int depth) {
    struct Made : ParticleGroup {};
    ParticleGroup* group = eng::finishCreate(new (std::nothrow) Made(), [](Made* m) { return m->init(); });
    if (group) {
        group->_groupName = groupName;
        group->_depth = depth;
        group->_owner = group;
    }
    return group;
}

void ParticleGroup::addLayer(const std::string& name, ParticleLayer* layer, int zOrder) {
    if (!layer || _layers.count(name)) return;
    addChild(layer, zOrder);
    _layers[name] = layer;
    // A layer with nothing to run would keep the group from ever ending.
    if (layer->getTotalCount() == 0) return;
    layer->setFinishCallback([this](ParticleLayer*) { onLayerFinished(); });
    ++_total;
    ++_alive;
    ++_running;
}

ParticleLayer* ParticleGroup::getLayer(const std::string& name) const {
    auto it = _layers.find(name);
    return it == _layers.end() ? nullptr : it->second;
}

void ParticleGroup::onLayerFinished() {
    if (_running > 0) --_running;
    if (_alive > 0) --_alive;
    if (_alive > 0 || _finished) return;
    _finished = true;
    if (_finishCallback) {
        auto callback = _finishCallback;
        callback(this);
    }
    setVisible(false);
    eng::WeakRef<ParticleGroup> weak(this);
    Tools::pushFunctionToVelaThread([weak]() {
        if (ParticleGroup* group = weak.get()) group->removeFromParentAndCleanup(true);
    });
}

void ParticleGroup::removeChild(eng::Node* child, bool cleanup) {
    forget(_layers, child);
    ParticleNode::removeChild(child, cleanup);
}

void ParticleGroup::removeAllChildrenWithCleanup(bool cleanup) {
    _layers.clear();
    ParticleNode::removeAllChildrenWithCleanup(cleanup);
}

void ParticleGroup::setPauseEmissions(bool pause) {
    _pauseEmissions = pause;
    for (auto& [name, layer] : _layers) layer->setPauseEmissions(pause);
}

void ParticleGroup::reset() {
    rerunPath(this, _pathName);
    for (auto& [name, layer] : _layers) layer->reset();
    _alive = _running = _total;
    _finished = false;
    setVisible(true);
}

} // namespace qk
