#include "FormKit.h"

#include <cstdio>

#include "app/RuntimeConfigManager.h"
#include "game/uiform/Control/LocalControls.h"
#include "eng/Node.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace inspect {

FormKitScope::~FormKitScope() {
    qk::UIManager::destroyInstance();
    qk::VelaActionDataManager::destroyInstance();
    qk::VelaActionCreater::destroyInstance();
}

bool FormKitScope::load(std::ostream& err) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    bool ok = ui->initUIDataWithFile("UI/uiform.bin");
    ok = ui->initUIControlDataWithFile("UI/uicontrol.bin") && ok;
    ok = qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin") && ok;
    if (!ok) err << "inspect: the layout or action files of the asset folder do not load\n";
    vesk::registerLocalControls();
    vesk::RuntimeConfigManager::getInstance()->registerUI();
    vesk::RuntimeConfigManager::getInstance()->registerCustomizeUI();
    qk::VelaActionCreater::getInstance()->init();
    return ok;
}

std::string nodeState(const eng::Node* n) {
    char text[256];
    const eng::Vec3 r = n->getRotation3D();
    std::snprintf(text, sizeof text, "pos=(%.1f,%.1f) scale=(%.2f,%.2f) rot=(%.0f,%.0f,%.0f) opacity=%d color=(%d,%d,%d) visible=%d",
                  n->getPositionX(), n->getPositionY(), n->getScaleX(), n->getScaleY(), r.x, r.y, r.z,
                  n->getOpacity(), n->getColor().r, n->getColor().g, n->getColor().b, n->isVisible());
    return text;
}

} // namespace inspect
