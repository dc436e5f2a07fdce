/*
 * Keeps the reminder switch, copies it to the user's extended record, and lets both buttons of the
 * notice form turn it on.
 */
#include "game/meta/RecallSystem.h"

#include "game/uiform/FormTap.h"
#include "profile/UserManager.h"

void RecallSystem::setRecallButtonState(bool on) {
    if (on != _on) pushAllMessages();
    _on = on;
    UserManager::getInstance()->getUserExtendRef()->setRecallButtonState(on);
}

void RecallSystem::pushAllMessages() {
    ++pushesForTests;
    for (auto& [type, function] : _functions) {
        _scheduled.erase(type);
        // A type with an empty function ends up unscheduled, as its old entry was erased just
        // above.
        if (_on && function) {
            function();
            _scheduled.insert(type);
        }
    }
}

namespace vesk {

UIFormRecallNotice::UIFormRecallNotice(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    for (const char* name : {"bt1", "bt2"}) {
        onTap(this, name, [this](qk::UIBase*) {
            setTouchEnable(false);
            RecallSystem::getInstance()->setRecallButtonState(true);
        });
    }
}

} // namespace vesk
