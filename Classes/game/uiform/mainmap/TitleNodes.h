#pragma once

#include <string>

#include "eng/Node.h"

namespace qk {
class UIBase;
}

// The gold counter of the top bar and the shops: control "or12" of "shop".
class GoldTitleNode : public eng::Node {
public:
    static constexpr int kThousandsFrom = 100000;
    static GoldTitleNode* create();
    bool init() override;

    // Below 100000 the number, from there whole thousands as "%dk".
    static std::string formatGold(long long gold);
    void setAddBtnEnable(bool touch, bool shown);
    void setAddBtnVisible(bool visible) { setAddBtnEnable(visible, visible); }
    qk::UIBase* getControl() const { return _control; }

private:
    void refresh();
    qk::UIBase* _control = nullptr;
    qk::UIBase* _label = nullptr;
    qk::UIBase* _shown = nullptr;
    qk::UIBase* _hidden = nullptr;
    qk::UIBase* _add = nullptr;
    long long _gold = 0;
};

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
    qk::UIBase* _control = nullptr;
    qk::UIBase* _countdown = nullptr;
    qk::UIBase* _full = nullptr;
    qk::UIBase* _lives = nullptr;
    qk::UIBase* _infinite = nullptr;
    qk::UIBase* _add = nullptr;
    int _energyShown = 0;
};
