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
    if (in.invalid() || in.size() == 0 || !_layout.readForms(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        _layout.clearForms();
        return false;
    }
    return true;
}

bool UIManager::initUIControlDataWithFile(const std::string& path) {
    InputStream in(path);
    if (in.invalid() || in.size() == 0 || !_layout.readControls(in)) {
        eng::log("LoadFile :%s Failed!", path.c_str());
        _layout.clearControls();
        return false;
    }
    return true;
}

void UIManager::registerUIControlCreateFunc(int typeIndex, UIControlCreateFunc creator) {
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

} // namespace qk
