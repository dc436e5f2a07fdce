// inspect board: one level on the real board logic and board view, run
// headless for a number of frames; prints every cell's layers and tile
// classes as the item views hold them, and what the frame drew.
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Inspect.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/LevelManager.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/SpriteFrameCache.h"

namespace {

// Builds a level's logic and view, steps them frame by frame and reports the result as text. The
// run function checks its arguments, starts a session, creates the logic first and the view on top
// of it, then loops over the frames. Afterwards the last frame's record goes to printCells, which
// has drawnFor gather the draw commands of each layer's node. Bad arguments and failed setup
// return 2; a board, view or picture that cannot be made returns 1.
constexpr uint64_t kSeed = 1;
constexpr int kMaxFrames = 100000;

// A bare view: the real one, made public for a tool.
class InspectedBoardView : public GameBoardView {
public:
    // The result may be null when setup fails, and run tests for that. The view works on the
    // caller's raw logic pointer, so the logic has to outlive it.
    static InspectedBoardView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new InspectedBoardView(), [&](InspectedBoardView* v) { return v->initWith(logic, nullptr); });
    }
};

std::string className(const eng::Node* node) {
    // A node that is not a TileSprite, and a null pointer too, fails the cast and gets the plain
    // word.
    if (const auto* tile = dynamic_cast<const TileSprite*>(node)) return tile->getClassName();
    return "node";
}

// What the frame drew for a node and its children: the count of commands
// and the first sprite frame.
void drawnFor(const eng::FrameRecord& frame, const eng::Node* node, int& count, std::string& firstFrame) {
    // Both results add up over the whole recursion, so the caller must pass a count of 0 and an
    // empty string. A node's own commands come before its children's, and the first name that is
    // not empty wins; commands without a name still count.
    for (const eng::DrawCommand* command : frame.forNode(node)) {
        ++count;
        if (firstFrame.empty()) firstFrame = command->spriteFrameName;
    }
    for (const eng::Node* child : node->getChildren()) drawnFor(frame, child, count, firstFrame);
}

void printCells(std::ostream& out, const GameBoardLogic& logic, const GameBoardView& view,
                const eng::FrameRecord& frame) {
    for (GameItemData* cell : logic.itemBook.page.items) {
        if (!cell) continue;
        const ItemView* item = view.getItemView(cell->coord);
        // Cells without a view or without nodes print no line, so a coordinate absent from the
        // output had nothing in it.
        if (!item || !item->hasAnyNode()) continue;
        out << "  (" << cell->coord.row << "," << cell->coord.column << ")";
        for (int layer = 0; layer < ItemView::kLayerCount; ++layer) {
            const eng::Node* node = item->getNode(layer);
            if (!node) continue;
            out << " " << layer << ":" << className(node);
            // The kind is the number of the enum value. An entry such as "2:node[0]" means layer 2
            // holds a plain node that drew nothing, and only tiles have the slash part.
            if (const auto* tile = dynamic_cast<const TileSprite*>(node)) out << "/" << int(tile->getKind());
            // The item view can hold a node that has no parent; the mark tells such a node from
            // one that is attached but drew nothing.
            if (!node->getParent()) out << "(off)";
            int count = 0;
            std::string first;
            drawnFor(frame, node, count, first);
            out << "[" << count;
            if (!first.empty()) out << " " << first;
            out << "]";
        }
        out << "\n";
    }
}

