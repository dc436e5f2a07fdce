/*
 * Plays a level by itself in one of two ways. BoardPlay sets up the engine, the board logic and
 * the view on its own, calls the view's touch handlers directly and runs frames until settle()
 * sees the board waiting again. SceneAutoplay rides on the running game instead: step() is called
 * once a frame, finds the board of the open form and spreads each drag over several calls as
 * injected touches. Both take their ordinary moves from SwapItemLogic::mostSwap and start one only
 * when the board accepts input.
 */
#include "Autoplay.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/LevelManager.h"
#include "board/rules/SwapItemLogic.h"
#include "boardview/GameBoardView.h"
#include "boardview/interaction/InteractionController.h"
#include "eng/Clock.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Image.h"
#include "eng/Platform.h"
#include "eng/Random.h"
#include "eng/Rasterizer.h"
#include "eng/RenderView.h"
#include "eng/Renderer.h"
#include "eng/Scene.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Engine.h"
#include "game/uiform/UIFormGame.h"
#include "veskCore/component/ui/UIManager.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr float kFrameSeconds = 1.f / 60.f;
// The longest wait for one turn: 20000 frames of 1/60 second are about 333 seconds of game time,
// after which the board counts as stuck.
constexpr int kTurnFrameCap = 20000;
constexpr int kMoveCap = 500;
// Fixed, so that two runs of a level draw the same random numbers.
constexpr uint64_t kSeed = 1;

class PlayedBoardView : public GameBoardView {
public:
    // The view gets the logic as a plain pointer and does not own it. start() treats a null result
    // as a failed setup.
    static PlayedBoardView* create(GameBoardLogic* logic) {
        return eng::finishCreate(new PlayedBoardView(), [&](PlayedBoardView* v) { return v->initWith(logic, nullptr); });
    }
};

std::string cellText(const IntCoord& c) { return "(" + std::to_string(c.row) + "," + std::to_string(c.column) + ")"; }

// One run of one level, from building the board to taking it down. The methods share _logic, _view
// and _controller, which start() fills in and finish() lets go, so the playing methods may run
// only between the two.
class BoardPlay {
public:
    BoardPlay(const HostOptions& options, std::ostream& out) : _options(options), _out(out) {}

