#pragma once

#include <deque>
#include <set>

#include "game/story/DialogueSystem.h"

// The walk through one playing of a conversation: the entry on screen, the
// choices passed, the history for going back. The dialogue form shows what
// the walk reaches.
class DialogueWalk {
public:
    using Entry = DialogueSystem::DialogEntry;

    DialogueWalk(int chapter, const DialogueSystem::Conversation& conversation);

    // From the start node to the first entry to show.
    void start();
    // One step along the entry's first link, or its stored answer's link
    // (which counts a choice). Null at the end.
    void next();
    // Steps until a choice without a stored answer, the chapter's last
    // entry, the end, or an entry already reached since the player's last
    // tap.
    void skip();
    // The player's pick of option (index into the current entry's links):
    // stored, counted, and its entry becomes current. False when the option
    // is not one of the current entry's.
    bool pick(int option);
    // Back to the entry left last; false when the history is empty or that
    // entry is one that is passed over (skip flag).
    bool last();
    // A tap of the player's: entries may be reached again.
    void tapped();

    const Entry* current() const { return _current; }
    int choiceNumber() const { return _choiceNumber; }
    const std::deque<int>& history() const { return _history; }
    int chapter() const { return _chapter; }
    const DialogueSystem::Conversation& conversation() const { return _conversation; }

    bool isChoice(const Entry* entry) const { return entry && entry->links.size() >= 2; }
    // The stored option of a choice entry at the current choice number, -1
    // when none (or when it names no link of the entry).
    int storedAnswer(const Entry* entry) const;
    // The stored answer may be taken by itself: it exists and the entry was
    // not reached twice since the last tap.
    bool replaysStoredAnswer(const Entry* entry) const;
    bool isChapterLast(const Entry* entry) const;
    bool backAvailable() const;

private:
    void moveTo(int id);

    int _chapter;
    DialogueSystem::Conversation _conversation;
    const Entry* _current = nullptr;
    int _choiceNumber = 0;
    std::deque<int> _history;
    std::multiset<int> _reached;
};
