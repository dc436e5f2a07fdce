#pragma once

#include <functional>
#include <set>

#include "veskCore/component/SingletonT.h"

// The story conversations, as far as the meta forms ask them; the system
// itself comes with the story. Until then no chapter is finished unless a
// test marks it, and every conversation ends at once.
class DialogueSystem : public qk::SingletonT<DialogueSystem> {
public:
    int checkChapterOver(int chapter) const { return finishedForTests.count(chapter) ? 1 : 0; }
    int getLanguage() const { return _language; }
    void setLanguage(int language) { _language = language; }

    // Runs once the chapters are parsed; at once here.
    void whenChaptersParsed(std::function<void()> callback) {
        if (callback) callback();
    }
    // The conversation of the level; done runs when it closes (at once here).
    void run(int level, int type, std::function<void()> done) {
        ++runsForTests;
        lastRunLevelForTests = level;
        lastRunTypeForTests = type;
        if (holdRunsForTests) {
            heldForTests = std::move(done);
            return;
        }
        if (done) done();
    }

    std::set<int> finishedForTests;
    int runsForTests = 0;
    int lastRunLevelForTests = -1;
    int lastRunTypeForTests = -1;
    // Tests may keep a conversation open and close it later.
    bool holdRunsForTests = false;
    std::function<void()> heldForTests;

private:
    friend class qk::SingletonT<DialogueSystem>;
    DialogueSystem() = default;
    int _language = 0;
};