    int run() {
        // A failed start, including a board that never settles after its opening, gives 2 and
        // skips finish(), which uses the view and the controller without testing them.
        if (!start()) return 2;
        const int rc = _options.boosterRun ? boosterRun() : autoplay();
        // Runs whatever the result was, so a run that got stuck still prints its last status and
        // score.
        finish();
        return rc;
    }

private:
    bool start() {
        std::error_code ec;
        const fs::path assets = fs::absolute(_options.assetsDir, ec);
        if (ec || !fs::is_directory(assets, ec)) {
            _out << "[host] asset folder not found: " << _options.assetsDir << "\n";
            return false;
        }
        // The reset comes before the clock, the search paths and the frame size, so it cannot undo
        // them.
        eng::resetForTests();
        // The clock is replaced by a manual one, so time does not follow the wall clock.
        eng::setClock(std::make_shared<eng::ManualClock>());
        std::string path = assets.string();
        if (path.back() != '/') path += '/';
        eng::FileUtils::instance()->setSearchPaths({path});
        eng::Platform::setFrameSize(_options.frameWidth, _options.frameHeight);
        _renderView = eng::RenderView::create("game_host");
        eng::Director* director = eng::Director::instance();
        director->setRenderView(_renderView.get());
        if (!_options.pngEveryDir.empty()) {
            fs::create_directories(_options.pngEveryDir, ec);
            // Pixels are drawn only when pictures are wanted. Without a rasterizer writePicture()
            // writes nothing.
            director->getRenderer()->setRasterizer(std::make_unique<eng::Rasterizer>());
        }
        _scene = eng::Scene::create();
        director->runFirstScene(_scene);
        // Seeded before the level and its board are created, so random numbers drawn while
        // building them come from the fixed seed too.
        eng::random()->seedAllForTests(kSeed);
        eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist");
        LevelManager* levels = LevelManager::getInstance();
        levels->initialize();
        Level* level = levels->get(_options.level);
        if (!level) {
            _out << "[host] no level " << _options.level << "\n";
            return false;
        }
        // _logic owns the board; the view made below only points to it and must be gone before it
        // is.
        _logic.reset(GameBoardLogic::create(level, 0));
        if (!_logic || !_logic->stateMachine) {
            _out << "[host] level " << _options.level << " does not build a board\n";
            return false;
        }
        _view = PlayedBoardView::create(_logic.get());
        if (!_view) return false;
        _scene->addChild(_view);
        _controller = InteractionController::create(_view);
        _view->setInteraction(_controller);
        // The booster bar's settings, as the in-level screen gives them.
        for (GamePropsType type : {PropsRefresh, PropsForceSwap, PropsHammer, PropsRowAndColumn, PropsColorBlast,
                                   PropsAreaBlast, PropsColorChange, PropsUndo}) {
            // An interaction that the controller does not have is skipped.
            if (BaseInteraction* interaction = _controller->getInteraction(type)) {
                interaction->suggestEnabled = true;
                // Of the boosters listed, the refresh is the one without preselection, and the
                // forced swap the one that completes on touch.
                interaction->preselect = type != PropsRefresh;
                interaction->completeOnTouch = type == PropsForceSwap;
            }
        }
        _controller->usedCallback = [this](GamePropsType type) { _out << "  used " << int(type) << "\n"; };
        _controller->cancelledCallback = [this](GamePropsType type) { _out << "  cancelled " << int(type) << "\n"; };
        _logic->onGameInit();
        // Both lines fill in only what onGameInit() left unset: a state that is already there, or
        // a status other than none, is kept.
        if (!_logic->stateMachine->getCurrentState()) _logic->stateMachine->initState();
        if (_logic->playStatus == GamePlayStatusNone) _logic->playStatus = GamePlayStatusPlaying;
        _view->showOpening(0, nullptr);
        _out << "[host] level " << _options.level << ": board " << _logic->itemBook.page.width() << "x"
             << _logic->itemBook.page.height() << ", moves " << _logic->movesLeft << ", random seed " << kSeed
             << "\n";
        // The opening has to play out before the first drag, so the start succeeds only once the
        // board waits or the level has ended.
        return settle();
    }

    // Advances the game by a fixed step, however long the drawing takes. The count goes up before
    // the test, so pngEvery 10 writes frames 10, 20 and so on; the test for more than 0 also keeps
    // the remainder from dividing by zero.
    void frame() {
        eng::Director::instance()->runFrame(kFrameSeconds);
        ++_frames;
        if (_options.pngEvery > 0 && _frames % _options.pngEvery == 0) writePicture();
    }

    void writePicture() {
        eng::Renderer* renderer = eng::Director::instance()->getRenderer();
        eng::Image image;
        char name[32];
        // Padding to five digits keeps the files in order by name: frame 7 becomes
        // frame-00007.png.
        std::snprintf(name, sizeof name, "frame-%05ld.png", _frames);
        if (renderer->getRasterizer() && renderer->getRasterizer()->drawScreen(renderer->lastFrame(), image))
            image.saveToPNG((fs::path(_options.pngEveryDir) / name).string());
    }

    // Each status other than playing counts, the checking and winning ones too. The move loops
    // therefore stop as soon as the level starts to end, and playOut() runs the rest.
    bool ended() const { return _logic->playStatus != GamePlayStatusPlaying; }
    // The flag and the current state must agree; either one alone does not count as waiting.
    bool waiting() const {
        StateMachine* machine = _logic->stateMachine.get();
        return _logic->waiting && machine->getCurrentState() == machine->getWaitingState();
    }
    // Frames until the board waits for the player again or the level ends.
    bool settle() {
        for (int i = 0; i < kTurnFrameCap; ++i) {
            // The test comes before the frame, so a board that is ready costs none. Waiting is not
            // enough: touch must be on, no booster offer may be open and no action may be left in
            // the queue, or the next drag could come too early.
            if ((waiting() && _view->isTouchEnabled() && !_view->isPropsLayerShown() && _logic->actionArray.size() == 0) ||
                ended())
                return true;
            frame();
        }
        _out << "[host] frame " << _frames << ": the board did not come back\n";
        return false;
    }

    eng::Vec2 at(const IntCoord& c) const { return _view->toWorldPosition(c); }

