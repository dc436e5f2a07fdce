/*
 * Wraps an engine scroll view in a control and stacks the items added to it along one direction.
 * init creates the inner view that the other methods forward to, so it must succeed before they
 * are called. Adding or removing an item doesn't arrange anything; doLayout has to be called
 * afterwards.
 */
#include "veskCore/component/ui/lists/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace qk {

UIScrollView::UIScrollView(const eng::Size& size, Direction direction) : _size(size), _direction(direction) {}

bool UIScrollView::init() {
    if (!UIBase::init()) return false;
    _view = eng::ui::ScrollView::create();
    if (!_view) return false;
    setDirection(_direction);
    addChild(_view.get());
    setContentSize(_size);
    return true;
}

// The null check lets a size arrive before init has made the view. A 200x100 control places its
// view at (-100, -50).
void UIScrollView::setContentSize(const eng::Size& size) {
    UIBase::setContentSize(size);
    if (!_view) return;
    _view->setContentSize(size);
    _view->setPosition(eng::Vec2(-size.width / 2, -size.height / 2));
}

void UIScrollView::setDirection(Direction direction) {
    _direction = direction;
    _view->setDirection(direction);
}

void UIScrollView::addItem(eng::Node* node) {
    if (node) _view->addChild(node);
}

void UIScrollView::removeItem(eng::Node* node) {
    if (node) _view->removeChild(node);
}

void UIScrollView::removeAllItems() { _view->removeAllChildrenWithCleanup(true); }

// Sizes count with scale: vertical items of 100x40 and 60x30 at scale 2 give along 40 + 60 = 100
// and across max(100, 120) = 120.
void UIScrollView::doLayout() {
    eng::ui::Layout* inner = _view->getInnerContainer();
    const bool horizontal = _direction == Direction::Horizontal;
    float along = 0, across = 0;
    for (eng::Node* child : inner->getChildren()) {
        const float w = child->getContentSize().width * std::fabs(child->getScaleX());
        const float h = child->getContentSize().height * std::fabs(child->getScaleY());
        along += horizontal ? w : h;
        across = std::max(across, horizontal ? h : w);
    }
    _view->setInnerContainerSize(horizontal ? eng::Size(along, across) : eng::Size(across, along));
    inner->setLayoutType(horizontal ? eng::ui::Layout::Type::Horizontal : eng::ui::Layout::Type::Vertical);
    inner->doLayout();
    if (horizontal) {
        _view->jumpToLeft();
    } else {
        _view->jumpToTop();
    }
}

} // namespace qk
