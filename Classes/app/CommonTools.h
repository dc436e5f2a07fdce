#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/runData/Goods.h"

#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

namespace eng {
class EventDispatcher;
class Node;
class Scene;
}
namespace qk {
class SkeletonAnimation;
}
namespace vesk {
class UIFormShowAward;
struct ShowAwardData;
}

// Static helpers of the scenes, forms and game systems.
class CommonTools {
public:
    static constexpr const char* kShakeKey = "updateShake";

    // Jitters the node about its place until duration has passed, then puts
    // it back; interval and delay go to the scheduler.
    static void shakeNode(eng::Node* node, float duration, float interval, float delay);

    // Pops the form up over a blurred backdrop; null when the form manager gives none or another class.
    template <class T>
    static T* popUp(const std::string& name) {
        return qk::UIManager::getInstance()->popUpFormByNameTo<T>(name, true);
    }
    static void removePopUp(const std::string& name) { qk::UIManager::getInstance()->removePopUpFormByName(name); }

    // The award form "tips_2" over the goods; the callback runs when that form
    // leaves, or at once when it cannot be opened or there are no goods (then
    // null comes back). The goods are granted here, once, in one store batch
    // (joining the caller's), before the form opens; display-only data shows
    // goods granted elsewhere. Lists of lists are merged first: equal item ids
    // summed into the first, in order.
    using GoodsList = std::vector<vesk::Goods>;
    static vesk::UIFormShowAward* showAward(const vesk::Goods& goods, const std::string& tag, int skin);
    static vesk::UIFormShowAward* showAward(const GoodsList& goods, const std::string& tag, int skin);
    static vesk::UIFormShowAward* showAward(const GoodsList& goods, int skin, const std::string& tag,
                                            std::function<void()> onClose);
    static vesk::UIFormShowAward* showAward(const std::vector<GoodsList>& lists, const std::string& tag, int skin);
    static vesk::UIFormShowAward* showAward(const std::vector<GoodsList>& lists, int skin, const std::string& tag,
                                            std::function<void()> onClose);
    static vesk::UIFormShowAward* showAward(const vesk::ShowAwardData& data, std::function<void()> onClose);
    static GoodsList mergeGoods(const std::vector<GoodsList>& lists);

    // The first shortage of gold: the flag set and the top level reported.
    static void checkFirstGoldEnough();

    // The network wait form "loading", cancelled by tag.
    static void showNetLoading(const std::string& tag);
    static bool hasNetLoading();
    static void removeNetLoading();

    // Social login, the cloud copy pulled and, when it is ahead, the
    // conflict form; both callables get the user JSON.
    using UserCallback = std::function<void(const std::string& user)>;
    static void login(UserCallback success, UserCallback afterConflict);

    // Form names kept by the form helpers; a switch with a transition empties it.
    static std::deque<std::string> formNameStack;

    // The state's new scene in place of the running one, through a fade or a
    // plain transition when duration is above 0, directly otherwise; null
    // (nothing switched) for a state without a scene.
    static eng::Scene* replaceScene(int state, float duration);
    static eng::Scene* replaceScenePlain(int state, float duration);
    // Fades into the loading scene (state 5), and 1 s after its entrance has
    // ended fades on to the state.
    static void replaceSceneWithLoading(int state, float fadeToLoading, float fadeToTarget);

    // Plays the skeleton's animation once over the node (z 100000), at the
    // centre of the visible area; done gets the skeleton when it completes.
    // False, with nothing added, when the skeleton or animation does not load.
    static bool playOnScreenCentre(eng::Node* parent, const std::string& skeleton, const std::string& animation,
                                   std::function<void(qk::SkeletonAnimation*)> done);
    // Calls the callback on the node after that many seconds.
    static void delayTimeDo(eng::Node* node, float seconds, std::function<void()> callback);
    // A top layer that shows "click_click" where the screen is touched.
    static void addScreenTouchParticle(eng::Node* scene, eng::EventDispatcher* dispatcher);
};
