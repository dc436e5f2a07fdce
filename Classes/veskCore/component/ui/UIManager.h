#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"
#include "veskCore/component/ui/UILayoutData.h"

namespace eng {
class Node;
class RenderTexture;
} // namespace eng

namespace qk {

class UIBase;

using UIRefreshFunction = std::function<void()>;
using UIControlCreateFunc =
    std::function<UIBase*(const std::string& form, const std::string& element, const UISourceControlData& data)>;
using UICustomControlCreateFunc = std::function<UIBase*(const CustomControlCreateFuncParameters& parameters)>;

// The form manager: layout data and creators, the layers of the current
// scene with their main forms, the pop-up stack over a blurred backdrop, and
// the refresh broadcasts that tell open forms to update.
class UIManager : public SingletonT<UIManager> {
    friend class SingletonT<UIManager>;

public:
    using MainFormLayerIndex = int;
    static constexpr int kLayerZOrder = 100;
    static constexpr int kMainFormLayerZOrder = 100;
    static constexpr int kSpareLayerZOrder = 101;
    static constexpr int kPopUpLayerZOrder = 102;
    static constexpr int kTeachLayerZOrder = 103;

    ~UIManager() override;

    // --- Refresh broadcasts ---------------------------------------------
    // Listeners are called in registration order. Deliveries walk a snapshot
    // and skip a listener removed meanwhile, so a listener may close its own
    // form. A deferred send runs on the next main-thread turn; sends of one
    // name before it are merged, and one asked for during it waits for the next.
    void registerUIRefreshFunction(UIBase* owner, UIRefreshFunction function);
    void removeUIRefreshFunction(UIBase* owner);
    void callUIRefreshFunctions(bool deferred);

    // An owner already listening to the name keeps its first callable.
    void registerUIRefreshFunctionWithName(const std::string& name, UIBase* owner, UIRefreshFunction function);
    void callUIRefreshFunctionsWithName(const std::string& name, bool deferred);
    void removeUIRefreshByNameFunction(UIBase* owner);
    void removeUIRefreshByNameFunction(const std::string& name);

    void registerSpecialUIRefreshFunction(const std::string& form, const std::string& element,
                                          UIRefreshFunction function);
    void registerSpecialUIRefreshFunction(UIBase* control, UIRefreshFunction function);
    void callSpecialUIRefreshFunctions(const std::string& form, const std::string& element);
    void removeSpecialUIRefreshFunction(const std::string& form, const std::string& element);
    void removeAllSpecialUIRefreshFunction();

    // Sends "_UIListViewPauseScrollEvent_" or "_UIListViewResumeScrollEvent_", deferred.
    void setIgnoreScrollCheck(bool ignore);
    bool isIgnoreScrollCheck() const { return _ignoreScrollCheck; }

    bool hasUIRefreshFunction(UIBase* owner) const;
    bool hasUIRefreshFunctionWithName(const std::string& name, UIBase* owner) const;
    std::size_t namedRefreshCountForTests() const { return _named.size(); }

    // --- Layout data and building -----------------------------------------
    bool initUIDataWithFile(const std::string& path);
    bool initUIControlDataWithFile(const std::string& path);
    UILayoutData& getLayoutData() { return _layout; }
    const UILayoutData& getLayoutData() const { return _layout; }

    void registerUIControlCreateFunc(int typeIndex, UIControlCreateFunc creator);
    void registUICustomControlCreateFunc(const std::string& form, const std::string& element,
                                         UICustomControlCreateFunc creator);
    bool hasCustomControlCreateFunc(const std::string& form, const std::string& element) const;
    // Form name to the class that builds it.
    template <class T>
    void registUIFormCreate(const std::string& name) {
        registUICustomControlCreateFunc(
            name, name, [](const CustomControlCreateFuncParameters& parameters) -> UIBase* { return T::create(parameters); });
    }

    UIBase* createUIControlBySourceControlType(int typeIndex, const std::string& form, const std::string& element,
                                               const UISourceControlData& data);
    void createElementByBlockTreeData(const BlockTreeData& node, UIBase* parent, const UIControlDataMap& map);
    UIBase* createFormByName(const std::string& name, bool runEnterAction);
    UIBase* createUIControlByNameBase(const std::string& form, const std::string& element, bool withChildren);
    template <class T>
    T* createUIControlByName(const std::string& form, const std::string& element, bool withChildren) {
        return dynamic_cast<T*>(createUIControlByNameBase(form, element, withChildren));
    }

    // Controls built in advance, added instead of building the element.
    void setPreCreateUI(const std::string& form, const std::string& element, UIBase* control);
    void clearAllPreCreateUI();

