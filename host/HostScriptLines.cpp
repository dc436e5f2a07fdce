// The script's waiting lines, the pop-up report and the map dump.
#include <algorithm>

#include "Host.h"
#include "eng/Director.h"
#include "eng/Platform.h"
#include "eng/Scene.h"
#include "game/node/LevelButton.h"
#include "game/node/MapDescribe.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/controls/UIAniBox.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace host {

namespace {

constexpr intptr_t kScriptTapId = 101;

// The control has a tap action (code's, its layout's click action, or a check box's), it and
// every parent are shown, and every form control among them takes touch.
bool takesTouch(const qk::UIBase* control) {
    const auto* button = dynamic_cast<const qk::UIButton*>(control);
    if (!control) return false;
    if (!control->touchEndCallback() && !(button && button->getClickActionId() >= 0) &&
        !dynamic_cast<const qk::UICheckable*>(control))
        return false;
    const eng::Node* node = control;
    for (const eng::Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (const auto* control = dynamic_cast<const qk::UIBase*>(n); control && !control->isTouchEnable())
            return false;
    }
    return node->getScene() == eng::Director::instance()->getRunningScene();
}

bool onScreen(const eng::Vec2& point) {
    eng::Director* director = eng::Director::instance();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const eng::Size size = director->getVisibleSize();
    return point.x >= origin.x && point.y >= origin.y && point.x <= origin.x + size.width &&
           point.y <= origin.y + size.height;
}

// The first control under root, root included, in drawing order (depth first)
// that meets the test.
template <class Test>
qk::UIBase* firstControl(eng::Node* root, const Test& test) {
    std::vector<eng::Node*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        eng::Node* node = stack.back();
        stack.pop_back();
        if (auto* control = dynamic_cast<qk::UIBase*>(node); control && test(control)) return control;
        const auto& children = node->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

// A pop-up, a form of the manager, else a form built inside another (a page of
// the main screen): the outermost control of that form in the running scene.
qk::UIBase* formNamed(const std::string& name) {
    qk::UIManager* ui = qk::UIManager::getInstance();
    if (qk::UIBase* popUp = ui->getPopUpFormBase(name)) return popUp;
    if (qk::UIBase* form = ui->getFormByNameBase(name, -1)) return form;
    return firstControl(eng::Director::instance()->getRunningScene(),
                        [&](const qk::UIBase* control) { return control->getFormName() == name; });
}

// Template copies share their element names: the named control when it takes
// touch, else the first one in drawing order that does.
qk::UIBase* touchableNamed(qk::UIBase* form, const std::string& name) {
    qk::UIBase* named = form ? form->getChildByName(name) : nullptr;
    if (!form || takesTouch(named)) return named;
    qk::UIBase* copy = firstControl(form, [&](const qk::UIBase* control) {
        return control != form && control->getElementName() == name && takesTouch(control);
    });
    return copy ? copy : named;
}

bool shown(const eng::Node* node) {
    for (const eng::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return node != nullptr;
}

// The named label when it is shown, else the first shown copy of it in
// drawing order (a hidden template's label reads empty).
const qk::UILabelBase* shownLabelNamed(qk::UIBase* form, const std::string& name) {
    qk::UIBase* named = form ? form->getChildByName(name) : nullptr;
    if (!form || shown(named)) return dynamic_cast<const qk::UILabelBase*>(named);
    qk::UIBase* copy = firstControl(form, [&](const qk::UIBase* control) {
        return control != form && control->getElementName() == name && shown(control) &&
               dynamic_cast<const qk::UILabelBase*>(control);
    });
    return dynamic_cast<const qk::UILabelBase*>(copy ? copy : named);
}

eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    const eng::Vec2 anchor = node->getAnchorPoint();
    return node->convertToWorldSpace(eng::Vec2(size.width * anchor.x, size.height * anchor.y));
}

} // namespace

void Host::tapAt(const eng::Vec2& point) {
    eng::Platform::injectTouch(eng::TouchPhase::Began, kScriptTapId, point);
    _tapHeld = true;
    _tapPoint = point;
}

void Host::releasePendingTap() {
    if (!_tapHeld) return;
    _tapHeld = false;
    eng::Platform::injectTouch(eng::TouchPhase::Ended, kScriptTapId, _tapPoint);
}

// A form gives its touch back by removing its blocking layer on the next
// frame, so a control counts as touchable once it has been for two frames.
bool Host::tapWhenSettled(const qk::UIBase* control) {
    if (!control) {
        _touchableFrames = 0;
        return false;
    }
    if (++_touchableFrames < 2) return false;
    _touchableFrames = 0;
    tapAt(centreOf(control));
    return true;
}

bool Host::waitingLineMet(const ScriptEvent& e) {
    switch (e.kind) {
    case ScriptEvent::Kind::WaitScene: {
        const eng::Scene* scene = eng::Director::instance()->getRunningScene();
        return scene && scene->getName() == e.form;
    }
    case ScriptEvent::Kind::WaitForm: return qk::UIManager::getInstance()->getPopUpFormBase(e.form) != nullptr;
    case ScriptEvent::Kind::TapControl: {
        qk::UIBase* control = touchableNamed(formNamed(e.form), e.control);
        return tapWhenSettled(takesTouch(control) && onScreen(centreOf(control)) ? control : nullptr);
    }
    case ScriptEvent::Kind::TapLevel: {
        const MainUIController* controller = MainUIController::getMainUIController();
        const ScrollMap* map = controller ? controller->getScrollMap() : nullptr;
        const LevelButton* button = map ? map->getButtonWithLevel(e.level) : nullptr;
        const qk::UIBase* tap = button ? button->find("bt1") : nullptr;
        const bool free = qk::UIManager::getInstance()->popUpCount() == 0;
        return tapWhenSettled(free && takesTouch(tap) && onScreen(centreOf(tap)) ? tap : nullptr);
    }
    default: return true;
    }
}

bool Host::runWaitingLines() {
    for (;;) {
        for (const ScriptEvent& e : _script.takeDue(_framesRun)) applyEvent(e);
        if (_quit) return true;
        const ScriptEvent* wait = _script.dueWait(_framesRun);
        if (!wait) return true;
        // One tap at a time: the next waits for this one's release.
        if (_tapHeld) return true;
        if (waitingLineMet(*wait)) {
            _out << "[host] frame " << _framesRun << ": met line " << wait->line << " \"" << wait->text << "\"\n";
            _script.waitMet(_framesRun);
            continue;
        }
        if (_framesRun - _script.dueFrame(*wait) >= wait->maxFrames) {
            _out << "[host] frame " << _framesRun << ": line " << wait->line << " \"" << wait->text
                 << "\" unmet after " << wait->maxFrames << " frames\n";
            _scriptFailed = true;
            return false;
        }
        return true;
    }
}

void Host::reportPopUps() {
    std::vector<std::string> now;
    if (eng::Node* layer = qk::UIManager::getInstance()->getPopUpLayer()) {
        for (const eng::Node* child : layer->getChildren())
            if (const auto* form = dynamic_cast<const qk::UIBase*>(child)) now.push_back(form->getFormName());
    }
    for (const std::string& name : now)
        if (std::find(_popUps.begin(), _popUps.end(), name) == _popUps.end())
            _out << "[host] frame " << _framesRun << ": pop-up \"" << name << "\" opens\n";
    for (const std::string& name : _popUps)
        if (std::find(now.begin(), now.end(), name) == now.end())
            _out << "[host] frame " << _framesRun << ": pop-up \"" << name << "\" closes\n";
    _popUps = std::move(now);
}

void Host::printText(const std::string& form, const std::string& control) {
    qk::UIBase* owner = formNamed(form);
    const qk::UILabelBase* label = shownLabelNamed(owner, control);
    _out << "[host] frame " << _framesRun << ": text " << form << " " << control;
    if (label)
        _out << " \"" << label->getString() << "\"\n";
    else
        _out << ": no such label\n";
}

void Host::dumpMap() {
    const MainUIController* controller = MainUIController::getMainUIController();
    const ScrollMap* map = controller ? controller->getScrollMap() : nullptr;
    _out << "[host] map at frame " << _framesRun << ":\n";
    if (!map) {
        _out << "  no map\n";
        return;
    }
    _out << describeScrollMap(map);
}

} // namespace host
