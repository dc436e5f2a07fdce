/*
 * Plays one level from start to end with chosen inputs and checks the board's rules after each
 * turn; the board hash, the board dump and the level file reader live here too. A Player sets up
 * an engine scene, the board logic, a screen that records the outcome and a view. It then picks an
 * input per turn and steps frames until the state machine waits again or the level ends. The first
 * fault lands in the PlayResult through fail(), and the loops stop on it. Engine and profile
 * singletons are shared by the whole process, so they are reset before the logic is created and
 * again after it is deleted.
 */
#include "soak/SoakPlay.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include <time.h>

#include "app/runData/RunDataManager.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/LevelManager.h"
#include "board/rules/MatchItemLogic.h"
#include "board/rules/RefreshItemLogic.h"
#include "board/rules/SwapItemLogic.h"
#include "boardview/BoardViewAction.h"
#include "boardview/GameBoardView.h"
#include "eng/AudioEngine.h"
#include "eng/Clock.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Engine.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Random.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "game/uiform/UIFormGame.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "support/AutoPlayer.h"
#include "support/LevelBuilder.h"
#include "support/ProfileServices.h"
#include "support/ScriptedBoardView.h"
#include "SourceDir.h"

namespace soak {

namespace {

// One fixed step for the logic, the director and the view, so a play does not depend on how fast
// the machine runs.
constexpr float kFrameTime = 1.f / 60.f;
// Frames the view takes over a booster effect it finishes itself.
constexpr int kBoosterViewFrames = 3;
// Frames run after the level's end, to let its last actions drain.
constexpr int kDrainFrames = 180;
constexpr size_t kWarningsKept = 16;

// CPU time of this thread, not wall time, so a frame does not look slow merely because the system
// ran something else in between.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ---- the neighbours of the board ----

// The in-level screen: it answers nothing and remembers how the level went.
class SoakScreen : public vesk::UIFormGame {
public:
    static SoakScreen* create() {
        return eng::finishCreate(new SoakScreen(), [](SoakScreen* s) { return s->init(); });
    }

    void passLevel(int32_t s) override {
        ++passes;
        passScore = s;
    }
    // An offer to revive counts as a loss just like the fail form, since nobody here answers it.
    // One loss may bring up both forms, which is why the callers ask only whether the count is
    // above zero.
    void popupFormRevive() override { ++losses; }
    void popupFormFail() override { ++losses; }
    // Sums up the moves won during play. From 10 shown, a call with 9 adds nothing and a later
    // call with 12 adds 3. checkWaitingBoard() needs this sum to balance moves left and used
    // against the limit.
    void setMoveOrTimeCountCallback(int32_t moves) override {
        // The counter only ever shows moves used (one down) or moves won.
        if (moves > shownMoves) movesAdded += int64_t(moves) - shownMoves;
        shownMoves = moves;
    }

