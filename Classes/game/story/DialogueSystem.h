#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RDStoryRecords.h"
#include "game/story/DialogueRemote.h"
#include "veskCore/component/SingletonT.h"

namespace qk {
class UIBase;
}

// The story: chapter files parsed one per 0.1 s after load, conversation
// states and the player's option choices in the store.
class DialogueSystem : public qk::SingletonT<DialogueSystem> {
    friend class qk::SingletonT<DialogueSystem>;

public:
    static constexpr const char* kChoiceKey = "UserDefault_ChapterSelect";
    static constexpr const char* kOverKey = "UserDefault_ChapterShowOver";
    static constexpr int kDialogueTextLanguage = 8;
    static constexpr float kLoadInterval = 0.1f;

    // Caps on what one chapter file may hold.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxActors = 256;
    static constexpr std::size_t kMaxConversations = 1024;
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxFields = 64;
    static constexpr std::size_t kMaxLinks = 16;
    static constexpr std::size_t kMaxListItems = 32;
    // Caps on the stored lists.
    static constexpr std::size_t kMaxStoredRecords = 4096;

    struct Actor {
        int id = 0;
        std::string name;
        std::vector<std::string> pictures;  // skeleton file, default animation, default skin
        bool isLeader = false;
    };

    struct DialogEntry {
        int id = 0;
        int style = 0;         // 0 line, 1 option list, 2 two picture options, 3 cut-scene
        int shaderStyle = -1;  // -1 plain fade
        int textBox = 0;
        int location = 0;  // 0 left, 1 narration, 2 right
        int actor = -1;    // -1: the entry names no actor
        std::map<int, std::string> texts;  // by language index
        std::vector<int> links;
        std::string item;
        std::string background;
        std::string audio;
        bool skip = false;
        std::vector<std::string> cutScenes;
        std::vector<std::string> textColors;
        std::vector<std::string> expressions;
        std::vector<std::string> actions;

        std::string getDialogueText() const;
        std::string getDialogBoxStyle() const;
    };

    struct Conversation {
        int id = 0;
        int triggerLevel = 0;
        std::vector<DialogEntry> entries;

        const DialogEntry* findDialogEntry(int id) const;
    };

    struct Chapter {
        std::vector<Actor> actors;
        std::vector<Conversation> conversations;
    };

    // The form that plays a conversation ("perform").
    class Player {
    public:
        virtual ~Player() = default;
        virtual void initWithConversation(int chapter, const Conversation* conversation, bool withIntro) = 0;
        virtual void initLabel(int chapter) = 0;
    };

    ~DialogueSystem() override;

    void load();
    // The language table's font files and text-field titles, as load takes them.
    void copyLanguageTable();
    void save();
    // Parses a chapter file; a missing or unreadable file leaves chapter empty.
    bool initWithFile(const std::string& file, Chapter& chapter) const;
    // The same from the file's text.
    bool initWithText(const std::string& text, Chapter& chapter) const;

    void reloadLanguage();
    int getLanguage();
    vesk::Language getlanguageRD();
    void setLanguage(int language) { _language = language; }

    int checkOptionsIsSelect(int chapter, int conversation, int choiceNumber) const;
    void setOptionsIsSelect(int chapter, int conversation, int choiceNumber, int option);
    int checkConversationOver(int chapter, int conversation) const;
    void setConversationOver(int chapter, int conversation, int state);
    int checkConversationOver(int level) const;
    bool checkLevelHaveDialogue(int level) const;
    int checkChapterOver(int index) const;
    int getOverChapterCount() const;
    const Actor* getActor(int chapter, int actorId) const;
    std::string getChoose(int chapter, int conversation, int choiceNumber, int option) const;

    // Every chapter file of the load has been parsed (also before any load).
    bool chaptersParsed() const { return static_cast<std::size_t>(_nextChapter) >= _chapterRows.size(); }
    void run(int level, bool withIntro);
    void run(int level, bool withIntro, std::function<void()> onClosed);

    void checkMapChapterPoint();

    const std::deque<Chapter>& getChapters() const { return _chapters; }
    const std::vector<std::vector<int>>& getChoices() const { return _choices; }
    const std::map<std::pair<int, int>, int>& getFinished() const { return _finished; }
    DialogueRemote* getRemote() const { return _remote.get(); }

private:
    DialogueSystem() = default;

    void loadStep();
    void pushChooseToRemote(const std::vector<int>& choice);
    // The first conversation with that trigger level and its chapter index.
    std::pair<int, const Conversation*> findConversation(int level) const;

    int _nextChapter = 0;
    // A deque, so conversations handed to the form stay put while later
    // chapters are appended.
    std::deque<Chapter> _chapters;
    std::map<std::pair<int, int>, int> _finished;
    std::vector<std::vector<int>> _choices;
    int _language = -1;
    std::vector<vesk::Language> _languages;
    std::unique_ptr<DialogueRemote> _remote;
    std::vector<vesk::Chapter> _chapterRows;
    std::vector<vesk::ChapterEndPoint> _endPoints;

    int _posChapter = 0;
    int _posConversation = 1;
    int _posChoice = 2;
    int _posOption = 3;
    int _posState = 2;
};
