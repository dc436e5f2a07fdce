#pragma once

#include "eng/Ref.h"
#include "eng/ui/UIScrollView.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// A scroll view for content built in code; doLayout stacks its items along the direction.
class UIScrollView : public CreateT<UIScrollView, UIBase> {
public:
    using Direction = eng::ui::ScrollView::Direction;

    UIScrollView() = default;
    UIScrollView(const eng::Size& size, Direction direction);
    bool init() override;

    eng::ui::ScrollView* getScrollView() const { return _view.get(); }
    void setDirection(Direction direction);
    Direction getDirection() const { return _view->getDirection(); }
    void setBounceEnabled(bool enabled) { _view->setBounceEnabled(enabled); }
    void setInertiaScrollEnabled(bool enabled) { _view->setInertiaScrollEnabled(enabled); }
    void setScrollBarEnabled(bool enabled) { _view->setScrollBarEnabled(enabled); }
    void setInnerContainerSize(const eng::Size& size) { _view->setInnerContainerSize(size); }
    const eng::Size& getInnerContainerSize() const { return _view->getInnerContainerSize(); }
    void setInnerContainerPosition(const eng::Vec2& position) { _view->setInnerContainerPosition(position); }
    const eng::Vec2& getInnerContainerPosition() const { return _view->getInnerContainerPosition(); }
    void setSwallowTouches(bool swallow) override { _view->setSwallowTouches(swallow); }
    bool isSwallowTouches() const override { return _view->isSwallowTouches(); }
    void setContentSize(const eng::Size& size) override;

    // Into the inner container.
    void addItem(eng::Node* node);
    void removeItem(eng::Node* node);
    void removeAllItems();
    // Vertical: from the top down, left-aligned; horizontal: from the left, top-aligned. The inner
    // container grows to hold them (never below the view) and the view shows its start.
    void doLayout();

private:
    eng::RefPtr<eng::ui::ScrollView> _view;
    eng::Size _size;
    Direction _direction = Direction::Vertical;
};

} // namespace qk
