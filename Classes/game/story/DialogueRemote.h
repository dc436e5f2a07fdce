#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {
class HttpResponse;
}

// One conversation of one chapter, as the server names it (a curtain).
struct DialogueRequestInfo {
    int chapterId = 0;
    int curtainId = 0;

    DialogueRequestInfo() = default;
    DialogueRequestInfo(int chapter, int curtain) : chapterId(chapter), curtainId(curtain) {}
    // Missing values stay 0.
    explicit DialogueRequestInfo(const std::vector<int>& values);
    bool operator<(const DialogueRequestInfo& other) const;
    std::string toString() const;
};

// One pick: the value is the 0-based option index.
struct DialogueSetChooseInfo {
    int chapterId = 0;
    int curtainId = 0;
    int dialogue = 0;
    int value = 0;

    DialogueSetChooseInfo() = default;
    explicit DialogueSetChooseInfo(const std::vector<int>& values);
    std::string toString() const;
};

// How all players chose in one conversation: dialogue (choice number) ->
// option index (0-based) -> the text to show.
struct DialogueResultInfo {
    int chapterId = 0;
    int curtainId = 0;
    std::map<int, std::map<int, std::string>> choices;
};

// The server's copy of the story choices and its statistics of them.
class DialogueRemote {
public:
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr std::size_t kMaxDialogues = 64;
    static constexpr std::size_t kMaxOptions = 16;
    static constexpr std::size_t kMaxTextBytes = 64;

    void setChoose(const DialogueSetChooseInfo& info);
    // Drops the stored answer of the conversation, then asks again.
    void loadChoose(const DialogueRequestInfo& info);
    // Null when no answer is stored. The pointer lives until the next reply
    // or request for the same conversation.
    const DialogueResultInfo* getChoose(const DialogueRequestInfo& info) const;

    // Reads a get reply's body into result.choices; false when it holds no
    // usable answer (bad JSON, no status or msg, status other than 1, no data).
    static bool readChooseReply(const std::string& body, DialogueResultInfo& result);

private:
    void onSetReply(eng::HttpResponse* response);
    void onGetReply(const DialogueRequestInfo& info, eng::HttpResponse* response);

    mutable std::mutex _lock;
    // Replies that arrive after the remote is gone find this expired.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<DialogueRequestInfo, DialogueResultInfo> _answers;
};
