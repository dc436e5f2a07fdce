/*
 * Small helpers for forms that tolerate missing parts: a null node, an absent child or a control
 * of another class makes a call do nothing or return null. putItemIcon looks up the item's record
 * and hands its animation to putAnimation.
 */
#include "game/uiform/EventFormKit.h"

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace eventkit {

void show(qk::UIBase* root, const std::string& name, bool visible) {
    if (!root) return;
    if (qk::UIBase* node = root->getChildByName(name)) node->setVisible(visible);
}

void enable(qk::UIBase* button, bool on) {
    if (!button) return;
    button->setVisible(on);
    button->setEnableUserTouch(on);
}

eng::Node* putAnimation(qk::UIBase* holder, const qk::AnimationID& id, bool empty, int z) {
    if (!holder) return nullptr;
    // The holder is emptied before the load, so an animation that fails to load leaves it empty.
    if (empty) holder->removeAllChildren();
    qk::AniPlayer* player = qk::AniPlayer::create(id);
    if (!player) return nullptr;
    player->setPosition(eng::Vec2(0, 0));
    holder->addChild(player, z);
    return player;
}

eng::Node* putItemIcon(qk::UIBase* holder, int item, bool grey) {
    if (!holder) return nullptr;
    // Emptied before the lookup, so an unknown item does not keep the previous icon.
    holder->removeAllChildren();
    const auto* items = vesk::RunDataManager::getInstance()->getRunData<vesk::RDItemData>();
    const vesk::Item* record = items ? items->getItemById(item) : nullptr;
    if (!record) return nullptr;
    return putAnimation(holder, grey ? record->anim8 : record->icon, false);
}

void setBar(qk::UIBase* bar, float percent) {
    // The cast gives null for a null bar as well as for another control.
    if (auto* progress = dynamic_cast<qk::UIProgressBar*>(bar)) progress->setPercent(percent, true);
}

} // namespace eventkit
