/*
 * Keeps the state of the meta events and runs their first tutorials. load() has to run first, as
 * it reads the stored records and copies the event table that the lookups and tutorials work from.
 * A tutorial pops up the event's form, runs its steps and closes the form; the form's exit starts
 * the icon fly, whose own exit calls back and so lets the next tutorial of the level begin.
 * Unlock, beginner pack and album changes are written to the store as they are made, while the
 * notice dots live only in memory.
 */
#include "game/uiform/EventSystemManager.h"

#include <memory>
#include <vector>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/UserStore.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/UIFormIconFly.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/teach/TeachManager.h"

namespace {

constexpr const char* kUnlockKey = "UserDefault_EventUnlock";
constexpr const char* kNewbieTimeKey = "UserDefault_NewbieGiftShowTime";
constexpr const char* kNewbieBoughtKey = "UserDefault_NewbieGiftAlreadyGet";
constexpr const char* kAlbumGiftKey = "UserDefault_AlbumGiftGitOver";
constexpr const char* kAlbumDayKey = "UserDefault_AlbumGetDay";
constexpr int kNewbieFormType = 4;

eng::UserStore* store() { return eng::UserStore::instance(); }

qk::UIBase* awardForm() {
    return qk::UIManager::getInstance()->getPopUpForm<qk::UIBase>(vesk::UIFormShowAward::kFormName);
}

// Wraps a callback so that a second call does nothing.
EventSystemManager::Callback once(EventSystemManager::Callback fn) {
    // Copies of the returned function share this one holder, so a call through one copy uses up
    // the others too.
    auto held = std::make_shared<EventSystemManager::Callback>(std::move(fn));
    return [held] {
        // Taken out and cleared before the run, so a callback that calls the wrapper again finds
        // nothing left.
        EventSystemManager::Callback run = std::move(*held);
        *held = nullptr;
        if (run) run();
    };
}

} // namespace

void EventSystemManager::load() {
    _newbieTime = store()->getInt(kNewbieTimeKey, 0);
    _newbieBought = store()->getBool(kNewbieBoughtKey, false);
    _unlocked = store()->getBool(kUnlockKey, false);
    const auto* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDEventConfig>();
    // Without the table the lowest unlock level counts as 10000. The unlock needs a top level
    // above the lowest: with a lowest of 8, a top level of 8 stays locked and 9 unlocks. Once
    // stored, the unlock holds whatever the table says later.
    const int lowest = table ? table->getEventUnlockLessLevel() : 10000;
    if (!_unlocked && lowest < UserManager::getInstance()->getTopLevelId()) setEventSystemUnlock(true);
    _albumGifts.clear();
    _albumDays.clear();
    qk::Tools::praseString(store()->getString(kAlbumGiftKey), _albumGifts);
    qk::Tools::praseString(store()->getString(kAlbumDayKey), _albumDays);
    _events = table ? table->getAllEventData() : std::map<vesk::EventType, vesk::EventConfigInfo>{};
}

void EventSystemManager::setEventSystemUnlock(bool unlocked) {
    _unlocked = unlocked;
    store()->setBool(kUnlockKey, unlocked);
}

const vesk::EventConfigInfo* EventSystemManager::getEventInfo(vesk::EventType type) const {
    auto row = _events.find(type);
    return row == _events.end() ? nullptr : &row->second;
}

bool EventSystemManager::getEventHasRedPoint(vesk::EventType type) const {
    auto dot = _redPoints.find(type);
    return dot != _redPoints.end() && dot->second;
}

int EventSystemManager::mainUIRedPointCount() const {
    int count = 0;
    for (const auto& [type, shown] : _redPoints) count += shown ? 1 : 0;
    return count;
}

bool EventSystemManager::checkLevelHaveEventTeach(int level) const {
    for (const auto& [type, info] : _events) {
        // Relies on the order of the enum: types outside Album to StarCollect do not make a level
        // a tutorial level, even when their row names it.
        if (type >= vesk::EventType_Album && type <= vesk::EventType_StarCollect && info.unlockLevel == level) return true;
    }
    return false;
}

bool EventSystemManager::runEventTeach(int level, Callback callback) {
    if (!checkLevelHaveEventTeach(level)) {
        if (callback) callback();
        return false;
    }
    auto types = std::make_shared<std::vector<vesk::EventType>>();
    for (const auto& [type, info] : _events) {
        // Takes the types of the level without the range check above; those the other overload
        // does not handle return false there and are skipped.
        if (info.unlockLevel == level) types->push_back(type);
    }
    // Each tutorial starts when the one before has flown its icon.
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    *step = [types, callback, weakStep = std::weak_ptr<std::function<void(std::size_t)>>(step)](std::size_t i) {
        // The function holds itself only weakly, since a strong capture would be a cycle that is
        // never freed. The strong copy goes into the callback of the tutorial being run.
        auto self = weakStep.lock();
        for (; i < types->size(); ++i) {
            // A started tutorial ends this loop, and its callback enters again at i + 1. With
            // three types, if 0 starts, the loop resumes at 1 when its icon has flown; if 1 then
            // cannot start, 2 is tried at once.
            if (self && getInstance()->runEventTeach((*types)[i], [self, i] { (*self)(i + 1); })) return;
        }
        if (callback) callback();
    };
    // The chain keeps itself alive through the callbacks it hands on.
    auto keep = step;
    (*keep)(0);
    // True tells that the level has event tutorials, even if each of them was passed over and the
    // callback has already run.
    return true;
}

void EventSystemManager::afterAwardForm(const Callback& fn) {
    if (qk::UIBase* award = awardForm()) award->nodeExitDelegate.add([fn](qk::UIBase*) { fn(); });
    else fn();
}