    // A count rather than a flag, so that finish() can report a level that was passed twice.
    int passes = 0;
    int32_t passScore = 0;
    int losses = 0;
    int32_t shownMoves = 0;
    int64_t movesAdded = 0;
};

// The board view: no drawing; a use handed back by the interaction
// controller (kind 0, the automatic move) is played as the player's swap.
class SoakView : public GameBoardView {
public:
    // The flag picks the initialiser. It goes with the choice in frame(): a real view runs its own
    // actions there, otherwise a ScriptedBoardView is stepped in its place.
    static SoakView* create(GameBoardLogic* logic, vesk::UIFormGame* screen, bool real) {
        return eng::finishCreate(new SoakView(), [&](SoakView* v) {
            return real ? v->initWith(logic, screen) : v->initWithLogic(logic, screen);
        });
    }
    void onUsePropsEnded(GamePropsType kind, const std::vector<IntCoord>& coords) override {
        GameBoardLogic* logic = getGameBoardLogic();
        if (kind == PropsSwap && coords.size() == 2 && logic)
            testsupport::AutoPlayer::swap(logic, coords[0], coords[1]);
    }
};

// The real falling-and-matching state, counting its stable moments.
class CountingFallingState : public FallingMatchState {
public:
    void onBoardStableBegan() override {
        // Counted before the real handler runs, whose behaviour stays as it is. runTurn() and
        // finish() compare this number with its value at their start, to catch a chain that goes
        // on settling and starting again.
        ++stableMoments;
        FallingMatchState::onBoardStableBegan();
    }
    int stableMoments = 0;
};

// ---- reading the board ----

void mix(uint64_t& h, int64_t v) {
    // Feeds the value in byte by byte, lowest byte first, xor and then multiply as FNV-1a does.
    // Shifting the value instead of reading its memory gives the same hash on machines of either
    // byte order.
    for (int i = 0; i < 8; ++i) {
        h ^= uint64_t(v >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

void mixItem(uint64_t& h, const GameItem& item) {
    mix(h, item.kind);
    mix(h, item.color);
    mix(h, item.level);
    mix(h, item.tag);
    // The length goes in before the values, so that lists of different length do not run into the
    // fields that follow and hash alike.
    mix(h, int64_t(item.values.size()));
    for (int32_t v : item.values) mix(h, v);
    for (const IntCoord& c : item.offsets) {
        mix(h, c.row);
        mix(h, c.column);
        mix(h, c.layer);
    }
}

// Writes a cell as one word for the dump: "." for no cell, "_" for a cell of kind None, a colour
// for an animal, "#kind" for the rest, then "+kind" for each layer. Colour 3 with the second
// special letter over a layer of kind 90 at level 2 reads "3c+90L2". At the end, "!" gives a
// status other than idle, "*" a special already hit, "^" a blocked cell and "~" a covered kind.
std::string cellToken(const GameItemData* cell) {
    if (!cell || cell->none()) return ".";
    std::string t;
    if (cell->kind == Animal) {
        t = std::to_string(cell->item.color);
        static const char* const kSpecial = "rcwb";
        // The special's distance from AnimalRowLine is the index into the letters, so the order of
        // the letters must follow the enum. The range test leaves a special outside the span
        // without a letter.
        if (cell->special >= AnimalRowLine && cell->special <= AnimalBird) t += kSpecial[cell->special - AnimalRowLine];
    } else if (cell->kind == None) {
        t = "_";
    } else {
        t = "#" + std::to_string(cell->kind);
        // The kind of the cell and the kind of its item can differ, when the item is a later
        // variant; the second number is printed only then.
        if (cell->item.kind != cell->kind) t += "=" + std::to_string(cell->item.kind);
        if (cell->item.color != AnimalColorNone) t += ":" + std::to_string(cell->item.color);
        if (cell->item.level >= 0) t += "L" + std::to_string(cell->item.level);
        if (!cell->item.values.empty()) t += "v" + std::to_string(cell->item.values[0]);
    }
    for (const auto& layer : cell->layers) {
        if (layer.first == Background) continue;
        t += "+" + std::to_string(layer.first);
        if (layer.second.kind != layer.first) t += "=" + std::to_string(layer.second.kind);
        if (layer.second.level >= 0) t += "L" + std::to_string(layer.second.level);
    }
    if (cell->status != ItemStatusIdle) t += "!" + std::to_string(cell->status);
    if (cell->specialHit) t += "*";
    if (cell->blocked) t += "^";
    for (TileConst k : cell->coveredKinds) t += "~" + std::to_string(k);
    return t;
}

std::string where(const IntCoord& c) { return "(" + std::to_string(c.row) + "," + std::to_string(c.column) + ")"; }

// Highest variant of a levelled kind, counted from its first kind.
int variants(TileConst k) {
    // With n variants the item kinds k to k + n - 1 are valid, so a Rock may appear as Rock up to
    // Rock + 3.
    switch (k) {
    case Coin:
    case CoinAlt:
    case DigMineral:
    case FenceTop:
    case FenceBottom:
    case FenceLeft:
    case FenceRight:
        return 3;
    case Rock:
    case Chest:
    case ChestAlt:
    case Banger:
        return 4;
    case Snow:
    case AddStep:
    case Ice:
        return 5;
    case Rafflesia:
    case DyeFloor:
    case CollectFloor:
    case Gun:
        return 6;
    case Tarot:
        return 9;
    case ConveyorFloor:
    case ExploreRoad:
        return 12;
    case MagicLamp:
    case ExploreHero:
    case ExplorePoint:
    case ExploreFlag:
    case FlipFloor:
    case Furball:
        return k == MagicLamp ? 3 : 2;
    default:
        // Zero means that the kind has no variant range to check; rangeFault() then skips the
        // comparison.
        return 0;
    }
}

// Charges, grades and variants that a cell may hold; empty when all are in range.
std::string rangeFault(const GameItemData* cell, int32_t batteryCharge) {
    // Gathers the faults of a cell into one text instead of stopping at the first, so a single
    // report shows all that is off in it.
    std::ostringstream out;
    const GameItem& item = cell->item;
    if (item.color < AnimalColorNone || item.color > AnimalColor6) out << "colour " << item.color << "; ";
    // AnimalColorNone doubles as the value for "no special". Any other value must lie in the
    // special range and sit on a cell of kind Animal.
    if (cell->special != AnimalColorNone) {
        if (cell->special < AnimalRowLine || cell->special > AnimalBird) out << "special " << cell->special << "; ";
        if (cell->kind != Animal) out << "special " << cell->special << " on kind " << cell->kind << "; ";
    }
    if (cell->kind != None) {
        if (const int n = variants(cell->kind))
            if (item.kind < cell->kind || item.kind >= cell->kind + n)
                out << "kind " << cell->kind << " as " << item.kind << "; ";
        auto levelIn = [&](int lo, int hi) {
            if (item.level < lo || item.level > hi) out << "kind " << cell->kind << " level " << item.level << "; ";
        };
        switch (cell->kind) {
        case Spider: levelIn(0, GamePlayConfig::getTileMaxGrade(Spider)); break;
        case MagicLamp: levelIn(0, GamePlayConfig::getTileMaxGrade(MagicLamp)); break;
        case Gun: levelIn(0, GamePlayConfig::getTileMaxGrade(Gun)); break;
        case Battery:
            // The upper bound holds only when the level gives a positive charge. With 5, a charge
            // of 5 passes and 6 is a fault; with 0, just negative charges are faults.
            if (item.value(0) < 0 || (batteryCharge > 0 && item.value(0) > batteryCharge))
                out << "battery charge " << item.value(0) << " of " << batteryCharge << "; ";
            break;
        default: break;
        }
    }
    for (const auto& entry : cell->layers) {
        // The map key is the layer's base kind and layer.kind the variant lying there, so the two
        // are compared in the same way as the cell kind and the item kind above.
        const TileConst k = entry.first;
        const GameItem& layer = entry.second;
        if (const int n = variants(k))
            if (layer.kind < k || layer.kind >= k + n) out << "layer " << k << " as " << layer.kind << "; ";
        if (k == Dandelion || k == CrystalBottle) {
            // These two layers count from grade 1, unlike the cell kinds above, whose levels start
            // at 0.
            if (layer.level < 1 || layer.level > GamePlayConfig::getTileMaxGrade(k))
                out << "layer " << k << " level " << layer.level << "; ";
        }
        if (k == FlipFloor && (layer.level < 0 || layer.level > 2)) out << "flip floor count " << layer.level << "; ";
    }
    return out.str();
}

// Marks of an element that has reacted and may outlive the turn: a hero at
// its goal, a catch, crown or banger taken once per readiness, a spider
// that came down or was hit (it sits out one move). The charged elements
// are rearmed at the chain's end and must be clear by then.
bool keepsReactedMark(TileConst k) {
    return k == ExploreHero || k == CollectFloor || k == Crown || k == Banger || k == Spider;
}

// Compares pointers with the states the machine holds, so the counting state that setup() installs
// is still reported as falling-and-matching.
std::string stateName(const StateMachine* machine) {
    if (!machine) return "no machine";
    const GameState* s = machine->getCurrentState();
    if (!s) return "none";
    if (s == machine->getWaitingState()) return "waiting";
    if (s == machine->getSwapState()) return "swap";
    if (s == machine->getFallingMatchState()) return "falling-and-matching";
    if (s == machine->getUsePropState()) return "booster";
    return "other";
}

// ---- the boosters, queued as the booster interaction queues them ----

struct Booster {
    int32_t kind;
    const char* name;
};

// The numbers here must fall into one of the branches of useBooster(). A kind without a branch
// queues nothing, and the turn goes on to a swap instead. Each entry is drawn with the same
// chance.
const std::vector<Booster>& boosterKinds() {
    static const std::vector<Booster> kinds = {
        {10004, "hammer"},           {10002, "swap"},          {10005, "row and column"},
        {10007, "wrap bomb"},        {10006, "colour bomb"},   {10060, "line special"},
        {10061, "column special"},   {10062, "wrap special"},  {10063, "colour bomb special"},
        {10051, "two random lines"}, {10042, "three random wraps"}, {10083, "random cross hammer 4"},
        {10093, "cross hammer 4"},   {10100, "big hammer"},    {10001, "reshuffle"},
        {10009, "item colour"},
    };
    return kinds;
}

// The player's own choices (boosters, stray swaps) differ by level and seed.
uint32_t inputSeed(const std::string& name, uint32_t seed) {
    // Hashes the name and then mixes in the seed. Seed 0 leaves the hash of the name alone; the
    // multiplication spreads small neighbouring seeds such as 1 and 2 over the high bits as well.
    uint32_t h = 2166136261u;
    for (char ch : name) h = (h ^ uint8_t(ch)) * 16777619u;
    return h ^ (seed * 2654435761u);
}

class Player {
public:
    Player(const Level& level, const std::string& name, uint32_t seed, const PlayOptions& options)
        : _level(level), _name(name), _seed(seed), _options(options), _rng(inputSeed(name, seed)) {}

    // Runs after a set-up that stopped halfway too, so teardown() has to cope with members that
    // are still null.
    ~Player() { teardown(); }

    // A fault in setup() or start() returns at once. From then on, frames, score and reshuffles
    // are filled in for failed plays as well, so a report can say how far the play came.
    PlayResult run() {
        if (!setup()) return _result;
        if (!start()) return _result;
        while (_result.ok && !ended() && _result.turns < _options.turnCap) {
            if (!turn()) break;
        }
        // The loop leaves with the result still good only when the level ended or the turn cap was
        // reached, so this catches exactly the second case.
        if (_result.ok && !ended()) fail("the level did not end within " + std::to_string(_options.turnCap) + " turns");
        if (_result.ok) finish();
        _result.frames = _frames;
        _result.score = _logic ? _logic->score : 0;
        if (_scripted) {
            // Reshuffles are read from the scripted view's journal, so a play with the real view
            // adds none here. Counting just "start" keeps the other events of a reshuffle from
            // being counted again.
            for (const std::string& what : _scripted->eventsOf(BoardActionRefreshFlying))
                if (what == "start") ++_result.reshuffled;
        }
        return _result;
    }

private:
    // ---- set-up ----

    bool setup() {
        if (!_level.error.empty()) return fail("the level did not load: " + _level.error);
        eng::resetForTests();
        _renderView = eng::RenderView::create("soak");
        eng::Director::instance()->setRenderView(_renderView.get());
        _scene = eng::Scene::create();
        eng::Director::instance()->runFirstScene(_scene);
        eng::Director::instance()->runFrame(kFrameTime);
        // A clock moved by hand and a seeded generator go in before the logic is created, so that
        // real time and chance stay out of the play and a seed can be replayed.
        eng::setClock(std::make_shared<eng::ManualClock>());
        eng::random()->seedAllForTests(_seed);
        resetProfile();
        GameBoardActionRunner::resetRules();

        // The board's own seed varies with the play, so one level gives many boards.
        if (_seed != 0) {
            // Seed 0 keeps the level's own seed. Otherwise the mask drops the sign bit and the
            // final or makes the number odd, so it can be neither negative nor zero. Level seed
            // 4242 with play seed 1 gives 99343077.
            const uint32_t mixed = (_seed * 2246822519u) ^ uint32_t(_level.randomSeed);
            _level.randomSeed = int32_t(mixed & 0x7fffffff) | 1;
        }
        // Has to happen before the logic is created from the level. The cap can only shorten: a
        // limit of 18 with a cap of 6 becomes 6, with a cap of 30 it stays 18, and a cap of 0
        // changes nothing.
        if (_options.moveCap > 0) _level.moveLimit = std::min(_level.moveLimit, _options.moveCap);
        _logic = GameBoardLogic::create(&_level, 0);
        if (!_logic || !_logic->stateMachine) return fail("no board logic");
        testsupport::connectProfile(_logic);
        _screen = SoakScreen::create();
        _scene->addChild(_screen);
        _view = SoakView::create(_logic, _screen, _options.realView);
        if (!_view) return fail("no board view");
        _screen->addChild(_view);
        _logic->delegate = _screen;
        auto falling = std::make_unique<CountingFallingState>();
        // The bare pointer is taken before ownership moves into the state machine. It stays valid
        // as long as the logic does, and the counts are read through it.
        _falling = falling.get();
        // Installed before onGameInit() runs in start(), so that the first board's falling is
        // counted as well.
        if (!_logic->stateMachine->installState(StateMachine::FallingMatch, std::move(falling)))
            return fail("the counting falling state was refused");
        // The view plays the general list; the pass starts its own lists on
        // this view, the turn states the swap and booster lists.
        if (!_options.realView) _scripted = std::make_unique<testsupport::ScriptedBoardView>(_logic->actionArray);
        // Gives the counter a true starting point. From 0, the first call would book the whole
        // number of moves as won, and the balance in checkWaitingBoard() would fail.
        _screen->shownMoves = _logic->movesLeft;
        return true;
    }

    void teardown() {
        // The scripted view holds the logic's lists.
        _scripted.reset();
        // The real view's tile views end their requests while the logic still lives.
        if (_options.realView && _view) _view->removeFromParent();
        _view = nullptr;
        // The logic goes before the render view, the profile and the engine, so that its
        // destructor still finds them. The falling state goes with it, and _falling must not be
        // read afterwards.
        delete _logic;
        _logic = nullptr;
        _renderView.reset();
        resetProfile();
        GameBoardActionRunner::resetRules();
        eng::resetForTests();
    }

    // These singletons outlive a play. Destroying them before and after keeps the profile and the
    // recorded events of one play from changing the next.
    static void resetProfile() {
        UserManager::destroyInstance();
        GameData::destroyInstance();
        vesk::RunDataManager::destroyInstance();
        VelaSDK::clearEventsForTests();
    }

    bool start() {
        _logic->onGameInit();
        // initState() is a fallback for a start that left the machine without a state; calling it
        // regardless would restart a state already entered.
        if (!_logic->stateMachine->getCurrentState()) _logic->stateMachine->initState();
        if (_logic->playStatus == GamePlayStatusNone) return fail("the game did not start");
        _lastScore = _logic->score;
        // Starting values for checkCounters(), which compares each turn with the one before and
        // then stores the new counts.
        for (const GameTarget& t : _logic->targetBook) _lastCounts.push_back(t.count);
        _ingredientsAtStart = -1;
        _falling->stableMoments = 0;
        if (!runTurn("the first board")) return false;
        // The ingredient total is taken once the first board has settled. If the level is already
        // over by then, it stays at -1, which switches the comparison in checkCounters() off.
        if (_logic->playStatus == GamePlayStatusPlaying) {
            _ingredientsAtStart = int64_t(_logic->ingredientsCollected) + _logic->getIngredientsOnScreen() +
                                  _logic->ingredientsToSpawn;
        }
        return checkTurn();
    }

    // ---- frames and turns ----

    void frame(bool atRest = false) {
        // The clock is read only when someone listens to the frames, so other plays do not pay for
        // the system calls.
        const double start = _options.onFrame ? threadSeconds() : 0;
        // The logic steps first, so the code standing in for the view sees the actions started in
        // this very frame. The director runs last, after both have done their part.
        _logic->updateGame(kFrameTime);
        double viewSeconds = 0;
        if (_scripted) {
            // Must come before step(), which may end the scroll action; the rows have to be moved
            // while the action is still in the list.
            scrollBoard();
            _scripted->step();
        } else {
            const double viewStart = _options.onFrame ? threadSeconds() : 0;
            BoardViewAction::runAllAction(_view);
            _view->updateRandColor();
            if (_options.onFrame) viewSeconds = threadSeconds() - viewStart;
        }
        finishBoosterViews();
        eng::Director::instance()->runFrame(kFrameTime);
        if (_options.onFrame) {
            PlayOptions::Frame f;
            f.turn = _result.turns;
            f.atRest = atRest;
            f.ending = _result.ended;
            // The whole frame, view included. Take viewSeconds away to get the share of the logic
            // and the director.
            f.seconds = threadSeconds() - start;
            f.viewSeconds = viewSeconds;
            _options.onFrame(f);
        }
        ++_frames;
        // Turn 0 is the first board, before turn() has raised the count. Frames of the level's end
        // still carry the number of the last turn, so tracing that turn prints them too.
        if (_result.turns == _options.traceTurn) {
            std::printf("frame %d, %s, status %d, lists", _frames, stateName(_logic->stateMachine.get()).c_str(),
                        _logic->playStatus);
            for (int i = 0; i < ActionListCount; ++i) {
                std::printf(" [");
                // Each action prints as type:state, with its phase behind a slash if it has one,
                // such as "12:1/fly". A slot in a list can be null and is passed over.
                for (const auto& a : _logic->actionArray.list(i))
                    if (a)
                        std::printf(" %d:%d%s%s", int(a->type), a->state, a->phase.empty() ? "" : "/",
                                    a->phase.c_str());
                std::printf(" ]");
            }
            std::printf("\n%s", boardDump(_logic).c_str());
        }
    }

    // The view's part of a board scroll: the view moves down by the rows the
    // action carries before its animation ends.
    void scrollBoard() {
        for (auto& slot : _logic->actionArray.general()) {
            GameBoardActionDataSet* a = slot.get();
            if (!a || a->type != BoardActionBoardScroll) continue;
            auto& seen = _scrolled[a];
            // The weak pointer tells whether this scroll has been handled. It is expired for a new
            // entry, and also when an earlier action died and a new one took the same address, so
            // each scroll moves the view once.
            if (!seen.expired()) continue;
            seen = a->lifetime();
            GameItemBook& book = _logic->itemBook;
            book.make_view(book.view.origin.by(a->param, 0));
        }
        // Entries of dead actions are dropped, so the map does not grow over a long play.
        for (auto it = _scrolled.begin(); it != _scrolled.end();)
            it = it->second.expired() ? _scrolled.erase(it) : std::next(it);
    }

    // The view's part of the booster effects it ends itself (the budget ends
    // the others): their animation is over a few frames after they start.
    void finishBoosterViews() {
        for (auto& slot : _logic->actionArray.booster()) {
            GameBoardActionDataSet* a = slot.get();
            if (!a || !a->isRunning() || a->finiteBudget) continue;
            auto& seen = _boosterFrames[a];
            // An expired lifetime means an action not seen before, perhaps at the address of an
            // old one, so its frame count starts at zero.
            if (seen.first.expired()) seen = {a->lifetime(), 0};
            // The frame in which an action is first seen running counts as one, so with three
            // frames it is finished in the third.
            if (++seen.second >= kBoosterViewFrames) a->state = ActionStateFinished;
        }
        for (auto it = _boosterFrames.begin(); it != _boosterFrames.end();)
            it = it->second.first.expired() ? _boosterFrames.erase(it) : std::next(it);
    }

    bool isWaiting() const {
        const StateMachine* m = _logic->stateMachine.get();
        // The current state is tested for null first; otherwise a machine with neither a current
        // nor a waiting state would count as waiting.
        return m && m->getCurrentState() && m->getCurrentState() == m->getWaitingState();
    }
    // Anything but playing counts as ended, a win whose bonus phase is still to run included.
    // finish() plays that remaining part.
    bool ended() const { return _logic->playStatus != GamePlayStatusPlaying; }

    // Frames until waiting or the level's end; the first frame always runs
    // (a queued swap or booster takes over in it).
    bool runTurn(const std::string& what) {
        // The counter runs on over the whole play, so the turn's own share is the difference from
        // here. A chain that keeps settling is stopped by this cap, and a board that hangs without
        // settling by the frame cap below.
        const int before = _falling->stableMoments;
        for (int i = 0; i < _options.turnFrameCap; ++i) {
            if (i > 0 && (isWaiting() || ended())) break;
            frame();
            if (_falling->stableMoments - before > _options.turnStableCap)
                return fail(what + ": more than " + std::to_string(_options.turnStableCap) + " stable moments");
        }
        if (!isWaiting() && !ended())
            return fail(what + ": no return to waiting within " + std::to_string(_options.turnFrameCap) + " frames");
        return true;
    }

    bool turn() {
        // Raised first, so turns count from 1 in reports and traces, and turn 1 takes entry 0 of
        // the script.
        ++_result.turns;
        // Idle frames before the input, marked as at rest for the listener. They stop early if the
        // board leaves waiting by itself.
        for (int i = 0; i < _options.restFrames && isWaiting() && !ended(); ++i) frame(true);
        std::string input;
        const size_t scripted = size_t(_result.turns - 1);
        if (scripted < _options.script.size()) {
            const auto& swap = _options.script[scripted];
            const int answer = testsupport::AutoPlayer::swap(_logic, swap.first, swap.second);
            if (answer == 0) return fail("the scripted swap was not queued");
            // Despite its name, this is the answer that counts as a move here, and bestSwap()
            // accepts no other. A scripted swap with a different non-zero answer is played as a
            // turn but not counted.
            if (answer == SwapResultNoMatch) ++_result.moves;
            input = "scripted swap " + where(swap.first) + "-" + where(swap.second);
        }
        // With 10 percent boosters and 20 percent stray swaps, rolls 0 to 9 try a booster, 10 to
        // 29 a stray swap and the rest the best swap. An input that cannot be made falls through
        // to the next kind. A scripted turn draws no number, so it leaves the generator where it
        // was.
        const int roll = input.empty() ? int(_rng() % 100) : 100;
        if (input.empty() && _boostersLeft() && roll < _options.boosterPercent) input = useBooster();
        if (input.empty() && roll < _options.boosterPercent + _options.randomSwapPercent) input = randomSwap();
        if (input.empty()) input = bestSwap();
        // The input is empty here only when bestSwap() has already recorded a fault.
        if (input.empty()) return false;
        // Stored before the frames run, so that a fault during the turn names the input that led
        // to it.
        _lastInput = input;
        if (_options.verbose) std::printf("turn %d: %s\n", _result.turns, input.c_str());
        if (!runTurn("turn " + std::to_string(_result.turns) + " (" + input + ")")) return false;
        return checkTurn();
    }

    bool _boostersLeft() const { return _result.boosters < _options.boosterUses; }

    std::string bestSwap() {
        SwapItemInfo best;
        // A waiting board must offer a move, so an empty search is a fault and not a reason to
        // skip the turn.
        if (!SwapItemLogic::mostSwap(_logic, best)) {
            fail("waiting, and the move search finds no swap");
            return "";
        }
        const int answer = testsupport::AutoPlayer::swap(_logic, best.coords[0], best.coords[1]);
        if (answer != SwapResultNoMatch) {
            fail("the best swap " + where(best.coords[0]) + "-" + where(best.coords[1]) + " was not taken (" +
                 std::to_string(answer) + ")");
            return "";
        }
        ++_result.moves;
        return "swap " + where(best.coords[0]) + "-" + where(best.coords[1]);
    }

    // Swaps a random visible piece with a random neighbour, whether or not it matches. A negative
    // answer is a refusal but still makes a turn, so the way back is tested as well. An answer of
    // 0 or an empty neighbour gives an empty text, and turn() makes the best swap.
    std::string randomSwap() {
        std::vector<GameItemData*> cells;
        for (GameItemData* c : _logic->itemBook.view.items)
            if (c && c->canBeSwap()) cells.push_back(c);
        if (cells.empty()) return "";
        GameItemData* a = cells[_rng() % cells.size()];
        const IntCoord to = a->coord.site(int(_rng() % 4));
        // The neighbour may lie beyond the edge of the board, hence the null test before it is
        // used.
        GameItemData* b = _logic->getCell(to);
        if (!b || b->none()) return "";
        const int answer = testsupport::AutoPlayer::swap(_logic, a->coord, to);
        if (answer == 0) return "";
        return "stray swap " + where(a->coord) + "-" + where(to) + (answer < 0 ? " (refused)" : "");
    }

    // The test is called just for cells that exist and are not empty, so it need not check that
    // itself. Without a match the result is null and no random number is drawn.
    GameItemData* randomCell(const std::function<bool(const GameItemData*)>& take) {
        std::vector<GameItemData*> cells;
        for (GameItemData* c : _logic->itemBook.view.items)
            if (c && !c->none() && take(c)) cells.push_back(c);
        return cells.empty() ? nullptr : cells[_rng() % cells.size()];
    }

    // One booster use as the booster interaction makes it; empty when the
    // booster could not act (the player keeps it).
    std::string useBooster() {
        const Booster& b = boosterKinds()[_rng() % boosterKinds().size()];
        const int32_t k = b.kind;
        GameBoardLogic* logic = _logic;
        GameBoardActionArray& lists = logic->actionArray;
        auto hammerable = [](const GameItemData* c) { return c->canBeEffectByHammer(); };
        std::string at;
        bool queued = false;
        // The queued flag turns true only if the action was created and the list took it; either
        // failure leaves the player with the booster.
        auto push = [&](std::unique_ptr<GameBoardActionDataSet> action) {
            if (action) queued = lists.push(ActionListBooster, std::move(action)) != nullptr;
        };
        if (k == PropsHammer || k == PropsRowAndColumn || k == PropsAreaBlast || k == PropsColorBlast || k == 10100 ||
            (k >= 10090 && k <= 10098)) {
            auto colourful = [](const GameItemData* c) { return c->isColorful(); };
            GameItemData* cell = k == PropsColorBlast ? randomCell(colourful) : randomCell(hammerable);
            if (!cell) return "";
            at = " at " + where(cell->coord);
            if (k == PropsHammer) push(GameBoardActionDataSet::create(BoardActionHammer, 60.f, cell->coord));
            if (k == PropsRowAndColumn)
                push(GameBoardActionDataSet::create(BoardActionRowAndColumn, 60.f, cell->coord));
            if (k == PropsAreaBlast) push(GameBoardActionDataSet::create(BoardActionWrapBomb, 110.f, cell->coord));
            if (k == PropsColorBlast) push(GameBoardActionDataSet::create(BoardActionBirdBomb, 1.f, cell->coord));
            if (k == 10100) push(GameBoardActionDataSet::create(BoardActionBigHammer, -1.f, cell->coord));
            if (k >= 10090 && k <= 10098) {
                auto action = GameBoardActionDataSet::create(BoardActionCrossHammer, -1.f, cell->coord);
                // The parameter is the position in the range, counted from 1: kind 10093 gives 4.
                // The random cross hammer further down passes the whole kind instead.
                if (action) action->param = k - 10089;
                push(std::move(action));
            }
        } else if (k >= 10080 && k <= 10088) {
            GameItemData* cell = randomCell(hammerable);
            if (!cell) return "";
            at = " at " + where(cell->coord);
            auto action = GameBoardActionDataSet::create(BoardActionRandomCrossHammer, -1.f, cell->coord);
            if (action) action->param = k;
            push(std::move(action));
        } else if (k == PropsForceSwap) {
            GameItemData* a = randomCell([](const GameItemData* c) { return c->canBeSwap(); });
            if (!a) return "";
            const IntCoord to = a->coord.site(int(_rng() % 4));
            GameItemData* other = logic->getCell(to);
            // The logic can return cells outside the visible part, so the second cell must be
            // swappable and in view as well.
            if (!other || !other->canBeSwap() || !logic->itemBook.view.has(to)) return "";
            at = " at " + where(a->coord) + "-" + where(to);
            push(GameBoardActionDataSet::create(BoardActionPropSwap, -1.f, a->coord, to));
        } else if (k >= 10060 && k <= 10063) {
            // The offset in the range picks the piece: 10060 gives Missile and 10062 gives Missile
            // + 2. The logic queues this one itself and tells whether it did.
            queued = logic->usePropsChangeAnimal(TileConst(Missile + (k - 10060)), 1);
        } else if ((k >= 10050 && k <= 10053) || (k >= 10040 && k <= 10043)) {
            auto action = GameBoardActionDataSet::create(k >= 10050 ? BoardActionRandomLine : BoardActionRandomWrap);
            if (action) action->param = k;
            push(std::move(action));
        } else if (k == PropsRefresh) {
            if (!RefreshItemLogic::tryRefresh(logic)) return "";
            RefreshItemLogic::runRefreshAction(logic, true, nullptr);
            queued = true;
        } else if (k == PropsColorChange) {
            GameItemData* cell =
                randomCell([](const GameItemData* c) { return c->isNormalAnimal() && c->canBeSwap(); });
            if (!cell) return "";
            at = " at " + where(cell->coord);
            logic->takeSnapshot().propsType = PropsColorChange;
            auto action = GameBoardActionDataSet::create(
                BoardActionItemColor, float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
            if (action) {
                action->color = MatchItemLogic::checkMostNeedOfColor(logic, cell->coord);
                // This action goes on the general list, not the booster list, which is why the
                // state chosen below differs for it.
                queued = lists.push(ActionListGeneral, std::move(action)) != nullptr;
            }
        }
        // The used flag, the state change and the booster count come after this point, so a
        // booster that was not queued does not reach them and turn() can try a swap.
        if (!queued) return "";
        logic->propUsed = true;
        StateMachine* m = logic->stateMachine.get();
        m->changeState(k == PropsColorChange ? static_cast<GameState*>(m->getFallingMatchState())
                                             : static_cast<GameState*>(m->getUsePropState()));
        ++_result.boosters;
        return std::string("booster ") + std::to_string(k) + " " + b.name + at;
    }

    // ---- the end ----

    bool finalOutcome() const {
        // Leaving the playing status is not enough, since a won level still has its bonus phase to
        // run. The outcome counts once the screen was told of a pass or a loss, or the status is
        // failed.
        return _screen->passes > 0 || _screen->losses > 0 || _logic->playStatus == GamePlayStatusFailed;
    }

    void finish() {
        // Set before the first frame, as frame() passes it on to the listener to mark frames of
        // the ending.
        _result.ended = true;
        const int before = _falling->stableMoments;
        int i = 0;
        for (; i < _options.endFrameCap && !finalOutcome(); ++i) {
            frame();
            if (_falling->stableMoments - before > _options.endStableCap) {
                fail("the level's end: more than " + std::to_string(_options.endStableCap) + " stable moments");
                return;
            }
        }
        if (!finalOutcome()) {
            fail("the level's end did not come within " + std::to_string(_options.endFrameCap) + " frames (status " +
                 std::to_string(_logic->playStatus) + ")");
            return;
        }
        // Drained before the outcome is judged, so that a second pass or a late loss still shows
        // up in the counts checked below.
        for (int d = 0; d < kDrainFrames; ++d) frame();
        _result.won = _screen->passes > 0;
        // These checks need no early return: fail() keeps the first fault and ignores later ones.
        if (_screen->passes > 1) fail("the level was passed " + std::to_string(_screen->passes) + " times");
        if (_screen->passes > 0 && _screen->losses > 0) fail("the level was both passed and lost");
        if (_result.won && !_logic->targetBook.finished(_logic->score)) fail("passed with targets left");
        if (_result.won && _screen->passScore != _logic->score)
            fail("passed with score " + std::to_string(_screen->passScore) + ", the board has " +
                 std::to_string(_logic->score));
        if (_result.ok) scanLog();
        // The board must be at rest, but checkWaitingBoard() is left out, as a finished level need
        // not offer another move.
        if (_result.ok) checkRest("after the level's end");
        if (_result.ok) checkCounters("the level's end");
        _result.hashes.push_back(boardHash(_logic));
        if (_options.verbose)
            std::printf("end: %s, score %d, view from row %d\n%s", _result.won ? "passed" : "lost", _logic->score,
                        _logic->itemBook.view.origin.row, boardDump(_logic).c_str());
    }

    // ---- the checks ----

    bool fail(const std::string& what) {
        // Only the first fault is reported, as later ones are often its results. The return value
        // is false in either case, so a check can end with "return fail(...)".
        if (!_result.ok) return false;
        _result.ok = false;
        std::ostringstream out;
        out << "soak: level " << _name << " seed " << _seed << " turn " << _result.turns << ": " << what << "\n";
        if (!_lastInput.empty()) out << "  last input: " << _lastInput << "\n";
        if (_logic) {
            out << "  state " << stateName(_logic->stateMachine.get()) << ", status " << _logic->playStatus << ", moves "
                << _logic->movesLeft << " left " << _logic->movesUsed << " used of " << _logic->moveLimit << ", score "
                << _logic->score << ", lists";
            for (int i = 0; i < ActionListCount; ++i) {
                // Prints the size of each list and then its actions by type; three actions of type
                // 5 give "3(t5x3 )".
                out << " " << _logic->actionArray.list(i).size();
                std::map<int, int> types;
                for (const auto& a : _logic->actionArray.list(i))
                    if (a) ++types[a->type];
                if (!types.empty()) {
                    out << "(";
                    for (auto& t : types) out << "t" << t.first << "x" << t.second << " ";
                    out << ")";
                }
            }
            out << "\n" << boardDump(_logic);
        }
        out << "  replay: SOAK_MOVES=" << _options.moveCap << " SOAK_LEVEL=" << _name << " SOAK_SEED=" << _seed
            << " soak_tests --gtest_filter=SoakTest.Replay\n";
        _result.failure = out.str();
        return false;
    }

    // The rules' own warnings are kept for the report; an assertion or a
    // message box (the game's way of saying its data broke) is a fault.
    bool scanLog() {
        const std::vector<eng::test::MessageBoxEntry> boxes = eng::test::messageBoxes();
        if (!boxes.empty()) return fail("message box \"" + boxes.front().title + "\": " + boxes.front().text);
        for (const eng::test::LogEntry& e : _log.entries()) {
            // Looked at before the level filter, so an assertion is a fault whatever level it was
            // logged at.
            if (e.tag == eng::kAssertTag) return fail("assertion: " + e.text);
            // Sounds and tile views are missing here by design.
            if (e.level < eng::LogLevel::Warning || e.text.find("play2d(") != std::string::npos ||
                e.text.find("no tile view") != std::string::npos)
                continue;
            if (_options.verbose) std::printf("  log: %s: %s\n", e.tag.c_str(), e.text.c_str());
            // A repeated text takes up one place, so the cap counts different warnings, and the
            // log of a long play cannot swell the result.
            if (_result.warnings.size() < kWarningsKept) _result.warnings.insert(e.tag + ": " + e.text);
        }
        // Emptied after each reading, so that the next turn is judged by its own entries alone.
        _log.clear();
        // Nobody reads the audio stand-in's record of the sounds played; left
        // to grow through a whole play, its reallocations land in the frames.
        eng::test::clearAudioJournal();
        return true;
    }

    bool checkTurn() {
        const std::string when = "after the turn";
        if (!scanLog()) return false;
        if (_options.verbose) std::printf("%s", boardDump(_logic).c_str());
        // A turn that ended the level skips the waiting checks, because its last actions may still
        // be running. finish() checks for rest once they have drained.
        if (!ended()) {
            if (!checkWaiting()) return false;
        }
        if (!checkCounters(when)) return false;
        // One hash for the first board, one for each turn and one for the end, so two plays of the
        // same seed can be compared to find the first turn where they part.
        _result.hashes.push_back(boardHash(_logic));
        return true;
    }

    bool checkWaiting() {
        if (!_logic->waiting) return fail("waiting without the waiting flag");
        if (!checkRest("waiting")) return false;
        return checkWaitingBoard();
    }

    // Nothing queued on the pass's lists, nothing moving, every cell settled.
    bool checkRest(const std::string& when) {
        GameBoardLogic* logic = _logic;
        // The general list is not among these, so an action there does not count against a waiting
        // board.
        for (int i : {ActionListPlan, ActionListDestroy, ActionListSwap, ActionListBooster, ActionListFalling})
            if (!logic->actionArray.list(i).empty()) return fail(when + " with actions in list " + std::to_string(i));
        if (logic->ingredientsInFlight != 0) return fail(when + " with ingredients in flight");
        if (logic->fallingPaused) return fail(when + " with falling paused");
        // Walks the whole page rather than the view, so cells scrolled out of sight or still to
        // come must be at rest too.
        for (const GameItemData* c : logic->itemBook.page.items) {
            if (!c || c->none()) continue;
            std::string bad;
            if (c->status != ItemStatusIdle) bad += "status " + std::to_string(c->status) + "; ";
            if (!c->resting) bad += "not resting; ";
            if (!c->fallFrom.isnpos()) bad += "falling from " + where(c->fallFrom) + "; ";
            if (!c->reservedFor.isnpos()) bad += "reserved for " + where(c->reservedFor) + "; ";
            if (c->offset.x != 0.f || c->offset.y != 0.f) bad += "offset; ";
            if (c->matchGroup != 0) bad += "match group " + std::to_string(c->matchGroup) + "; ";
            if (c->aimCount != 0) bad += "aimed at " + std::to_string(c->aimCount) + "; ";
            if (c->specialHit) bad += "a special already set off; ";
            // checkBlock() runs on a copy so that the check leaves the board alone. A true answer
            // is taken to mean that the stored flag no longer fits the cell.
            GameItemData recomputed(*c);
            if (recomputed.checkBlock()) bad += std::string("blocked flag ") + (c->blocked ? "set" : "clear") + "; ";
            for (TileConst k : c->claimedBy)
                if (k != GoldFloor) bad += "claimed by " + std::to_string(k) + "; ";
            for (TileConst k : c->coveredKinds)
                if (!keepsReactedMark(k)) bad += "covered kind " + std::to_string(k) + "; ";
            if (!bad.empty()) return fail(when + ", cell " + where(c->coord) + " not at rest: " + bad);
        }
        return checkNoLine(when);
    }

    // No line of three among the pieces the player sees.
    bool checkNoLine(const std::string& when) {
        GameBoardLogic* logic = _logic;
        const GameItemBook::CellPage& view = logic->itemBook.view;
        // Gives 0 for a place off the view, an empty cell or a piece that does not match. The loop
        // below skips 0, so gaps do not form lines.
        auto colourAt = [&](const IntCoord& at) -> int {
            const GameItemData* c = view.get(at);
            return c && !c->none() && c->isMatchable() ? int(c->item.color) : 0;
        };
        for (const GameItemData* c : view.items) {
            if (!c) continue;
            const int colour = colourAt(c->coord);
            if (colour == 0) continue;
            // Looking right and down is enough, because each line has a leftmost or topmost piece;
            // a line of four is found from its first.
            if (colourAt(c->coord.right()) == colour && colourAt(c->coord.right(2)) == colour)
                return fail(when + " with a row of three from " + where(c->coord));
            if (colourAt(c->coord.bottom()) == colour && colourAt(c->coord.bottom(2)) == colour)
                return fail(when + " with a column of three from " + where(c->coord));
        }
        return true;
    }

    bool checkWaitingBoard() {
        GameBoardLogic* logic = _logic;
        if (RefreshItemLogic::checkNeedRefresh(logic)) return fail("waiting without a move");
        for (const GameItemData* c : logic->itemBook.page.items) {
            if (!c || c->none() || !c->isColorful()) continue;
            // A bird special is left out of the colour check; every other coloured piece must have
            // a colour the level has in play.
            if (c->kind == Animal && c->special == AnimalBird) continue;
            const AnimalTypeConfig colour = c->item.color;
            if (std::find(logic->mapColors.begin(), logic->mapColors.end(), colour) == logic->mapColors.end())
                return fail("piece " + where(c->coord) + " of colour " + std::to_string(colour) + " not in play");
        }
        const int64_t added = _screen->movesAdded;
        // With a limit of 18, 5 moves used and 3 won, 16 must be left: 16 + 5 = 18 + 3. A move
        // charged twice, or won without the counter being told, breaks the balance.
        if (int64_t(logic->movesLeft) + logic->movesUsed != int64_t(logic->moveLimit) + added)
            return fail("moves: " + std::to_string(logic->movesLeft) + " left + " + std::to_string(logic->movesUsed) +
                        " used is not the limit " + std::to_string(logic->moveLimit) + " + " + std::to_string(added) +
                        " added");
        if (_screen->shownMoves != logic->movesLeft)
            return fail("the move counter shows " + std::to_string(_screen->shownMoves) + ", the board has " +
                        std::to_string(logic->movesLeft));
        return true;
    }

    bool checkCounters(const std::string& when) {
        GameBoardLogic* logic = _logic;
        if (logic->score < _lastScore)
            return fail(when + ": the score fell from " + std::to_string(_lastScore) + " to " +
                        std::to_string(logic->score));
        _lastScore = logic->score;
        // Compared first, because the loop below uses one index for both lists.
        if (logic->targetBook.size() != _lastCounts.size()) return fail(when + ": the targets changed in number");
        for (size_t i = 0; i < logic->targetBook.size(); ++i) {
            const GameTarget& t = logic->targetBook[i];
            // A score target is exempt, since the score may run on past its goal.
            if (t.kind != ScoreTarget && t.count > t.total)
                return fail(when + ": target " + t.name + " at " + std::to_string(t.count) + " of " +
                            std::to_string(t.total));
            // A spreading poison or moss is one more to clear, by design.
            const bool spreads = t.kind == Poison || t.kind == Moss;
            if (t.count < _lastCounts[i] && !spreads)
                return fail(when + ": target " + t.name + " fell from " + std::to_string(_lastCounts[i]) + " to " +
                            std::to_string(t.count));
            _lastCounts[i] = t.count;
        }
        if (_ingredientsAtStart >= 0 && !ended()) {
            // Collecting or spawning an ingredient just moves it between the three numbers: 2 + 1
            // + 3 becomes 3 + 0 + 3 and stays 6. Another sum means that one was lost or made
            // twice.
            const int64_t now = int64_t(logic->ingredientsCollected) + logic->getIngredientsOnScreen() +
                                logic->ingredientsToSpawn;
            if (now != _ingredientsAtStart)
                return fail(when + ": ingredients " + std::to_string(logic->ingredientsCollected) + " collected + " +
                            std::to_string(logic->getIngredientsOnScreen()) + " on the board + " +
                            std::to_string(logic->ingredientsToSpawn) + " to come, was " +
                            std::to_string(_ingredientsAtStart));
            if (const GameTarget* t = logic->targetBook.get(Rabbit))
                if (t->count != std::min(logic->ingredientsCollected, t->total))
                    return fail(when + ": ingredient target at " + std::to_string(t->count) + ", collected " +
                                std::to_string(logic->ingredientsCollected));
        }
        for (const GameItemData* c : logic->itemBook.page.items) {
            if (!c || c->none()) continue;
            const std::string bad = rangeFault(c, _level.batteryCharge);
            if (!bad.empty()) return fail(when + ": cell " + where(c->coord) + " out of range: " + bad);
        }
        return true;
    }

    eng::test::LogCapture _log;
    // A copy of its own, since setup() changes the seed and the move limit and hands the logic a
    // pointer to it. The caller can play the same level again unchanged.
    Level _level;
    std::string _name;
    uint32_t _seed;
    PlayOptions _options;
    // Drives the player's choices and nothing else. The board has its own seeds, so the two
    // streams do not shift each other.
    std::mt19937 _rng;
    PlayResult _result;

    eng::RefPtr<eng::RenderView> _renderView;
    eng::Scene* _scene = nullptr;
    SoakScreen* _screen = nullptr;
    SoakView* _view = nullptr;
    GameBoardLogic* _logic = nullptr;
    CountingFallingState* _falling = nullptr;
    std::unique_ptr<testsupport::ScriptedBoardView> _scripted;
    // Keyed by the action's address, which can be used again, so each entry also holds the
    // action's lifetime. The number counts the frames it has been seen running.
    std::map<const GameBoardActionDataSet*, std::pair<std::weak_ptr<const void>, int>> _boosterFrames;
    std::map<const GameBoardActionDataSet*, std::weak_ptr<const void>> _scrolled;
    int _frames = 0;
    std::string _lastInput;
    int32_t _lastScore = 0;
    std::vector<int32_t> _lastCounts;
    int64_t _ingredientsAtStart = -1;
};

} // namespace

PlayResult play(const Level& level, const std::string& name, uint32_t seed, const PlayOptions& options) {
    // The player's destructor tears the play down after the result has been returned by value, so
    // nothing in the result may point into the board.
    Player player(level, name, seed, options);
    return player.run();
}

// Covers the whole page, not just the view, along with score, moves, status and target counts.
// Equal hashes therefore stand for equal play so far, apart from chance collisions; a null logic
// gives the bare starting value.
uint64_t boardHash(const GameBoardLogic* logic) {
    uint64_t h = 1469598103934665603ull;
    if (!logic) return h;
    for (const GameItemData* c : logic->itemBook.page.items) {
        if (!c) {
            // A missing cell still adds a value, so moving a gap to another place changes the
            // hash.
            mix(h, -1);
            continue;
        }
        mix(h, c->kind);
        mixItem(h, c->item);
        mix(h, c->special);
        mix(h, c->status);
        mix(h, int64_t(c->layers.size()));
        for (const auto& layer : c->layers) {
            mix(h, layer.first);
            mixItem(h, layer.second);
        }
        for (TileConst k : c->claimedBy) mix(h, k);
        // The offset keeps the two lists apart: kind 90 goes in as 90 when it claims the cell and
        // as 1090 when it is covered.
        for (TileConst k : c->coveredKinds) mix(h, k + 1000);
    }
    mix(h, logic->score);
    mix(h, logic->movesLeft);
    mix(h, logic->movesUsed);
    mix(h, logic->playStatus);
    mix(h, logic->ingredientsCollected);
    for (const GameTarget& t : logic->targetBook) mix(h, t.count);
    return h;
}

// Makes two passes, since the column width is known only once every token is written. With a
// widest token of 4, "1r" is followed by 3 spaces, which lines the columns up with one space
// between them.
std::string boardDump(const GameBoardLogic* logic) {
    if (!logic) return "  no board\n";
    const GameItemBook::CellPage& page = logic->itemBook.page;
    std::vector<std::string> tokens;
    size_t width = 1;
    for (const GameItemData* c : page.items) {
        tokens.push_back(cellToken(c));
        width = std::max(width, tokens.back().size());
    }
    std::string out;
    // At least 1, because the width is used as a divisor below and an empty page could give 0.
    const int w = std::max(1, page.width());
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i % size_t(w) == 0) out += "  ";
        out += tokens[i];
        if ((i + 1) % size_t(w) == 0) {
            out += "\n";
        } else {
            out += std::string(width + 1 - tokens[i].size(), ' ');
        }
    }
    return out;
}

// Starts from the source directory built into the program, so the tests find the file from any
// working directory. The path is tidied as text, without asking whether the file exists.
std::string demoLevelsPath() {
    const std::filesystem::path here = std::filesystem::path(GAME_SOURCE_DIR "/tests/soak");
    const std::filesystem::path file = here / "../../assets/demo/data/levels.json";
    return file.lexically_normal().string();
}

// Answers with an empty list on either fault and writes the reason if the caller gave a place for
// it. It resets the engine and replaces the level manager, so it must not be called while a play
// is under way.
std::vector<Level> loadLevelFile(const std::string& path, std::string* error) {
    std::vector<Level> out;
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return out;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    eng::resetForTests();
    // The text is installed after the engine reset and before the manager is made anew, so that
    // initialize() reads this file and not what an earlier manager held.
    testsupport::LevelFile::installText(text);
    LevelManager::destroyInstance();
    LevelManager* manager = LevelManager::getInstance();
    if (!manager->initialize()) {
        if (error) *error = path + " is no level file";
    } else {
        // The levels are copied out because the manager is destroyed just below. They are not
        // loaded yet; fileLevels() does that.
        for (const auto& entry : manager->levels()) out.push_back(entry.second);
    }
    LevelManager::destroyInstance();
    eng::resetForTests();
    return out;
}

} // namespace soak
