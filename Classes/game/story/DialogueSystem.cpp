/*
 * Loads the story chapters from XML, remembers what the player chose and finished, and starts the
 * conversation a level triggers. load() must come first: it copies the tables, creates the remote
 * and schedules loadStep, which parses one chapter file per run, so chapters become available
 * gradually. A chapter is identified by its index, shared by _chapterRows, _chapters and the
 * stored records. run() finds the conversation for a level, asks the remote for the choice texts
 * and hands the conversation to the "perform" form. Picks and finished states are written to the
 * user store as soon as they change.
 */
#include "game/story/DialogueSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <tinyxml2.h>

#include "app/runData/RunDataManager.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "eng/UserStore.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"

using tinyxml2::XMLElement;

namespace {

constexpr const char* kLoadKey = "load";

// Decimal as the chapter files write it: leading spaces, a sign, digits up to
// the first other letter; 0 without digits; clamped to the int range.
int toInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    // Parsed in a type wider than int so that the clamping below can see the overflow:
    // "3000000000" becomes INT_MAX instead of wrapping to a negative number.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Takes the first attribute whatever it is called, so the order of attributes in the file matters.
// Without one the id is 0.
int firstAttributeInt(const XMLElement* element) {
    const tinyxml2::XMLAttribute* attribute = element->FirstAttribute();
    return attribute ? toInt(attribute->Value()) : 0;
}

// Items beyond the cap are dropped from the end.
std::vector<std::string> splitList(const std::string& text, const char* separator) {
    std::vector<std::string> items = qk::Tools::split(text, separator);
    if (items.size() > DialogueSystem::kMaxListItems) items.resize(DialogueSystem::kMaxListItems);
    return items;
}

struct Field {
    std::string title;
    std::string value;
};

// A field element: its first child holds the title, the next sibling the
// value. False when the value is missing or empty.
bool readField(const XMLElement* element, Field& out) {
    const XMLElement* title = element->FirstChildElement();
    if (!title) return false;
    const XMLElement* value = title->NextSiblingElement();
    // An empty value counts as unreadable, so the field is never visited and the target member
    // keeps its default.
    if (!value || !value->GetText() || !*value->GetText()) return false;
    out.title = title->GetText() ? title->GetText() : "";
    out.value = value->GetText();
    return true;
}

// Calls visit for each readable field among the children of parent, capped.
template <class Visit>
void eachField(const XMLElement* parent, Visit visit) {
    // Accepting null lets callers pass the result of a child lookup straight in.
    if (!parent) return;
    std::size_t seen = 0;
    for (const XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Unreadable fields count towards the cap as well, so it bounds the elements walked and
        // not just the visits.
        if (seen++ >= DialogueSystem::kMaxFields) break;
        Field field;
        if (readField(e, field)) visit(field);
    }
}

// Adds one actor per child of "Actors". The fields are read from an actor's first child element
// whatever its name, and titles not listed here are ignored.
void parseActors(const XMLElement* assets, DialogueSystem::Chapter& chapter) {
    const XMLElement* actors = assets->FirstChildElement("Actors");
    if (!actors) return;
    for (const XMLElement* a = actors->FirstChildElement(); a; a = a->NextSiblingElement()) {
        if (chapter.actors.size() >= DialogueSystem::kMaxActors) break;
        DialogueSystem::Actor actor;
        actor.id = firstAttributeInt(a);
        eachField(a->FirstChildElement(), [&actor](const Field& f) {
            if (f.title == "Name") {
                actor.name = f.value;
            } else if (f.title == "Pictures") {
                actor.pictures = splitList(f.value, ";");
            } else if (f.title == "IsLeader") {
                actor.isLeader = f.value == "True";
            }
        });
        chapter.actors.push_back(std::move(actor));
    }
}

void parseLocalization(const Field& f, const std::vector<vesk::Language>& languages,
                       DialogueSystem::DialogEntry& entry) {
    // Keeps the text as written under a key of its own, without the full-width pass that the
    // per-language texts get below.
    if (f.title == "Dialogue Text") entry.texts[DialogueSystem::kDialogueTextLanguage] = f.value;
    // The key in texts is the language's index in the table, the same number getLanguage()
    // returns. If the third language's textField equals this title, the text is stored under 2. An
    // empty textField matches nothing.
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].textField.empty() || f.title != languages[i].textField) continue;
        std::string text = f.value;
        qk::Tools::checkFullWidthCharacters(text);
        entry.texts[static_cast<int>(i)] = text;
    }
}

