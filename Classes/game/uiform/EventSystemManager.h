#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/runData/RDEventRecords.h"
#include "veskCore/component/SingletonT.h"

// The hub of the meta events: the event table, the unlock of the event
// system, the notice dots, the first tutorial of an event at its level with
// the icon fly after it, the beginner pack and the album records.
class EventSystemManager : public qk::SingletonT<EventSystemManager> {
public:
    using Callback = std::function<void()>;
    // Starts a tutorial by index, calling onEnd once when it ends; false when
    // it cannot start. Without one the tutorial manager runs them.
    using TeachRunner = std::function<bool(int index, Callback onEnd)>;
    static constexpr int kTaskClaimTeach = 35;
    static constexpr const char* kIconFlyForm = "icon_fly";

    void load();

    bool getEventSystemUnlock() const { return _unlocked; }
    void setEventSystemUnlock(bool unlocked);
    // Null for a type without a row.
    const vesk::EventConfigInfo* getEventInfo(vesk::EventType type) const;

    void setEventHasRedPoint(vesk::EventType type, bool shown) { _redPoints[type] = shown; }
    bool getEventHasRedPoint(vesk::EventType type) const;
    bool mainUINeedShowRedPoint() const { return mainUIRedPointCount() > 0; }
    int mainUIRedPointCount() const;

    bool checkLevelHaveEventTeach(int level) const;
    // The level's event tutorials one after another in type order; the
    // callback runs once, after the last icon fly, or at once when the level
    // has none. A type whose form or tutorial cannot start, or that never
    // ends (first win), is passed over.
    bool runEventTeach(int level, Callback callback);
    // One event's tutorial; false, without a call back, when it cannot start.
    bool runEventTeach(vesk::EventType type, Callback callback);
    void showIconFly(const vesk::EventConfigInfo& info, Callback callback);
    void setTeachRunner(TeachRunner runner) { _teachRunner = std::move(runner); }
    // Starts tutorial index through the runner; false when it cannot start.
    bool runTeach(int index, Callback onEnd) const;
    // Runs fn once when the award form has left, or at once when it is not open.
    static void afterAwardForm(const Callback& fn);

    bool hasNewbieGift() const { return _newbieTime != 0 && !_newbieBought; }
    bool checkNewBieUnlock() const { return _newbieTime == 0 && !_newbieBought; }
    void unlockNewbieGift();
    void buyNewbieGift();
    int getNewbieGiftTime() const { return _newbieTime; }

    bool albumGiftGetOver(int index) const;
    int getAlbumGiftGetCount() const;
    void setAlbumGiftAlreadyGit(int index);
    void setAlbumTodayGit(int index);
    std::string albumGetDay(int index) const;
    void saveAlbum();

private:
    friend class qk::SingletonT<EventSystemManager>;
    EventSystemManager() = default;

    std::map<vesk::EventType, vesk::EventConfigInfo> _events;
    std::map<vesk::EventType, bool> _redPoints;
    bool _unlocked = false;
    int _newbieTime = 0;
    bool _newbieBought = false;
    std::map<int, int> _albumGifts;
    std::map<int, std::string> _albumDays;
    TeachRunner _teachRunner;
};
