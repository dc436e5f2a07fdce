/*
 * Declares the counter of moves left and the gold panel of the bonus phase. Both are made through
 * create and hold plain pointers to controls inside their own tree, which can be null when a
 * control is not found.
 */
#pragma once

#include "eng/Node.h"

namespace qk {
class UIBase;
}

enum MoveOrTimeCounterType {
    MoveCounter = 1,
};

// Moves left; a pulsing warning label from five moves, or the unlimited sign.
class MoveOrTimeCounter : public eng::Node {
public:
    // Two tags for different things: this one finds a child node, the next an action on the
    // warning label.
    static constexpr int kEffectTag = 999;
    static constexpr int kPulseTag = 998;

    static MoveOrTimeCounter* create(int level, int kind, int count);
    bool init(int level, int kind, int count);

    // With quiet, reaching five changes the label without sound or a new pulse.
    void setCount(int n, bool quiet);
    void reset();
    void setMoveEffect();
    void removeMoveEffect();
    void showUnlimit();

    int getCount() const { return _count; }
    qk::UIBase* getNormalLabel() const { return _normal; }
    qk::UIBase* getWarningLabel() const { return _warning; }
    qk::UIBase* getEffectHolder() const { return _effect; }
    qk::UIBase* getUnlimitSign() const { return _unlimit; }

private:
    int _kind = 0;
    int _count = 0;
    int _level = 0;
    // The count given to init, which reset returns to.
    int _initial = 0;
    qk::UIBase* _normal = nullptr;
    qk::UIBase* _warning = nullptr;
    qk::UIBase* _effect = nullptr;
    qk::UIBase* _unlimit = nullptr;
};

// The coins the bonus phase drops; starts at 5.
class LevelGoldPanel : public eng::Node {
public:
    static constexpr int kStartGolds = 5;

    static LevelGoldPanel* create();
    bool init() override;

    void addGolds(int n);
    int getGolds() const { return _golds; }
    qk::UIBase* getLabel() const { return _label; }

private:
    qk::UIBase* _control = nullptr;
    qk::UIBase* _label = nullptr;
    // Kept within the int range by addGolds.
    int _golds = kStartGolds;
};