// Titles must match the files' spelling exactly, including "Shader Stype", and an unknown title
// changes nothing. For "Skip" only the exact word "True" counts; "true" gives false.
void parseEntryField(const Field& f, DialogueSystem::DialogEntry& entry) {
    const std::string& t = f.title;
    const char* v = f.value.c_str();
    if (t == "Actor") {
        entry.actor = toInt(v);
    } else if (t == "Location") {
        entry.location = toInt(v);
    } else if (t == "Style") {
        entry.style = toInt(v);
    } else if (t == "Item") {
        entry.item = f.value;
    } else if (t == "Background") {
        entry.background = f.value;
    } else if (t == "Skip") {
        entry.skip = f.value == "True";
    } else if (t == "CutScenes") {
        entry.cutScenes = splitList(f.value, ";");
    } else if (t == "TextColor") {
        entry.textColors = splitList(f.value, ",");
    } else if (t == "Expression") {
        entry.expressions = splitList(f.value, ";");
    } else if (t == "Action") {
        entry.actions = splitList(f.value, ";");
    } else if (t == "Shader Stype") {
        entry.shaderStyle = toInt(v);
    } else if (t == "TextBox") {
        entry.textBox = toInt(v);
    } else if (t == "Audio Files") {
        entry.audio = f.value;
    }
}

void parseConversations(const XMLElement* assets, const std::vector<vesk::Language>& languages,
                        DialogueSystem::Chapter& chapter) {
    const XMLElement* list = assets->FirstChildElement("Conversations");
    if (!list) return;
    // Declared outside the loop because the entry cap covers the whole file, not each
    // conversation.
    std::size_t entriesInFile = 0;
    for (const XMLElement* c = list->FirstChildElement("Conversation"); c; c = c->NextSiblingElement()) {
        if (chapter.conversations.size() >= DialogueSystem::kMaxConversations) break;
        DialogueSystem::Conversation conversation;
        conversation.id = firstAttributeInt(c);
        eachField(c->FirstChildElement("Fields"), [&conversation](const Field& f) {
            if (f.title == "TriggerLevelId") conversation.triggerLevel = toInt(f.value.c_str());
        });
        const XMLElement* entries = c->FirstChildElement("DialogEntries");
        for (const XMLElement* e = entries ? entries->FirstChildElement("DialogEntry") : nullptr; e;
             e = e->NextSiblingElement()) {
            // Leaves only the entry loop. Later conversations are still added with their id and
            // trigger level but without entries, and run() treats those as having nothing to play.
            if (entriesInFile++ >= DialogueSystem::kMaxEntries) break;
            DialogueSystem::DialogEntry entry;
            entry.id = firstAttributeInt(e);
            eachField(e->FirstChildElement("Fields"), [&](const Field& f) {
                parseLocalization(f, languages, entry);
                parseEntryField(f, entry);
            });
            if (const XMLElement* links = e->FirstChildElement("OutgoingLinks")) {
                for (const XMLElement* l = links->FirstChildElement(); l; l = l->NextSiblingElement()) {
                    if (entry.links.size() >= DialogueSystem::kMaxLinks) break;
                    // Links hold the ids of entries, not their positions, to be looked up with
                    // findDialogEntry. A missing attribute gives 0.
                    entry.links.push_back(l->IntAttribute("DestinationDialogID", 0));
                }
            }
            conversation.entries.push_back(std::move(entry));
        }
        chapter.conversations.push_back(std::move(conversation));
    }
}

// The records of a stored list, capped.
std::vector<std::vector<int>> readRecords(const std::string& key) {
    std::vector<std::vector<int>> records;
    qk::Tools::praseString(eng::UserStore::instance()->getString(key, ""), records);
    if (records.size() > DialogueSystem::kMaxStoredRecords) records.resize(DialogueSystem::kMaxStoredRecords);
    return records;
}

eng::Scheduler* scheduler() { return eng::Director::instance()->getScheduler(); }

} // namespace

