/*
 * Builds the content of a form or custom control from its creation parameters. With a control type
 * of 0 or more it first makes the element's own control and hangs the children under that;
 * otherwise they go directly under this node.
 */
#include "veskCore/component/ui/UICustomBase.h"

#include "veskCore/component/ui/UIManager.h"

namespace qk {

void UICustomBase::initWith(const CustomControlCreateFuncParameters& parameters) {
    // Must come first, because createElementByBlockTreeData takes the form name from the parent.
    setUIElementName(parameters.formName, parameters.formName);
    if (!parameters.node || !parameters.dataMap) return;
    UIManager* manager = UIManager::getInstance();
    UIBase* parent = this;
    if (parameters.controlType >= 0) {
        auto data = parameters.dataMap->find(parameters.elementName);
        if (data != parameters.dataMap->end()) {
            UIBase* control = manager->createUIControlBySourceControlType(parameters.controlType, parameters.formName,
                                                                         parameters.elementName, data->second);
            if (control) {
                addElement(control);
                parent = control;
            }
        }
    }
    manager->createElementByBlockTreeData(*parameters.node, parent, *parameters.dataMap);
}

} // namespace qk
