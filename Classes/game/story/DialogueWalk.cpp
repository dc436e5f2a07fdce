/*
 * Moves through one conversation entry by entry, without drawing anything. The form reads
 * current() after each step, and a null current means the conversation has ended. next, skip and
 * pick move forward, while last goes back through the ids that next recorded. Stored answers are
 * looked up in DialogueSystem by chapter, conversation and _choiceNumber, so the counter has to
 * move on as choices are passed. _reached counts arrivals since the player's last tap, which keeps
 * steps taken without a tap from circling.
 */
#include "game/story/DialogueWalk.h"

#include "app/runData/RunDataManager.h"
#include "profile/VelaSDK.h"

namespace {
constexpr std::size_t kMaxHistory = 4096;
}

DialogueWalk::DialogueWalk(int chapter, const DialogueSystem::Conversation& conversation)
    : _chapter(chapter), _conversation(conversation) {}

void DialogueWalk::start() {
    _current = _conversation.entries.empty() ? nullptr : &_conversation.entries.front();
    _choiceNumber = 0;
    _history.clear();
    _reached.clear();
    next();
}

void DialogueWalk::tapped() {
    _reached.clear();
    if (_current) _reached.insert(_current->id);
}

int DialogueWalk::storedAnswer(const Entry* entry) const {
    if (!isChoice(entry)) return -1;
    const int option =
        DialogueSystem::getInstance()->checkOptionsIsSelect(_chapter, _conversation.id, _choiceNumber);
    return option >= 0 && static_cast<std::size_t>(option) < entry->links.size() ? option : -1;
}

bool DialogueWalk::replaysStoredAnswer(const Entry* entry) const {
    return entry && storedAnswer(entry) >= 0 && _reached.count(entry->id) < 2;
}

void DialogueWalk::moveTo(int id) {
    _current = _conversation.findDialogEntry(id);
    if (_current) _reached.insert(_current->id);
}

void DialogueWalk::next() {
    if (!_current) return;
    const Entry* leaving = _current;
    // The first entry is never recorded, so going back cannot land on it. A choice passed by pick
    // is not recorded either, since pick moves on through moveTo.
    if (leaving != &_conversation.entries.front() && _history.size() < kMaxHistory) _history.push_back(leaving->id);
    if (leaving->links.empty()) {
        _current = nullptr;
        return;
    }
    int link = leaving->links.front();
    const int stored = storedAnswer(leaving);
    if (stored >= 0) {
        link = leaving->links[static_cast<std::size_t>(stored)];
        ++_choiceNumber;
    }
    moveTo(link);
}

void DialogueWalk::skip() {
    while (_current) {
        if (isChapterLast(_current)) return;
        if (isChoice(_current) && !replaysStoredAnswer(_current)) return;
        next();
        // Links can form a circle: with A to B to A, the tap counts A once, the second arrival
        // makes it 2, and the loop ends.
        if (_current && _reached.count(_current->id) > 1) return;
    }
}

bool DialogueWalk::pick(int option) {
    if (!isChoice(_current) || option < 0 || static_cast<std::size_t>(option) >= _current->links.size()) return false;
    if (_chapter == 0 && _conversation.id == 1 && _choiceNumber == 0) VelaSDK::trackEvent("chapter1_unlock");
    // Stored under the number before the increment, so the first choice is number 0.
    DialogueSystem::getInstance()->setOptionsIsSelect(_chapter, _conversation.id, _choiceNumber, option);
    ++_choiceNumber;
    moveTo(_current->links[static_cast<std::size_t>(option)]);
    if (_current && _current->skip) next();
    return true;
}

bool DialogueWalk::last() {
    if (_history.empty()) return false;
    const Entry* entry = _conversation.findDialogEntry(_history.back());
    if (!entry || entry->skip) return false;
    _history.pop_back();
    _current = entry;
    return true;
}

bool DialogueWalk::isChapterLast(const Entry* entry) const {
    if (!entry || !entry->links.empty()) return false;
    auto* plot = vesk::RunDataManager::getInstance()->getRunData<vesk::RDPlot>();
    const vesk::Chapter* row = plot ? plot->getChapterWithIndex(_chapter) : nullptr;
    return row && row->lastId == _conversation.id;
}

bool DialogueWalk::backAvailable() const {
    if (_history.empty()) return false;
    return !isChoice(_conversation.findDialogEntry(_history.back()));
}
