// Input: a story chapter file, read as the dialogue system reads one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "game/story/DialogueSystem.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    DialogueSystem::Chapter chapter;
    // The result of the read is not looked at, so the caps below must hold for a refused text as
    // well as for an accepted one.
    DialogueSystem::getInstance()->initWithText(text, chapter);
    check(chapter.actors.size() <= DialogueSystem::kMaxActors);
    check(chapter.conversations.size() <= DialogueSystem::kMaxConversations);
    // The entry cap covers the whole chapter, so entries are summed over its conversations and
    // checked after the loop.
    std::size_t entries = 0;
    for (const auto& conversation : chapter.conversations) {
        entries += conversation.entries.size();
        for (const auto& entry : conversation.entries) {
            check(entry.links.size() <= DialogueSystem::kMaxLinks);
            check(entry.actions.size() <= DialogueSystem::kMaxListItems);
            // Only a non-null answer is asked for: if two entries share an id, the lookup may
            // return either.
            check(conversation.findDialogEntry(entry.id) != nullptr);
            check(!entry.getDialogBoxStyle().empty());
        }
    }
    check(entries <= DialogueSystem::kMaxEntries);
    return 0;
}
