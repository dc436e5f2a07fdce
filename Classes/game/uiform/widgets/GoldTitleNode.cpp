/*
 * Shows the player's gold in a bar that keeps its text current while it is in the running scene.
 * init builds the controls and writes the first text; onEnter then registers the same refresh for
 * the gold event and onExit cancels it, with _control as the key both times. The amount is read
 * from UserManager on each refresh, so the node keeps no balance of its own.
 */
#include "game/uiform/widgets/GoldTitleNode.h"

#include "game/meta/UIFormShops.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/UIManager.h"

GoldTitleNode* GoldTitleNode::create() {
    auto* node = new GoldTitleNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool GoldTitleNode::init() {
    if (!eng::Node::init()) return false;
    _control = widgets::createControl(kForm, "or12");
    if (!_control) return false;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
    _label = widgets::child(_control, "tb2");
    _add = widgets::child(_control, "bt2");
    widgets::setVisible(widgets::child(_control, "or4"), true);
    widgets::setVisible(widgets::child(_control, "or11"), false);
    if (_add) {
        _add->setTouchEndCallback([](qk::UIBase*) {
            auto* shop = qk::UIManager::getInstance()->popUpFormByNameTo<vesk::UIFormGoldShop>(kShopForm, true);
            if (shop) shop->setFormPopWithClick();
        });
    }
    refresh();
    return true;
}

void GoldTitleNode::onEnter() {
    eng::Node::onEnter();
    // The closure holds a bare this, so the registration has to end in onExit, before the node can
    // go away.
    if (_control) qk::UIManager::getInstance()->registerUIRefreshFunctionWithName("RefreshGolds", _control, [this] { refresh(); });
}

void GoldTitleNode::onExit() {
    if (_control) qk::UIManager::getInstance()->removeUIRefreshByNameFunction(_control);
    eng::Node::onExit();
}

void GoldTitleNode::setAddBtnEnable(bool touch, bool shown) {
    if (_add) {
        _add->setEnableUserTouch(touch);
        _add->setVisible(shown);
    }
    widgets::setVisible(widgets::child(_control, "or4"), shown);
    widgets::setVisible(widgets::child(_control, "or11"), !shown);
}

void GoldTitleNode::refresh() { widgets::setText(_label, goldText(UserManager::getInstance()->getGolds())); }

std::string GoldTitleNode::goldText(int32_t golds) {
    if (golds < kThousandsFrom) return std::to_string(golds);
    // Integer division drops the remainder: 100000 gives "100k" and 123999 gives "123k".
    return std::to_string(golds / 1000) + "k";
}
