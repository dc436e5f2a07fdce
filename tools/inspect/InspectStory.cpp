// inspect story FILE: reads a chapter file as the dialogue system does, with
// the demo data's language table, and prints its actors, conversations and
// entries with every field.
#include <string>
#include <vector>

#include "Inspect.h"
#include "eng/RenderView.h"
#include "app/runData/RunDataManager.h"
#include "game/story/DialogueSystem.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace inspect {
namespace {

// Adds the quotes without escaping anything, so a quote or line break inside the text appears as
// it is.
std::string quote(const std::string& text) { return "\"" + text + "\""; }

// Gives ["a", "b"] for two items and [] for none. The separator goes before each item but the
// first, so there is no trailing comma.
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quote(items[i]);
    return out + "]";
}

// The same form for numbers, without quotes: [3, 7]. Entry links use this one.
std::string list(const std::vector<int>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + std::to_string(items[i]);
    return out + "]";
}

// The first line and the texts are printed for every entry, empty texts included. The remaining
// fields appear only when they hold something, which keeps plain entries short.
void printEntry(std::ostream& out, const DialogueSystem::DialogEntry& e) {
    out << "  entry " << e.id << ": style " << e.style << " location " << e.location << " actor " << e.actor
        << " box " << e.getDialogBoxStyle() << " text box " << e.textBox << " shader " << e.shaderStyle
        << (e.skip ? " skip" : "") << " links " << list(e.links) << "\n";
    for (const auto& [language, text] : e.texts) out << "    text " << language << " " << quote(text) << "\n";
    // Pointers to the entry's own strings, so nothing is copied. A new string field needs only one
    // more pair here; the table below does the same for lists.
    const std::pair<const char*, const std::string*> texts[] = {
        {"item", &e.item}, {"background", &e.background}, {"audio", &e.audio}};
    for (const auto& [name, value] : texts) {
        if (!value->empty()) out << "    " << name << " " << quote(*value) << "\n";
    }
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"cut-scenes", &e.cutScenes}, {"text colours", &e.textColors}, {"expressions", &e.expressions},
        {"actions", &e.actions}};
    for (const auto& [name, value] : lists) {
        if (!value->empty()) out << "    " << name << " " << list(*value) << "\n";
    }
}

// Returns 2 for wrong arguments or a session that does not start. A chapter that cannot be read is
// reported on err, but the command still returns 0.
int runStory(Context& context) {
    if (context.args.size() != 1) {
        context.err << "inspect story: FILE\n";
        return 2;
    }
    Session session;
    std::string error;
    if (!session.start(context.sessionOptions(), error)) {
        context.err << "inspect: " << error << "\n";
        return 2;
    }
    // The order matters: the editor data is loaded first, the run data is set up next, and the
    // language table is copied before the chapter is read, as the chapter is to be read with that
    // table in place.
    qk::EditorDataManager::getInstance()->initGameDataWithFile("gamedata.bin");
    vesk::RunDataManager::getInstance()->initDatas();
    DialogueSystem* story = DialogueSystem::getInstance();
    story->copyLanguageTable();
    DialogueSystem::Chapter chapter;
    // There is no return on failure: the summary and the loops below still run on whatever the
    // chapter holds, so the output keeps its form.
    if (!story->initWithFile(context.args[0], chapter)) {
        context.err << "inspect story: " << context.args[0] << " does not read as a chapter (empty chapter)\n";
    }
    context.out << "chapter " << context.args[0] << ": " << chapter.actors.size() << " actors, "
                << chapter.conversations.size() << " conversations\n";
    for (const auto& a : chapter.actors) {
        context.out << "actor " << a.id << " " << quote(a.name) << " pictures " << list(a.pictures)
                    << (a.isLeader ? " leader" : "") << "\n";
    }
    // Conversations and their entries are printed in the order in which the chapter holds them,
    // without sorting by id or level.
    for (const auto& c : chapter.conversations) {
        context.out << "conversation " << c.id << ": level " << c.triggerLevel << ", " << c.entries.size()
                    << " entries\n";
        for (const auto& e : c.entries) printEntry(context.out, e);
    }
    return 0;
}

// Ties the name "story" to runStory when this constant is initialised.
const bool kRegistered = registerCommand(
    {"story", "FILE: reads a story chapter file as the dialogue system does and prints every field", runStory});

} // namespace
} // namespace inspect
