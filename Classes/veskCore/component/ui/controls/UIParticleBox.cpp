/*
 * Builds a particle effect from layout data and can hold it back for a delay. The name is first
 * looked up among the particle groups and otherwise used as an engine particle file, so at most
 * one of _group and _system is set. With a delay, the effect is added in a held state and a
 * one-shot timer releases it and calls reset().
 */
#include "veskCore/component/ui/controls/UIParticleBox.h"

#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/ui/UIManager.h"

namespace qk {

namespace {

constexpr const char* kDelayKey = "particleDelay";

eng::ParticleSystem::PositionType positionTypeOf(int value) {
    // The range is checked before the cast: 2 is cast as it stands, while 3 or -1 gives Free.
    return value >= 0 && value <= 2 ? static_cast<eng::ParticleSystem::PositionType>(value)
                                    : eng::ParticleSystem::PositionType::Free;
}

} // namespace

UIParticleBox::UIParticleBox(const std::string& form, const std::string& element, const UISourceControlData& data) {
    if (!initBox(form, element, data, 0, 1)) return;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    const float delay = layout.getFloat(data, 2);
    const std::string name = layout.getString(data, 3);
    if (name.empty()) return;
    ExtendParticleDataManager* particles = ExtendParticleDataManager::getInstance();
    if (particles->isParticleGroupExist(name)) {
        _group = particles->createParticleGroupByName(name);
        if (!_group) return;
        addChild(_group.get());
        // A group is held back by hiding it, a single system by pausing its emission; the timer
        // below undoes whichever was used.
        if (delay > 0) _group->setVisible(false);
    } else {
        _system = eng::ParticleSystem::create(name);
        if (!_system) return;
        _system->setAutoRemoveOnFinish(layout.getInt(data, 4) != 0);
        _system->setPositionType(positionTypeOf(layout.getInt(data, 5)));
        addChild(_system.get());
        if (delay > 0) _system->pauseEmissions();
    }
    // Reached only when an effect was created, since each failure above returns first. A delay of
    // zero or less leaves the effect running from the start.
    if (delay > 0) {
        scheduleOnce(
            [this](float) {
                if (_group) _group->setVisible(true);
                if (_system) _system->resumeEmissions();
                reset();
            },
            delay, kDelayKey);
    }
}

void UIParticleBox::reset() {
    if (_group) _group->reset();
    if (_system) _system->resetSystem();
}

} // namespace qk
