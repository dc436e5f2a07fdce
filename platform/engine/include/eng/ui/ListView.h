#pragma once

#include <cstddef>
#include <vector>

#include "eng/ui/UIScrollView.h"

namespace eng {
namespace ui {

// Items laid out from the top (or left), one margin apart, inside a scroll view
// whose inner size is max(view, total). A changed list lays out again before it
// is drawn.
class ListView : public ScrollView {
public:
    // A vertical list aligns by Left, Right or CenterHorizontal (anything else is
    // Left); a horizontal one by Top, Bottom or CenterVertical (anything else is centred).
    enum class Gravity { Left, Right, CenterHorizontal, Top, Bottom, CenterVertical };
    // Both snaps to whichever end (top or bottom, left or right) needs the shorter move.
    enum class MagneticType { None, Center, Both, Left, Right, Top, Bottom };

    static ListView* create();
    bool init() override;

    // Items; an item that already has a parent is refused.
    void pushBackCustomItem(Widget* item);
    // Past the end appends.
    void insertCustomItem(Widget* item, std::ptrdiff_t index);
    void removeItem(std::ptrdiff_t index);
    void removeLastItem();
    void removeAllItems();
    std::vector<Widget*> getItems() const;
    std::size_t getItemCount() const { return _items.size(); }
    Widget* getItem(std::ptrdiff_t index) const;
    // -1 when the widget is not an item.
    std::ptrdiff_t getIndex(const Widget* item) const;

    // Layout.
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    // Lays out when the items, margin, gravity, direction or view changed, or an
    // item left the list behind its back; forceDoLayout always does (item sizes are not watched).
    void doLayout();
    void forceDoLayout();
    void setDirection(Direction direction) override;
    void setContentSize(const Size& size) override;

    // Puts the item's point at itemAnchor (a fraction of its box) on the view's
    // point at anchorInView (a fraction of the view), clamped to the bounds
    // unless bounce is on.
    void jumpToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem);
    void scrollToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem);
    void scrollToItem(std::ptrdiff_t index, const Vec2& anchorInView, const Vec2& anchorInItem, float seconds);
    // The item whose anchor point is nearest the point given in the view's space; null for an empty list.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& anchorInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;

    // Magnetic snapping after a drag or an auto-scroll ends; it may leave the
    // bounds unless that is turned off.
    void setMagneticType(MagneticType type) { _magneticType = type; }
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool isMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }
    // For scrollToItem without a time and for magnetic scrolls; 1 s at first.
    void setScrollDuration(float seconds);
    float getScrollDuration() const { return _scrollDuration; }

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ListView() = default;
    ~ListView() override;

    void scrollingSettled() override;
    void refreshLayoutIfNeeded() override { doLayout(); }
    void requestDoLayout() { _refreshViewDirty = true; }
    bool itemDestination(const Widget* item, const Vec2& anchorInView, const Vec2& anchorInItem, Vec2* out) const;
    Vec2 itemPoint(const Widget* item, const Vec2& anchorInItem) const;
    bool magneticDestination(const Vec2& anchor, Vec2* out) const;

    std::vector<RefPtr<Widget>> _items;
    float _itemsMargin = 0;
    Gravity _gravity = Gravity::CenterVertical;
    MagneticType _magneticType = MagneticType::None;
    bool _magneticAllowedOutOfBoundary = true;
    float _scrollDuration = 1.f;
    bool _refreshViewDirty = true;
};

} // namespace ui
} // namespace eng
