/*
 * Sends story picks to the server and fetches the texts that show how players chose. A request
 * goes out through Network, and its reply comes back to onSetReply or onGetReply, which log it and
 * check it with the shared helpers. Only a get reply changes state: its parsed result goes into
 * _answers, where getChoose finds it by chapter and curtain. The mutex guards that map, and _alive
 * tells a late callback whether the object still exists. Option numbers are 0-based on this side
 * and 1-based on the server's.
 */
#include "game/story/DialogueRemote.h"

#include <tuple>

#include "eng/Http.h"
#include "eng/Log.h"
#include "profile/StoredList.h"
#include "profile/net/Network.h"
#include "veskCore/component/JsonUtils.h"
#include "veskCore/component/Tools.h"

namespace {

// Lets the constructors below accept short records: an index past the end reads as 0.
int valueAt(const std::vector<int>& values, std::size_t i) { return i < values.size() ? values[i] : 0; }

// The number after the first "_" of a member name; false without one.
bool numberAfterUnderscore(const std::string& name, int& out) {
    // Everything after the first underscore must parse as the number, so "choice_3" gives 3. On
    // failure out keeps its old value.
    const std::size_t at = name.find('_');
    if (at == std::string::npos) return false;
    int32_t value = 0;
    if (!StoredList::parseWholeInt(name.substr(at + 1), value)) return false;
    out = value;
    return true;
}

// The server's text is shown as plain text; a cut never splits a letter.
std::string capText(const std::string& text) {
    if (text.size() <= DialogueRemote::kMaxTextBytes) return text;
    // A UTF-8 byte of the form 10xxxxxx continues a letter, so the cut moves back until it stands
    // on a letter's first byte. With 22 letters of 3 bytes, byte 64 is inside the letter starting
    // at 63, so 63 bytes or 21 letters remain.
    std::size_t end = DialogueRemote::kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string requestTag(eng::HttpResponse* response) {
    return response && response->getHttpRequest() ? response->getHttpRequest()->getTag() : "";
}

struct ReplyStart {
    int code = -1;
    std::string body;
};

// A null response gives code -1 and an empty body, so callers need only compare the code with 200.
ReplyStart logReplyStart(const char* what, eng::HttpResponse* response) {
    ReplyStart start;
    start.code = response ? static_cast<int>(response->getResponseCode()) : -1;
    const std::string info = requestTag(response);
    const std::string error = response ? response->getErrorBuffer() : "";
    eng::log("%s  code:%d  info : %.256s  errorinfo: %.256s", what, start.code, info.c_str(), error.c_str());
    // No null check is needed here, since a null response has already set the code to -1.
    if (start.code == 200) start.body = response->getResponseDataString();
    return start;
}

// Parses a reply body and reads its "status" and "msg", logging as the
// request's name; false when either is missing or the body is no JSON object.
bool readStatus(const char* what, const std::string& body, rapidjson::Document& doc, int& status, std::string& msg) {
    // The size is tested first so that an oversized body is never parsed.
    if (body.size() > DialogueRemote::kMaxReplyBytes || !rapidjson::Utils::read(body, doc) || !doc.IsObject()) {
        eng::log("%s server error", what);
        return false;
    }
    if (!rapidjson::Utils::read(doc, "status", status) || !rapidjson::Utils::read(doc, "msg", msg)) {
        eng::log("%s error:%.512s", what, body.c_str());
        return false;
    }
    eng::log("%s status:%d msg:%.256s", what, status, msg.c_str());
    return true;
}

} // namespace

DialogueRequestInfo::DialogueRequestInfo(const std::vector<int>& values)
    : chapterId(valueAt(values, 0)), curtainId(valueAt(values, 1)) {}

// Orders by chapter and then by curtain, as the key of the _answers map needs; (1, 9) comes before
// (2, 1).
bool DialogueRequestInfo::operator<(const DialogueRequestInfo& other) const {
    return std::tie(chapterId, curtainId) < std::tie(other.chapterId, other.curtainId);
}

std::string DialogueRequestInfo::toString() const {
    return qk::Tools::format("chapterId=%d,curtainId=%d", chapterId, curtainId);
}

DialogueSetChooseInfo::DialogueSetChooseInfo(const std::vector<int>& values)
    : chapterId(valueAt(values, 0)), curtainId(valueAt(values, 1)), dialogue(valueAt(values, 2)),
      value(valueAt(values, 3)) {}

std::string DialogueSetChooseInfo::toString() const {
    return qk::Tools::format("chapterId=%d,curtainId=%d,dialogue=%d,value=%d", chapterId, curtainId, dialogue, value);
}

void DialogueRemote::setChoose(const DialogueSetChooseInfo& info) {
    // The callback may run after this object is gone. The weak pointer is tested before any member
    // is touched through this.
    std::weak_ptr<bool> alive = _alive;
    // The server counts options from 1, so option 0 is sent as 1. readChooseReply takes the 1 off
    // again.
    Network::setChoose(info.chapterId, info.curtainId, info.dialogue, info.value + 1,
                       [this, alive](eng::HttpClient*, eng::HttpResponse* response) {
                           if (alive.lock()) onSetReply(response);
                       });
}

void DialogueRemote::loadChoose(const DialogueRequestInfo& info) {
    {
        // The lock ends with this block, before the request goes out. The reply handler takes the
        // same non-recursive mutex, so holding it across the call would deadlock if a reply were
        // delivered inside it.
        std::lock_guard<std::mutex> hold(_lock);
        _answers.erase(info);
    }
    std::weak_ptr<bool> alive = _alive;
    Network::resqustChoose(info.chapterId, info.curtainId,
                           [this, alive, info](eng::HttpClient*, eng::HttpResponse* response) {
                               if (alive.lock()) onGetReply(info, response);
                           });
}

// The result points into the map itself. Map nodes do not move, so storing answers for other
// conversations leaves it valid.
const DialogueResultInfo* DialogueRemote::getChoose(const DialogueRequestInfo& info) const {
    std::lock_guard<std::mutex> hold(_lock);
    auto it = _answers.find(info);
    return it == _answers.end() ? nullptr : &it->second;
}

// The reply is only logged. Nothing is retried and no stored answer changes, whatever the outcome.
void DialogueRemote::onSetReply(eng::HttpResponse* response) {
    std::lock_guard<std::mutex> hold(_lock);
    const ReplyStart start = logReplyStart("DialogueRemoteSetChoose", response);
    if (start.code != 200) {
        eng::log("DialogueRemoteSetChoose connect timeout");
        return;
    }
    eng::log("DialogueRemoteSetChoose info : %.256s json:%.512s", requestTag(response).c_str(),
             start.body.c_str());
    rapidjson::Document doc;
    int status = 0;
    std::string msg;
    if (!readStatus("DialogueRemoteSetChoose", start.body, doc, status, msg)) return;
    if (status == 1 && msg == "success") {
        eng::log("DialogueRemoteSetChoose Success status:%d msg:%.256s", status, msg.c_str());
    }
}

// Expects "data" to hold one object per dialogue, each holding its options, with the numbers taken
// from the member names. {"d_2": {"o_1": "40%"}} ends up as choices[2][0] = "40%". Members of
// another shape are skipped without failing the whole reply.
bool DialogueRemote::readChooseReply(const std::string& body, DialogueResultInfo& result) {
    rapidjson::Document doc;
    int status = 0;
    std::string msg;
    if (!readStatus("DialogueRemoteGetChoose", body, doc, status, msg)) return false;
    auto data = doc.FindMember("data");
    if (status != 1 || data == doc.MemberEnd() || !data->value.IsObject()) return false;
    std::size_t dialogues = 0;
    for (const auto& outer : data->value.GetObject()) {
        int dialogue = 0;
        if (!outer.value.IsObject() || !numberAfterUnderscore(outer.name.GetString(), dialogue)) continue;
        // Only members that passed the test above count towards the cap.
        if (dialogues++ >= kMaxDialogues) break;
        std::map<int, std::string>& options = result.choices[dialogue];
        for (const auto& inner : outer.value.GetObject()) {
            int value = 0;
            std::string text;
            // Values below 1 are refused so that the 0-based key stored below cannot be negative.
            if (!numberAfterUnderscore(inner.name.GetString(), value) || value < 1 ||
                !rapidjson::Utils::read(inner.value, text)) {
                continue;
            }
            // Leaves this dialogue's options only; the outer loop goes on with the next dialogue.
            if (options.size() >= kMaxOptions) break;
            options[value - 1] = capText(text);
        }
    }
    return true;
}

void DialogueRemote::onGetReply(const DialogueRequestInfo& info, eng::HttpResponse* response) {
    std::lock_guard<std::mutex> hold(_lock);
    const ReplyStart start = logReplyStart("DialogueRemoteGetChoose", response);
    if (start.code != 200) {
        eng::log("DialogueRemoteGetChoose connect timeout");
        return;
    }
    eng::log("DialogueRemoteGetChoose info : %.256s json:%.512s", requestTag(response).c_str(),
             start.body.c_str());
    DialogueResultInfo result;
    result.chapterId = info.chapterId;
    result.curtainId = info.curtainId;
    // The reply is parsed into a local result and stored only if usable. After a bad one getChoose
    // keeps returning null, because loadChoose has already dropped the old answer.
    if (readChooseReply(start.body, result)) _answers[info] = std::move(result);
}
