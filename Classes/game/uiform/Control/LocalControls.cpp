/*
 * Fills the UI manager's table of control creators. The core set has to go in first, because the
 * game's creators for types 4, 5 and 6 are meant to replace core entries.
 */
#include "game/uiform/Control/LocalControls.h"

#include "game/uiform/Control/LocalCheckBox.h"
#include "game/uiform/Control/LocalProgressBar.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/CoreControls.h"

namespace vesk {

void registerLocalControls() {
    qk::registerCoreControls();
    qk::UIManager* manager = qk::UIManager::getInstance();
    manager->registerUIControlCreateFunc(4, qk::controlCreator<LocalProgressBar>());
    manager->registerUIControlCreateFunc(6, qk::controlCreator<LocalCheckBoxGroup>());
    manager->registerUIControlCreateFunc(5, qk::controlCreator<LocalCheckBox>());
}

} // namespace vesk
