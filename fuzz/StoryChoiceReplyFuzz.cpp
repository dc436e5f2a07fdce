// Input: the game server's reply to the story-choice statistics request.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "game/story/DialogueRemote.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    DialogueResultInfo result;
    const bool ok = DialogueRemote::readChooseReply(text, result);
    // A refused reply must leave no choices behind. An accepted one may still be empty, so success
    // alone promises nothing about the count.
    check(ok || result.choices.empty());
    check(result.choices.size() <= DialogueRemote::kMaxDialogues);
    // Choices are nested: a dialogue leads to its options, and an option number to its share, kept
    // as text and capped in bytes.
    for (const auto& [dialogue, options] : result.choices) {
        check(options.size() <= DialogueRemote::kMaxOptions);
        for (const auto& [option, share] : options) {
            check(option >= 0);
            check(share.size() <= DialogueRemote::kMaxTextBytes);
        }
    }
    return 0;
}
