#pragma once

#include <string>

#include "eng/ParticleSystem.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/controls/UIBoxes.h"

namespace qk {

// Control type 17: a particle group of that name, else an engine particle file.
class UIParticleBox : public CreateSimpleT<UIParticleBox, UIBoxBase> {
public:
    UIParticleBox(const std::string& form, const std::string& element, const UISourceControlData& data);
    // Starts the effect over.
    void reset();
    ParticleGroup* getGroup() const { return _group.get(); }
    eng::ParticleSystem* getSystem() const { return _system.get(); }

private:
    eng::RefPtr<ParticleGroup> _group;
    eng::RefPtr<eng::ParticleSystem> _system;
};

} // namespace qk
