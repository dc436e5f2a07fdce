/*
 * A node for the top bar that shows lives, the time to the next one, or the infinite state,
 * refreshed by callbacks set up in init.
 */
#pragma once

#include <string>

#include "eng/Node.h"

namespace qk {
class UIBase;
}

// The lives counter of the top bar: control "or8" of "top_ui".
class EnergyTitleNode : public eng::Node {
public:
    static EnergyTitleNode* create();
    bool init() override;

    void updateView();
    void perFrameCheckEnergyChange();
    void setLeftSecondToRecover(int seconds);
    void changeToShowEnergyStateInfinite();
    void changeToShowEnergyStateCountdownToRecover();
    void setAddBtnEnable(bool enable);
    qk::UIBase* getControl() const { return _control; }
    int getEnergyShown() const { return _energyShown; }

private:
    void showLives();
    // init looks up the children below by name; one the layout lacks stays null and is skipped
    // when drawing.
    qk::UIBase* _control = nullptr;
    qk::UIBase* _countdown = nullptr;
    qk::UIBase* _full = nullptr;
    qk::UIBase* _lives = nullptr;
    qk::UIBase* _infinite = nullptr;
    qk::UIBase* _add = nullptr;
    int _energyShown = 0;
};
