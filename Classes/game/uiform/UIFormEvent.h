#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/runData/RDEventRecords.h"
#include "eng/Node.h"
#include "eng/Ref.h"
#include "veskCore/component/Delegate.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

class EventSystemManager;

namespace vesk {

// One entry of the event list: its control of layout "event", red point and
// button opening the event's form.
class EventItemBase : public eng::Node {
public:
    bool init() override;
    virtual void refersh();
    virtual void refershUIRedPoint();

    EventType getEventType() const { return _type; }
    bool hasRedPoint() const { return _redPoint; }
    qk::UIBase* getControl() const { return _control; }
    qk::Delegate<> refreshCallbacks;

protected:
    // Takes the control of layout "event" with its red point node and button
    // and wires the button to open; false when the layout lacks the control.
    bool initWith(EventType type, const std::string& control, const std::string& redPoint, const std::string& button);
    virtual void open() = 0;

    qk::UIBase* _control = nullptr;
    qk::UIBase* _redPointNode = nullptr;
    bool _redPoint = false;
    EventType _type = static_cast<EventType>(5);
};

class EventItemPhotoAlbum : public EventItemBase {
public:
    static EventItemPhotoAlbum* create();
    bool init() override;

protected:
    void open() override;
};

// The daily tasks' entry: the cookie's stage, the materials and a carousel of
// the open tasks, one shown at a time.
class EventItemDailyTask : public EventItemBase {
public:
    static constexpr const char* kCycleKey = "runCycleAction";
    static constexpr float kCycleDelay = 5;
    static constexpr float kFade = 1;

    static EventItemDailyTask* create();
    bool init() override;
    void refershTimeLabel();
    void refershCycleShowTaskVec();
    void resetItemRoot(qk::UIBase* holder);
    void runCycleAction();
    void updateSliderHeadPos();
    void refershUIDescribe();
    void refershUICookieStage();

    struct Entry {
        eng::RefPtr<qk::UIBase> control;
        float percent = 0;
    };
    const std::vector<Entry>& getEntries() const { return _entries; }
    int getShownIndex() const { return _index; }

protected:
    void open() override;

private:
    std::vector<std::pair<int, DailyTaskInfo>> _shown;
    std::vector<Entry> _entries;
    int _index = 0;
};

class EventItemStarCollect : public EventItemBase {
public:
    static EventItemStarCollect* create();
    bool init() override;

protected:
    void open() override;
};

class EventItemDailyFirstWin : public EventItemBase {
public:
    static EventItemDailyFirstWin* create();
    bool init() override;
    void refershSeals();

protected:
    void open() override;
};

class EventItemSignIn : public EventItemBase {
public:
    static EventItemSignIn* create();
    bool init() override;

protected:
    void open() override;
};

// The event page "event": one entry per open event, red-pointed entries
// first, between a header and a footer.
class UIFormEvent : public qk::CreateSimpleT<UIFormEvent, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "event";
    static constexpr const char* kRefreshName = "EventUIRefersh";

    explicit UIFormEvent(const qk::CustomControlCreateFuncParameters& parameters);

    static bool itemShow(EventType type);
    static EventItemBase* createItem(EventType type);
    void refersh();
    void refershUIState();
    static void updateUIRedPoint();
    static void updateUIRedPointAlbum();
    static void updateUIRedPointDailyTask();
    static void updateUIRedPointStarCollect();
    static void updateUIRedPointDailyFirstWin();
    static void updateUIRedPointSingIn();

    const std::vector<eng::RefPtr<EventItemBase>>& getItems() const { return _items; }
    int refreshes = 0;

private:
    void initUI();
    void initListView();

    EventSystemManager* _hub = nullptr;
    std::vector<eng::RefPtr<EventItemBase>> _items;
};

} // namespace vesk
