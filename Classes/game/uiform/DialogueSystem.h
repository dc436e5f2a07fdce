#pragma once

#include <functional>

#include "veskCore/component/SingletonT.h"

// The story conversations, as far as the main map asks; they come with the
// story. Until then no level has a conversation and a run ends at once.
class DialogueSystem : public qk::SingletonT<DialogueSystem> {
public:
    static constexpr int kNoConversation = -2;
    static constexpr int kConversationOver = 1;

    int checkConversationOver(int level) const {
        (void)level;
        return conversationState;
    }
    void run(int level, bool fromMap, std::function<void()> done) {
        (void)fromMap;
        ++runsForTests;
        lastRunLevelForTests = level;
        if (done) done();
    }

    int conversationState = kNoConversation;
    int runsForTests = 0;
    int lastRunLevelForTests = 0;

private:
    friend class qk::SingletonT<DialogueSystem>;
    DialogueSystem() = default;
};
