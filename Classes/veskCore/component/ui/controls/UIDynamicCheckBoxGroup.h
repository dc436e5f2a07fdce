#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "eng/Sprite.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/lists/CustomListView.h"

namespace eng {
class Touch;
}

namespace qk {

class UILabelTTF;

// Control type 23: a row of tabs, the selected one wider; the widths animate when the selection
// changes. Each tab may own a page (a whole form) in a paged list below the bar.
class UIDynamicCheckBoxGroup : public CreateT<UIDynamicCheckBoxGroup, UIBase> {
public:
    static constexpr int kScaleActionTag = 9001;
    static constexpr int kMoveActionTag = 9002;
    static constexpr int kPageTag = 111;
    static constexpr int kMaxTabs = 64;
    static constexpr float kPageScrollSeconds = 0.2f;
    static constexpr float kMaxOutOfBoundary = 120;

    enum TipNodePosType {
        TipCenter = 0,
        TipTopLeft,
        TipBottomLeft,
        TipTopRight,
        TipBottomRight,
        TipTopCenter,
        TipBottomCenter,
        TipLeftCenter,
        TipRightCenter,
        TipPosCount,
    };

    // Pages sit in the paged list view (the only mode built).
    static bool bTouchScroll;
    static float designItemWidth;
    static float tipNodeOffsetXInSelect;

    class DynamicControlNode : public CreateSimpleT<DynamicControlNode, eng::Node> {
    public:
        int index = 0;
        eng::Rect rect;
        eng::RefPtr<eng::Sprite> background;
        eng::RefPtr<UILabelTTF> label;
        eng::RefPtr<AniPlayer> animation;
        int animationAction = -1;
        eng::Vec2 animationOffset;
        float backgroundScale[3] = {1, 1, 1}; // normal, selected, locked
    };
    using SelectCallback = std::function<void(int)>;

    UIDynamicCheckBoxGroup() = default;
    UIDynamicCheckBoxGroup(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }
    ~UIDynamicCheckBoxGroup() override;

    // The tabs' rectangles in the tab container, left to right; one tab takes the whole width.
    static std::vector<eng::Rect> tabRects(int count, int current, float width, float height, float selectedPercent);

    int getTabCount() const { return static_cast<int>(_tabs.size()); }
    int getCurLayerIndex() const { return _current; }
    void setCurLayerIndex(int tab);
    void setCurrentLayerByIndex(int tab, bool force);
    void setCurrentListViewIndex(int item);
    void jumpToIndex(int tab);
    void setControlUnOpen(int tab);
    void removeControlUnOpen(int tab);
    bool isControlUnOpen(int tab) const { return _locked.count(tab) > 0; }
    void setSelectCallback(SelectCallback callback) { _selectCallback = std::move(callback); }
    DynamicControlNode* getTab(int tab) const;

    // Pages: the list view, each tab's page and the tab/item maps (-1: none).
    CustomListView* getPageList() const { return _list.get(); }
    UIBase* getPage(int tab) const;
    int getListItemOfTab(int tab) const;
    int getTabOfListItem(int item) const;
    void refreshFormLvMapInfo();

    // Badges: one control per tab and position, hidden until shown; the value is kept as its tag.
    void setNodeTipIcon(UIBase* icon, int tab, int value, int posType);
    void setNodeTipIconPosOffset(int tab, int posType, const eng::Vec2& offset);
    void showNodeTipIcon(int tab, int posType, bool show);
    UIBase* getTipIcon(int tab, int posType) const;
    eng::Node* getTipNode(int tab) const;
    eng::Sprite* getIndicator() const { return _indicator.get(); }

    int relayoutCountForTests() const { return _relayouts; }
    void update(float dt) override;
    void onChildCreateComplete() override;
    void onFormReadyLogic() override;
    void onExit() override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    struct Badge {
        eng::RefPtr<UIBase> control;
        eng::Vec2 offset;
    };

    void initLabels(const UISourceControlData& data);
    void initAnimations(const UISourceControlData& data);
    void initScrollBase();
    eng::ui::Widget* newPageHolder(int tab);
    void detachPage(int tab);
    void relayout();
    void refit();
    void placeBadges(int tab);
    void moveIndicatorWithList();
    void tapAt(const eng::Vec2& world);
    int stateOf(int tab) const;

    std::vector<eng::RefPtr<DynamicControlNode>> _tabs;
    eng::RefPtr<eng::Node> _container;
    std::vector<eng::RefPtr<eng::Node>> _tipNodes;
    std::map<std::pair<int, int>, Badge> _badges;
    eng::RefPtr<eng::Sprite> _indicator;
    int _indicatorEase = -1;
    std::set<int> _locked;
    std::string _pictures[3]; // normal, selected, locked
    int _current = 0;
    float _selectedPercent = 0;
    float _duration = 0;
    int _ease = -1;
    bool _keepTouch = false;
    int _selectActionId = -1;
    bool _dirty = false;
    bool _touched = false;
    int _relayouts = 0;
    SelectCallback _selectCallback;

    // Animations: per tab and state an action index, added to the element's first action.
    int _baseAction = 0;
    std::vector<int> _actions;
    eng::Vec2 _offsets[3]; // normal, selected, locked
    float _moveDuration = 0;
    int _moveEase = -1;
    int _labelVisibility = 0;

    std::vector<std::string> _pageNames; // by tab; "" none
    std::vector<eng::RefPtr<UIBase>> _pages;
    eng::RefPtr<CustomListView> _list;
    int _listZOrder = 0;
    std::vector<int> _tabToItem;
    std::vector<int> _itemToTab;
};

} // namespace qk