    void registerSkipEnterActionElement(const std::string& form, const std::string& element);
    void unRegisterSkipEnterActionElement(const std::string& form, const std::string& element);
    bool isElementSkipEnterAction(const std::string& form, const std::string& element) const;
    bool isElementSkipOutAction(const std::string&, const std::string&) const { return false; }

    // Controls copy it at init.
    int getTouchMode() const { return _touchMode; }
    float getScreenScaleX() const { return _screenScaleX; }
    float getScreenScaleY() const { return _screenScaleY; }

    // --- Layers and main forms -------------------------------------------
    void initUISystem(eng::Node* root);
    void clear();
    void runWithFormByName(const std::string& name, MainFormLayerIndex layer);
    UIBase* getFormByNameBase(const std::string& name, MainFormLayerIndex layer) const;
    template <class T>
    T* getFormByName(const std::string& name, MainFormLayerIndex layer = -1) const {
        return dynamic_cast<T*>(getFormByNameBase(name, layer));
    }
    void removeExistFormFromMapByName(const std::string& name, MainFormLayerIndex layer);
    UIBase* getCurrentForm(MainFormLayerIndex layer) const;
    // A form removed by a data action leaves the layer's current slot.
    void forgetForm(UIBase* form);

    eng::Node* getLayerRoot() const { return _layerRoot.get(); }
    eng::Node* getMainFormLayer() const { return _mainLayer.get(); }
    eng::Node* getPopUpLayer() const { return _popUpLayer.get(); }
    eng::Node* getTeachLayer() const { return _teachLayer.get(); }
    eng::Node* getSpareLayer() const { return _spareLayer.get(); }

    // --- Pop-ups ----------------------------------------------------------
    UIBase* popUpFormByName(const std::string& name, bool blur);
    template <class T>
    T* popUpFormByNameTo(const std::string& name, bool blur) {
        return dynamic_cast<T*>(popUpFormByName(name, blur));
    }
    void removePopUpForm();
    void removePopUpFormByName(const std::string& name);
    void removeAllPopUpForm();
    UIBase* getTopPopUpForm() const;
    bool isPopUpFormExit() const;
    bool isPopUpFormExit(const std::string& name) const;
    UIBase* getPopUpFormBase(const std::string& name) const;
    template <class T>
    T* getPopUpForm(const std::string& name) const {
        return dynamic_cast<T*>(getPopUpFormBase(name));
    }
    std::size_t popUpCount() const;

    void showBlurEffect(bool show);
    eng::Node* getBlurBackdrop() const { return _blurBackdrop.get(); }
    eng::RenderTexture* getBlurTexture() const { return _blurTexture.get(); }

protected:
    UIManager();

private:
    struct Listener {
        UIBase* owner = nullptr;
        unsigned long serial = 0;
        UIRefreshFunction function;
    };
    using ListenerList = std::vector<Listener>;

    static void deliver(ListenerList& list, const std::function<ListenerList*()>& current);
    void addListener(ListenerList& list, UIBase* owner, UIRefreshFunction function, bool replace);
    void prunePopUps() const;
    void watchForm(UIBase* form);
    void removeFormLater(UIBase* form);

    // Broadcasts.
    ListenerList _unnamed;
    std::map<std::string, ListenerList> _named;
    std::map<std::string, std::map<std::string, UIRefreshFunction>> _special;
    bool _unnamedPending = false;
    std::unordered_set<std::string> _pendingNames;
    unsigned long _nextSerial = 1;
    bool _ignoreScrollCheck = false;

    // Layout data and creators.
    UILayoutData _layout;
    std::map<int, UIControlCreateFunc> _controlCreators;
    std::map<std::pair<std::string, std::string>, UICustomControlCreateFunc> _customCreators;
    std::set<std::pair<std::string, std::string>> _skipEnter;
    std::map<std::pair<std::string, std::string>, eng::RefPtr<UIBase>> _preCreated;
    int _touchMode = 1;
    float _screenScaleX = 1.0f;
    float _screenScaleY = 1.0f;

    // Layers of the current scene; forms are held weakly, so one that leaves
    // the scene by any path drops out of its slot and of the stack.
    eng::WeakRef<eng::Node> _layerRoot;
    eng::WeakRef<eng::Node> _mainLayer;
    eng::WeakRef<eng::Node> _popUpLayer;
    eng::WeakRef<eng::Node> _teachLayer;
    eng::WeakRef<eng::Node> _spareLayer;
    std::map<int, std::map<std::string, eng::WeakRef<UIBase>>> _mainForms;
    std::map<int, eng::WeakRef<UIBase>> _currentForms;
    mutable std::vector<eng::WeakRef<UIBase>> _popUps;
    eng::RefPtr<eng::RenderTexture> _blurTexture;
    eng::WeakRef<eng::Node> _blurBackdrop;
};

} // namespace qk
