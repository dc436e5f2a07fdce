#include "veskCore/component/ui/ListAndTextControls.h"

#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace qk {

template <class T>
static UIControlCreateFunc creatorOf() {
    return [](const std::string& form, const std::string& element, const UISourceControlData& data) -> UIBase* {
        return T::create(form, element, data);
    };
}

void registerListAndTextControls() {
    UIManager* ui = UIManager::getInstance();
    ui->registerUIControlCreateFunc(UIListView::kControlType, creatorOf<UIListView>());
    ui->registerUIControlCreateFunc(UIFlowLayoutPanel::kControlType, creatorOf<UIFlowLayoutPanel>());
    ui->registerUIControlCreateFunc(UIRichTextSimple::kControlType, creatorOf<UIRichTextSimple>());
}

} // namespace qk