std::string DialogueSystem::DialogEntry::getDialogueText() const {
    // Asks for the language on each call, so a change of language shows at once without loading
    // the files again. A text missing in that language gives an empty string.
    auto it = texts.find(DialogueSystem::getInstance()->getLanguage());
    return it == texts.end() ? std::string() : it->second;
}

std::string DialogueSystem::DialogEntry::getDialogBoxStyle() const {
    // Style 1, location 2 and actor 5 give "1_2_5".
    return qk::Tools::format("%d_%d_%d", style, location, actor);
}

const DialogueSystem::DialogEntry* DialogueSystem::Conversation::findDialogEntry(int entryId) const {
    // If two entries share an id, the first in file order is returned.
    for (const DialogEntry& entry : entries) {
        if (entry.id == entryId) return &entry;
    }
    return nullptr;
}

DialogueSystem::~DialogueSystem() {
    // The scheduled loading step captures this, so it must not outlive the object. The director
    // may already be gone at shutdown, hence the test.
    if (eng::Director::instance()) scheduler()->unscheduleAllForTarget(this);
}

void DialogueSystem::load() {
    // A second load starts over rather than appending to the first.
    scheduler()->unschedule(kLoadKey, this);
    _nextChapter = 0;
    _chapters.clear();
    _finished.clear();
    _chapterRows.clear();
    _endPoints.clear();
    _remote = std::make_unique<DialogueRemote>();
    // Must be done before any chapter is parsed, because parseLocalization matches field titles
    // against this table.
    copyLanguageTable();
    auto* data = vesk::RunDataManager::getInstance();
    if (auto* plot = data->getRunData<vesk::RDPlot>()) {
        _chapterRows = plot->getAllChapters();
        _endPoints = plot->getAllChapterEndPoints();
    }
    // The test also keeps size() - 1 below from wrapping to a huge count when there are no
    // chapters.
    if (!_chapterRows.empty()) {
        // One less than the row count is passed, 2 for three chapters. loadStep does nothing once
        // the rows are used up, so a surplus run would do no harm.
        scheduler()->schedule([this](float) { loadStep(); }, this, kLoadInterval,
                              static_cast<unsigned>(_chapterRows.size() - 1), 0, false, kLoadKey);
    }
    _choices = readRecords(kChoiceKey);
    for (const std::vector<int>& record : readRecords(kOverKey)) {
        // A record is chapter, conversation, state; shorter ones are skipped so the indexing below
        // stays in range. If a pair occurs twice, the later record wins.
        if (record.size() < 3) continue;
        _finished[{record[0], record[1]}] = record[2];
    }
    reloadLanguage();
    // Needs _endPoints, which was filled above.
    checkMapChapterPoint();
}

void DialogueSystem::copyLanguageTable() {
    if (auto* languages = vesk::RunDataManager::getInstance()->getRunData<vesk::RDLanguage>()) {
        _languages = languages->getAllLanguage();
    }
}

void DialogueSystem::loadStep() {
    if (_nextChapter < 0 || static_cast<std::size_t>(_nextChapter) >= _chapterRows.size()) return;
    const vesk::Chapter& row = _chapterRows[static_cast<std::size_t>(_nextChapter)];
    ++_nextChapter;
    Chapter chapter;
    // The result is deliberately not tested: a chapter that fails to load is still pushed, empty.
    // Skipping it would shift every later index away from _chapterRows and from the saved records.
    initWithFile(row.file, chapter);
    _chapters.push_back(std::move(chapter));
}

// On a missing, empty or oversized file it logs, returns false and leaves chapter as it was.
bool DialogueSystem::initWithFile(const std::string& file, Chapter& chapter) const {
    const eng::Data bytes = eng::FileUtils::instance()->readBytes(file);
    if (bytes.empty() || bytes.size() > kMaxFileBytes) {
        eng::logAt(eng::LogLevel::Warning, "story", "chapter file %.256s is missing or too large", file.c_str());
        return false;
    }
    return initWithText(std::string(bytes.begin(), bytes.end()), chapter);
}

