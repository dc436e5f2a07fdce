/*
 * Loads the layout data and turns it into live controls. Creators are registered by control type
 * for ordinary controls and by form and element name for custom ones, and have to be in place
 * before a form is created. createFormByName looks up the form's tree and control data, gets the
 * top node and fills it through createElementByBlockTreeData, or leaves the filling to the form's
 * custom creator. It then makes the form ready and starts its enter action if asked.
 */
#include "veskCore/component/ui/UIManager.h"

#include "eng/Log.h"
#include "eng/RenderTexture.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

UIManager::UIManager() = default;
UIManager::~UIManager() = default;

bool UIManager::initUIDataWithFile(const std::string& path) {
    InputStream in(path);
    // A failed load also drops the forms loaded before, so the manager is left with none.
    if (!_layout.readForms(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

bool UIManager::initUIControlDataWithFile(const std::string& path) {
    InputStream in(path);
    if (!_layout.readControls(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

void UIManager::registerUIControlCreateFunc(int typeIndex, UIControlCreateFunc creator) {
    // Registering a type again replaces its creator.
    _controlCreators[typeIndex] = std::move(creator);
}

void UIManager::registUICustomControlCreateFunc(const std::string& form, const std::string& element,
                                                UICustomControlCreateFunc creator) {
    _customCreators[{form, element}] = std::move(creator);
}

bool UIManager::hasCustomControlCreateFunc(const std::string& form, const std::string& element) const {
    return _customCreators.count({form, element}) > 0;
}

void UIManager::setPreCreateUI(const std::string& form, const std::string& element, UIBase* control) {
    // A null control is ignored and does not remove an earlier entry.
    if (control) _preCreated[{form, element}] = control;
}

void UIManager::clearAllPreCreateUI() { _preCreated.clear(); }

void UIManager::registerSkipEnterActionElement(const std::string& form, const std::string& element) {
    _skipEnter.insert({form, element});
}

void UIManager::unRegisterSkipEnterActionElement(const std::string& form, const std::string& element) {
    _skipEnter.erase({form, element});
}

bool UIManager::isElementSkipEnterAction(const std::string& form, const std::string& element) const {
    return _skipEnter.count({form, element}) > 0;
}

UIBase* UIManager::createUIControlBySourceControlType(int typeIndex, const std::string& form,
                                                      const std::string& element, const UISourceControlData& data) {
    auto creator = _controlCreators.find(typeIndex);
    // Types without a creator, including -1, become a plain UIBase placed by its layout.
    if (creator == _controlCreators.end() || !creator->second) return UIBase::create(form, element, data);
    return creator->second(form, element, data);
}

// Creates the children of node under parent, depth first. A control made earlier is preferred,
// then a custom creator, then the creator for the type.
void UIManager::createElementByBlockTreeData(const BlockTreeData& node, UIBase* parent, const UIControlDataMap& map) {
    if (!parent) return;
    for (const auto& entry : node.children) {
        const BlockTreeData& child = *entry.second;
        auto data = map.find(child.name);
        // An element without control data is left out together with everything below it.
        if (data == map.end()) continue;
        // Taken from the parent at each level, so a creator has to give its control the form name
        // for the lookups below it to match.
        const std::string& form = parent->getFormName();
        auto preCreated = _preCreated.find({form, child.name});
        if (preCreated != _preCreated.end()) {
            parent->addElement(preCreated->second.get());
            // A control made earlier is added as it is; its layout children are not created here.
            continue;
        }
        auto custom = _customCreators.find({form, child.name});
        if (custom != _customCreators.end() && custom->second) {
            CustomControlCreateFuncParameters parameters{data->second.type, form, child.name, &map, &child};
            if (UIBase* control = custom->second(parameters)) parent->addElement(control);
            // The custom creator received the subtree and the data map and builds the children
            // itself. If it returns null, the element is left out, with no fallback to the type
            // creator.
            continue;
        }
        if (UIBase* control = createUIControlBySourceControlType(data->second.type, form, child.name, data->second)) {
            parent->addElement(control);
            createElementByBlockTreeData(child, control, map);
        }
    }
    // Reached for controls without children too, and for a child before its parent.
    parent->onChildCreateComplete();
}

UIBase* UIManager::createFormByName(const std::string& name, bool runEnterAction) {
    const BlockTreeData* root = _layout.getFormTree(name);
    const UIControlDataMap* map = _layout.getControlDataMap(name);
    if (!root || !map) return nullptr;
    UIBase* form = nullptr;
    // A form's own creator is registered under the form name given twice.
    auto custom = _customCreators.find({name, name});
    if (custom != _customCreators.end() && custom->second) {
        // The type -1 makes UICustomBase put the children straight under the form instead of
        // making an extra control.
        form = custom->second(CustomControlCreateFuncParameters{-1, name, name, map, root});
    } else {
        form = UIBase::create();
        if (form) {
            form->setUIElementName(name, name);
            createElementByBlockTreeData(*root, form, *map);
        }
    }
    if (!form) return nullptr;
    // Only now is the tree complete. beforeRunEnterAction is called even when the enter action is
    // not wanted.
    form->onFormReady();
    form->beforeRunEnterAction();
    if (runEnterAction) form->runEnterAction();
    return form;
}

// Makes a single element outside its form. Custom creators and controls made earlier are passed
// over for the element itself but still apply to its children, and the form-ready steps are not
// run.
UIBase* UIManager::createUIControlByNameBase(const std::string& form, const std::string& element, bool withChildren) {
    const BlockTreeData* node = _layout.getBlockTreeDataByName(form, element);
    const UIControlDataMap* map = _layout.getControlDataMap(form);
    const UISourceControlData* data = _layout.getControlData(form, element);
    if (!node || !map || !data) return nullptr;
    UIBase* control = createUIControlBySourceControlType(data->type, form, element, *data);
    if (control && withChildren) createElementByBlockTreeData(*node, control, *map);
    return control;
}

} // namespace qk
