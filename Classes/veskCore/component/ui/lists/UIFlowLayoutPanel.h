/*
 * Declares the wrapping panel, its three alignments and its item list. The layout constructor only
 * stores its arguments and init() reads them, so init() must run before the panel is used. Items
 * can be managed by pointer or by index, and doLayout() applies the result.
 */
#pragma once

#include <string>
#include <vector>

#include "eng/Ref.h"
#include "veskCore/component/ui/UIBase.h"

namespace qk {

// Control type 15: wraps its items into rows, left to right and top to bottom.
class UIFlowLayoutPanel : public CreateT<UIFlowLayoutPanel, UIBase> {
public:
    static constexpr int kControlType = 15;
    enum Align { AlignStart = 0, AlignCenter = 1, AlignEnd = 2 };

    UIFlowLayoutPanel() = default;
    UIFlowLayoutPanel(const std::string& form, const std::string& element, const UISourceControlData& data);
    bool init() override;

    void pushBack(UIBase* control);
    void remove(UIBase* control);
    void remove(int index);
    void removeAll();
    void doLayout();
    const std::vector<eng::RefPtr<UIBase>>& getItems() const { return _items; }

    void setSpacing(float horizontal, float vertical);
    // The three values use the Align constants: along the row, within the row's height, and for
    // the block of rows within the panel.
    void setAlignments(int rowAlign, int itemAlign, int blockAlign);

    void onChildCreateComplete() override;
    void onFormReadyLogic() override;

private:
    std::string _form, _element;
    UISourceControlData _data;
    // Tells init() whether _form, _element and _data were given.
    bool _fromLayout = false;
    std::vector<eng::RefPtr<UIBase>> _items;
    float _hSpacing = 0, _vSpacing = 0;
    int _rowAlign = AlignStart, _itemAlign = AlignStart, _blockAlign = AlignStart;
};

} // namespace qk
