#pragma once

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

// One pre-level booster: owned count or timed booster, lock, selected sign.
class PrevPropItem : public eng::Node {
public:
    static PrevPropItem* create(const vesk::Prop* prop);
    bool init(const vesk::Prop* prop);

    void initialUI();
    void addLock();
    void hideLock();
    bool isLock() const;
    void checkCurrentStatus(bool clicked);
    void refresh();
    eng::Size getItemSize() const;
    void setTeach(bool teach) { _teach = teach; }

    bool isSelected() const { return _selected; }
    bool isTeach() const { return _teach; }
    const vesk::Prop* getProp() const { return _prop; }
    // The named part of the current skin ("button", "selected", "plus", "count", "countLabel", "free",
    // "time", "timedCount", "timedCountLabel").
    qk::UIBase* part(const std::string& role) const;
    qk::UIBase* getControl() const { return _control; }

private:
    void initDifficultyBoard();
    void initBaseUI();
    void initDetailUI();
    void registRefershFunc();
    void hideAllHardUI();
    void hideAllNormalUI();
    void setSkinParts();
    void showTimer(bool shown);
    void openShop();

    bool _selected = false;
    bool _normal = true;
    bool _teach = false;
    const vesk::Prop* _prop = nullptr;
    qk::UIBase* _control = nullptr;
};

// The pre-level boosters of the pre-level form, at most three.
class PrevPropItemPanel : public eng::Node {
public:
    static constexpr std::size_t kMaxItems = 3;

    static PrevPropItemPanel* create();
    bool init() override;

    static std::vector<int> getLevelPropIndex() { return {3, 8, 2}; }
    void buildPropItems();
    void setIsTeach();

    const std::vector<eng::RefPtr<PrevPropItem>>& getItems() const { return _items; }
    const std::vector<const vesk::Prop*>& getProps() const { return _props; }

private:
    std::vector<eng::RefPtr<PrevPropItem>> _items;
    std::vector<const vesk::Prop*> _props;
    qk::UIBase* _control = nullptr;
};
