#pragma once

#include <string>

#include "app/scenes/BaseScene.h"
#include "eng/Create.h"

namespace testsupport {

// A scene that only carries the name of its game state.
class StandInScene : public qk::BaseScene {
public:
    static StandInScene* make(const std::string& name) {
        StandInScene* scene = eng::finishCreate(new StandInScene(), [](StandInScene* s) { return s->init(); });
        if (scene) scene->setName(name);
        return scene;
    }
};

} // namespace testsupport
