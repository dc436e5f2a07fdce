/*
 * Builds the layers of a scene and runs forms on them: main forms with one current slot per layer
 * index, and pop-ups as a stack over a blurred capture of the scene. initUISystem has to run
 * first, since without layers no form is opened. Forms are held weakly, and their exit delegate
 * leads to forgetForm, which clears whatever still refers to them. Pop-up removals and blur
 * changes made by the stack are queued for the main thread, while the stack itself changes at
 * once.
 */
#include <algorithm>

#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/NodeGrid.h"
#include "eng/RenderTexture.h"
#include "eng/Renderer.h"
#include "eng/Scheduler.h"
#include "eng/Sprite.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/shader/SpriteBlur.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIVideoPlayBox.h"

namespace qk {

namespace {

constexpr float kBlurRadius = 16.0f;
constexpr float kBlurSampleNum = 4.0f;
constexpr float kBlurFadeIn = 0.3f;
constexpr float kBlurFadeOut = 0.2f;

void postToMainThread(std::function<void()> job) {
    eng::Director::instance()->getScheduler()->performInMainThread(std::move(job));
}

// The blur changes after the current touch or action callback.
void postBlurEffect(bool show) {
    postToMainThread([show]() {
        if (!UIManager::hasInstance()) return;
        UIManager* manager = UIManager::getInstance();
        // A show asked for by a push is dropped when the stack emptied meanwhile.
        if (show && !manager->isPopUpFormExit()) return;
        manager->showBlurEffect(show);
    });
}

// The parent takes the layer before the caller stores it, since the manager's weak reference alone
// would not keep the node alive.
eng::Node* addLayer(eng::Node* parent, eng::Node* layer, int z) {
    parent->addChild(layer, z);
    return layer;
}

} // namespace

// Only drops references: no node is taken out of the scene, and creators, pre-created controls,
// named listeners and the blur texture stay.
void UIManager::clear() {
    _layerRoot = nullptr;
    _mainLayer = nullptr;
    _popUpLayer = nullptr;
    _teachLayer = nullptr;
    _spareLayer = nullptr;
    _currentForms.clear();
    _mainForms.clear();
    _blurBackdrop = nullptr;
    _popUps.clear();
    _special.clear();
    _unnamed.clear();
}

// Ends the state of the former scene before building the new one. With a null root the manager is
// left without layers, and opening a form does nothing.
void UIManager::initUISystem(eng::Node* root) {
    clear();
    UIVideoPlayBoxCache::clear();
    // The texture is held strongly, so it has to be released here; the next blur creates one at
    // the window size of that moment.
    if (_blurTexture) {
        _blurTexture->removeFromParent();
        _blurTexture = nullptr;
    }
    if (!root) return;
    eng::Node* container = eng::Node::create();
    root->addChild(container, kLayerZOrder);
    _layerRoot = container;
    // Drawing order comes from the z values, not from the order of these lines: main 100, spare
    // 101, pop-up 102, teach 103.
    _mainLayer = addLayer(container, eng::NodeGrid::create(), kMainFormLayerZOrder);
    _popUpLayer = addLayer(container, eng::Node::create(), kPopUpLayerZOrder);
    _teachLayer = addLayer(container, eng::Node::create(), kTeachLayerZOrder);
    _spareLayer = addLayer(container, eng::Node::create(), kSpareLayerZOrder);
}

// A form leaving the scene by whatever path (a removal, a data action, the
// scene going) drops out of the stack, its layer's slot and the caches.
void UIManager::watchForm(UIBase* form) {
    // Captures nothing, because a form may leave the scene after the manager is gone.
    form->nodeExitDelegate += [](UIBase* leaving) {
        if (UIManager::hasInstance()) UIManager::getInstance()->forgetForm(leaving);
    };
}

// May run twice for one form, first from a data action and again when the node exits; the second
// pass finds nothing. The pointer is only compared, never followed.
void UIManager::forgetForm(UIBase* form) {
    if (!form) return;
    for (auto& slot : _currentForms) {
        if (slot.second.get() == form) slot.second = nullptr;
    }
    for (auto& layer : _mainForms) {
        for (auto it = layer.second.begin(); it != layer.second.end();) {
            it = it->second.get() == form ? layer.second.erase(it) : std::next(it);
        }
    }
    // Remembered so that the backdrop fades only when this call empties the stack. If
    // removePopUpForm already popped the last form and asked for the fade, the later exit finds an
    // empty stack and posts nothing.
    const bool hadPopUps = !_popUps.empty();
    _popUps.erase(std::remove_if(_popUps.begin(), _popUps.end(),
                                 [form](const eng::WeakRef<UIBase>& p) { return !p.get() || p.get() == form; }),
                  _popUps.end());
    if (hadPopUps && _popUps.empty()) postBlurEffect(false);
}

// Callers rely on this to use the remaining entries without a null check. It is const, over a
// mutable stack, so that the getters can call it.
void UIManager::prunePopUps() const {
    _popUps.erase(std::remove_if(_popUps.begin(), _popUps.end(), [](const eng::WeakRef<UIBase>& p) { return !p.get(); }),
                  _popUps.end());
}

void UIManager::runWithFormByName(const std::string& name, MainFormLayerIndex layer) {
    eng::Node* mainLayer = _mainLayer.get();
    if (!mainLayer) return;
    // A map reference stays valid even if creating the form adds entries for other layers.
    auto& cache = _mainForms[layer];
    UIBase* current = getCurrentForm(layer);
    auto cached = cache.find(name);
    if (cached != cache.end() && cached->second.get()) {
        UIBase* form = cached->second.get();
        // Running the form that is already current skips its out action but plays its enter action
        // again.
        if (current && current != form) current->runOutAction();
        _currentForms[layer] = form;
        form->runEnterAction();
        return;
    }
    // On failure the method returns before the slot is touched, so the current form stays in
    // place.
    UIBase* form = createFormByName(name, true);
    if (!form) return;
    cache[name] = form;
    if (current) current->runOutAction();
    _currentForms[layer] = form;
    watchForm(form);
    // The layer index is also the z order among main forms.
    mainLayer->addChild(form, layer);
}

// A layer of -1 searches all layers in ascending order, so a name live in layers 0 and 2 gives the
// one in 0.
UIBase* UIManager::getFormByNameBase(const std::string& name, MainFormLayerIndex layer) const {
    for (const auto& entry : _mainForms) {
        if (layer != -1 && entry.first != layer) continue;
        auto found = entry.second.find(name);
        if (found != entry.second.end() && found->second.get()) return found->second.get();
    }
    return nullptr;
}

// Forgets only the cached entry; the node and the current slot are untouched, and the next run of
// that name builds a new form.
void UIManager::removeExistFormFromMapByName(const std::string& name, MainFormLayerIndex layer) {
    for (auto& entry : _mainForms) {
        if (layer == -1 || entry.first == layer) entry.second.erase(name);
    }
}

UIBase* UIManager::getCurrentForm(MainFormLayerIndex layer) const {
    auto found = _currentForms.find(layer);
    return found == _currentForms.end() ? nullptr : found->second.get();
}

void UIManager::removeFormLater(UIBase* form) {
    eng::WeakRef<UIBase> weak(form);
    postToMainThread([weak]() {
        // The form may have gone by another path before the job runs.
        if (UIBase* f = weak.get()) f->removeFromParent();
    });
}

UIBase* UIManager::popUpFormByName(const std::string& name, bool blur) {
    eng::Node* layer = _popUpLayer.get();
    if (!layer) return nullptr;
    UIBase* form = createFormByName(name, true);
    if (!form) return nullptr;
    prunePopUps();
    // Only a push onto an empty stack asks for the blur. The job runs later, when the form added
    // below is already in the stack and passes the check there.
    if (blur && _popUps.empty()) {
        postBlurEffect(true);
    }
    layer->addChild(form);
    watchForm(form);
    _popUps.emplace_back(form);
    return form;
}

void UIManager::removePopUpForm() {
    prunePopUps();
    if (_popUps.empty()) return;
    UIBase* form = _popUps.back().get();
    // Popped before the node leaves, so queries already answer with the form beneath.
    _popUps.pop_back();
    if (_popUps.empty()) postBlurEffect(false);
    removeFormLater(form);
}

void UIManager::removePopUpFormByName(const std::string& name) {
    prunePopUps();
    for (auto it = _popUps.rbegin(); it != _popUps.rend(); ++it) {
        UIBase* form = it->get();
        if (form->getFormName() != name) continue;
        // A reverse iterator's base lies one past its element: in A, B, C a match on B has base 2,
        // and the next one's base is 1, which is B. The erase invalidates the iterators, hence the
        // return right after.
        _popUps.erase(std::next(it).base());
        if (_popUps.empty()) postBlurEffect(false);
        removeFormLater(form);
        return;
    }
}

void UIManager::removeAllPopUpForm() {
    prunePopUps();
    for (const eng::WeakRef<UIBase>& form : _popUps) removeFormLater(form.get());
    _popUps.clear();
}

UIBase* UIManager::getTopPopUpForm() const {
    prunePopUps();
    return _popUps.empty() ? nullptr : _popUps.back().get();
}

bool UIManager::isPopUpFormExit() const { return getTopPopUpForm() != nullptr; }

bool UIManager::isPopUpFormExit(const std::string& name) const { return getPopUpFormBase(name) != nullptr; }

// Searches from the top, so of two pop-ups with one name the newer is found, the same one
// removePopUpFormByName takes.
UIBase* UIManager::getPopUpFormBase(const std::string& name) const {
    prunePopUps();
    for (auto it = _popUps.rbegin(); it != _popUps.rend(); ++it) {
        if (it->get()->getFormName() == name) return it->get();
    }
    return nullptr;
}

std::size_t UIManager::popUpCount() const {
    prunePopUps();
    return _popUps.size();
}

void UIManager::showBlurEffect(bool show) {
    eng::Node* backdrop = _blurBackdrop.get();
    if (!show) {
        if (backdrop && backdrop->isVisible()) {
            backdrop->stopAllActions();
            // The node stays for reuse. Hide at the end makes it invisible, so a later request to
            // hide does nothing.
            backdrop->runAction(eng::Sequence::create(eng::FadeOut::create(kBlurFadeOut), eng::Hide::create()));
        }
        return;
    }
    eng::Node* layer = _popUpLayer.get();
    if (!layer) return;
    if (!_blurTexture) {
        const eng::Size size = eng::Director::instance()->getWinSize();
        _blurTexture = eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        if (!_blurTexture) return;
    }
    eng::captureScene(_blurTexture.get());
    const eng::Vec2 center(_blurTexture->getTexture()->getContentSize().width / 2,
                           _blurTexture->getTexture()->getContentSize().height / 2);
    if (SpriteBlur* blur = SpriteBlur::createWithTexture(_blurTexture->getTexture(), kBlurRadius, kBlurSampleNum)) {
        // The sprite never gets a parent, so this reference keeps it alive while it is drawn.
        eng::RefPtr<SpriteBlur> hold(blur);
        // The backdrop sprite is turned by 180 as well, so the two turns cancel out.
        blur->setRotation(180);
        blur->setPosition(center);
        _blurTexture->begin();
        blur->visit(*eng::Director::instance()->getRenderer(), eng::Mat4::identity(), 0);
        _blurTexture->end();
    }
    // An existing backdrop already shows this texture, so the new capture appears without
    // rebuilding it.
    if (!backdrop) {
        backdrop = eng::Node::create();
        // Lets the fades, which run on this plain node, reach the sprite inside.
        backdrop->setCascadeOpacityEnabled(true);
        eng::Sprite* sprite = eng::Sprite::createWithTexture(_blurTexture->getTexture());
        if (sprite) {
            const eng::Size& design = GlobleConfig::getInstance()->getDesignSize();
            sprite->setPosition(eng::Vec2(design.width / 2, design.height / 2));
            sprite->setRotation(180);
            backdrop->addChild(sprite);
        }
        // Behind the pop-ups of this layer, yet still above the main forms.
        layer->addChild(backdrop, -1);
        _blurBackdrop = backdrop;
    }
    // A fade-out still running would end in Hide and make the new backdrop vanish.
    backdrop->stopAllActions();
    backdrop->setVisible(true);
    backdrop->setOpacity(0);
    backdrop->runAction(eng::FadeIn::create(kBlurFadeIn));
}

} // namespace qk
