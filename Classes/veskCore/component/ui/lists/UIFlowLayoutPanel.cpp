/*
 * Arranges controls in rows that wrap at the panel's width. Items come from the layout's child
 * controls or from pushBack, and _items holds a reference to each in display order. Adding,
 * removing and changing spacing or alignment only alter stored state; doLayout() computes the
 * positions and must be called again afterwards. It runs by itself once, when the form is ready.
 */
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"

#include <algorithm>

#include "veskCore/component/ui/UIManager.h"

namespace qk {

UIFlowLayoutPanel::UIFlowLayoutPanel(const std::string& form, const std::string& element,
                                     const UISourceControlData& data)
    : _form(form), _element(element), _data(data), _fromLayout(true) {}

bool UIFlowLayoutPanel::init() {
    // A panel built without layout data keeps the default spacing and alignment.
    if (!_fromLayout) return UIBase::init();
    if (!UIBase::initWith(_form, _element, _data)) return false;
    const UILayoutData& layout = UIManager::getInstance()->getLayoutData();
    _hSpacing = layout.getFloat(_data, 2);
    _vSpacing = layout.getFloat(_data, 3);
    _rowAlign = layout.getInt(_data, 4);
    _itemAlign = layout.getInt(_data, 5);
    // The block alignment is an optional entry; shorter data leaves it at AlignStart.
    if (_data.values.size() > 6) _blockAlign = layout.getInt(_data, 6);
    UIBase::setAnchorType(AnchorCenter);
    return true;
}

void UIFlowLayoutPanel::setSpacing(float horizontal, float vertical) {
    _hSpacing = horizontal;
    _vSpacing = vertical;
}

void UIFlowLayoutPanel::setAlignments(int rowAlign, int itemAlign, int blockAlign) {
    _rowAlign = rowAlign;
    _itemAlign = itemAlign;
    _blockAlign = blockAlign;
}

void UIFlowLayoutPanel::onChildCreateComplete() {
    UIBase::onChildCreateComplete();
    for (const auto& e : getElements())
        if (e->getParent() == this && std::find(_items.begin(), _items.end(), e) == _items.end()) _items.push_back(e);
}

void UIFlowLayoutPanel::onFormReadyLogic() {
    UIBase::onFormReadyLogic();
    doLayout();
}

void UIFlowLayoutPanel::pushBack(UIBase* control) {
    if (!control) return;
    // A control that already has a parent is not added to the panel again, only listed for the
    // layout.
    if (!control->getParent()) addElement(control);
    if (std::find(_items.begin(), _items.end(), control) == _items.end()) _items.emplace_back(control);
}

void UIFlowLayoutPanel::remove(UIBase* control) {
    auto it = std::find(_items.begin(), _items.end(), control);
    if (it == _items.end()) return;
    // Erasing the entry may drop the last reference, so one is held until the control has been
    // detached.
    eng::RefPtr<UIBase> keep = *it;
    _items.erase(it);
    if (keep->getParent() == this) keep->removeFromParentAndCleanup(true);
}

void UIFlowLayoutPanel::remove(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _items.size()) return;
    remove(_items[static_cast<std::size_t>(index)].get());
}

void UIFlowLayoutPanel::removeAll() {
    while (!_items.empty()) remove(_items.back().get());
}

// Positions are item centres in the panel's space, whose origin is its centre.
void UIFlowLayoutPanel::doLayout() {
    // A row covers the items from begin up to but not including end.
    struct Row {
        std::size_t begin = 0, end = 0;
        float width = 0, height = 0;
    };
    const eng::Size panel = getContentSize();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const eng::Size size = _items[i]->getContentSize();
        // With a panel width of 100, a spacing of 10 and three items 40 wide, the second gives 40
        // + 10 + 40 = 90 and stays; the third would give 140 and starts a new row. An item wider
        // than the panel gets a row of its own.
        if (rows.empty() || rows.back().width + _hSpacing + size.width > panel.width) {
            if (rows.empty() || rows.back().end > rows.back().begin) rows.push_back(Row{i, i, 0, 0});
        }
        Row& row = rows.back();
        // The spacing counts only between items, so the first item of a row adds just its width.
        row.width += (row.end > row.begin ? _hSpacing : 0) + size.width;
        row.height = std::max(row.height, size.height);
        row.end = i + 1;
    }
    float block = 0;
    for (const Row& row : rows) block += row.height;
    if (!rows.empty()) block += _vSpacing * static_cast<float>(rows.size() - 1);
    // The y of the block's upper edge. For a panel 100 high and a block of 55, start gives 50,
    // centre 27.5 and end 5, which puts the block's lower edge at -50.
    float top = _blockAlign == AlignStart ? panel.height / 2 : _blockAlign == AlignCenter ? block / 2 : block - panel.height / 2;
    for (const Row& row : rows) {
        // The left edge of the row. A row 90 wide in a panel of 100 starts at -50, -45 or -40 for
        // start, centre and end.
        float x = _rowAlign == AlignCenter ? -row.width / 2 : _rowAlign == AlignEnd ? panel.width / 2 - row.width
                                                                                  : -panel.width / 2;
        for (std::size_t i = row.begin; i < row.end; ++i) {
            const eng::Size size = _items[i]->getContentSize();
            // For a row 30 high with its top at 50, an item 20 high gets its centre at 40, 35 or
            // 30 for start, centre and end.
            float y = top - size.height / 2;
            if (_itemAlign == AlignCenter) y = top - row.height / 2;
            else if (_itemAlign == AlignEnd) y = top - row.height + size.height / 2;
            const eng::Vec2 position(x + size.width / 2, y);
            _items[i]->setPosition(position);
            // Kept equal to the position, so the layout result also becomes the control's base
            // position.
            _items[i]->setBasePosition(position);
            x += size.width + _hSpacing;
        }
        top -= row.height + _vSpacing;
    }
}

} // namespace qk
