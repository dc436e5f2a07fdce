/*
 * Lets one list at a time react to moves by means of the class-wide pointer s_scrolling. A move
 * claims it, and release, exit or destruction gives it back, in each case only if this list holds
 * it.
 */
#include "veskCore/component/ui/lists/CustomListView.h"

#include "eng/Create.h"

namespace qk {

CustomListView* CustomListView::s_scrolling = nullptr;

CustomListView* CustomListView::create() {
    return eng::finishCreate(new (std::nothrow) CustomListView(), [](CustomListView* v) { return v->init(); });
}

CustomListView::~CustomListView() { releaseScrolling(); }

void CustomListView::releaseScrolling() {
    if (s_scrolling == this) s_scrolling = nullptr;
}

void CustomListView::handleMoveLogic(eng::Touch* touch) {
    if (s_scrolling && s_scrolling != this) return;
    eng::ui::ListView::handleMoveLogic(touch);
    // Checked after the base has handled the move, because that call may be what starts the drag.
    if (isDragging() && !s_scrolling) s_scrolling = this;
}

void CustomListView::handleReleaseLogic(eng::Touch* touch) {
    // A list that was kept still lets its touch end without moving.
    if (s_scrolling && s_scrolling != this) {
        endTouch();
        return;
    }
    eng::ui::ListView::handleReleaseLogic(touch);
    releaseScrolling();
}

void CustomListView::onExit() {
    releaseScrolling();
    eng::ui::ListView::onExit();
}

} // namespace qk
