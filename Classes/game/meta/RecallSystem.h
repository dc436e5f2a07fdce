#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "veskCore/component/SingletonT.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

using RecallType = int;

// The reminder notifications' opt-in switch. No reminder is registered in
// this game, so scheduling has nothing to send.
class RecallSystem : public qk::SingletonT<RecallSystem> {
public:
    void setRecallButtonState(bool on);
    bool getRecallButtonState() const { return _on; }
    void pushAllMessages();

    int pushesForTests = 0;

private:
    friend class qk::SingletonT<RecallSystem>;
    RecallSystem() = default;

    bool _on = false;
    std::map<RecallType, std::string> _messages;
    std::set<RecallType> _scheduled;
    std::map<RecallType, std::function<void()>> _functions;
};

namespace vesk {

// The notice form "notice": either button opts in.
class UIFormRecallNotice : public qk::CreateSimpleT<UIFormRecallNotice, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "notice";
    explicit UIFormRecallNotice(const qk::CustomControlCreateFuncParameters& parameters);
};

} // namespace vesk
