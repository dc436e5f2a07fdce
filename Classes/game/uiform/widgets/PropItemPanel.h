/*
 * Declares the in-level booster bar and its buttons. The panel owns the items through RefPtr and
 * addresses them by booster id, while each item keeps its lock, tutorial and free state and
 * reports taps through a UsePropCallback. The callback has to be registered once the panel has
 * been created, since the items are built in init.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eng/Node.h"
#include "eng/Ref.h"

namespace qk {
class UIBase;
}
namespace vesk {
struct Prop;
}

// How the in-level screen is to pay for a tapped booster.
enum UsePropsType {
    UsePropOwned = 2,
    UsePropTimed = 3,
};

using UsePropCallback = std::function<void(const vesk::Prop*, UsePropsType)>;

// One in-level booster button.
class PropItem : public eng::Node {
public:
    // Skin 1 is the normal look and any other number the hard one. A null prop makes init fail.
    static PropItem* create(const vesk::Prop* prop, int skin);
    bool init(const vesk::Prop* prop, int skin);

    void initDifficultyBoard(int skin);
    void initialUI();
    void addLock();
    void hideLock();
    bool isLock() const;
    void checkThisLevelHasGuide();
    void refershUIState();
    void setUseCallback(const UsePropCallback& callback) { _use = callback; }
    void setTouchEnable(bool enable);
    void hide();
    void show();
    void showUnLock();
    void showFinger();
    void hideFinger();
    eng::Vec2 getWorldPos() const;
    void playIconSuggestEffect(int) {}
    // What a tap on the button does.
    void onTouch();

    const vesk::Prop* getProp() const { return _prop; }
    bool isFree() const { return _free; }
    bool isInTutorial() const { return _inTutorial; }
    // The named part of the current skin ("plus", "free", "timed", "time", "count", "countLabel",
    // "timedCount", "timedCountLabel", "button").
    qk::UIBase* part(const std::string& role) const;
    qk::UIBase* getControl() const { return _control; }

private:
    void initBaseUI();
    void initDetailUI();
    void registRefershFunc();
    void hideAllHardUI();
    void hideAllNormalUI();

    // True from the guide check until showUnLock has finished; while it is set, a refresh hides
    // all the signs.
    bool _inTutorial = false;
    bool _normal = true;
    // Set together with _inTutorial but not cleared with it, so the booster still shows as free
    // afterwards.
    bool _free = false;
    // Points to a run data record that the item reads but doesn't delete. It is set once in init
    // and isn't null after that succeeds.
    const vesk::Prop* _prop = nullptr;
    // Empty until the panel registers one, and taps are ignored until then.
    UsePropCallback _use;
    qk::UIBase* _control = nullptr;
};

// The in-level booster bar: the game mode's first three boosters.
class PropItemPanel : public eng::Node {
public:
    static constexpr std::size_t kMaxItems = 3;

    static PropItemPanel* create(const std::string& mode);
    bool init(const std::string& mode);

    void buildPropItems(int skin);
    void registerUsePropCallback(const UsePropCallback& callback);
    void setAllTouchEnable(bool enable);
    void show(int id);
    void hideAll();
    void showUnLock(int id);
    void showFinger(int id);
    // 0: every item.
    void hideFinger(int id);
    void playIconSuggestEffect(int id, int n);
    bool isLock(int id) const;

    const std::vector<const vesk::Prop*>& getProps() const { return _props; }
    const std::vector<eng::RefPtr<PropItem>>& getItems() const { return _items; }

private:
    template <class F>
    void forId(int id, F f) const;

    qk::UIBase* _holder = nullptr;
    // Holds the records after the cut to kMaxItems, including any for which no item could be
    // built.
    std::vector<const vesk::Prop*> _props;
    std::vector<eng::RefPtr<PropItem>> _items;
};
