/*
 * Shows the loading screen's character and plans the progress bar's steps up front. The
 * constructor picks one of two timing curves and starts a delayed callback for each step, so the
 * bar follows time and not the progress of any loading work.
 */
#include "game/meta/UIFormSwitch.h"

#include <algorithm>
#include <cmath>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"

namespace vesk {

namespace {
constexpr const char* kSkeleton = "loading_animation";
}

UIFormSwitch::UIFormSwitch(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    _bar = dynamic_cast<LocalProgressBar*>(getChildByName("or7"));
    changeBgRandom();
    _curve = eng::random()->randomInt(0, 1);
    if (!_bar) return;
    for (int i = 0; i < kSteps; ++i) {
        const float delay = 1.0f + 0.01f * static_cast<float>(getDelayIndex(i, _curve));
        eng::WeakRef<LocalProgressBar> bar(_bar);
        runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create([bar, i]() {
                                            if (LocalProgressBar* b = bar.get()) b->setPercent(float(i + 1));
                                        })));
    }
}

// Step 33 gives 49 on curve 0 and 14 on curve 1, step 66 gives 85 and 50. So curve 0 starts slowly
// and speeds up, while curve 1 starts fast and slows down.
int UIFormSwitch::getDelayIndex(int i, int curve) {
    const double a = static_cast<double>(static_cast<float>(i) / 198.0f) * 3.1415926;
    if (curve == 0) return static_cast<int>(std::sin(a) * 99);
    return static_cast<int>(std::sin(a + 4.7123889) * 99) + 99;
}

void UIFormSwitch::changeBgRandom() {
    // With two chapters finished the animation is drawn from stand_00 to stand_02; the clamp keeps
    // the range valid for a negative count.
    const int finished = std::max(0, DialogueSystem::getInstance()->getOverChapterCount());
    eng::Node* holder = getChildByName("or8");
    if (!holder) return;
    qk::Spine* skeleton = qk::Spine::create(kSkeleton);
    if (!skeleton) return;
    holder->addChild(skeleton, -1);
    skeleton->setAnimation(0, qk::Tools::format("stand_%02d", eng::random()->randomInt(0, finished)), true);
}

} // namespace vesk
