// inspect form FORM [--frames N] [--script FILE]: builds a form as a main
// form of the form manager, runs N frames injecting the script's touches, and
// prints the touches with the controls under them, the control events they
// raise, and the form's node tree at the end.
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "FormKit.h"
#include "Inspect.h"
#include "eng/Director.h"
#include "eng/DrawNode.h"
#include "eng/Event.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"

namespace inspect {

namespace {

// Shows one form by name and logs how its controls answer to touches. After the arguments are read
// and the form is up, watchEvents hangs reporting callbacks on its controls. For each touch the
// loop first prints the controls under the point and then injects it, so the events raised follow
// the line that caused them. The node tree is printed once the frames are over. When a picture is
// wanted, outlines are laid over the scene after that.
constexpr int kMaxFrames = 36000;
// Bounds every recursive walk here. Anything nested deeper is silently left out of the log, the
// tree and the outlines.
constexpr int kMaxTreeDepth = 64;

// Needs a node that is not null, because typeid looks at the object itself to find its real class.
// The demangled text is allocated with malloc, hence std::free as the deleter; it is copied into
// the returned string before it is freed. If demangling fails, the raw name is returned.
std::string className(const eng::Node* node) {
    const char* mangled = typeid(*node).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

// Hiding any ancestor hides the node, so the whole chain up to the root is checked.
bool shown(const eng::Node* node) {
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// The controls whose touch rectangle holds the point, deepest first.
void controlsAt(qk::UIBase* control, const eng::Vec2& point, int depth, std::vector<std::string>& out) {
    if (depth > kMaxTreeDepth) return;
    // Children are visited before the control's own test, which gives the deepest first order.
    // They are visited even when the control misses the point, since a child may reach outside its
    // parent's rectangle.
    for (const auto& element : control->getElements()) controlsAt(element.get(), point, depth + 1, out);
    if (shown(control) && control->getTouchRectInWorldTransform().containsPoint(point)) {
        out.push_back(control->getElementName());
    }
}

void watchEvents(qk::UIBase* control, std::ostream& out, const Session& session, int depth) {
    if (depth > kMaxTreeDepth) return;
    // Builds one callback per event name. The captured references are to the caller's stream and
    // session, not to locals of this function, so they stay valid after it returns; both must
    // outlive the last event.
    auto report = [&out, &session](const char* event) {
        return [&out, &session, event](qk::UIBase* c) {
            out << "frame " << session.framesRun() << " " << event << " " << c->getElementName() << "\n";
        };
    };
    control->setTouchEnterCallback(report("touch-enter"));
    control->setTouchEndCallback(report("touch-end"));
    control->setTouchDoubleCallback(report("touch-double"));
    control->setTouchCancelCallback(report("touch-cancel"));
    // A hold of a second unless the control has its own.
    const float hold = control->getTouchAndHoldTime() > 0 ? control->getTouchAndHoldTime() : 1.0f;
    control->setTouchAndHoldCallback(report("touch-hold"), hold);
    // Check boxes also report changes of state. The handler is added with += so that it joins the
    // handlers already there.
    if (auto* box = dynamic_cast<qk::UICheckable*>(control)) {
        box->checkChangeDelegate += [&out, &session](qk::UIBase* c, bool byUser) {
            const bool on = dynamic_cast<qk::UICheckable*>(c)->isChecked();
            out << "frame " << session.framesRun() << " " << (on ? "checked " : "unchecked ") << c->getElementName()
                << (byUser ? " by the user" : "") << "\n";
        };
    }
    for (const auto& element : control->getElements()) watchEvents(element.get(), out, session, depth + 1);
}

// Plain controls draw nothing: the picture outlines their touch rectangles.
void outlineControls(qk::UIBase* control, eng::DrawNode* overlay, int depth) {
    if (depth > kMaxTreeDepth) return;
    // The form itself, at depth 0, gets no outline. A hidden control gets none either, but the
    // walk still goes on to its children.
    if (shown(control) && depth > 0) {
        const eng::Rect r = control->getTouchRectInWorldTransform();
        // The rectangle is given by two opposite corners, not by a corner and a size.
        overlay->drawRect(r.origin, eng::Vec2(r.maxX(), r.maxY()), eng::Color4F(0.2f, 0.8f, 1.0f, 1.0f));
    }
    for (const auto& element : control->getElements()) outlineControls(element.get(), overlay, depth + 1);
}

void printTree(const eng::Node* node, int depth, std::ostream& out) {
    if (depth > kMaxTreeDepth) return;
    auto* control = dynamic_cast<const qk::UIBase*>(node);
    // The node's local origin is converted, so positions of nodes at different depths can be
    // compared directly.
    const eng::Vec2 world = node->convertToWorldSpace(eng::Vec2());
    char line[256];
    // A longer text is cut to fit the buffer. Names and class names can be of any length, so they
    // go straight to the stream instead.
    std::snprintf(line, sizeof line, " world=(%.1f,%.1f) size=%.0fx%.0f z=%d", world.x, world.y,
                  node->getContentSize().width, node->getContentSize().height, node->getLocalZOrder());
    std::string type;
    if (control) {
        const qk::UILayoutData& layout = qk::UIManager::getInstance()->getLayoutData();
        const qk::UISourceControlData* data = layout.getControlData(control->getFormName(), control->getElementName());
        // A control without an entry in the layout data simply prints no type.
        if (data) type = " type=" + std::to_string(data->type);
        if (auto* box = dynamic_cast<const qk::UICheckable*>(control)) type += box->isChecked() ? " checked=1" : " checked=0";
    }
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
        << (control && !control->getElementName().empty() ? control->getElementName() : "-") << " " << className(node)
        << type << " " << nodeState(node) << line << "\n";
    // Sorting works on a copy, so the node's own child list stays as it is. The sort is stable:
    // children with the same z order keep their order in the list.
    std::vector<const eng::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(),
                     [](const eng::Node* a, const eng::Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    for (const eng::Node* child : children) printTree(child, depth + 1, out);
}

int runForm(Context& c) {
    if (c.args.empty()) {
        c.err << "inspect form: which form?\n";
        return 2;
    }
    const std::string name = c.args[0];
    int frames = 0;
    std::vector<ScriptTouch> touches;
    for (std::size_t i = 1; i < c.args.size(); ++i) {
        const std::string& a = c.args[i];
        // An option given last, without its value, fails this test and is reported as an unknown
        // argument.
        if (a == "--frames" && i + 1 < c.args.size()) {
            if (!parseInt(c.args[++i], frames) || frames < 0 || frames > kMaxFrames) {
                c.err << "inspect form: --frames takes 0 to " << kMaxFrames << "\n";
                return 2;
            }
        } else if (a == "--script" && i + 1 < c.args.size()) {
            if (!readTouchScript(c.args[++i], "inspect form", touches, c.err)) return 2;
        } else {
            c.err << "inspect form: unknown argument " << a << "\n";
            return 2;
        }
    }
    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect form: " << error << "\n";
        return 2;
    }
    FormKitScope kit;
    // On failure the loader has been given the error stream for its message, so only the exit code
    // is left to set.
    if (!kit.load(c.err)) return 2;
    qk::UIManager* ui = qk::UIManager::getInstance();
    ui->initUISystem(session.scene());
    ui->runWithFormByName(name, 0);
    qk::UIBase* form = ui->getCurrentForm(0);
    if (!form) {
        c.err << "inspect form: no form " << name << " in the layout files\n";
        return 2;
    }
    c.out << "form " << name << "\n";
    // A touch may close the form, yet the tree and the picture still need it, so a reference is
    // held until the function returns.
    eng::RefPtr<qk::UIBase> hold(form);
    watchEvents(form, c.out, session, 0);
    eng::RenderView* view = eng::Director::instance()->getRenderView();
    // The script does not extend the run: a touch on frame 40 is played only with --frames 41 or
    // more, and with the default of 0 no touch is.
    for (int f = 0; f < frames; ++f) {
        for (const ScriptTouch& touch : touches) {
            if (touch.frame != f) continue;
            std::vector<std::string> under;
            // Looked up before the touch is injected, because the touch may move, hide or close
            // the very controls it hits.
            controlsAt(form, touch.point, 0, under);
            c.out << "frame " << f << " " << touch.phaseName << " (" << touch.point.x << "," << touch.point.y << ")";
            c.out << " over:";
            for (const std::string& n : under) c.out << " " << n;
            if (under.empty()) c.out << " nothing";
            c.out << "\n";
            view->injectTouch(touch.phase, 0, touch.point);
        }
        session.runFrame();
    }
    c.out << "after " << frames << " frames:\n";
    printTree(form, 1, c.out);
    if (!c.pngPath.empty()) {
        eng::DrawNode* overlay = eng::DrawNode::create();
        outlineControls(form, overlay, 0);
        // The overlay is added to the scene with a high z order to lie above the form, and not to
        // the form itself, whose tree stays untouched.
        session.scene()->addChild(overlay, 1000);
        // One extra frame draws the new overlay for the picture; it is not part of the printed
        // frame count.
        session.runFrame();
        if (!session.writePng(c.pngPath, c.err)) return 1;
    }
    return 0;
}

// Registration happens while this constant is initialised.
const bool registered = registerCommand(
    {"form", "FORM [--frames N] [--script FILE]: a form built from the layout files, its node tree after N frames "
             "(0 by default) and the events of the script's touches (lines FRAME began|moved|ended X Y, scene points)",
     runForm});

} // namespace

} // namespace inspect