int run(inspect::Context& c) {
    if (c.args.size() < 2 || c.args.size() > 4) {
        c.err << "inspect board: LEVEL FRAMES [OPENING [CLOSING]]\n";
        return 2;
    }
    // A closing of -1 means that none was asked for, and a negative number typed by the user has
    // the same effect. The opening plays with style 0 even when it is not given.
    int number = 0, frames = 0, opening = 0, closing = -1;
    // FRAMES is range checked here, but LEVEL only has to be a number: an unknown one is caught by
    // the lookup below.
    if (!inspect::parseInt(c.args[0], number) || !inspect::parseInt(c.args[1], frames) || frames < 0 ||
        frames > kMaxFrames) {
        c.err << "inspect board: LEVEL and FRAMES are numbers (FRAMES 0 to " << kMaxFrames << ")\n";
        return 2;
    }
    if ((c.args.size() > 2 && !inspect::parseInt(c.args[2], opening)) ||
        (c.args.size() > 3 && !inspect::parseInt(c.args[3], closing))) {
        c.err << "inspect board: OPENING and CLOSING are style numbers\n";
        return 2;
    }
    inspect::Session session;
    std::string error;
    if (!session.start(c.sessionOptions(), error)) {
        c.err << "inspect board: " << error << "\n";
        return 2;
    }
    // Seeded before the level and its board are built, so that random choices made while building
    // them repeat from run to run.
    eng::random()->seedAllForTests(kSeed);
    // The pieces' pictures, as the game's preload loads them.
    eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist");
    LevelManager* levels = LevelManager::getInstance();
    levels->initialize();
    Level* level = levels->get(number);
    if (!level) {
        c.err << "inspect board: no level " << number << " in " << LevelManager::kLevelFile << "\n";
        return 2;
    }
    std::unique_ptr<GameBoardLogic> logic(GameBoardLogic::create(level, 0));
    // The state machine is used without further checks below, so a board lacking one is refused
    // here.
    if (!logic || !logic->stateMachine) {
        c.err << "inspect board: level " << number << " does not build a board\n";
        return 1;
    }
    InspectedBoardView* view = InspectedBoardView::create(logic.get());
    if (!view) {
        c.err << "inspect board: no board view\n";
        return 1;
    }
    session.scene()->addChild(view);
    logic->onGameInit();
    // Starting the machine only when it has no current state keeps a state set by onGameInit from
    // being started over.
    if (!logic->stateMachine->getCurrentState()) logic->stateMachine->initState();
    const GameItemBook& book = logic->itemBook;
    c.out << "level " << number << ": board " << book.page.width() << "x" << book.page.height() << ", view "
          << book.view.width() << "x" << book.view.height() << ", scale " << GameBoardView::GameBoardView_ScaleX
          << ", random seed " << kSeed << "\n";
    // The closing, when asked for, starts on the frame the opening ends.
    int frame = 0, opened = -1, closed = -1;
    // The callback only raises this flag, and the loop calls showClosing outside it. If the
    // opening ends while frame 9 runs, opened is 9 and the closing begins at the top of frame 10.
    bool startClosing = false;
    view->showOpening(opening, [&] {
        opened = frame;
        startClosing = closing >= 0;
    });
    for (; frame < frames; ++frame) {
        if (startClosing) {
            startClosing = false;
            view->showClosing(closing, [&] { closed = frame; });
        }
        session.runFrame();
    }
    // The line appears only when a style was typed, although the default opening has been played
    // as well.
    if (c.args.size() > 2) {
        c.out << "opening " << opening << ": " << (opened < 0 ? std::string("not ended") : "ended at frame " + std::to_string(opened));
        if (closing >= 0)
            c.out << "; closing " << closing << ": "
                  << (closed < 0 ? std::string("not ended") : "ended at frame " + std::to_string(closed));
        c.out << "\n";
    }
    c.out << "after " << frames << " frames: status " << int(logic->playStatus) << ", moves " << logic->movesLeft
          << ", score " << logic->score << ", actions " << logic->actionArray.size() << "\n";
    const eng::FrameRecord& record = eng::Director::instance()->getRenderer()->lastFrame();
    printCells(c.out, *logic, *view, record);
    std::map<std::string, int> drawn;
    // A kind seen for the first time starts at zero, and the map keeps the kinds sorted by name,
    // so the order of the output is stable.
    for (const eng::DrawCommand& command : record.commands) drawn[eng::drawKindName(command.kind)]++;
    c.out << "frame record:";
    for (const auto& entry : drawn) c.out << " " << entry.first << " " << entry.second;
    c.out << "\n";
    int rc = 0;
    // A failed picture changes only the exit code; the teardown below still has to run.
    if (!c.pngPath.empty() && !session.writePng(c.pngPath, c.err)) rc = 1;
    // The view goes before the logic it was built on. Its callbacks also refer to local variables
    // of this function.
    view->removeFromParent();
    logic.reset();
    return rc;
}

// Setting up this constant is what calls registerCommand, so the command is known without a list
// kept elsewhere.
const bool registered = inspect::registerCommand(
    {"board", "LEVEL FRAMES [OPENING [CLOSING]]: a level of \"data/levels.json\" on the real board view after "
              "FRAMES frames, opened with style OPENING (0) and, when given, closed with style CLOSING once open; "
              "every cell's layers and tile classes, and the frame record's commands by kind",
     run});

}  // namespace