bool DialogueSystem::initWithText(const std::string& text, Chapter& chapter) const {
    // Preserving whitespace keeps the leading and trailing spaces of dialogue texts.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // The size is tested here as well, since this method can be given text that did not come
    // through initWithFile. Parsing the whole document before reading any of it means a broken
    // file adds nothing to chapter.
    if (text.size() > kMaxFileBytes || doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        eng::logAt(eng::LogLevel::Warning, "story", "a chapter file does not parse");
        return false;
    }
    const XMLElement* root = doc.RootElement();
    const XMLElement* assets = root ? root->FirstChildElement("Assets") : nullptr;
    if (!assets) return false;
    parseActors(assets, chapter);
    parseConversations(assets, _languages, chapter);
    return true;
}

// Rewrites both lists in full. A finished entry (0, 3) with state 1 becomes the record {0, 3, 1},
// the shape load() reads back.
void DialogueSystem::save() {
    std::vector<std::vector<int>> finished;
    for (const auto& [key, state] : _finished) finished.push_back({key.first, key.second, state});
    auto* store = eng::UserStore::instance();
    store->setString(kChoiceKey, qk::Tools::toString(_choices));
    store->setString(kOverKey, qk::Tools::toString(finished));
}

void DialogueSystem::reloadLanguage() {
    _language = UserManager::getInstance()->getUserExtendRef()->getLanguage();
}

int DialogueSystem::getLanguage() {
    reloadLanguage();
    return _language;
}

vesk::Language DialogueSystem::getlanguageRD() {
    // A negative language index is treated as 0, while one past the table gives a
    // default-constructed language.
    const int index = std::max(0, getLanguage());
    if (static_cast<std::size_t>(index) >= _languages.size()) return {};
    return _languages[static_cast<std::size_t>(index)];
}

// Returns the stored option, or -1 if nothing was picked. The first matching record wins, and
// records too short to hold all four numbers are passed over.
int DialogueSystem::checkOptionsIsSelect(int chapter, int conversation, int choiceNumber) const {
    for (const std::vector<int>& r : _choices) {
        if (r.size() < 4) continue;
        if (r[_posChapter] == chapter && r[_posConversation] == conversation && r[_posChoice] == choiceNumber) {
            return r[_posOption];
        }
    }
    return -1;
}

void DialogueSystem::setOptionsIsSelect(int chapter, int conversation, int choiceNumber, int option) {
    // The order matters twice: it must agree with the _pos indexes used for reading and with the
    // order in which DialogueSetChooseInfo takes its values.
    const std::vector<int> choice{chapter, conversation, choiceNumber, option};
    for (const std::vector<int>& r : _choices) {
        // The same pick again is neither sent nor stored, so replaying a conversation with the
        // same answers does not report them twice.
        if (r.size() >= 4 && std::equal(choice.begin(), choice.end(), r.begin())) return;
    }
    // With the list full, a new pick is dropped entirely: it does not reach the server either.
    if (_choices.size() >= kMaxStoredRecords) return;
    pushChooseToRemote(choice);
    _choices.push_back(choice);
    save();
}

void DialogueSystem::pushChooseToRemote(const std::vector<int>& choice) {
    // The remote exists only after load(); before that the pick is just kept locally.
    if (_remote) _remote->setChoose(DialogueSetChooseInfo(choice));
}

// Returns -1 when no state was ever recorded for the pair, which keeps that case apart from a
// recorded 0.
int DialogueSystem::checkConversationOver(int chapter, int conversation) const {
    auto it = _finished.find({chapter, conversation});
    return it == _finished.end() ? -1 : it->second;
}

void DialogueSystem::setConversationOver(int chapter, int conversation, int state) {
    _finished[{chapter, conversation}] = state;
    save();
}

// Searches the chapters parsed so far, so a level of a chapter still waiting for loadStep is not
// found. The first match in chapter and file order wins. The pointer refers into _chapters and is
// invalid once load() clears them.
std::pair<int, const DialogueSystem::Conversation*> DialogueSystem::findConversation(int level) const {
    for (std::size_t c = 0; c < _chapters.size(); ++c) {
        for (const Conversation& conversation : _chapters[c].conversations) {
            if (conversation.triggerLevel == level) return {static_cast<int>(c), &conversation};
        }
    }
    return {-1, nullptr};
}

