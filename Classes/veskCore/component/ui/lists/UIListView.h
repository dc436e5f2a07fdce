#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/ui/ListView.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
namespace ui {
class Layout;
}
} // namespace eng

namespace qk {

// Control type 8: a scrolling list of item holders. In pooled mode a few
// item nodes are moved and refreshed to show a list of any length.
class UIListView : public CreateT<UIListView, UIBase> {
public:
    static constexpr int kControlType = 8;
    static constexpr int kMaxPoolCount = 100000;
    using ItemFactory = std::function<eng::Node*()>;
    using ItemRefresher = std::function<void(eng::Node* item, int index)>;
    using ListEventCallback = std::function<void(UIListView*, eng::ui::ScrollView::EventType)>;

    UIListView() = default;
    UIListView(const std::string& form, const std::string& element, const UISourceControlData& data);
    bool init() override;

    // The list a finger is scrolling now, or null; buttons give way to it.
    static UIListView* getScrollingList() { return s_scrollingList; }

    void onChildCreateComplete() override;
    void onExit() override;
    // The inner list view follows.
    void setContentSize(const eng::Size& size) override;

    void pushBackCustomItem(UIBase* control);
    void insertCustomItem(UIBase* control, int index);
    void pushBackCustomItem(eng::Node* node);
    void insertCustomItem(eng::Node* node, int index);
    void removeAllItems();
    eng::ui::Layout* getInnerContainer() const;
    eng::ui::ListView* getListView() const { return _listView.get(); }
    void jumpToItem(int index, const eng::Vec2& anchorInView, const eng::Vec2& anchorInItem);
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToPercent(float percent);
    void scrollToPercent(float percent, float seconds, bool attenuated);
    void scrollToItem(int index, float seconds, const eng::Vec2& anchorInView, const eng::Vec2& anchorInItem);
    float getCurrentScrollPercent() const;
    void addEventListener(ListEventCallback callback) { _eventCallback = std::move(callback); }
    void forceDoLayout();

    // Runs the jobs a few per frame (at least one), then the completion.
    void addDeferredItemJobs(std::vector<std::function<void()>> jobs, int perFrame, std::function<void()> completion);
    bool isLoadingAllItemComplete() const { return _jobs.empty(); }

    void setUseItemPoolMode(bool on, bool sameSize, int prototypeCount, int totalCount, ItemFactory factory,
                            ItemRefresher refresher, int preAddedCount = 0);
    void setItemPoolAllShowCount(int count);
    void forceRefreshInPoolMode();
    void clearDataInPoolMode();
    // 0 for a pooled item, 1 for a pre-added one, -1 out of range.
    int getItemTypeByPosIndex(int index) const;
    // The index at a point of the inner container, -1 outside the items.
    int getItemIndexByContainerPos(const eng::Vec2& position) const;
    std::pair<int, int> getCurMinAndMaxIndex() const;
    void preAddLayoutItemsCount(int count);
    // A pre-added holder, to be filled by the caller; null out of range.
    eng::ui::Layout* getPreAddedItem(int index) const;
    float getLengthOfListview() const;
    void adaptScreenSize();
    void setAnchorType(int type) override;
    void alignWith(bool vertical, UIBase* a, UIBase* b) override;
    void doSetAllChildDetectVisble();

    int getPoolNodeCountForTests() const { return static_cast<int>(_poolHolders.size()); }
    // The index each pooled holder shows, -1 for none.
    std::vector<int> getPoolIndexesForTests() const;

    void update(float dt) override;

protected:
    ~UIListView() override;

private:
    bool vertical() const;
    float itemLength(int index) const;
    float itemOffset(int index) const;
    eng::Vec2 holderPosition(int index) const;
    void resizeInner(bool keepOffset);
    eng::ui::Layout* newHolder(const eng::Size& size);
    eng::ui::Layout* wrap(eng::Node* node, const eng::Vec2& at);
    bool addPoolHolder();
    void updatePool();
    void placeInnerView();
    void onListEvent(eng::ui::ScrollView::EventType type);

    static UIListView* s_scrollingList;

    std::string _form, _element;
    UISourceControlData _data;
    bool _fromLayout = false;
    eng::RefPtr<eng::ui::ListView> _listView;
    eng::RefPtr<eng::Node> _overlay;
    ListEventCallback _eventCallback;

    std::deque<std::function<void()>> _jobs;
    int _jobsPerFrame = 1;
    std::function<void()> _jobsDone;

    bool _pooled = false;
    bool _sameSize = true;
    int _total = 0;
    eng::Size _defaultSize;
    ItemFactory _factory;
    ItemRefresher _refresher;
    std::vector<eng::RefPtr<eng::ui::Layout>> _poolHolders;
    std::vector<eng::RefPtr<eng::Node>> _poolItems;
    std::vector<int> _holderIndex;      // per pooled holder
    std::map<int, int> _indexHolder;    // index -> pooled holder
    std::vector<eng::RefPtr<eng::ui::Layout>> _preAdded; // the first indexes
    float _lastLength = -1;
};

} // namespace qk
