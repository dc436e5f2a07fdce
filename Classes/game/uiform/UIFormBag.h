#pragma once

#include <vector>

#include "eng/Ref.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The bag "bag": the boosters the player owns, three cells a row, with a
// tooltip per booster.
class UIFormBag : public qk::CreateSimpleT<UIFormBag, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "bag";
    static constexpr const char* kCellForm = "bag_list";
    static constexpr int kCells = 15;
    static constexpr int kPerRow = 3;
    static constexpr int kTooltipZ = 100;
    struct Entry {
        int itemId = 0;
        int count = 0;
    };
    static const std::vector<int>& itemKinds();

    explicit UIFormBag(const qk::CustomControlCreateFuncParameters& parameters);
    void initUI();
    void initListView();
    const std::vector<Entry>& getEntries() const { return _entries; }
    // Cell i of the list, null when not built.
    qk::UIBase* getCell(int i) const;
    qk::UIBase* getTooltip() const { return _tooltip.get(); }
    void showTooltip(qk::UIBase* cell, int itemId);

private:
    std::vector<Entry> _entries;
    std::vector<eng::WeakRef<qk::UIBase>> _cells;
    eng::WeakRef<qk::UIBase> _tooltip;
};

} // namespace vesk
