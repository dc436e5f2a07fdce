#pragma once

#include "veskCore/component/SingletonT.h"

namespace vesk {

// The start-up registrar: which class builds each form name.
class RuntimeConfigManager : public qk::SingletonT<RuntimeConfigManager> {
    friend class qk::SingletonT<RuntimeConfigManager>;

public:
    // Forms whose classes exist; a name left out builds as a plain form.
    void registerUI();
    // The game's replacements of core control creators and tutorial types (none yet).
    void registerCustomizeUI();
    // The game states and their scenes.
    void registerScenes();

private:
    RuntimeConfigManager() = default;
};

} // namespace vesk
