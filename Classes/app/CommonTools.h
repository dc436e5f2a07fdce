#pragma once

#include <functional>
#include <string>

#include "veskCore/component/ui/UIManager.h"

namespace eng {
class Node;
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

    // The network wait form "loading", cancelled by tag.
    static void showNetLoading(const std::string& tag);
    static bool hasNetLoading();
    static void removeNetLoading();

    // Social login, the cloud copy pulled and, when it is ahead, the
    // conflict form; both callables get the user JSON.
    using UserCallback = std::function<void(const std::string& user)>;
    static void login(UserCallback success, UserCallback afterConflict);
};
