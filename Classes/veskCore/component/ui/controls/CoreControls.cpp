/*
 * Ties layout type numbers to the control classes that build them. Registration hands the shared
 * UIManager one creator per number; a control comes into being later, when its creator runs and
 * calls the class's create with the form name, element name and source values.
 */
#include "veskCore/component/ui/controls/CoreControls.h"

#include "veskCore/component/ui/ListAndTextControls.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/controls/UIBoxes.h"
#include "veskCore/component/ui/controls/UICheckBox.h"
#include "veskCore/component/ui/controls/UIDynamicCheckBoxGroup.h"
#include "veskCore/component/ui/controls/UIInputs.h"
#include "veskCore/component/ui/controls/UIJoyStick.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/controls/UIParticleBox.h"
#include "veskCore/component/ui/controls/UISkillButton.h"
#include "veskCore/component/ui/controls/UIVideoPlayBox.h"

namespace qk {

// The numbers are the contract with the layout data: giving a class another number would make
// existing elements build a different control. 8, 12, 15 and 16 are not assigned in this list;
// check registerListAndTextControls, which registers its own creators, before using one of them.
void registerCoreControls() {
    UIManager* manager = UIManager::getInstance();
    manager->registerUIControlCreateFunc(0, controlCreator<UIAniBox>());
    // UIButton derives from UIAniBox but has its own number, because it reads the values from
    // index 3 on in its own way.
    manager->registerUIControlCreateFunc(1, controlCreator<UIButton>());
    manager->registerUIControlCreateFunc(2, controlCreator<UILabelTTF>());
    manager->registerUIControlCreateFunc(3, controlCreator<UILabelFNT>());
    manager->registerUIControlCreateFunc(4, controlCreator<UIProgressBar>());
    manager->registerUIControlCreateFunc(5, controlCreator<UICheckBox>());
    manager->registerUIControlCreateFunc(6, controlCreator<UICheckBoxGroup>());
    manager->registerUIControlCreateFunc(7, controlCreator<UIMultiLayerCheckBoxGroup>());
    manager->registerUIControlCreateFunc(9, controlCreator<UISkillButton>());
    manager->registerUIControlCreateFunc(10, controlCreator<UIJoyStick>());
    manager->registerUIControlCreateFunc(11, controlCreator<UISlider>());
    manager->registerUIControlCreateFunc(13, controlCreator<UIEditBox>());
    manager->registerUIControlCreateFunc(14, controlCreator<UIJoyStickWithFourButton>());
    manager->registerUIControlCreateFunc(17, controlCreator<UIParticleBox>());
    manager->registerUIControlCreateFunc(18, controlCreator<UIScale9SpriteBox>());
    manager->registerUIControlCreateFunc(19, controlCreator<UIVideoPlayBox>());
    manager->registerUIControlCreateFunc(20, controlCreator<UIClipBox>());
    manager->registerUIControlCreateFunc(21, controlCreator<UIRelativeBox>());
    manager->registerUIControlCreateFunc(22, controlCreator<UIBGSprite>());
    manager->registerUIControlCreateFunc(23, controlCreator<UIDynamicCheckBoxGroup>());
    registerListAndTextControls();
}

} // namespace qk
