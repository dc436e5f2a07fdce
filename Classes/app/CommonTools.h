#pragma once

#include <string>

#include "veskCore/component/ui/UIManager.h"

// Static helpers of the scenes, forms and game systems. So far the typed pop-up.
class CommonTools {
public:
    // Pops the form up over a blurred backdrop; null when the form manager gives none or another class.
    template <class T>
    static T* popUp(const std::string& name) {
        return qk::UIManager::getInstance()->popUpFormByNameTo<T>(name, true);
    }
    static void removePopUp(const std::string& name) { qk::UIManager::getInstance()->removePopUpFormByName(name); }
};
