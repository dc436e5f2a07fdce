#include "app/RuntimeConfigManager.h"

#include "game/uiform/UIFormGame.h"
#include "veskCore/component/ui/UIManager.h"

namespace vesk {

void RuntimeConfigManager::registerUI() {
    qk::UIManager* manager = qk::UIManager::getInstance();
    manager->registUIFormCreate<UIFormGame>("battleui");
}

void RuntimeConfigManager::registerCustomizeUI() {}

} // namespace vesk