    // A finger down on a, drawn half-way, onto b and lifted there.
    void drag(const IntCoord& a, const IntCoord& b) {
        // The handlers are called in the order a real finger gives: begin, moves, end. A frame
        // runs after the begin and another after the moves, so the game sees the finger resting on
        // the board before it is lifted.
        _view->handleTouchBegin(at(a));
        frame();
        _view->handleTouchMove((at(a) + at(b)) * 0.5f);
        _view->handleTouchMove(at(b));
        frame();
        _view->handleTouchEnd(at(b));
    }

    void report(const std::string& what) {
        _out << what << ": moves left " << _logic->movesLeft << ", score " << _logic->score << ", frame " << _frames
             << "\n";
    }

    // Plays the hinted swap until the level ends, no swap is left or 500 moves are made; those
    // three all return 0. Only a board that does not come back gives 1.
    int autoplay() {
        int moves = 0;
        while (!ended() && moves < kMoveCap) {
            SwapItemInfo best;
            if (!SwapItemLogic::mostSwap(_logic.get(), best)) {
                _out << "no swap left\n";
                break;
            }
            // Kept from before the drag to tell whether the turn cost a move: 20 before and 20
            // after prints "(no move used)".
            const int32_t before = _logic->movesLeft;
            drag(best.coords[0], best.coords[1]);
            if (!settle()) return 1;
            ++moves;
            report("move " + std::to_string(moves) + " " + cellText(best.coords[0]) + "->" + cellText(best.coords[1]) +
                   (before == _logic->movesLeft ? " (no move used)" : ""));
        }
        return 0;
    }

    // The first cell for which the interaction takes a use.
    IntCoord usableCell(GamePropsType type, bool usable) {
        BaseInteraction* interaction = _controller->getInteraction(type);
        // Empty places and cells without a view are passed over, since the caller is going to
        // touch the cell on the screen. Passing false for usable finds a cell the interaction
        // refuses.
        for (GameItemData* cell : _logic->itemBook.page.items)
            if (cell && !cell->none() && interaction && interaction->isUseEnabled({cell->coord}) == usable &&
                _view->getItemView(cell->coord))
                return cell->coord;
        // Nothing fits. aimAndConfirm() takes this value as "no cell to touch".
        return IntCoord::NPOS;
    }

    // Through the booster bar's call, a touch on the cell and the confirm button.
    void aimAndConfirm(GamePropsType type, const IntCoord& cell) {
        const int32_t before = _logic->movesLeft;
        // False means the view refused the booster. That is printed and the method leaves before
        // any touch, so nothing is confirmed that was not aimed.
        const bool aiming = _view->showUseProp(type);
        _out << "booster " << int(type) << (aiming ? " aimed" : " not aimed");
        if (cell != IntCoord::NPOS) _out << " at " << cellText(cell);
        _out << "\n";
        if (!aiming) return;
        if (cell != IntCoord::NPOS) {
            _view->handleTouchBegin(at(cell));
            _view->handleTouchEnd(at(cell));
        }
        // The touch may already have completed or cancelled the booster, so it is confirmed only
        // while it is still the current interaction.
        if (_controller->getCurrentInteraction() == _controller->getInteraction(type)) _controller->onCompleted();
        // A booster's turn starts on the next frame.
        frame();
        // The result is not used: settle() has printed the trouble itself, and the run goes on to
        // the next booster.
        settle();
        report("  after " + std::to_string(int(type)) + (before == _logic->movesLeft ? "" : " (moves changed)"));
    }

    // A swap of result 2 to 12 next to which a far better swap lies.
    bool findOfferedSwap(SwapItemInfo& out) {
        // The first pass leaves cells empty, unlike the second one below, which is given the cells
        // of one candidate.
        SwapItemLogic::Grouper all;
        SwapItemLogic::groupTrySwap(_logic.get(), all, false);
        for (const auto& group : all.groups) {
            // The groups are keyed by swap result, so this keeps only the candidates within the
            // range named above.
            if (group.first < SwapResultMatch || group.first > SwapResultBird) continue;
            for (const SwapItemInfo& info : group.second) {
                SwapItemLogic::Grouper around;
                for (const IntCoord& c : info.coords)
                    if (GameItemData* cell = _logic->getCell(c)) around.cells.insert(cell);
                SwapItemLogic::groupTrySwap(_logic.get(), around, false);
                // This result is taken out before the best one is read. If it stayed, it could be
                // the highest key and make a swap look good that should not count.
                around.groups.erase(SwapResultPairBirdColor);
                // The last group has the highest result, so one comparison tells whether a far
                // better swap is there. The first candidate that passes is taken.
                if (!around.groups.empty() && around.groups.rbegin()->first >= SwapResultBirdMatch) {
                    out = info;
                    return true;
                }
            }
        }
        return false;
    }

