// inspect action FILE N [--frames N]: runs entry N of an action file on a
// control at the centre of the screen and prints its state per frame, until
// the action ends (or the frame count given).
#include <string>

#include "FormKit.h"
#include "Inspect.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace inspect {

namespace {

// Ten minutes at 60 frames per second, the upper limit for --frames.
constexpr int kMaxFrames = 36000;
// Ten seconds; ends the run when an action repeats for ever and no --frames was given.
constexpr int kFramesWhileRunning = 600;

// Checks the arguments before the engine starts, then loads the file, runs the entry and prints
// the node after each frame.
int runAction(Context& c) {
    int id = -1;
    int frames = -1;
    if (c.args.size() < 2 || !parseInt(c.args[1], id)) {
        c.err << "inspect action: expected FILE N\n";
        return 2;
    }
    for (std::size_t i = 2; i < c.args.size(); ++i) {
        if (c.args[i] == "--frames" && i + 1 < c.args.size() && parseInt(c.args[i + 1], frames) && frames >= 0 &&
            frames <= kMaxFrames) {
            ++i;
            continue;
        }
        c.err << "inspect action: unknown argument " << c.args[i] << "\n";
        return 2;
    }
    Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect action: " << error << "\n";
        return 2;
    }
    // Declared after the session, so it is destroyed first, while the engine is still up.
    FormKitScope kit;
    // The result is not needed: load reports its own failure, and the file that matters here is
    // loaded and checked below.
    kit.load(c.err);
    qk::VelaActionDataManager* actions = qk::VelaActionDataManager::getInstance();
    if (!actions->initWithFile(c.args[0])) {
        c.err << "inspect action: " << c.args[0] << " does not load\n";
        return 2;
    }
    const int entries = static_cast<int>(actions->getControlActions().size());
    if (id < 0 || id >= entries) {
        c.err << "inspect action: " << c.args[0] << " has entries 0 to " << entries - 1 << "\n";
        return 2;
    }
    qk::UIBase* node = qk::UIBase::create();
    node->setContentSize(eng::Size(100, 100));
    node->setPosition(qk::GlobleConfig::getInstance()->getDesignCenter());
    session.scene()->addChild(node);
    // Keeps the node alive for printing even if the action removes it from the scene.
    eng::RefPtr<qk::UIBase> hold(node);
    c.out << "action " << id << " of " << c.args[0] << "\n";
    c.out << "start " << nodeState(node) << "\n";
    actions->runActionByNode(node, id);
    // Printed before any frame has run, so it shows what the action changes at once.
    c.out << "init  " << nodeState(node) << "\n";
    // A given count is run in full, even past the end of the action; 0 prints only the start and
    // init lines. Without a count the loop stops at the first frame with no running action.
    const int last = frames >= 0 ? frames : kFramesWhileRunning;
    for (int f = 1; f <= last; ++f) {
        session.runFrame();
        c.out << "frame " << f << " " << nodeState(node) << " running=" << node->getNumberOfRunningActions() << "\n";
        if (frames < 0 && node->getNumberOfRunningActions() == 0) break;
    }
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) return 1;
    return 0;
}

const bool registered = registerCommand(
    {"action", "FILE N [--frames N]: entry N of an action file run on a control at the screen's centre, its state "
               "per frame until the action ends (at most 600 frames) or for N frames",
     runAction});

} // namespace

} // namespace inspect
