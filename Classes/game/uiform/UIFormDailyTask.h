#pragma once

#include <functional>
#include <map>
#include <vector>

#include "app/runData/RDEventRecords.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace qk {
class Spine;
}

namespace vesk {

// One task of the task form: the control "or12" of layout "task" with its
// progress, the waiting countdown after a claim and the claim button.
class DailyTaskItem : public eng::Node {
public:
    enum State { InProgress = 0, Finished = 1, Claimed = 2 };

    static DailyTaskItem* create();
    bool init() override;
    void initWithTaskInfo(const DailyTaskInfo& task);
    void refershUI();
    int updateState();
    void updateBtnStateAndPanelVisible();
    void updateSurplusTime();
    void getBtnCallBack();
    void setClaimCallback(std::function<void()> callback) { _onClaim = std::move(callback); }

    int getState() const { return _state; }
    const DailyTaskInfo& getTask() const { return _task; }
    qk::UIBase* getControl() const { return _control; }

private:
    DailyTaskInfo _task;
    int _state = InProgress;
    std::function<void()> _onClaim;
    qk::UIBase* _control = nullptr;
};

// The level-end notice of one task that moved: the control "or2" of layout
// "up_notice", its count rising over 60 frames.
class DailyTaskTips : public eng::Node {
public:
    using Callback = std::function<void()>;
    static constexpr int kShowAction = 160;
    static constexpr int kHideAction = 161;
    static constexpr int kCountFrames = 60;
    static constexpr const char* kIncreaseKey = "showSliderIncrease";

    static DailyTaskTips* create();
    bool init() override;
    void refershWithTask(const DailyTaskInfo& task);
    void show(Callback callback);
    void hide(Callback callback);
    void showSliderIncrease(Callback callback);
    void showEffect(Callback callback);
    void addSliderHead(float percent);

    qk::UIBase* getControl() const { return _control; }
    const DailyTaskInfo& getTask() const { return _task; }

private:
    void runData(int action, Callback callback);

    DailyTaskInfo _task;
    qk::UIBase* _control = nullptr;
};

// The daily-task form "task": the four tasks, the four materials, the cook
// and the clock with the bake and take button, and the claim tutorial.
class UIFormDailyTask : public qk::CreateSimpleT<UIFormDailyTask, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "task";
    static constexpr const char* kSkeleton = "baking";
    static constexpr const char* kFingerKey = "checkShowFinger";
    static constexpr int kClaimTeach = 36;
    static constexpr int kClaimTeachEnd = 40;
    static constexpr float kFingerDelay = 3;

    explicit UIFormDailyTask(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormDailyTask() override;

    void setCloseCallback(std::function<void()> callback) { _onClose = std::move(callback); }
    void updateUIState();
    void checkShowFinger();
    void updateAllItem();
    DailyTaskItem* createItem(const DailyTaskInfo& task);

    const std::vector<eng::RefPtr<DailyTaskItem>>& getItems() const { return _items; }
    qk::Spine* getCook() const { return _cook.get(); }
    qk::Spine* getClock() const { return _clock.get(); }
    bool fingerFlag() const { return _finger; }

private:
    struct Material {
        eng::Node* icon = nullptr;
        eng::Node* grey = nullptr;
        qk::UIBase* owned = nullptr;
        qk::UIBase* needed = nullptr;
    };

    void initUI();
    void initMaterialIcon();
    void initListView();
    void initBtn();
    void onBake();
    void close();

    std::function<void()> _onClose;
    std::map<int, Material> _materials;
    std::vector<eng::RefPtr<DailyTaskItem>> _items;
    eng::WeakRef<qk::Spine> _cook;
    eng::WeakRef<qk::Spine> _clock;
    qk::UIBase* _clockText = nullptr;
    bool _finger = false;
    bool _closed = false;
};

} // namespace vesk
