/*
 * Declares the target icons of a level and the panel that owns them. The base class holds the
 * state of one target and leaves its looks to OrderTarget; the panel creates the icons, routes new
 * counts to them and can wait for their flights. Remaining, shown and flying are kept apart
 * because the count changes at once while its display follows later.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/books/GameTargetBook.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace qk {
class UIBase;
}

using TargetCallback = std::function<void(bool)>;

// One target icon with its count still to collect.
class TargetBase : public eng::Node {
public:
    virtual void setContentIcon(eng::Node* icon, int count) = 0;
    virtual eng::Size getContentSize() const = 0;
    virtual void setTargetNumber(int count, const eng::Vec2& position, int shape, eng::Node* node,
                                 const TargetCallback& callback) = 0;
    virtual void showFinishAni() = 0;
    virtual void initGoalPanel() = 0;
    virtual void initTargetPanel() = 0;
    virtual void initFailPanel() = 0;
    virtual void showIcon() = 0;
    virtual TargetBase* clone() const = 0;

    // Needs a panel that is already built, as it ends in setContentIcon. It resets the remaining
    // count but not the finished flags.
    void init(const GameTarget& target);
    // Marks the state alone; the display follows on landing or in setTargetNumber.
    void finish() { _finished = true; }
    bool isFinished() const { return _finished; }
    bool isFinishShown() const { return _finishShown; }
    int getRemaining() const { return _remaining; }
    int getFlying() const { return _flying; }
    const GameTarget& getTarget() const { return _target; }
    qk::UIBase* getPanel() const { return _panel; }

protected:
    qk::UIBase* _panel = nullptr;
    eng::Node* _icon = nullptr;
    GameTarget _target;
    // The latest count received, which can be below the number on the label while flyers are under
    // way.
    int _remaining = 0;
    // Once set, OrderTarget ignores further counts.
    bool _finished = false;
    // Set when the finish display starts, which can be later than _finished; it guards against a
    // second one.
    bool _finishShown = false;
    // Flights begun and not yet landed. Each fly must be matched by one land, or the panel's wait
    // would not end.
    int _flying = 0;
};

class OrderTarget : public TargetBase {
public:
    static constexpr float kFlyMinSeconds = 0.8f;
    // Both durations must stay above the lead time of the "dead" animation, which is subtracted
    // from them.
    static constexpr float kFlyMaxSeconds = 0.9f;

    static OrderTarget* create(bool normal);
    // Run by create before init(target), which relies on the panel and label names chosen here.
    bool initWith(bool normal);

    void setContentIcon(eng::Node* icon, int count) override;
    eng::Size getContentSize() const override;
    void setTargetNumber(int count, const eng::Vec2& position, int shape, eng::Node* node,
                         const TargetCallback& callback) override;
    void showFinishAni() override;
    void initGoalPanel() override;
    void initTargetPanel() override;
    void initFailPanel() override;
    void showIcon() override;
    TargetBase* clone() const override;

    // The callback may be empty. It runs at once without wait, otherwise after the second
    // particle.
    void addParticleWhenFlyOver(bool wait, const std::function<void()>& callback);
    // The number the count label shows.
    int getShownCount() const { return _shown; }
    qk::UIBase* getCountLabel() const;

private:
    void showCount(int n);
    void fly(const eng::Vec2& position, int shape, eng::Node* node, const TargetCallback& callback);
    void land(eng::Node* flyer, const TargetCallback& callback);

    bool _normal = true;
    // Names of the labels in use, looked up in the panel on each access.
    std::string _countName;
    std::string _doneName;
    int _shown = 0;
};

// The level's targets in the in-level screen.
class LevelTargetPanel : public eng::Node {
public:
    static constexpr const char* kFlyOverKey = "FlyOverCallBack";

    static LevelTargetPanel* create();
    // Loads the control alone; the icons come with setTargets.
    bool init() override;

    void setTargets(const GameTargetBook& targets);
    void buildLevelTargets();
    void updateTargetsPos();
    // The pair is kind and colour. The callback gets true for each matching icon whose finish
    // display is done.
    void setTargetNumber(const std::pair<int, int>& kind, int count, const eng::Vec2& position, eng::Node* node,
                         int shape, const TargetCallback& callback);
    static eng::Vec2 getSeaAnimalOffsetPos(int shape);
    void showTargets();
    void registerTargetFlyOverCallBack(const std::function<void()>& callback);
    void reset();

    // Unfinished targets, once setTargetNumber has sorted out the finished ones.
    const std::vector<eng::RefPtr<TargetBase>>& getIcons() const { return _icons; }
    qk::UIBase* getHolder() const { return _holder; }

private:
    bool anyFlying() const;

    qk::UIBase* _control = nullptr;
    // Null before the targets are built and after reset; placing does nothing then.
    qk::UIBase* _holder = nullptr;
    std::vector<GameTarget> _targets;
    std::vector<eng::RefPtr<TargetBase>> _icons;
    // Every icon made since the last reset, finished ones too: their flights keep the wait open.
    std::vector<eng::RefPtr<TargetBase>> _made;
    // Lets setTargets work once between resets.
    bool _built = false;
};