bool EventSystemManager::runTeach(int index, Callback onEnd) const {
    if (_teachRunner) return _teachRunner(index, std::move(onEnd));
    qk::TeachManager* teach = qk::TeachManager::getInstance();
    teach->runTeachByIndex(index);
    // Whether the tutorial started is read from the manager's index. The end callback is set only
    // after that, so a failed start leaves the manager's callback as it was.
    if (teach->teachIndex != index) return false;
    teach->onTeachEnd = std::move(onEnd);
    return true;
}

bool EventSystemManager::runEventTeach(vesk::EventType type, Callback callback) {
    if (type != vesk::EventType_Album && type != vesk::EventType_DailyTask && type != vesk::EventType_StarCollect &&
        type != vesk::EventType_SignIn) {
        return false;
    }
    const vesk::EventConfigInfo* row = getEventInfo(type);
    if (!row) return false;
    // A copy, because load() replaces _events and the callbacks below run much later.
    const vesk::EventConfigInfo info = *row;
    qk::UIBase* form = CommonTools::popUp<qk::UIBase>(info.formName);
    if (!form) return false;
    // Given once the form is up, so a form that cannot open hands out nothing.
    if (type == vesk::EventType_DailyTask) TaskSystemManager::getInstance()->addTeachMaterial();
    const std::string formName = info.formName;
    // Wrapped so that the level's chain cannot be advanced twice by one event.
    Callback done = once(callback);
    // The callback hangs on the form's exit and not on the tutorial's end, so the chain goes on
    // however the form is closed. Sign in first waits for an award form to leave, so that the icon
    // does not fly over it.
    form->nodeExitDelegate.add([info, done, type](qk::UIBase*) {
        if (type == vesk::EventType_SignIn) return afterAwardForm([info, done] { getInstance()->showIconFly(info, done); });
        getInstance()->showIconFly(info, done);
    });
    // Sign in has no tutorial steps here; nothing closes its form from this method.
    if (type == vesk::EventType_SignIn) return true;

    auto close = [formName] {
        // Cleared on each close, whatever the event; only the daily task handed material out
        // above.
        TaskSystemManager::getInstance()->clearTeachMaterial();
        CommonTools::removePopUp(formName);
    };
    Callback onEnd;
    if (type == vesk::EventType_Album) {
        onEnd = close;
    } else if (type == vesk::EventType_DailyTask) {
        // The daily task has two tutorials. If the first ends with an award form open, the claim
        // tutorial runs after that form has left and then closes the task form; without an award
        // form, or when the claim tutorial cannot start, the task form closes right away.
        onEnd = [close] {
            if (!awardForm()) return close();
            afterAwardForm([close] {
                if (!getInstance()->runTeach(kTaskClaimTeach, close)) close();
            });
        };
    } else {
        // The star form stays until the award it may have opened has left.
        onEnd = [close] { afterAwardForm(close); };
    }
    if (!runTeach(info.teachIndex, once(onEnd))) {
        // The form stays with nobody to close it otherwise.
        close();
    }
    // Still true when the tutorial did not start: the form was opened, and its exit delegate
    // carries the callback. Returning false would let the caller start the next type as well.
    return true;
}

void EventSystemManager::showIconFly(const vesk::EventConfigInfo& info, Callback callback) {
    qk::UIBase* form = CommonTools::popUp<qk::UIBase>(kIconFlyForm);
    if (!form) {
        // Without the form there is no exit to wait for, so the callback runs now and the chain
        // does not stall.
        if (callback) callback();
        return;
    }
    // Added before the form is set up and for a form of whatever class, so the callback does not
    // depend on the cast below.
    if (callback) form->nodeExitDelegate.add([callback](qk::UIBase*) { callback(); });
    if (auto* fly = dynamic_cast<UIFormIconFly*>(form)) fly->initUI(info);
}

void EventSystemManager::unlockNewbieGift() {
    // A time other than 0 is what marks the pack as unlocked: hasNewbieGift() turns true and
    // checkNewBieUnlock() false.
    _newbieTime = static_cast<int>(qk::Tools::currentTime());
    eng::UserStore::Batch batch;
    store()->setInt(kNewbieTimeKey, _newbieTime);
    UserManager::getInstance()->getUserExtendRef()->setFirstPopForm(kNewbieFormType, false);
    batch.commit();
}

void EventSystemManager::buyNewbieGift() {
    _newbieBought = true;
    store()->setBool(kNewbieBoughtKey, true);
    VelaSDK::trackEvent("beginner_pack_buy");
}

bool EventSystemManager::albumGiftGetOver(int index) const {
    auto gift = _albumGifts.find(index);
    // Only a stored 1 counts as taken; a missing index or another value does not.
    return gift != _albumGifts.end() && gift->second == 1;
}

int EventSystemManager::getAlbumGiftGetCount() const {
    int count = 0;
    for (const auto& [index, taken] : _albumGifts) count += taken == 1 ? 1 : 0;
    return count;
}

void EventSystemManager::setAlbumGiftAlreadyGit(int index) {
    _albumGifts[index] = 1;
    saveAlbum();
}

void EventSystemManager::setAlbumTodayGit(int index) {
    _albumDays[index] = qk::Tools::getFormatDay();
    saveAlbum();
}

std::string EventSystemManager::albumGetDay(int index) const {
    auto day = _albumDays.find(index);
    // An empty string stands for an index that has no stored day.
    return day == _albumDays.end() ? std::string() : day->second;
}

void EventSystemManager::saveAlbum() {
    // Both maps are written in one batch, whichever of them changed.
    eng::UserStore::Batch batch;
    store()->setString(kAlbumGiftKey, qk::Tools::toString(_albumGifts));
    store()->setString(kAlbumDayKey, qk::Tools::toString(_albumDays));
    batch.commit();
}
