// inspect teach FILE N [--form NAME] [--frames N] [--script FILE]: runs
// tutorial N of a tutorial file over the demo forms, injecting the script's
// touches, and prints whenever it changes the step, the decorations by tag,
// the lock, swallowing and touch switch of the layer, and the end callback.
// A "frame F" line is the state after frame F ran.
#include <sstream>

#include "FormKit.h"
#include "Inspect.h"
#include "eng/ClippingNode.h"
#include "eng/Director.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "game/uiform/UIFormGame.h"
#include "veskCore/component/teach/TeachDataManager.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"

namespace inspect {

namespace {

// Largest value accepted for --frames, itself included.
constexpr int kMaxFrames = 36000;
// Frame limit when --frames is not given, so that a tutorial which never ends cannot keep the
// command running for ever.
constexpr int kUntilEndFrames = 3600;

// Kept at namespace scope because the form's touch handlers and the end callback have no Context
// to print to. Both pointers are set only during a run; while either is null, report() prints
// nothing.
std::ostream* reportTo = nullptr;
const Session* reportSession = nullptr;
// True only while runTeach is inside runFrame(). It separates events caused by the frame itself
// from those caused by a touch injected ahead of it.
bool inFrame = false;

void report(const std::string& line) {
    if (reportTo && reportSession)
        *reportTo << (inFrame ? "frame " : "before frame ") << reportSession->framesRun() << " " << line << "\n";
}

// Uses the stream's default number format, so a point prints like (12,34.5).
std::string point(const eng::Vec2& p) {
    std::ostringstream s;
    s << "(" << p.x << "," << p.y << ")";
    return s.str();
}

// The in-level form without its board: it takes every drag and says so.
class ScriptedBattleForm : public vesk::UIFormGame {
public:
    explicit ScriptedBattleForm(const qk::CustomControlCreateFuncParameters& parameters) : UIFormGame(parameters) {}
    static ScriptedBattleForm* create(const qk::CustomControlCreateFuncParameters& parameters) {
        return eng::finishCreate(new (std::nothrow) ScriptedBattleForm(parameters),
                                 [](ScriptedBattleForm* form) { return form->init(); });
    }
    bool handleTouchBegin(const eng::Vec2& at) override {
        report("battleui handleTouchBegin " + point(at));
        return true;
    }
    bool handleTouchMove(const eng::Vec2& at) override {
        report("battleui handleTouchMove " + point(at));
        return true;
    }
};

// Looks at direct children only and skips negative tags. A null parent adds nothing, so the caller
// need not test for a missing stencil node.
void tagsOf(const eng::Node* parent, std::ostringstream& out) {
    if (!parent) return;
    for (const eng::Node* child : parent->getChildren())
        if (child->getTag() >= 0) out << " " << child->getTag();
}

// Builds the one-line summary that runTeach compares before and after each touch and frame.
// Whatever is added here therefore also decides what counts as a change and gets printed.
std::string state() {
    qk::TeachManager* manager = qk::TeachManager::getInstance();
    qk::UITeachLayerBase* layer = manager->getTeachLayer();
    std::ostringstream out;
    // With no tutorial running there is no step to describe, so the number of layers still
    // attached is given instead. It shows whether the finished tutorial's layer has gone.
    if (manager->teachIndex < 0 || !layer) {
        const eng::Node* layers = qk::UIManager::getInstance()->getTeachLayer();
        out << "teachIndex " << manager->teachIndex << ", tutorial layers "
            << (layers ? layers->getChildrenCount() : 0);
        return out.str();
    }
    const int type = qk::TeachDataManager::getInstance()->getTeachDataSourceTypeByIndex(manager->teachIndex,
                                                                                        manager->stepIndex);
    out << "step " << manager->stepIndex << " type " << type << " tags:";
    // The cover sits inside the clipping node, so the loops below do not reach it. Its opacity is
    // part of the text, which means a fade prints a new line for each frame that changes the whole
    // number.
    if (eng::ClippingNode* clip = layer->getClippingNode()) {
        if (const eng::Node* cover = clip->getChildByTag(qk::UITeachLayerBase::kCoverTag))
            out << " 10(" << int(cover->getOpacity()) << ")";
    }
    tagsOf(layer->getStencilNode(), out);
    for (const eng::Node* child : layer->getChildren()) {
        if (child->getTag() < 0) continue;
        out << " " << child->getTag();
        // A star marks a child with an action still running, so the end of an animation is a
        // change of state even if the tags stay the same.
        if (child->getNumberOfRunningActions() > 0) out << "*";
    }
    out << " locked=" << layer->isTouchCallBackLocked() << " swallow=" << layer->isSwallowTouches()
        << " touch=" << layer->isTouchEnable();
    return out.str();
}

// Returns 2 for bad arguments, a file that does not load, or a form or tutorial that does not
// start, and 1 when the picture cannot be written. A tutorial that has not ended by the limit
// still gives 0; the last line shows the number of end callbacks.
int runTeach(Context& c) {
    if (c.args.size() < 2) {
        c.err << "inspect teach: which file and tutorial?\n";
        return 2;
    }
    const std::string file = c.args[0];
    int teachId = 0;
    if (!parseInt(c.args[1], teachId)) {
        c.err << "inspect teach: the tutorial is a number\n";
        return 2;
    }
    // Stays at -1 when --frames is absent. Zero is a valid choice that runs no frame, so the two
    // cases must remain distinct.
    int frames = -1;
    std::string formName;
    std::vector<ScriptTouch> touches;
    for (std::size_t i = 2; i < c.args.size(); ++i) {
        const std::string& a = c.args[i];
        // An option given last, without its value, fails this test and is reported as an unknown
        // argument.
        if (a == "--frames" && i + 1 < c.args.size()) {
            if (!parseInt(c.args[++i], frames) || frames < 0 || frames > kMaxFrames) {
                c.err << "inspect teach: --frames takes 0 to " << kMaxFrames << "\n";
                return 2;
            }
        } else if (a == "--form" && i + 1 < c.args.size()) {
            formName = c.args[++i];
        } else if (a == "--script" && i + 1 < c.args.size()) {
            if (!readTouchScript(c.args[++i], "inspect teach", touches, c.err)) return 2;
        } else {
            c.err << "inspect teach: unknown argument " << a << "\n";
            return 2;
        }
    }
    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect teach: " << error << "\n";
        return 2;
    }
    FormKitScope kit;
    if (!kit.load(c.err)) return 2;
    // Cleans up on every return below. It is declared after the session and the form kit, so it
    // runs before their destructors: the managers are destroyed and the report pointers cleared
    // while both still exist.
    struct Reset {
        ~Reset() {
            qk::TeachManager::destroyInstance();
            qk::TeachDataManager::destroyInstance();
            reportTo = nullptr;
            reportSession = nullptr;
        }
    } reset;
    reportTo = &c.out;
    reportSession = &session;
    qk::UIManager* ui = qk::UIManager::getInstance();
    // Registered before any form is opened, so that asking for "battleui" builds the scripted
    // form.
    ui->registUIFormCreate<ScriptedBattleForm>("battleui");
    qk::TeachDataManager* data = qk::TeachDataManager::getInstance();
    if (!data->initWithFile(file)) {
        c.err << "inspect teach: " << file << " does not load\n";
        return 2;
    }
    ui->initUISystem(session.scene());
    if (!formName.empty()) {
        ui->runWithFormByName(formName, 0);
        // The form is looked up after the call to find out whether it really opened; a name not in
        // the layouts ends the command here.
        if (!ui->getFormByName<qk::UIBase>(formName, 0)) {
            c.err << "inspect teach: no form " << formName << " in the layout files\n";
            return 2;
        }
        c.out << "form " << formName << "\n";
    }
    qk::TeachManager* manager = qk::TeachManager::getInstance();
    manager->runTeachByIndex(teachId);
    // Whether the tutorial started is read from the manager's index, which must now be the one
    // asked for.
    if (manager->teachIndex != teachId) {
        c.err << "inspect teach: tutorial " << teachId << " of " << data->getTeachDataCount() << " does not start\n";
        return 2;
    }
    int ends = 0;
    // Counts as well as reports, because the frame loop uses the count to decide when to stop. It
    // holds a reference to a local variable, so it must not be called after this function returns.
    manager->onTeachEnd = [&ends] {
        ++ends;
        report("end callback");
    };
    c.out << "tutorial " << teachId << " of " << data->getTeachDataCount() << ", "
          << data->getTeachDataCountByIndex(teachId) << " steps\n";
    eng::RenderView* view = eng::Director::instance()->getRenderView();
    std::string last = state();
    c.out << "start " << last << "\n";
    const int limit = frames >= 0 ? frames : kUntilEndFrames;
    for (int f = 0; f < limit; ++f) {
        // Touches for the same frame are injected in script order, and the state is compared after
        // each one. A change made by a touch is thus printed as "before frame F", apart from what
        // the frame then does. A touch scripted for a frame at or past the limit is not injected.
        for (const ScriptTouch& touch : touches) {
            if (touch.frame != f) continue;
            c.out << "before frame " << f << " " << touch.phaseName << " " << point(touch.point) << "\n";
            // Every touch uses id 0, so a script plays a single finger.
            view->injectTouch(touch.phase, 0, touch.point);
            const std::string now = state();
            if (now != last) c.out << "before frame " << f << " " << now << "\n";
            last = now;
        }
        inFrame = true;
        session.runFrame();
        inFrame = false;
        const std::string now = state();
        if (now != last) c.out << "frame " << f << " " << now << "\n";
        last = now;
        // Checked after the frame, so a tutorial ended by a touch still gets that frame run and
        // printed. With an explicit --frames the loop goes on for the full count, which shows what
        // remains after the end.
        if (frames < 0 && ends > 0) break;
    }
    c.out << "after " << session.framesRun() << " frames: " << state() << ", end callbacks " << ends << "\n";
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) return 1;
    return 0;
}

// Initialising this constant makes the command known under "teach".
const bool registered = registerCommand(
    {"teach", "FILE N [--form NAME] [--frames N] [--script FILE]: tutorial N of a tutorial file over a main form, "
              "with the script's touches (lines FRAME began|moved|ended X Y, scene points); prints the step, the "
              "decoration tags, the lock, swallow and touch switch whenever they change, and the end callback; "
              "without --frames it runs until the tutorial has ended",
     runTeach});

} // namespace

} // namespace inspect
