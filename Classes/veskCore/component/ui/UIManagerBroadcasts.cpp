/*
 * Holds three kinds of refresh callbacks and runs them: one unnamed list, a list per name, and a
 * single callback per form and element. Immediate sends on the lists go through deliver, which
 * calls listeners by the serial they got on registration. A deferred send queues a main-thread job
 * that calls the same method again with deferred off, and a pending mark keeps repeated sends down
 * to one job. Callbacks keyed by form and element are called straight away, with no queue.
 */
#include "veskCore/component/ui/UIManager.h"

#include <algorithm>

#include "eng/Director.h"
#include "eng/Scheduler.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

namespace {

// A job runs after the posting call has returned, so jobs capture values and look the manager up
// again instead of keeping a pointer to it.
void postToMainThread(std::function<void()> job) {
    eng::Director::instance()->getScheduler()->performInMainThread(std::move(job));
}

} // namespace

// Keeps one entry per owner in a list. With replace, the callable is swapped in place, so the
// owner keeps its position and serial; without it, the first callable stays.
void UIManager::addListener(ListenerList& list, UIBase* owner, UIRefreshFunction function, bool replace) {
    if (!owner || !function) return;
    auto found = std::find_if(list.begin(), list.end(), [owner](const Listener& l) { return l.owner == owner; });
    if (found != list.end()) {
        if (replace) found->function = std::move(function);
        return;
    }
    // Serials come from one counter for all lists and are not reused, so an owner that is removed
    // and added again during a delivery counts as new and waits for the next send.
    list.push_back(Listener{owner, _nextSerial++, std::move(function)});
}

// The list may change under a call (a listener closes its form, registers
// another): walk a copy and call only those still registered, by serial.
void UIManager::deliver(ListenerList& list, const std::function<ListenerList*()>& current) {
    // With serials 4, 5 and 6, if listener 4 removes 5 and adds 7, the walk skips 5, calls 6 and
    // leaves 7 for the next send.
    std::vector<unsigned long> serials;
    serials.reserve(list.size());
    for (const Listener& l : list) serials.push_back(l.serial);
    for (unsigned long serial : serials) {
        // Asked again before each call, because a listener may have erased the whole named list;
        // null then ends the delivery.
        ListenerList* now = current();
        if (!now) return;
        auto found = std::find_if(now->begin(), now->end(), [serial](const Listener& l) { return l.serial == serial; });
        if (found == now->end()) continue;
        // The copy keeps the callable alive while it runs, even if it removes its own entry or
        // makes the vector reallocate.
        const UIRefreshFunction function = found->function;
        function();
    }
}

void UIManager::registerUIRefreshFunction(UIBase* owner, UIRefreshFunction function) {
    addListener(_unnamed, owner, std::move(function), true);
}

void UIManager::removeUIRefreshFunction(UIBase* owner) {
    _unnamed.erase(std::remove_if(_unnamed.begin(), _unnamed.end(), [owner](const Listener& l) { return l.owner == owner; }),
                   _unnamed.end());
}

bool UIManager::hasUIRefreshFunction(UIBase* owner) const {
    return std::any_of(_unnamed.begin(), _unnamed.end(), [owner](const Listener& l) { return l.owner == owner; });
}

void UIManager::callUIRefreshFunctions(bool deferred) {
    if (!deferred) {
        deliver(_unnamed, [this]() { return &_unnamed; });
        return;
    }
    // Pending until its listeners have run: a deferred send made by one of them is dropped.
    if (_unnamedPending) return;
    _unnamedPending = true;
    postToMainThread([]() {
        if (!UIManager::hasInstance()) return;
        UIManager::getInstance()->callUIRefreshFunctions(false);
        // Checked a second time because a listener may have destroyed the manager.
        if (UIManager::hasInstance()) UIManager::getInstance()->_unnamedPending = false;
    });
}

void UIManager::registerUIRefreshFunctionWithName(const std::string& name, UIBase* owner, UIRefreshFunction function) {
    // Tested before the lookup below, which would otherwise leave an empty list under the name.
    if (!owner || !function) return;
    addListener(_named[name], owner, std::move(function), false);
}

bool UIManager::hasUIRefreshFunctionWithName(const std::string& name, UIBase* owner) const {
    auto found = _named.find(name);
    if (found == _named.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [owner](const Listener& l) { return l.owner == owner; });
}

void UIManager::callUIRefreshFunctionsWithName(const std::string& name, bool deferred) {
    if (!deferred) {
        auto found = _named.find(name);
        if (found == _named.end()) return;
        deliver(found->second, [this, name]() -> ListenerList* {
            auto now = _named.find(name);
            return now == _named.end() ? nullptr : &now->second;
        });
        return;
    }
    // The insert fails when the name is already pending, so three deferred sends in a row queue
    // one job.
    if (!_pendingNames.insert(name).second) return;
    postToMainThread([name]() {
        if (!UIManager::hasInstance()) return;
        UIManager::getInstance()->callUIRefreshFunctionsWithName(name, false);
        if (UIManager::hasInstance()) UIManager::getInstance()->_pendingNames.erase(name);
    });
}

void UIManager::removeUIRefreshByNameFunction(UIBase* owner) {
    for (auto it = _named.begin(); it != _named.end();) {
        ListenerList& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [owner](const Listener& l) { return l.owner == owner; }),
                   list.end());
        // Names without listeners are dropped, so the size of the map is the number of names in
        // use.
        it = list.empty() ? _named.erase(it) : std::next(it);
    }
}

void UIManager::removeUIRefreshByNameFunction(const std::string& name) { _named.erase(name); }

void UIManager::registerSpecialUIRefreshFunction(const std::string& form, const std::string& element,
                                                 UIRefreshFunction function) {
    if (!function) return;
    _special[form][element] = std::move(function);
}

void UIManager::registerSpecialUIRefreshFunction(UIBase* control, UIRefreshFunction function) {
    if (control) registerSpecialUIRefreshFunction(control->getFormName(), control->getElementName(), std::move(function));
}

void UIManager::callSpecialUIRefreshFunctions(const std::string& form, const std::string& element) {
    auto f = _special.find(form);
    if (f == _special.end()) return;
    auto e = f->second.find(element);
    if (e == f->second.end()) return;
    // Copied so the callback can remove its own registration while running.
    const UIRefreshFunction function = e->second;
    function();
}

void UIManager::removeSpecialUIRefreshFunction(const std::string& form, const std::string& element) {
    auto f = _special.find(form);
    if (f == _special.end()) return;
    f->second.erase(element);
    if (f->second.empty()) _special.erase(f);
}

void UIManager::removeAllSpecialUIRefreshFunction() { _special.clear(); }

void UIManager::setIgnoreScrollCheck(bool ignore) {
    // The flag changes at once, the listeners hear of it later. Pause and resume are separate
    // names, so a quick pair is not merged into one send.
    _ignoreScrollCheck = ignore;
    callUIRefreshFunctionsWithName(ignore ? "_UIListViewPauseScrollEvent_" : "_UIListViewResumeScrollEvent_", true);
}

} // namespace qk
