/*
 * Plays one tutorial at a time: a full-screen layer passes its touches and frames to the manager,
 * which hands them to the callbacks registered for the current step's source type. Starting a run
 * creates the layer and enters step 0; each step ends through a posted job that moves to the next
 * step or ends the run. The manager holds the layer weakly, since the scene owns it, and forgets
 * the run when the layer leaves. Jobs and events are matched against the current run or layer
 * before they act, so late ones do nothing.
 */
#include "veskCore/component/teach/TeachManager.h"

#include <utility>

#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachDataManager.h"
#include "veskCore/component/ui/UIManager.h"

namespace qk {

namespace {
// Runs are numbered across managers, so a job posted before a reset never matches.
uint64_t nextRun = 0;
} // namespace

// ---- layer ----

UITeachLayerBase::~UITeachLayerBase() {
    // The layer may outlive the manager, so hasInstance is asked before the manager is touched.
    // After a normal end the manager no longer knows this layer and the call does nothing.
    if (TeachManager::hasInstance()) TeachManager::getInstance()->onLayerGone(this);
}

bool UITeachLayerBase::init() {
    if (!UIBase::init()) return false;
    setUIElementName("_teach", "_teach");
    setContentSize(eng::Director::instance()->getWinSize());
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    setTouchListener(listener);
    listener->setSwallowTouches(true);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    scheduleUpdate();
    clippingNode = eng::ClippingNode::create();
    stencilNode = eng::Node::create();
    if (!clippingNode || !stencilNode) return false;
    // Inverted clipping draws the children where the stencil is not, so shapes added to
    // stencilNode become holes in the cover.
    clippingNode->setInverted(true);
    // Stencil pixels at or below this alpha do not count as part of the shape; a step can set its
    // own threshold.
    clippingNode->setAlphaThreshold(0.5f);
    clippingNode->setStencil(stencilNode.get());
    addChild(clippingNode.get());
    return true;
}

void UITeachLayerBase::update(float dt) {
    // The step runs before the counters move, so the first update of a step sees 0 step frames.
    // Steps that act when the count equals a given number depend on this order.
    TeachManager::getInstance()->update(this, dt);
    ++totalFrames;
    ++stepFrames;
}

void UITeachLayerBase::onExit() {
    UIBase::onExit();
    if (TeachManager::hasInstance()) TeachManager::getInstance()->onLayerGone(this);
}

bool UITeachLayerBase::onTouchBegan(eng::Touch* touch, eng::Event* event) {
    return TeachManager::getInstance()->doTouchBegan(this, touch, event);
}

void UITeachLayerBase::onTouchMoved(eng::Touch* touch, eng::Event* event) {
    TeachManager::getInstance()->doTouchMoved(this, touch, event);
}

void UITeachLayerBase::onTouchEnded(eng::Touch* touch, eng::Event* event) {
    TeachManager::getInstance()->doTouchEnded(this, touch, event);
}

float UITeachLayerBase::getDataValueByName(const std::string& name) const {
    auto found = dataValues.find(name);
    return found == dataValues.end() ? 0.0f : found->second;
}

void UITeachLayerBase::changeDataValueByName(const std::string& name, float delta) {
    auto found = dataValues.find(name);
    // A name that was never set is left unset, and reading it still gives 0.
    if (found != dataValues.end()) found->second += delta;
}

// ---- runner ----

void TeachManager::registerTeachSourceTypeCallBack(int type, TeachSourceTypeCallBackData callbacks) {
    // The id always follows the key it is stored under. Registering a type again replaces its
    // callbacks.
    callbacks.id = type;
    callBacks[type] = std::move(callbacks);
}

void TeachManager::runTeachByIndex(int teachId) {
    // All the checks come before setTeachEnd, so a bad id, a missing parent or a failed layer
    // leaves a running tutorial untouched.
    if (teachId < 0 || teachId >= TeachDataManager::getInstance()->getTeachDataCount()) return;
    eng::Node* parent = UIManager::getInstance()->getTeachLayer();
    if (!parent) return;
    UITeachLayerBase* layer = UITeachLayerBase::create();
    if (!layer) return;
    // Has to come before the new state is written, as it ends whatever teachIndex and teachLayer
    // name at this moment.
    setTeachEnd();
    // A callback left from before belongs to nobody now.
    onTeachEnd = nullptr;
    teachIndex = teachId;
    stepIndex = 0;
    run = ++nextRun;
    teachLayer = layer;
    layerIdentity = layer;
    // The parent takes hold of the layer here; the manager has just a weak handle. The layer is
    // attached before the step is entered, so positions converted during entry use its place in
    // the scene.
    parent->addChild(layer);
    enterStep();
}

void TeachManager::enterStep() {
    UITeachLayerBase* layer = teachLayer.get();
    if (!layer) return;
    // A hole's start action may have switched touches off.
    layer->setTouchEnable(true);
    // A tutorial without steps gives type -1 here, because the lookup falls back to an empty step.
    const int type = TeachDataManager::getInstance()->getTeachDataSourceTypeByIndex(teachIndex, stepIndex);
    auto found = callBacks.find(type);
    if (found == callBacks.end()) {
        // No steps, or a step nobody can play: nothing would ever end it.
        postNextTeachData(layer, teachIndex, stepIndex);
        return;
    }
    found->second.onEnter_(layer, teachIndex, stepIndex);
}

void TeachManager::runNextTeachData() {
    UIManager::getInstance()->setIgnoreScrollCheck(false);
    ++stepIndex;
    // With 3 steps, leaving step 2 makes the index 3 and ends the run. An empty tutorial ends here
    // too, on its first advance.
    if (stepIndex >= TeachDataManager::getInstance()->getTeachDataCountByIndex(teachIndex)) {
        setTeachEnd();
        return;
    }
    if (UITeachLayerBase* layer = teachLayer.get()) layer->resetStepFrames();
    enterStep();
}

void TeachManager::postNextTeachData(const UITeachLayerBase* layer, int teach, int step) {
    const uint64_t postedRun = run;
    // The layer pointer is compared and never followed, so it may be stale by the time the job
    // runs. If a step posts its end twice, the first job raises stepIndex and the second no longer
    // matches.
    Tools::pushFunctionToVelaThread([layer, postedRun, teach, step] {
        if (!hasInstance()) return;
        TeachManager* self = getInstance();
        if (self->run != postedRun || self->teachIndex != teach || self->stepIndex != step ||
            self->teachLayer.get() != layer)
            return;
        self->runNextTeachData();
    });
}

void TeachManager::setTeachEnd() {
    // Makes a second call harmless: the end callback is handed over once per run.
    if (teachIndex < 0) return;
    // The state is reset at once, while removal is posted, because this may be called from a
    // callback of the layer itself. Until the job runs, the layer gets no callbacks and claims no
    // new touches.
    eng::WeakRef<UITeachLayerBase> layer = teachLayer;
    teachLayer = eng::WeakRef<UITeachLayerBase>();
    layerIdentity = nullptr;
    teachIndex = -1;
    std::function<void()> ended = std::move(onTeachEnd);
    // A moved-from std::function has no defined content, so it is emptied explicitly.
    onTeachEnd = nullptr;
    Tools::pushFunctionToVelaThread([layer, ended] {
        UITeachLayerBase* shown = layer.get();
        // A layer that left with its scene takes its callback along.
        if (!shown) return;
        // Removal triggers onExit, but layerIdentity was already reset, so that does not count as
        // the layer being lost. The callback comes last and may start another tutorial.
        shown->removeFromParent();
        if (ended) ended();
    });
}

void TeachManager::clear() {
    // Forgets the run without removing the layer or calling onTeachEnd.
    teachLayer = eng::WeakRef<UITeachLayerBase>();
    layerIdentity = nullptr;
    teachIndex = -1;
}

void TeachManager::onLayerGone(const UITeachLayerBase* layer) {
    if (!layer || layer != layerIdentity) return;
    clear();
    onTeachEnd = nullptr;
}

const TeachSourceTypeCallBackData* TeachManager::currentCallbacks(const UITeachLayerBase* layer) const {
    // The one gate for touches and frames: a layer that is not the running one gets no callbacks.
    // The returned pointer stays valid when other types are registered, since std::map does not
    // move its entries.
    if (teachIndex < 0 || !layer || teachLayer.get() != layer) return nullptr;
    const int type = TeachDataManager::getInstance()->getTeachDataSourceTypeByIndex(teachIndex, stepIndex);
    auto found = callBacks.find(type);
    return found == callBacks.end() ? nullptr : &found->second;
}

bool TeachManager::doTouchBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event) {
    const TeachSourceTypeCallBackData* calls = currentCallbacks(layer);
    // Without callbacks the touch is not claimed and its moves and end do not come here.
    return calls ? calls->onTouchBeganCallBack_(layer, touch, event, teachIndex, stepIndex) : false;
}

void TeachManager::doTouchMoved(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event) {
    if (const TeachSourceTypeCallBackData* calls = currentCallbacks(layer))
        calls->onTouchMovedCallBack_(layer, touch, event, teachIndex, stepIndex);
}

void TeachManager::doTouchEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event) {
    if (const TeachSourceTypeCallBackData* calls = currentCallbacks(layer))
        calls->onTouchEndedCallBack_(layer, touch, event, teachIndex, stepIndex);
}

void TeachManager::update(UITeachLayerBase* layer, float dt) {
    if (const TeachSourceTypeCallBackData* calls = currentCallbacks(layer))
        calls->onUpdateCallBack_(layer, teachIndex, stepIndex, dt);
}

} // namespace qk
