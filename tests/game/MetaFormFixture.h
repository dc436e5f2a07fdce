/*
 * Opens forms on the demo data and works them with injected touches, then reads the result back
 * from the user store, the sent events and the child nodes. openStreak comes before the form that
 * needs a streak, because it writes the store first and then restarts the managers that load from
 * it.
 */
#pragma once

#include <string>

#include "WidgetFixture.h"
#include "eng/RenderView.h"
#include "eng/Touch.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/StreakManager.h"
#include "profile/ActConfig.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"

namespace gametest {

// The meta game's forms on the demo data, opened directly and tapped.
class MetaFormTest : public WidgetTest {
protected:
    // These singletons outlive a test, so a streak left here would run on into the next one.
    void TearDown() override {
        StreakManager::destroyInstance();
        ActConfig::destroyInstance();
        WidgetTest::TearDown();
    }
    // A running streak at that stage, its activity from the saved copy as a
    // start without a game server reply has it.
    static void openStreak(int stage) {
        EventSystemManager::getInstance()->setEventSystemUnlock(true);
        UserManager::getInstance()->setTopLevelId(40);
        // The text holds the seconds left and the time of saving: 3600 saved just now leaves the
        // full hour.
        eng::UserStore::instance()->setString(ActConfig::lastSaveKey("streak"),
                                              "3600-1-" + std::to_string(qk::Tools::currentTime()));
        // An instance from earlier could still hold older data, so it is dropped once the new text
        // is stored.
        ActConfig::destroyInstance();
        ActConfig::getInstance()->loadLastSaveActConfigs("streak");
        // Stored before the manager is made anew, so that load finds this stage.
        eng::UserStore::instance()->setInt(StreakManager::kStageKey, stage);
        StreakManager::destroyInstance();
        StreakManager::getInstance()->load();
        StreakManager::getInstance()->setGameStart();
    }
    // -1 tells "never stored" from stage 0.
    static int storedStage() { return eng::UserStore::instance()->getInt(StreakManager::kStageKey, -1); }
    // Touches the middle of the button's world rectangle: origin (100, 40) and size 60 x 20 give
    // (130, 50). The touch goes through the view, so it takes the same path as a finger.
    static void tap(qk::UIBase* button) {
        ASSERT_NE(button, nullptr);
        const eng::Rect r = button->getTouchRectInWorldTransform();
        const eng::Vec2 at(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Began, 0, at);
        eng::Director::instance()->getRenderView()->injectTouch(eng::TouchPhase::Ended, 0, at);
        frames(1);
    }
    // An unknown name gives a null child, which the other tap reports.
    static void tap(qk::UIBase* form, const char* name) {
        ASSERT_NE(form, nullptr);
        tap(form->getChildByName(name));
    }
    // A function that returns a value cannot use ASSERT, so a failed open returns null and the
    // caller has to check it.
    template <class T>
    static T* open(const std::string& name) {
        T* form = qk::UIManager::getInstance()->popUpFormByNameTo<T>(name, false);
        EXPECT_NE(form, nullptr) << name;
        frames(1);
        return form;
    }
    static bool isOpen(const std::string& name) { return qk::UIManager::getInstance()->isPopUpFormExit(name); }
    static void broadcast(const char* name) { qk::UIManager::getInstance()->callUIRefreshFunctionsWithName(name, false); }
    // An empty text matches any value: after (a, 1), (a, 2) and (b, 1), sent("a") is 2 and
    // sent("a", "1") is 1.
    static int sent(const std::string& event, const std::string& text = "") {
        int n = 0;
        for (const auto& [name, value] : VelaSDK::sentEventsForTests()) n += name == event && (text.empty() || value == text);
        return n;
    }
    // A missing child also gives false, so expecting false does not prove that the child exists.
    static bool touchable(qk::UIBase* form, const char* name) {
        qk::UIBase* child = form->getChildByName(name);
        return child && child->isTouchEnable();
    }
    static bool visible(qk::UIBase* form, const char* name) {
        qk::UIBase* child = form->getChildByName(name);
        return child && child->isVisible();
    }
};

} // namespace gametest
