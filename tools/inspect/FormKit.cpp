/*
 * Fills the shared managers of the form kit from the asset folder, and gives the inspect commands
 * a touch-script reader and a one-line printout of a node. FormKitScope::load does the filling and
 * its destructor destroys three of those managers, so their data lasts as long as the scope. The
 * file names are relative, so the engine's search path must be set before load is called. The
 * script reader and the printout work without a scope.
 */
#include "FormKit.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Inspect.h"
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
    // The call stands left of && so that it runs even after a failure; the other way round, one
    // bad file would keep the next from being read.
    ok = ui->initUIControlDataWithFile("UI/uicontrol.bin") && ok;
    ok = qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin") && ok;
    if (!ok) err << "inspect: the layout or action files of the asset folder do not load\n";
    // Registration goes on after a failed load, so a caller that ignores the result still has its
    // controls and forms.
    vesk::registerLocalControls();
    vesk::RuntimeConfigManager::getInstance()->registerUI();
    vesk::RuntimeConfigManager::getInstance()->registerCustomizeUI();
    qk::VelaActionCreater::getInstance()->init();
    return ok;
}

// On failure touches keeps the lines read before the bad one. The line limit counts blank and
// comment lines too.
bool readTouchScript(const std::string& path, const char* who, std::vector<ScriptTouch>& touches, std::ostream& err) {
    constexpr int kMaxScriptLines = 10000;
    std::ifstream in(path);
    if (!in) {
        err << who << ": cannot read the script " << path << "\n";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number > kMaxScriptLines) {
            err << who << ": a script of more than " << kMaxScriptLines << " lines\n";
            return false;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string frame, phase, x, y, rest;
        words >> frame >> phase >> x >> y;
        ScriptTouch touch;
        double px = 0, py = 0;
        const bool known = phase == "began" || phase == "moved" || phase == "ended";
        // The fifth read has to fail, which rejects extra words after Y. A missing word leaves its
        // string empty and fails its own test.
        if (!(words >> rest).fail() || !parseInt(frame, touch.frame) || touch.frame < 0 || !known ||
            std::sscanf(x.c_str(), "%lf", &px) != 1 || std::sscanf(y.c_str(), "%lf", &py) != 1) {
            err << who << ": " << path << ":" << number << ": expected FRAME began|moved|ended X Y\n";
            return false;
        }
        touch.phaseName = phase;
        touch.phase = phase == "began" ? eng::TouchPhase::Began
                                       : phase == "moved" ? eng::TouchPhase::Moved : eng::TouchPhase::Ended;
        touch.point = eng::Vec2(static_cast<float>(px), static_cast<float>(py));
        touches.push_back(touch);
    }
    return true;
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
