#include "app/CommonTools.h"

#include <memory>

#include "eng/Node.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"

void CommonTools::shakeNode(eng::Node* node, float duration, float interval, float delay) {
    if (!node) return;
    const eng::Vec2 origin = node->getPosition();
    const float scaleX = node->getScaleX();
    const float scaleY = node->getScaleY();
    auto elapsed = std::make_shared<float>(0.f);
    node->schedule(
        [node, origin, scaleX, scaleY, duration, elapsed](float dt) {
            *elapsed += dt;
            if (*elapsed >= duration) {
                node->unschedule(kShakeKey);
                node->setPosition(origin);
                node->setScaleX(scaleX);
                node->setScaleY(scaleY);
                return;
            }
            eng::RandomHub* random = eng::random();
            float x = float(random->randomInt(1, 3));
            float y = float(random->randomInt(1, 4));
            if (random->randomInt(0, 1) == 0) {
                x = -x;
                if (random->randomInt(0, 1) == 0) y = -y;
            }
            node->setPosition(origin + eng::Vec2(x, y));
        },
        interval, eng::kRepeatForever, delay, kShakeKey);
}
