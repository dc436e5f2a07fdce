/*
 * Shows an event's name and icon, flies the icon to a spot on the main screen and then removes the
 * form. initUI creates the icon and hands it to flyIcon with a finish callback; when there is
 * nothing to fly or nowhere to fly to, the same callback runs straight away, so the form still
 * ends. flyIcon places optional data actions around one fixed curve and puts the callback last in
 * the sequence.
 */
#include "game/uiform/UIFormIconFly.h"

#include <vector>

#include "app/CommonTools.h"
#include "app/runData/RDEventRecords.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

void UIFormIconFly::initUI(const vesk::EventConfigInfo& info) {
    vesk::setLabelText(this, "tb1", info.name);
    eng::WeakRef<UIFormIconFly> self(this);
    // Posted, so whoever opened the form has hooked its exit first.
    auto finish = [self] {
        eng::Director::instance()->getScheduler()->performInMainThread([self] {
            // Removal goes by name, so it is asked for only while this form still lives.
            if (self.get()) CommonTools::removePopUp(kFormName);
        });
    };
    qk::UIBase* holder = getChildByName("or2");
    qk::AniPlayer* icon = holder ? qk::AniPlayer::create(info.icon) : nullptr;
    if (!icon) return finish();
    holder->addChild(icon);
    flyIcon(icon, info, finish);
}

void UIFormIconFly::flyIcon(eng::Node* node, const vesk::EventConfigInfo& info, std::function<void()> callback) {
    MainUIController* main = MainUIController::getMainUIController();
    eng::Node* space = node ? node->getParent() : nullptr;
    if (!main || !space) {
        if (callback) callback();
        return;
    }
    EventSystemManager* events = EventSystemManager::getInstance();
    // An order of 0 flies to the clothes icon. Any other order unlocks the event system first,
    // before the event icon's position is read.
    if (info.order != 0 && !events->getEventSystemUnlock()) events->setEventSystemUnlock(true);
    const eng::Vec2 world = info.order != 0 ? main->getEventIconWorldPos() : main->getClothesIconWorldPos();
    // The node's position is relative to its parent, so the world point is converted to the
    // parent's space.
    const eng::Vec2 target = space->convertToNodeSpace(world);
    const eng::Vec2 d = target - node->getPosition();
    // Both control points are the same. From (0, 0) to a target at (100, 200) they are (60, -20),
    // so the icon dips a little before it rises.
    const eng::Vec2 control(0.6f * d.x, -0.1f * d.y);
    const eng::BezierConfig path{control, control, target};

    qk::VelaActionDataManager* data = qk::VelaActionDataManager::getInstance();
    std::vector<eng::FiniteTimeAction*> steps;
    // A missing data action is left out; the flight and its end still come.
    if (eng::FiniteTimeAction* start = data->getGameActionBy(kStartAction)) steps.push_back(start);
    steps.push_back(eng::EaseSineInOut::create(eng::BezierTo::create(kFlyTime, path)));
    if (eng::FiniteTimeAction* end = data->getGameActionBy(kEndAction)) steps.push_back(end);
    steps.push_back(eng::CallFunc::create([callback] {
        if (callback) callback();
    }));
    node->runAction(eng::Sequence::create(steps));
}
