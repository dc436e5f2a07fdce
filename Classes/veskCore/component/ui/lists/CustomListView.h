#pragma once

#include "eng/ui/ListView.h"

namespace qk {

// A list view of which only one scrolls at a time: the first to start moving holds the class-wide
// pointer until its touch ends or is cancelled, it leaves the scene or it goes; the others ignore
// moves meanwhile.
class CustomListView : public eng::ui::ListView {
public:
    static CustomListView* create();
    static CustomListView* getScrollingListView() { return s_scrolling; }

    void handleMoveLogic(eng::Touch* touch) override;
    void handleReleaseLogic(eng::Touch* touch) override;
    void onExit() override;

protected:
    CustomListView() = default;
    ~CustomListView() override;

private:
    void releaseScrolling();

    static CustomListView* s_scrolling;
};

} // namespace qk