    // Uses the boosters in a fixed order, then plays swaps until the undo offer has been answered
    // twice. Each booster can finish the level, so ended() is asked again between the steps, and
    // an early end is still a result of 0.
    int boosterRun() {
        // No move yet, so no undo: refused before it is aimed.
        aimAndConfirm(PropsUndo, IntCoord::NPOS);
        for (GamePropsType type : {PropsHammer, PropsRowAndColumn, PropsColorBlast, PropsAreaBlast, PropsColorChange}) {
            if (ended()) return 0;
            aimAndConfirm(type, usableCell(type, true));
        }
        if (ended()) return 0;
        // The forced swap completes on a drag onto a side neighbour; a
        // diagonal one is refused and keeps it aiming.
        IntCoord a = IntCoord::NPOS;
        // Looks for a cell whose right and lower right neighbours can both be swapped, for example
        // (3,4) with (3,5) and (4,5). The diagonal cell must be swappable itself, so that its
        // refusal comes from the direction and not from a blocked cell.
        for (GameItemData* cell : _logic->itemBook.page.items) {
            if (!cell || !_controller->getInteraction(PropsForceSwap)->isSwapEnabled(cell->coord)) continue;
            const IntCoord right{cell->coord.row, cell->coord.column + 1};
            const IntCoord diagonal{cell->coord.row + 1, cell->coord.column + 1};
            if (_controller->getInteraction(PropsForceSwap)->isSwapEnabled(right) &&
                _controller->getInteraction(PropsForceSwap)->isSwapEnabled(diagonal)) {
                a = cell->coord;
                break;
            }
        }
        // The cell is tested first, so the booster is not aimed when there is nothing to drag.
        if (a != IntCoord::NPOS && _view->showUseProp(PropsForceSwap)) {
            const IntCoord diagonal{a.row + 1, a.column + 1};
            const IntCoord b{a.row, a.column + 1};
            _view->handleTouchBegin(at(a));
            _view->handleTouchMove(at(diagonal));
            _out << "booster " << int(PropsForceSwap) << " dragged " << cellText(a) << "->" << cellText(diagonal)
                 << ": refused \"" << _view->lastRefusal() << "\", still aiming "
                 << (_controller->getCurrentInteraction() == _controller->getInteraction(PropsForceSwap)) << "\n";
            // The same finger goes on without being lifted, which shows that the refusal did not
            // end the drag.
            _view->handleTouchMove(at(b));
            _view->handleTouchEnd(at(b));
            _out << "  then onto " << cellText(b) << "\n";
            settle();
            report("  after " + std::to_string(int(PropsForceSwap)));
        }
        if (ended()) return 0;
        // This booster is given no cell: it is aimed and then confirmed.
        aimAndConfirm(PropsRefresh, IntCoord::NPOS);
        if (ended()) return 0;
        aimAndConfirm(PropsUndo, IntCoord::NPOS);
        // Swaps until one is offered the undo: declined once, then accepted.
        for (int answer = 0; answer < 2 && !ended(); ++answer) {
            SwapItemInfo offered;
            // With no swap that should bring the offer, the hinted swap is played to change the
            // board, and the search starts again.
            if (!findOfferedSwap(offered)) {
                if (!SwapItemLogic::mostSwap(_logic.get(), offered)) break;
                drag(offered.coords[0], offered.coords[1]);
                settle();
                report("move " + cellText(offered.coords[0]) + "->" + cellText(offered.coords[1]));
                // Cancels the loop's own step, so a plain move does not use up one of the two
                // answers. _extraMoves bounds these repeats instead, over both answers together.
                --answer;
                if (++_extraMoves > kMoveCap) break;
                continue;
            }
            drag(offered.coords[0], offered.coords[1]);
            // settle() cannot be used here, because it does not count a board with an open offer
            // as ready. This wait ends when the offer opens, when the board waits without one, or
            // at the frame cap.
            for (int i = 0; i < kTurnFrameCap && !_view->isPropsLayerShown() && !waiting(); ++i) frame();
            _out << "move " << cellText(offered.coords[0]) << "->" << cellText(offered.coords[1]) << ": offer "
                 << (_view->isPropsLayerShown() ? "open" : "not open") << "\n";
            // The swap brought no offer, so it counts as an extra move and the same answer is
            // tried again.
            if (!_view->isPropsLayerShown()) {
                settle();
                --answer;
                if (++_extraMoves > kMoveCap) break;
                continue;
            }
            // The first round declines and keeps the swap, the second takes it back.
            const GamePropsType choice = answer == 0 ? PropsSwap : PropsUndo;
            _view->answerPropsLayer(choice);
            // Answers once more right after the first time, to print whether the offer still takes
            // an answer and whether touch is on.
            _out << "  answered " << int(choice) << ", a second answer taken " << _view->answerPropsLayer(PropsUndo)
                 << ", touch " << _view->isTouchEnabled() << "\n";
            settle();
            report("  after the answer");
        }
        report("end");
        return 0;
    }

