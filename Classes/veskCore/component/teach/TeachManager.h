#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
class ClippingNode;
class Event;
class Touch;
} // namespace eng

namespace qk {

class UITeachLayerBase;

// The callbacks of one source type; unset ones keep these defaults.
struct TeachSourceTypeCallBackData {
    using TouchBegan = std::function<bool(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int)>;
    using TouchOther = std::function<void(UITeachLayerBase*, eng::Touch*, eng::Event*, int, int)>;
    using Update = std::function<void(UITeachLayerBase*, int, int, float)>;
    using Enter = std::function<void(UITeachLayerBase*, int, int)>;

    int id = -1;
    TouchBegan onTouchBeganCallBack_ = [](UITeachLayerBase*, eng::Touch*, eng::Event*, int, int) { return true; };
    TouchOther onTouchMovedCallBack_ = [](UITeachLayerBase*, eng::Touch*, eng::Event*, int, int) {};
    TouchOther onTouchEndedCallBack_ = [](UITeachLayerBase*, eng::Touch*, eng::Event*, int, int) {};
    Update onUpdateCallBack_ = [](UITeachLayerBase*, int, int, float) {};
    Enter onEnter_ = [](UITeachLayerBase*, int, int) {};
};

// The full-screen layer of one tutorial run: a dark cover with holes cut by
// the nodes of its stencil, and the step's decorations; every touch and
// frame goes to the runner.
class UITeachLayerBase : public CreateSimpleT<UITeachLayerBase, UIBase> {
public:
    static constexpr int kCoverTag = 10;
    static constexpr int kHoleTag = 11;
    static constexpr int kSecondHoleTag = 12;
    static constexpr int kHandTag = 13;
    static constexpr int kTextBoxTag = 14;

    UITeachLayerBase() = default;
    ~UITeachLayerBase() override;
    bool init() override;
    void update(float dt) override;
    void onExit() override;

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);

    void setTouchCallBackLocked(bool locked) { touchCallBackLocked = locked; }
    bool isTouchCallBackLocked() const { return touchCallBackLocked; }
    float getDataValueByName(const std::string& name) const;
    void setDataValueByName(const std::string& name, float value) { dataValues[name] = value; }
    void changeDataValueByName(const std::string& name, float delta);

    eng::Node* getStencilNode() const { return stencilNode.get(); }
    eng::ClippingNode* getClippingNode() const { return clippingNode.get(); }
    int getTotalFrames() const { return totalFrames; }
    int getStepFrames() const { return stepFrames; }
    void resetStepFrames() { stepFrames = 0; }

private:
    eng::RefPtr<eng::Node> stencilNode;
    eng::RefPtr<eng::ClippingNode> clippingNode;
    int totalFrames = 0;
    int stepFrames = 0;
    bool touchCallBackLocked = false;
    std::map<std::string, float> dataValues;
};

// Runs one tutorial at a time on its layer in the form manager's tutorial
// layer. Step ends are posted, carrying the run and step they end, so a step
// ends once and never inside its own callback.
class TeachManager : public SingletonT<TeachManager> {
    friend class SingletonT<TeachManager>;

public:
    int teachIndex = -1;
    int stepIndex = -1;
    std::function<void()> onTeachEnd;

    void registerTeachSourceTypeCallBack(int type, TeachSourceTypeCallBackData callbacks);
    bool hasSourceType(int type) const { return callBacks.count(type) != 0; }

    // Ends a running tutorial first; nothing without a tutorial layer or for a bad id.
    void runTeachByIndex(int teachId);
    void runNextTeachData();
    // Posts runNextTeachData for that step of the current run; a stale one does nothing.
    void postNextTeachData(const UITeachLayerBase* layer, int teach, int step);
    void setTeachEnd();
    void clear();

    UITeachLayerBase* getTeachLayer() const { return teachLayer.get(); }

    bool doTouchBegan(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event);
    void doTouchMoved(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event);
    void doTouchEnded(UITeachLayerBase* layer, eng::Touch* touch, eng::Event* event);
    void update(UITeachLayerBase* layer, float dt);
    // The running layer left the scene: the tutorial is over and its end callback dropped.
    void onLayerGone(const UITeachLayerBase* layer);

private:
    TeachManager() = default;
    const TeachSourceTypeCallBackData* currentCallbacks(const UITeachLayerBase* layer) const;
    void enterStep();

    std::map<int, TeachSourceTypeCallBackData> callBacks;
    eng::WeakRef<UITeachLayerBase> teachLayer;
    // Compared only, for the layer's destructor, where its weak handle may be spent.
    const UITeachLayerBase* layerIdentity = nullptr;
    uint64_t run = 0;
};

} // namespace qk
