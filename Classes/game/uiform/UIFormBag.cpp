/*
 * Shows the player's owned items in a fixed grid with one shared tooltip. initUI collects the
 * non-zero counts into entries, and initListView then rebuilds rows and cells from them, so the
 * entries must be ready first. Tapping a filled cell's icon moves the tooltip to it, and scrolling
 * the list hides it. Cells and tooltip are held weakly, because the control tree owns them.
 */
#include "game/uiform/UIFormBag.h"

#include <algorithm>

#include "app/CommonTools.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/ui/UIScrollView.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {
namespace {

// Subtracted from the cell's height, so a larger value lowers the tooltip: a cell 150 high puts it
// 125 above the cell's origin.
constexpr float kTooltipRaise = 25.f;
constexpr float kFadeTime = 0.5f;
constexpr float kTooltipShown = 2.f;

// Null means either that the table is unavailable or that it has no such id; both callers handle
// it.
const Item* itemRow(int id) {
    const auto* items = RunDataManager::getInstance()->getRunData<RDItemData>();
    return items ? items->getItemById(id) : nullptr;
}

} // namespace

// The order here is the order in the bag. An id that is not listed, such as 4, never appears.
const std::vector<int>& UIFormBag::itemKinds() {
    static const std::vector<int> kinds{1, 2, 3, 5, 6, 7};
    return kinds;
}

UIFormBag::UIFormBag(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) { initUI(); }

void UIFormBag::initUI() {
    onTap(this, "bt2", [](qk::UIBase*) { CommonTools::removePopUp(kFormName); });
    _entries.clear();
    const UserManager* user = UserManager::getInstance();
    for (int id : itemKinds()) {
        const int count = user->getUserPropNumber(id);
        // Items with a count of zero are skipped, so the owned ones close up. Owning just 2 and 5
        // fills cells 0 and 1.
        if (count != 0) _entries.push_back({id, count});
    }
    initListView();
}

void UIFormBag::initListView() {
    auto* list = getChildByName<qk::UIListView>("tb2");
    _cells.clear();
    if (!list) return;
    list->removeAllItems();
    float rowsHeight = 0;
    qk::UIBase* row = nullptr;
    eng::WeakRef<UIFormBag> self(this);
    // All 15 cells are built in five rows whatever the player owns; those past the last entry stay
    // as empty frames.
    for (int i = 0; i < kCells; ++i) {
        if (i % kPerRow == 0) {
            row = widgets::createControl(kFormName, "or7");
            if (!row) return;
            row->setPosition(eng::Vec2(0, 0));
            list->pushBackCustomItem(row);
            rowsHeight += row->getContentSize().height;
        }
        qk::UIBase* cell = widgets::createControl(kCellForm, "or1");
        if (!cell) return;
        // Controls place their children from their centre.
        const float width = cell->getContentSize().width;
        // With cells 100 wide in a row of 300, the three columns land at -100, 0 and 100.
        cell->setPosition(eng::Vec2(width * (float(i % kPerRow) + 0.5f) - row->getContentSize().width / 2, 0));
        row->addChild(cell);
        _cells.emplace_back(cell);
        const bool filled = i < static_cast<int>(_entries.size());
        widgets::setVisible(widgets::child(cell, "or3"), filled);
        // Empty cells get no callback, so they never open a tooltip.
        if (!filled) continue;
        const Entry entry = _entries[std::size_t(i)];
        qk::UIBase* icon = widgets::child(cell, "tb1");
        if (auto* box = dynamic_cast<qk::UIAniBox*>(icon)) {
            if (const Item* item = itemRow(entry.itemId)) box->setAnimationID(item->icon);
        }
        widgets::setText(widgets::child(cell, "tb2"), entry.count);
        if (icon) {
            eng::WeakRef<qk::UIBase> weakCell(cell);
            icon->setTouchEndCallback([self, weakCell, id = entry.itemId](qk::UIBase*) {
                UIFormBag* form = self.get();
                if (form && weakCell.get()) form->showTooltip(weakCell.get(), id);
            });
        }
    }
    if (qk::UIBase* footer = widgets::createControl(kFormName, "or11")) {
        footer->setPosition(eng::Vec2(0, 0));
        list->pushBackCustomItem(footer);
    }
    // The tooltip is a child of the form, not of the list, so it would hang in place while its
    // cell scrolled away. Its actions are stopped too, so that a fade in progress does not run on.
    list->addEventListener([self](qk::UIListView*, eng::ui::ScrollView::EventType type) {
        UIFormBag* form = self.get();
        qk::UIBase* tip = form ? form->getTooltip() : nullptr;
        if (type != eng::ui::ScrollView::EventType::ScrollingBegan || !tip || !tip->isVisible()) return;
        tip->stopAllActions();
        tip->setVisible(false);
    });
    list->forceDoLayout();
    list->jumpToPercent(0);
    if (eng::ui::Layout* inner = list->getInnerContainer()) {
        const eng::Size size = list->getContentSize();
        inner->setContentSize(eng::Size(size.width, std::max(size.height, rowsHeight)));
    }
}

qk::UIBase* UIFormBag::getCell(int i) const {
    return i >= 0 && i < static_cast<int>(_cells.size()) ? _cells[std::size_t(i)].get() : nullptr;
}

void UIFormBag::showTooltip(qk::UIBase* cell, int itemId) {
    if (!cell) return;
    qk::UIBase* tip = _tooltip.get();
    // Created on first use and then reused, so moving to another cell shows no second tooltip.
    if (!tip) {
        tip = widgets::createControl(kCellForm, "or6");
        if (!tip) return;
        addChild(tip, kTooltipZ);
        _tooltip = tip;
    }
    // Ends the previous sequence; its final Hide would otherwise cut the new display short.
    tip->stopAllActions();
    // The cell sits deep inside the list, so its origin goes through world space into this form's
    // coordinates.
    const eng::Vec2 at = convertToNodeSpace(cell->convertToWorldSpace(eng::Vec2(0, 0)));
    tip->setPosition(at + eng::Vec2(0, cell->getContentSize().height - kTooltipRaise));
    tip->setVisible(true);
    tip->setOpacity(0);
    const Item* item = itemRow(itemId);
    widgets::setText(widgets::child(tip, "tb5"), item ? item->text3 : std::string());
    // Visible for 3 seconds in all: 0.5 fading in, 2 held, 0.5 fading out. The closing Hide makes
    // isVisible false, which the scroll listener checks.
    tip->runAction(eng::Sequence::create(eng::FadeIn::create(kFadeTime), eng::DelayTime::create(kTooltipShown),
                                         eng::FadeOut::create(kFadeTime), eng::Hide::create()));
}

} // namespace vesk