    // The end of a level plays on (bonus moves, the count) until it is
    // passed or failed.
    void playOut() {
        // A level that is still playing, after the move cap for instance, leaves at once, since
        // without moves it would only run into the frame cap.
        for (int i = 0; i < kTurnFrameCap && _logic->playStatus != GamePlayStatusPassed &&
                        _logic->playStatus != GamePlayStatusFailed && _logic->playStatus != GamePlayStatusPlaying;
             ++i)
            frame();
    }

    void finish() {
        playOut();
        static const char* const kStatus[] = {"none", "playing", "checking", "winning", "passed", "passing", "failed"};
        const int status = int(_logic->playStatus);
        // The status is checked against the seven names before it is used as an index; a value
        // outside 0 to 6 prints "?".
        _out << "[host] level " << (status >= 0 && status <= 6 ? kStatus[status] : "?") << "\n";
        _out << "[host] result: status " << int(_logic->playStatus) << ", score " << _logic->score << ", moves left "
             << _logic->movesLeft << ", frames " << _frames << "\n";
        // The order matters: the view lets go of the controller, the controller goes, the view
        // leaves the scene, and only then is the logic deleted that the view was built on.
        _view->setInteraction(nullptr);
        _controller.reset();
        _view->removeFromParent();
        _logic.reset();
    }

    // This and _out are references to the caller's objects, which must outlive the run.
    const HostOptions& _options;
    std::ostream& _out;
    eng::RefPtr<eng::RenderView> _renderView;
    eng::Scene* _scene = nullptr;
    std::unique_ptr<GameBoardLogic> _logic;
    // Not owned here: the view is a child of _scene until finish() takes it out.
    PlayedBoardView* _view = nullptr;
    std::shared_ptr<InteractionController> _controller;
    long _frames = 0;
    // Swaps played in boosterRun() without an offer to answer, not reset between the two answers.
    int _extraMoves = 0;
};

} // namespace

namespace {

// Apart from the script's taps.
constexpr intptr_t kDragTouchId = 102;

// Looked up anew on each step instead of being kept, as the form may close or show another board
// between two frames.
vesk::UIFormGame* gameForm() {
    return qk::UIManager::getInstance()->getFormByName<vesk::UIFormGame>(vesk::UIFormGame::kFormName, -1);
}

const char* statusName(int status) {
    static const char* const kStatus[] = {"none", "playing", "checking", "winning", "passed", "passing", "failed"};
    return status >= 0 && status <= 6 ? kStatus[status] : "?";
}

} // namespace

