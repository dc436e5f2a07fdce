#pragma once

#include <string>

#include "app/scenes/BaseScene.h"
#include "eng/Device.h"

namespace vesk {

// The first scene: one loading step a frame (0 to 12) over a black layer,
// then the cover scene.
class PreloadScene : public qk::BaseScene {
public:
    static constexpr int kLastStep = 12;

    static PreloadScene* create();
    bool init() override;
    void update(float dt) override;
    int getStep() const { return _step; }

    // 100 coins once, with the first-time flags.
    static void giveNewPlayerGift();
    static void initDay();
    static void initSign();
    static void initLanguage();
    static void initGoldLandmark();
    static void judgeJumpLevel();
    // The game language a device language maps to, before the 0-or-8 filter.
    static int gameLanguageOf(eng::Language language);

protected:
    PreloadScene() = default;
    friend PreloadScene* createPreload();

private:
    void runStep(int step);
    int _step = 0;
};

} // namespace vesk
