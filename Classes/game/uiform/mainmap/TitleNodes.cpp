/*
 * Shows the player's lives in the top bar and keeps them in step with the recovery timer. init
 * binds the child controls by name, then registers two refresh callbacks: "UpdateTimerUI" polls
 * the recovery manager's mode and countdown, while "RefreshLife" re-reads the energy and redraws.
 * The number and the full state are drawn from _energyShown, so that copy has to be updated before
 * updateView or showLives is called.
 */
#include "game/uiform/mainmap/TitleNodes.h"

#include "app/CommonTools.h"
#include "game/uiform/FormTap.h"
#include "game/meta/UIFormShops.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace {
// A layout may lack a child, so these helpers ignore a null node; setText also ignores a node that
// is no label.
void show(qk::UIBase* node, bool visible) {
    if (node) node->setVisible(visible);
}
void setText(qk::UIBase* node, const std::string& text) {
    if (auto* label = dynamic_cast<qk::UILabelBase*>(node)) label->setString(text);
}
qk::UIBase* child(qk::UIBase* control, const char* name) { return control ? control->getChildByName(name) : nullptr; }
} // namespace

EnergyTitleNode* EnergyTitleNode::create() {
    return eng::finishCreate(new EnergyTitleNode(), [](EnergyTitleNode* n) { return n->init(); });
}

bool EnergyTitleNode::init() {
    if (!eng::Node::init()) return false;
    _control = qk::UIManager::getInstance()->createUIControlByNameBase("top_ui", "or8", true);
    if (_control) {
        _control->setPosition(eng::Vec2(0, 0));
        addChild(_control);
    }
    _countdown = child(_control, "tb7");
    _full = child(_control, "tb8");
    _lives = child(_control, "tb9");
    _infinite = child(_control, "or11");
    _add = child(_control, "bt4");
    if (_add) _add->setTouchEndCallback([](qk::UIBase*) { CommonTools::popUp<qk::UIBase>("life_shop"); });
    _energyShown = UserManager::getInstance()->getEnergy();
    updateView();
    if (_control) {
        // The callbacks are registered for the control and hold the node weakly, so a call after
        // the node is gone does nothing.
        eng::WeakRef<EnergyTitleNode> self(this);
        qk::UIManager* ui = qk::UIManager::getInstance();
        ui->registerUIRefreshFunctionWithName("UpdateTimerUI", _control, [self] {
            if (EnergyTitleNode* node = self.get()) node->perFrameCheckEnergyChange();
        });
        ui->registerUIRefreshFunctionWithName("RefreshLife", _control, [self] {
            if (EnergyTitleNode* node = self.get()) {
                node->_energyShown = UserManager::getInstance()->getEnergy();
                node->updateView();
            }
        });
    }
    return true;
}

void EnergyTitleNode::setAddBtnEnable(bool enable) {
    if (!_add) return;
    _add->setTouchEnable(enable);
    _add->setVisible(enable);
}

void EnergyTitleNode::showLives() { setText(_lives, std::to_string(_energyShown)); }

// At or above kRecoverCap the full mark replaces the countdown and the add button is hidden and
// untouchable; below it the reverse holds.
void EnergyTitleNode::updateView() {
    const bool full = _energyShown >= UserEnergyRecoverManager::kRecoverCap;
    setAddBtnEnable(!full);
    show(_full, full);
    show(_countdown, !full);
    showLives();
}

void EnergyTitleNode::changeToShowEnergyStateInfinite() {
    show(_lives, false);
    show(_infinite, true);
}

void EnergyTitleNode::changeToShowEnergyStateCountdownToRecover() {
    show(_infinite, false);
    show(_lives, true);
}

void EnergyTitleNode::perFrameCheckEnergyChange() {
    const UserEnergyRecoverManager* recover = UserEnergyRecoverManager::getInstance();
    if (recover->getMode() == UserEnergyRecoverManager::Normal) {
        _energyShown = UserManager::getInstance()->getEnergy();
        changeToShowEnergyStateCountdownToRecover();
        const int seconds = recover->getCountdownSecondRemain();
        // From 9 seconds down the whole view is redrawn, so the add button follows a life gained
        // at the end of the countdown. setLeftSecondToRecover must come after it, as it has the
        // last word on countdown against full mark.
        if (seconds < 10) updateView();
        setLeftSecondToRecover(seconds);
    } else if (recover->getMode() == UserEnergyRecoverManager::Infinite) {
        // _energyShown is not re-read in this mode, since the lives label is hidden behind the
        // infinite mark.
        changeToShowEnergyStateInfinite();
        setLeftSecondToRecover(recover->getCountdownSecondRemain());
    }
    showLives();
}

void EnergyTitleNode::setLeftSecondToRecover(int seconds) {
    // Zero means nothing is left to wait for: the full mark takes the countdown's place.
    if (seconds != 0) {
        setText(_countdown, qk::Tools::convertSecondToMinuteFormat(seconds, false, false));
        show(_countdown, true);
        show(_full, false);
    } else {
        show(_countdown, false);
        show(_full, true);
    }
}