int DialogueSystem::checkConversationOver(int level) const {
    const auto [chapter, conversation] = findConversation(level);
    // -2 means that no loaded conversation belongs to the level; -1 from the call below means
    // there is one without a recorded state.
    if (!conversation) return -2;
    return checkConversationOver(chapter, conversation->id);
}

bool DialogueSystem::checkLevelHaveDialogue(int level) const { return findConversation(level).second != nullptr; }

int DialogueSystem::checkChapterOver(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _chapterRows.size()) return 0;
    // A chapter's state is that of its last conversation, named by lastId in the table. The
    // chapter file need not be parsed yet for this.
    return checkConversationOver(index, _chapterRows[static_cast<std::size_t>(index)].lastId);
}

// Counts finished chapters from the start and stops at the first gap: states 1, 1, -1, 1 give 2.
int DialogueSystem::getOverChapterCount() const {
    int count = 0;
    while (static_cast<std::size_t>(count) < _chapterRows.size() && checkChapterOver(count) == 1) ++count;
    return count;
}

const DialogueSystem::Actor* DialogueSystem::getActor(int chapter, int actorId) const {
    if (chapter < 0 || static_cast<std::size_t>(chapter) >= _chapters.size()) return nullptr;
    for (const Actor& actor : _chapters[static_cast<std::size_t>(chapter)].actors) {
        if (actor.id == actorId) return &actor;
    }
    return nullptr;
}

// The option is 0-based, as in DialogueResultInfo. The text is empty while the reply is
// outstanding, after a failed one, and for a choice the server did not list.
std::string DialogueSystem::getChoose(int chapter, int conversation, int choiceNumber, int option) const {
    const DialogueResultInfo* result = _remote ? _remote->getChoose({chapter, conversation}) : nullptr;
    if (!result) return {};
    auto dialogue = result->choices.find(choiceNumber);
    if (dialogue == result->choices.end()) return {};
    auto text = dialogue->second.find(option);
    return text == dialogue->second.end() ? std::string() : text->second;
}

void DialogueSystem::run(int level, bool withIntro) { run(level, withIntro, nullptr); }

// onClosed is called at once when there is nothing to play or the form cannot be used, and
// otherwise when the form exits. A caller can therefore continue its flow from the callback in
// either case.
void DialogueSystem::run(int level, bool withIntro, std::function<void()> onClosed) {
    const auto [chapter, conversation] = findConversation(level);
    if (!conversation || conversation->entries.empty()) {
        if (onClosed) onClosed();
        return;
    }
    // Asked for before the form opens, to give the reply time to arrive before the first choice is
    // shown. It also drops the answer from an earlier run.
    if (_remote) _remote->loadChoose({chapter, conversation->id});
    qk::UIBase* form = qk::UIManager::getInstance()->popUpFormByName("perform", false);
    auto* player = dynamic_cast<Player*>(form);
    if (!player) {
        // A form that did pop up but is no Player cannot show the dialogue, so it is taken down
        // again instead of staying on screen.
        if (form) qk::UIManager::getInstance()->removePopUpFormByName("perform");
        eng::logAt(eng::LogLevel::Warning, "story", "the dialogue form cannot pop up");
        if (onClosed) onClosed();
        return;
    }
    player->initWithConversation(chapter, conversation, withIntro);
    player->initLabel(chapter);
    // Captures the callback by value, because this function has returned long before the form
    // closes.
    if (onClosed) form->nodeExitDelegate.add([onClosed](qk::UIBase*) { onClosed(); });
}

void DialogueSystem::checkMapChapterPoint() {
    UserManager* user = UserManager::getInstance();
    UserExtendRef* extend = user->getUserExtendRef();
    const int top = user->getTopLevelId();
    for (const vesk::ChapterEndPoint& point : _endPoints) {
        // An end point counts only once the top level is beyond it: for level 20, top 20 is
        // skipped and top 21 passes. Areas already marked are skipped too, so repeated loads do
        // not send the event again.
        if (point.level >= top || extend->areaIsOver(point.areaIndex)) continue;
        extend->setAreaOver(point.areaIndex, true);
        VelaSDK::trackEvent(qk::Tools::format("chapter%d_unlock", point.chapter));
    }
}
