/*
 * Computes a progress percent and keeps a single head sprite per bar at the end of its fill.
 */
#include "game/uiform/SliderHead.h"

#include <algorithm>

#include "eng/Sprite.h"

namespace sliderhead {

eng::Node* place(eng::Node* bar, float percent, const std::string& picture, float shift) {
    if (!bar) return nullptr;
    // Found by tag on later calls, so the picture matters only on the first one.
    eng::Node* head = bar->getChildByTag(kTag);
    if (!head) {
        head = eng::Sprite::create(picture);
        if (!head) return nullptr;
        bar->addChild(head, 0, kTag);
    }
    const float p = std::clamp(percent, 0.0f, 100.0f);
    const float headWidth = head->getContentSize().width;
    const float barWidth = bar->getContentSize().width;
    // With a bar of 200, a head of 20 and no shift, 0 percent gives x = -90 and 50 gives 10.
    head->setPosition(headWidth * 0.5f - barWidth * 0.5f + p / 100.0f * barWidth - shift, 0.0f);
    head->setVisible(p > kShownAbove);
    return head;
}

float percentOf(long long count, long long need) {
    if (need <= 0) return 100.0f;
    const double p = static_cast<double>(count) / static_cast<double>(need) * 100.0;
    return static_cast<float>(std::clamp(p, 0.0, 100.0));
}

} // namespace sliderhead
