/*
 * Ties the control type number of each list, container and rich-text class to a creator for that
 * class in the form manager.
 */
#include "veskCore/component/ui/ListAndTextControls.h"

#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/CoreControls.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"
#include "veskCore/component/ui/lists/UIShrinkGroup.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace qk {

void registerListAndTextControls() {
    UIManager* ui = UIManager::getInstance();
    // The number comes from the class's own kControlType, so a further control needs only its
    // header and one line here.
    ui->registerUIControlCreateFunc(UIListView::kControlType, controlCreator<UIListView>());
    ui->registerUIControlCreateFunc(UIFlowLayoutPanel::kControlType, controlCreator<UIFlowLayoutPanel>());
    ui->registerUIControlCreateFunc(UIShrinkGroup::kControlType, controlCreator<UIShrinkGroup>());
    ui->registerUIControlCreateFunc(UIRichTextSimple::kControlType, controlCreator<UIRichTextSimple>());
}

} // namespace qk
