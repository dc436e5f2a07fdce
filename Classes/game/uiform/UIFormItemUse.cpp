/*
 * Asks the player to cancel or confirm the use of a booster and passes the choice to callbacks.
 * The constructor ties the buttons to cancel and confirm; initWithProp then supplies the booster
 * and both callbacks and opens a new round. Either choice goes through answered, which ends the
 * round, so a second tap or direct call does nothing until initWithProp runs again.
 */
#include "game/uiform/UIFormItemUse.h"

#include "app/runData/RDPropRecords.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "veskCore/component/ui/controls/UIAniBox.h"

namespace vesk {
namespace {

constexpr const char* kButtons[] = {"bt2", "bt3", "bt4"};

void setAnimation(qk::UIBase* form, const char* name, const qk::AnimationID& id) {
    if (auto* box = dynamic_cast<qk::UIAniBox*>(form->getChildByName(name))) box->setAnimationID(id);
}

} // namespace

UIFormItemUse::UIFormItemUse(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt3", [this](qk::UIBase*) { cancel(); });
    onTap(this, "bt4", [this](qk::UIBase*) { cancel(); });
    onTap(this, "bt2", [this](qk::UIBase*) { confirm(); });
}

void UIFormItemUse::initWithProp(const Prop* prop, Answer cancel, Answer confirm) {
    // Only the pointer is kept, so the Prop must stay alive while the form uses it; confirm reads
    // its id later.
    _prop = prop;
    _cancel = std::move(cancel);
    _confirm = std::move(confirm);
    _answered = false;
    if (prop) {
        setLabelText(this, "tb5", prop->name);
        setLabelText(this, "tb4", prop->text4);
        setAnimation(this, "tb3", prop->icon);
        setAnimation(this, "or6", prop->anim5);
    }
    // A null prop isn't the swap, so it gets both cancel and confirm.
    const bool swap = prop && prop->id == kForcedSwap;
    widgets::setVisible(getChildByName("bt3"), swap);
    widgets::setVisible(getChildByName("bt4"), !swap);
    widgets::setVisible(getChildByName("bt2"), !swap);
    for (const char* name : kButtons) {
        if (qk::UIBase* button = getChildByName(name)) button->setEnableUserTouch(true);
    }
}

void UIFormItemUse::answered() {
    _answered = true;
    for (const char* name : kButtons) {
        if (qk::UIBase* button = getChildByName(name)) button->setEnableUserTouch(false);
    }
}

void UIFormItemUse::cancel() {
    if (_answered) return;
    answered();
    // The answer may remove this form.
    Answer answer = _cancel;
    if (answer) answer();
}

void UIFormItemUse::confirm() {
    // confirm is public, so the swap is refused here as well as by hiding the button.
    if (_answered || (_prop && _prop->id == kForcedSwap)) return;
    answered();
    TaskSystemManager::getInstance()->collectElem(kBoosterTask);
    // Copied for the same reason as in cancel.
    Answer answer = _confirm;
    if (answer) answer();
}

} // namespace vesk
