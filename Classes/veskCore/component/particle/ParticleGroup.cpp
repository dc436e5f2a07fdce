/*
 * Builds the two upper levels of an effect and passes the end of its emitters upwards. An emitter
 * that ends tells its layer, the last running emitter of a layer tells the group, and the last
 * running layer makes the group call its callback, hide and queue its own removal. Resets and
 * pauses travel the other way, from group to layers to emitters. The counts kept by ParticleParent
 * decide when a level has ended, so a part must be added before it can finish.
 */
#include "veskCore/component/particle/ParticleGroup.h"

#include "eng/Create.h"
#include "eng/Ref.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/particle/ParticleSystemExtend.h"

namespace qk {

void rerunParticlePath(ParticleNode* node, const std::string& pathName) {
    // Stopping comes first so that two runs of a path don't move the node at once; an empty name
    // just stops it.
    node->stopActionByTag(ExtendParticleDataManager::kPathActionTag);
    if (!pathName.empty()) ExtendParticleDataManager::getInstance()->runPathToNode(pathName, node);
}

ParticleLayer* ParticleLayer::create() {
    // The constructor is protected, so a local derived type is what lets new reach it.
    struct Made : ParticleLayer {};
    return eng::finishCreate(new (std::nothrow) Made(), [](Made* m) { return m->init(); });
}

void ParticleLayer::addEmitter(const std::string& name, ParticleSystemExtend* emitter, int zOrder) {
    if (!addPart(name, emitter, zOrder, true)) return;
    emitter->setFinishCallback([this](ParticleSystemExtend*) {
        if (partEnded() && _finished) {
            // Calls a copy, because the callback may replace the stored one while it runs.
            auto callback = _finished;
            callback(this);
        }
    });
}

void ParticleLayer::reset() {
    restart();
    for (auto& [name, emitter] : _parts) emitter->resetSystem();
}

void ParticleLayer::setPauseEmissions(bool pause) {
    for (auto& [name, emitter] : _parts) pause ? emitter->pauseEmissions() : emitter->resumeEmissions();
}

ParticleGroup* ParticleGroup::create(const std::string& groupName, int depth) {
    struct Made : ParticleGroup {};
    ParticleGroup* group = eng::finishCreate(new (std::nothrow) Made(), [](Made* m) { return m->init(); });
    if (group) {
        group->_groupName = groupName;
        group->_depth = depth;
        // A group is its own owner, so code that asks a node for its owner needs no special case
        // here.
        group->_owner = group;
    }
    return group;
}

void ParticleGroup::addLayer(const std::string& name, ParticleLayer* layer, int zOrder) {
    // A layer with nothing to run would keep the group from ever ending.
    const bool counted = layer && layer->getTotalCount() > 0;
    if (!addPart(name, layer, zOrder, counted) || !counted) return;
    layer->setFinishCallback([this](ParticleLayer*) { onLayerFinished(); });
}

void ParticleGroup::onLayerFinished() {
    if (!partEnded() || _finished) return;
    // Set before the callback, so the end is announced once until reset clears it.
    _finished = true;
    if (_finishCallback) {
        auto callback = _finishCallback;
        callback(this);
    }
    setVisible(false);
    eng::WeakRef<ParticleGroup> weak(this);
    // The call arrives from inside an emitter's update, so removing the group here would take
    // apart the tree being updated. The weak reference covers a group that is gone before its turn
    // comes.
    Tools::pushFunctionToVelaThread([weak]() {
        if (ParticleGroup* group = weak.get()) group->removeFromParentAndCleanup(true);
    });
}

void ParticleGroup::setPauseEmissions(bool pause) {
    _pauseEmissions = pause;
    for (auto& [name, layer] : _parts) layer->setPauseEmissions(pause);
}

void ParticleGroup::reset() {
    restart();
    for (auto& [name, layer] : _parts) layer->reset();
    _finished = false;
    setVisible(true);
}

} // namespace qk
