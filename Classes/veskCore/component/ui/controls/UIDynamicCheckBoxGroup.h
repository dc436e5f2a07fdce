#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "eng/Sprite.h"
#include "veskCore/component/ui/UIBase.h"

namespace eng {
class Touch;
}

namespace qk {

// Control type 23: a row of tabs, the selected one wider; the widths animate when the selection changes.
class UIDynamicCheckBoxGroup : public CreateT<UIDynamicCheckBoxGroup, UIBase> {
public:
    static constexpr int kScaleActionTag = 9001;
    static constexpr int kMaxTabs = 64;

    class DynamicControlNode : public CreateSimpleT<DynamicControlNode, eng::Node> {
    public:
        int index = 0;
        eng::Rect rect;
        eng::RefPtr<eng::Sprite> background;
    };
    using SelectCallback = std::function<void(int)>;

    UIDynamicCheckBoxGroup() = default;
    UIDynamicCheckBoxGroup(const std::string& form, const std::string& element, const UISourceControlData& data) {
        initWith(form, element, data);
    }

    // The tabs' rectangles in the tab container, left to right; one tab takes the whole width.
    static std::vector<eng::Rect> tabRects(int count, int current, float width, float height, float selectedPercent);

    int getTabCount() const { return static_cast<int>(_tabs.size()); }
    int getCurLayerIndex() const { return _current; }
    void setCurLayerIndex(int tab);
    void setCurrentLayerByIndex(int tab, bool force);
    void setControlUnOpen(int tab);
    void removeControlUnOpen(int tab);
    bool isControlUnOpen(int tab) const { return _locked.count(tab) > 0; }
    void setSelectCallback(SelectCallback callback) { _selectCallback = std::move(callback); }
    DynamicControlNode* getTab(int tab) const;
    int relayoutCountForTests() const { return _relayouts; }
    void update(float dt) override;

protected:
    bool initWith(const std::string& form, const std::string& element, const UISourceControlData& data);

private:
    void relayout();
    void tapAt(const eng::Vec2& world);

    std::vector<eng::RefPtr<DynamicControlNode>> _tabs;
    eng::RefPtr<eng::Node> _container;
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
};

} // namespace qk