// Does at most one touch a call. It first follows the board and the end of the level, then carries
// on a drag in progress, and looks for a new move only when there is none. With the finger down in
// call 10, the half-way point follows in call 11, the target in 12 and the lift in 13.
void SceneAutoplay::step(long frame) {
    vesk::UIFormGame* form = gameForm();
    GameBoardLogic* logic = form ? form->getBoardLogic() : nullptr;
    GameBoardView* view = form ? form->getBoardView() : nullptr;
    if (!logic || !view) return;
    qk::UIManager* ui = qk::UIManager::getInstance();
    const bool prompt = ui->getPopUpFormBase("win") || ui->getPopUpFormBase("more_5");
    const bool ended = logic->playStatus == GamePlayStatusPassed || logic->playStatus == GamePlayStatusFailed;
    if (_over) {
        // The end stays reported while the same board is up and its prompt is open or it is not
        // playing, so it is printed once and not on each frame.
        if (logic == _logic && (prompt || logic->playStatus != GamePlayStatusPlaying)) return;
        // Revived, or another level's board.
        _over = false;
        if (logic == _logic) _out << "[host] frame " << frame << ": level playing again\n";
    }
    // The pointer is kept only to tell one board from another and is not followed. A new board
    // starts its counts afresh and drops a drag begun on the old one.
    if (logic != _logic) {
        _logic = logic;
        _moves = 0;
        _prompts = 0;
        _dragStage = 0;
        _out << "[host] frame " << frame << ": board of level " << form->getLevel() << " "
             << logic->itemBook.page.width() << "x" << logic->itemBook.page.height() << ", moves "
             << logic->movesLeft << "\n";
    }
    // Compares counts instead of looking for the prompt, so one that stays open for many frames is
    // printed once.
    if (form->getRevivePromptsOpened() > _prompts) {
        _prompts = form->getRevivePromptsOpened();
        _out << "[host] frame " << frame << ": revive prompt \"more_5\" initWithRevive\n";
    }
    // Comes before the drag stages, so no touch is sent while the prompt is open or after the
    // level is over.
    if (ended || prompt) {
        _over = true;
        _out << "[host] frame " << frame << ": level " << statusName(int(logic->playStatus)) << "\n";
        _out << "[host] frame " << frame << ": score " << logic->score << ", moves left " << logic->movesLeft
             << "\n";
        return;
    }
    // The cells are stored, not their screen positions, so each stage asks the view where they are
    // now.
    const IntCoord from{_fromRow, _fromColumn}, to{_toRow, _toColumn};
    switch (_dragStage) {
    case 1:
        eng::Platform::injectTouch(eng::TouchPhase::Moved, kDragTouchId,
                                   (view->toWorldPosition(from) + view->toWorldPosition(to)) * 0.5f);
        _dragStage = 2;
        return;
    case 2:
        eng::Platform::injectTouch(eng::TouchPhase::Moved, kDragTouchId, view->toWorldPosition(to));
        _dragStage = 3;
        return;
    case 3:
        eng::Platform::injectTouch(eng::TouchPhase::Ended, kDragTouchId, view->toWorldPosition(to));
        _dragStage = 0;
        return;
    default: break;
    }
    StateMachine* machine = logic->stateMachine.get();
    // The same conditions as in BoardPlay::settle(), and besides that the level must be playing
    // and no pop-up may be open.
    const bool waits = machine && logic->waiting && machine->getCurrentState() == machine->getWaitingState() &&
                       logic->playStatus == GamePlayStatusPlaying && view->isTouchEnabled() &&
                       !view->isPropsLayerShown() && logic->actionArray.size() == 0 && ui->popUpCount() == 0;
    if (!waits) return;
    SwapItemInfo best;
    // Without a swap nothing is printed or changed, and the next call asks again.
    if (!SwapItemLogic::mostSwap(logic, best)) return;
    ++_moves;
    // Printed before the drag, so the moves left and the score are those from before this move.
    _out << "[host] frame " << frame << ": move " << _moves << " " << cellText(best.coords[0]) << "->"
         << cellText(best.coords[1]) << ", moves left " << logic->movesLeft << ", score " << logic->score << "\n";
    // The later stages run in later calls, when best is gone, so its cells are copied to the
    // members.
    _fromRow = best.coords[0].row;
    _fromColumn = best.coords[0].column;
    _toRow = best.coords[1].row;
    _toColumn = best.coords[1].column;
    eng::Platform::injectTouch(eng::TouchPhase::Began, kDragTouchId, view->toWorldPosition(best.coords[0]));
    _dragStage = 1;
}

// The exit code is that of BoardPlay::run(): 2 when the start failed, 1 when autoplay got stuck,
// otherwise 0.
int runBoardPlay(const HostOptions& options, std::ostream& out) {
    BoardPlay play(options, out);
    return play.run();
}

} // namespace host
