/*
 * Keeps one interaction per prop type, sends touches to the current one and turns a finished
 * selection into a board action. onUsePropsBegan either makes a booster current or applies it at
 * once; a targeted booster comes back through onUsePropsEnded, which calls useProps and returns to
 * the ordinary swap. Hints run alongside: showSuggest asks the interactions in turn, building cell
 * groups when one needs them, and _suggesting holds the one on show until hideSuggest. Applying a
 * booster needs a board logic with a state machine.
 */
#include "boardview/interaction/InteractionController.h"

#include "board/hooks/BoardProfile.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardEvent.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/StateMachine.h"
#include "board/model/GameItemData.h"
#include "board/rules/MatchItemLogic.h"
#include "board/rules/RefreshItemLogic.h"
#include "boardview/interaction/NormalSwapInteraction.h"
#include "boardview/interaction/PropInteractions.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "game/uiform/UIFormGame.h"

namespace {

constexpr int kNoticeZOrder = 1000;
constexpr int32_t kUnlimited = GameBoardActionDataSet::UNLIMITED_BUDGET;

constexpr TileConst kChests[] = {TileConst(281), TileConst(331)};

// Returns the base pointer type, so that make<HammerInteraction> can itself be passed as the
// factory of addInteraction.
template <class T>
std::unique_ptr<BaseInteraction> make() {
    return std::make_unique<T>();
}

// An entry may exist with no groups in it, so testing entries for emptiness would not be enough.
bool hasGroups(const TargetLogic::Grouper& grouper) {
    for (const auto& entry : grouper.entries)
        if (!entry.second.groups.empty()) return true;
    return false;
}

bool holdsChest(const GameItemData* cell) { return cell && cell->hasAny({kChests[0], kChests[1]}); }

// The streak events name one (kind, colour) target.
bool streakTarget(const GameBoardEvent* event, GameTargetKind& out) {
    if (!event || event->items.size() != 1) return false;
    out = GameTargetKind(event->items.front().first, event->items.front().second.color);
    return true;
}

} // namespace

std::shared_ptr<InteractionController> InteractionController::create(GameBoardView* view) {
    std::shared_ptr<InteractionController> controller(new InteractionController());
    controller->init(view);
    return controller;
}

// Both listeners capture this, so they have to leave the dispatcher before the controller is gone.
InteractionController::~InteractionController() {
    eng::EventDispatcher* dispatcher = eng::Director::instance()->getEventDispatcher();
    for (eng::EventListenerCustom* listener : {_streakBegan.get(), _streakEnded.get()})
        if (listener && dispatcher) dispatcher->removeEventListener(listener);
}

// Drops only the built groups. The targets stay, so makeSuggestGrouper can build again from the
// same ones.
void InteractionController::SuggestGrouper::clear(InteractionSuggestType kind) {
    auto it = groupers.find(kind);
    if (it != groupers.end()) it->second.entries.clear();
}

void InteractionController::init(GameBoardView* view) {
    _view = view;
    _interactions[PropsSwap] = make<NormalSwapInteraction>();
    _interactions[PropsRefresh] = make<RefreshInteraction>();
    _interactions[PropsForceSwap] = make<ForceSwapInteraction>();
    _interactions[PropsHammer] = make<HammerInteraction>();
    _interactions[PropsRowAndColumn] = make<CrossInteraction>();
    _interactions[PropsColorBlast] = make<ColorInteraction>();
    _interactions[PropsAreaBlast] = make<WrapInteraction>();
    _interactions[PropsColorChange] = make<PowerfulInteraction>();
    _interactions[PropsUndo] = make<RetreatInteraction>();
    _interactions[GamePropsType(UsePropState::kBigHammer)] = make<HammerInteraction>();
    addInteraction(GamePropsType(UsePropState::kCrossFirst), GamePropsType(UsePropState::kCrossLast), make<HammerInteraction>);
    // Without a view, addInteraction leaves init to this loop; with one, the cross range has
    // already been through init once and goes through it again here.
    for (auto& entry : _interactions) entry.second->init(this, entry.first);
    BaseInteraction* swap = _interactions[PropsSwap].get();
    // Set after the init loop, so that an initialize() override cannot undo these values.
    swap->suggestEnabled = true;
    swap->preselect = true;
    swap->completeOnTouch = true;
    _current = swap;
    _current->onEnter();
    // Both handlers change only the targets, not groups already built; showSuggest clears those
    // before it searches. An event that does not name exactly one target is ignored.
    _streakEnded = GameBoardEvent::regist(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_ENDED, [this](GameBoardEvent* e) {
        GameTargetKind target;
        if (streakTarget(e, target)) suggestGrouper.targets[SuggestUnreachableTarget] = {target};
    });
    _streakBegan = GameBoardEvent::regist(GameBoardEvent::EVENT_PROPS_TIP_FOR_STREAK_BEGAN, [this](GameBoardEvent* e) {
        GameTargetKind target;
        if (!streakTarget(e, target)) return;
        suggestGrouper.targets[SuggestUnreachableTarget].clear();
        suggestGrouper.targets[SuggestSwapForTarget] = {target};
    });
}

// The range includes both ends, and a type that is already registered keeps its interaction. A new
// one is initialised before it enters the map, so getInteraction for its own type still gives null
// inside initialize().
void InteractionController::addInteraction(GamePropsType first, GamePropsType last,
                                           const std::function<std::unique_ptr<BaseInteraction>()>& factory) {
    if (!factory) return;
    for (int32_t type = first; type <= last; ++type) {
        if (_interactions.count(GamePropsType(type))) continue;
        std::unique_ptr<BaseInteraction> interaction = factory();
        if (!interaction) continue;
        if (_view) interaction->init(this, GamePropsType(type));
        _interactions[GamePropsType(type)] = std::move(interaction);
    }
}

GameBoardLogic* InteractionController::getBoardLogic() const {
    return _view ? _view->getGameBoardLogic() : nullptr;
}

BaseInteraction* InteractionController::getInteraction(GamePropsType type) const {
    auto it = _interactions.find(type);
    return it == _interactions.end() ? nullptr : it->second.get();
}

// Choosing the current interaction again does nothing, so its selection survives. The old one
// exits and any hint is taken down before the new one enters. An unknown type while swapping still
// makes the swap exit and enter again, since the equality test comes before the fallback.
void InteractionController::setInteraction(GamePropsType type) {
    BaseInteraction* next = getInteraction(type);
    if (next && next == _current) return;
    if (_current) _current->onExit();
    // An unknown key falls back to the ordinary swap: touches always have a taker.
    if (!next) {
        eng::logAt(eng::LogLevel::Warning, "board", "no interaction %d, back to swapping", int(type));
        next = getInteraction(PropsSwap);
    }
    hideSuggest();
    _current = next;
    if (_current) _current->onEnter();
}

// True means the player must now pick cells. False covers both a refusal and a booster applied on
// the spot; usedCallback and the screen are told only in the second case.
bool InteractionController::onUsePropsBegan(GamePropsType type) {
    BaseInteraction* interaction = getInteraction(type);
    if (interaction && type != PropsSwap) {
        if (!interaction->isUseEnabled({})) return false;
        if (interaction->wantsTargeting) {
            setInteraction(type);
            return true;
        }
    }
    if (useProps(type, {})) {
        if (usedCallback) usedCallback(type);
        if (vesk::UIFormGame* screen = _view ? _view->getGameScreen() : nullptr) screen->usePropCallBack(type);
    }
    return false;
}

// For the ordinary swap only onUse runs, and the closing setInteraction changes nothing if the
// swap is already current. For a booster, the screen and usedCallback hear of it only when
// useProps succeeds, but the screen's bottom is cleared and the swap restored either way.
void InteractionController::onUsePropsEnded(GamePropsType type, const std::vector<IntCoord>& cells) {
    if (BaseInteraction* interaction = getInteraction(type)) {
        interaction->onUse(cells);
        if (type != PropsSwap) {
            vesk::UIFormGame* screen = _view ? _view->getGameScreen() : nullptr;
            // A booster aimed at nothing, or at a cell it cannot take, costs nothing.
            const bool aimed = !interaction->wantsTargeting || type == PropsRefresh || type == PropsUndo ||
                               (!cells.empty() && interaction->isUseEnabled(cells));
            if (aimed && useProps(type, cells)) {
                if (screen) screen->usePropCallBack(type);
                if (usedCallback) usedCallback(type);
            }
            if (screen) screen->clearBlackBottom();
        }
    }
    setInteraction(PropsSwap);
}

// cancelledCallback hears only of cancels by touch; one that comes through onCancelled() below
// passes false and skips it.
void InteractionController::onUsePropsCancelled(GamePropsType type, bool byPlayer) {
    if (byPlayer && cancelledCallback) cancelledCallback(type);
    if (vesk::UIFormGame* screen = _view ? _view->getGameScreen() : nullptr) screen->clearBlackBottom();
    setInteraction(PropsSwap);
}

// Passing false ends even an interaction whose completeOnTouch is off, where a touch would only
// refresh the selection.
void InteractionController::onCompleted() {
    if (_current) _current->onCompleted(false);
}

void InteractionController::onCancelled() {
    if (_current) _current->onCancelled(false);
}

// The hint goes even if the current interaction then declines the touch.
bool InteractionController::onTouchBegan(const eng::Vec2& point) {
    hideSuggest();
    return _current && _current->onTouchBegan(point);
}

bool InteractionController::onTouchMoved(const eng::Vec2& point) {
    if (_current) _current->onTouchMoved(point);
    return _current != nullptr;
}

bool InteractionController::onTouchEnded(const eng::Vec2& point) {
    if (_current) _current->onTouchEnded(point);
    return _current != nullptr;
}

// Every interaction is updated, not just the current one, because a booster's hint can repeat
// while the swap is current.
void InteractionController::update(float dt) {
    for (auto& entry : _interactions) entry.second->update(dt);
}

bool InteractionController::onSwaped(SwapItemResultType result, const std::vector<IntCoord>& cells,
                                     const BaseInteraction::SwapDone& done) {
    for (auto& entry : _interactions) {
        if (entry.second->suggestEnabled && entry.second->onSwaped(result, cells, done)) return true;
    }
    return false;
}

// A hint already on show is kept and its type returned without a new search. Kinds are the outer
// loop, so an earlier kind wins over an earlier prop: for kinds A, B, if the hammer has only B and
// the swap only A, the swap's hint is shown. PropsSwap is also the answer when nothing was found.
GamePropsType InteractionController::showSuggest(const std::vector<InteractionSuggestType>& kinds,
                                                 std::vector<GamePropsType> props) {
    if (_suggesting) return _suggesting->getType();
    if (props.empty())
        props = {PropsColorBlast, PropsAreaBlast, PropsRowAndColumn, PropsHammer, PropsColorChange, PropsForceSwap,
                 PropsSwap};
    for (InteractionSuggestType kind : kinds) {
        // makeSuggestGrouper reuses groups it finds, so without this clear the hint could rest on
        // an earlier state of the board.
        suggestGrouper.clear(kind);
        for (GamePropsType type : props) {
            BaseInteraction* interaction = getInteraction(type);
            if (!interaction || !interaction->suggestEnabled) continue;
            // addSuggest only appends, so candidates from the last search would otherwise mix with
            // the new ones.
            interaction->clearSuggest();
            // Groups are built only when an interaction asks for them, and the next one asking for
            // the same kind shares them. If none can be built, this prop is passed over.
            if (interaction->needSuggestGrouper(kind) && !makeSuggestGrouper(kind)) continue;
            if (interaction->hasSuggest(kind)) {
                interaction->showSuggest();
                _suggesting = interaction;
                return type;
            }
        }
    }
    return PropsSwap;
}

// Returns true only when the kind has at least one group. The two target kinds need a target set
// by a streak event and filter cells against the possible swaps; other kinds group the board
// without a filter.
bool InteractionController::makeSuggestGrouper(InteractionSuggestType kind) {
    GameBoardLogic* logic = getBoardLogic();
    if (!logic) return false;
    TargetLogic::Grouper& grouper = suggestGrouper.groupers[kind];
    if (hasGroups(grouper)) return true;
    grouper.entries.clear();
    if (kind == SuggestSwapForTarget || kind == SuggestUnreachableTarget) {
        const std::vector<GameTargetKind>& targets = suggestGrouper.targets[kind];
        if (targets.empty()) return false;
        SwapItemLogic::Grouper swaps;
        SwapItemLogic::groupTrySwap(logic, swaps, true);
        bool reached = false;
        TargetLogic::Filter filter;
        if (kind == SuggestSwapForTarget) {
            // Keeps a target cell only if the collected swaps can match it.
            filter = [&swaps](const GameTargetKind&, const GameItemData* cell) {
                return !holdsChest(cell) && swaps.matchAbled(cell);
            };
        } else {
            // A listed target some swap reaches needs no booster.
            filter = [&swaps, &reached](const GameTargetKind&, const GameItemData* cell) {
                if (reached || holdsChest(cell)) return false;
                if (swaps.matcheEffected(cell)) reached = true;
                return !reached;
            };
        }
        TargetLogic::group(logic, grouper, filter, targets);
        // One reachable target cancels the whole result, including groups accepted before it
        // turned up. With three cells of which the second is reachable, the first passes, the
        // second sets reached, the third is refused, and everything is then cleared.
        if (reached || !hasGroups(grouper)) {
            grouper.entries.clear();
            return false;
        }
        return true;
    }
    TargetLogic::group(logic, grouper);
    return hasGroups(grouper);
}

// Gives null both for a kind never built and for one without groups, so callers need a single
// test. The pointer leads into suggestGrouper, and its entries vanish when that kind is cleared.
const TargetLogic::Grouper* InteractionController::getSuggestGrouper(InteractionSuggestType kind) const {
    auto it = suggestGrouper.groupers.find(kind);
    return it != suggestGrouper.groupers.end() && hasGroups(it->second) ? &it->second : nullptr;
}

void InteractionController::hideSuggest() {
    if (!_suggesting) return;
    BaseInteraction* shown = _suggesting;
    // Reset before the call, so that a hideSuggest which comes back here returns at once.
    _suggesting = nullptr;
    shown->hideSuggest();
}

bool InteractionController::useProps(GamePropsType type, const std::vector<IntCoord>& cells) {
    GameBoardActionDataSet* action = nullptr;
    return useProps(type, action, cells);
}

// Records the use and moves to the use-prop state. The branches of useProps that go on to falling
// and matching do their own recording instead.
void InteractionController::markUsed(GamePropsType type) {
    GameBoardLogic* logic = getBoardLogic();
    if (!logic) return;
    logic->propUsed = true;
    if (logic->statistics) logic->statistics->usePropInLevel(type);
    if (logic->stateMachine) logic->stateMachine->changeState(logic->stateMachine->getUsePropState());
}

// Carries out the booster or queues its action; false means it was not applied. On success action
// points to the queued or pending action, which the caller does not own, and it stays null for
// boosters that work directly on the board, such as the refresh.
bool InteractionController::useProps(GamePropsType type, GameBoardActionDataSet*& action,
                                     const std::vector<IntCoord>& cells) {
    action = nullptr;
    GameBoardLogic* logic = getBoardLogic();
    if (!logic || !logic->stateMachine) return false;
    StateMachine* machine = logic->stateMachine.get();
    const IntCoord first = cells.empty() ? IntCoord::NPOS : cells.front();
    // The action is pushed before markUsed, so it is already in the booster list when the state
    // changes. If it cannot be created, nothing is recorded.
    auto queue = [&](GameItemActionType actionType, int32_t budget, const std::vector<IntCoord>& at,
                     int32_t param) -> bool {
        std::unique_ptr<GameBoardActionDataSet> made =
            at.empty() ? GameBoardActionDataSet::create(actionType, float(budget))
                       : GameBoardActionDataSet::create(actionType, float(budget), at);
        if (!made) return false;
        made->param = param;
        action = logic->actionArray.push(ActionListBooster, std::move(made));
        markUsed(type);
        return true;
    };
    // Holds at most the first cell: the single-cell boosters ignore further ones and refuse when
    // it is empty.
    const std::vector<IntCoord> one = cells.empty() ? std::vector<IntCoord>{} : std::vector<IntCoord>{first};
    const int32_t t = int32_t(type);
    if (t == PropsSwap) {
        markUsed(type);
        return true;
    }
    if (t == PropsRefresh) {
        // Tried first, so that a board which cannot be refreshed shows no notice and records no
        // use.
        if (!RefreshItemLogic::tryRefresh(logic)) return false;
        if (_view) {
            // The notice is only for show; the refresh goes ahead without it.
            if (TileSprite* notice = TileSprite::create(TileConst(10025), AnimalColorNone)) {
                notice->setPosition(_view->visibleCentre());
                _view->getContainer()->addChild(notice, kNoticeZOrder);
                notice->show(TileSprite::Animation().setLogic(logic).setCleanup(true));
            }
        }
        RefreshItemLogic::runRefreshAction(logic, true, nullptr);
        markUsed(type);
        return true;
    }
    // Needs two cells; they are passed on in the order given and any others are dropped.
    if (t == PropsForceSwap) return cells.size() >= 2 && queue(BoardActionPropSwap, kUnlimited, {cells[0], cells[1]}, 0);
    if (t == PropsHammer) return !one.empty() && queue(BoardActionHammer, UsePropState::kHammerFrames, one, 0);
    if (t == PropsRowAndColumn)
        return !one.empty() && queue(BoardActionRowAndColumn, UsePropState::kRowAndColumnFrames, one, 0);
    if (t == PropsColorBlast) return !one.empty() && queue(BoardActionBirdBomb, UsePropState::kColorBombFrames, one, 0);
    if (t == PropsAreaBlast) return !one.empty() && queue(BoardActionWrapBomb, UsePropState::kWrapBombFrames, one, 0);
    if (t == PropsColorChange) {
        if (one.empty()) return false;
        // Taken before the action is queued, so the snapshot holds the board as it was before the
        // colour change.
        logic->takeSnapshot().propsType = type;
        auto made = GameBoardActionDataSet::create(BoardActionItemColor, float(kUnlimited), one);
        if (!made) return false;
        made->color = MatchItemLogic::checkMostNeedOfColor(logic, first);
        action = logic->actionArray.push(ActionListGeneral, std::move(made));
        // Recorded by hand rather than through markUsed, because this booster goes to the
        // falling-match state and not to the use-prop state.
        logic->propUsed = true;
        if (logic->statistics) logic->statistics->usePropInLevel(type);
        machine->changeState(machine->getFallingMatchState());
        return true;
    }
    if (t == PropsUndo) {
        if (logic->snapshots.empty()) return false;
        // Touches stop at once; the undo is queued, and charged, when the notice says so.
        if (_view) _view->setTouchEnabled(false);
        auto made = GameBoardActionDataSet::create(BoardActionUndo, float(kUnlimited));
        if (!made) return false;
        // A lambda that held the unique_ptr itself could not be copied; the shared_ptr around it
        // makes apply copyable while the action keeps a single owner.
        auto pending = std::make_shared<std::unique_ptr<GameBoardActionDataSet>>(std::move(made));
        action = pending->get();
        GameBoardView* view = _view;
        // Captures the logic and view pointers but not the controller, so those two must still
        // exist when the notice calls back. Once the action has been handed over, pending is empty
        // and a second call does nothing.
        auto apply = [logic, pending, type, view]() {
            if (!*pending) return;
            if (view) view->setTouchEnabled(true);
            logic->propUsed = true;
            logic->actionArray.push(ActionListGeneral, std::move(*pending));
            if (logic->statistics) logic->statistics->usePropInLevel(type);
            if (logic->stateMachine) logic->stateMachine->changeState(logic->stateMachine->getFallingMatchState());
        };
        TileSprite* notice = _view ? TileSprite::create(TileConst(10024), AnimalColorNone) : nullptr;
        if (notice) {
            notice->setPosition(_view->visibleCentre());
            _view->getContainer()->addChild(notice, kNoticeZOrder);
            notice->show(TileSprite::Animation().setLogic(logic).setCleanup(true).setCallback(apply));
        } else {
            // With no notice there is no later callback, so the undo runs now; otherwise touches
            // would stay off.
            apply();
        }
        return true;
    }
    // No cell is passed for these two ranges; the full type number travels as the action's param.
    if (t >= UsePropState::kRandomWrapFirst && t <= UsePropState::kRandomWrapLast)
        return queue(BoardActionRandomWrap, kUnlimited, {}, t);
    if (t >= UsePropState::kRandomLineFirst && t <= UsePropState::kRandomLineLast)
        return queue(BoardActionRandomLine, kUnlimited, {}, t);
    // The second argument runs from 1 to 4: type 10062 gives 3.
    if (t >= 10060 && t <= 10063) {
        if (!logic->usePropsChangeAnimal(TileConst(57), t - 10059)) return false;
        markUsed(type);
        return true;
    }
    if (t >= 10070 && t <= 10078) {
        // Nine types cover the pairs of 1 to 3 with 1 to 3. For 10075, k is 5, which gives 5 / 3 +
        // 1 = 2 for kinds 54 and 55, and 5 % 3 + 1 = 3 for kind 56.
        const int k = t - 10070;
        logic->usePropsChangeAnimal({TileConst(54), TileConst(55)}, k / 3 + 1);
        logic->usePropsChangeAnimal(TileConst(56), k % 3 + 1);
        markUsed(type);
        return true;
    }
    if (t >= UsePropState::kRandomCrossFirst && t <= UsePropState::kRandomCrossLast) {
        // The target is drawn from the cells a hammer can affect; with none, the booster is
        // refused before anything is recorded.
        std::vector<IntCoord> hammerable;
        for (GameItemData* cell : logic->itemBook.page.items)
            if (cell && cell->canBeEffectByHammer()) hammerable.push_back(cell->coord);
        auto chosen = GameBoardLogic::random(hammerable);
        if (chosen == hammerable.end()) return false;
        return queue(BoardActionRandomCrossHammer, kUnlimited, {*chosen}, t);
    }
    // The param counts from 1 within the range, so kCrossFirst itself gives 1.
    if (t >= UsePropState::kCrossFirst && t <= UsePropState::kCrossLast)
        return !one.empty() && queue(BoardActionCrossHammer, kUnlimited, one, t - (UsePropState::kCrossFirst - 1));
    if (t == UsePropState::kBigHammer) return !one.empty() && queue(BoardActionBigHammer, kUnlimited, one, 0);
    if (t >= 20001 && t <= 20015) {
        static const TileConst kLast[] = {TileConst(54), TileConst(55), TileConst(56), TileConst(57), TileConst(23)};
        // The first ten types map straight to kinds 65 to 74, as 20001 - 19936 is 65; 20011 to
        // 20015 index kLast from 0, so 20015 gives 23.
        const TileConst kind = t <= 20010 ? TileConst(t - 19936) : kLast[t - 20011];
        return useCombs(kind, cells, action);
    }
    return false;
}

// Turns one cell into the given kind: the first cell passed or, with none, a random swappable
// normal animal. It refuses when no such animal exists. Unlike the other boosters it leaves
// propUsed and the statistics alone.
bool InteractionController::useCombs(TileConst kind, const std::vector<IntCoord>& cells,
                                     GameBoardActionDataSet*& action) {
    action = nullptr;
    GameBoardLogic* logic = getBoardLogic();
    if (!logic || !logic->stateMachine) return false;
    IntCoord at = cells.empty() ? IntCoord::NPOS : cells.front();
    if (cells.empty()) {
        std::vector<IntCoord> plain;
        for (GameItemData* cell : logic->itemBook.page.items)
            if (cell && cell->canBeSwap() && cell->isNormalAnimal()) plain.push_back(cell->coord);
        if (plain.empty()) return false;
        // Shuffling and then taking the last element makes the pick random.
        GameBoardLogic::shuffle(plain);
        at = plain.back();
    }
    auto made = GameBoardActionDataSet::create(BoardActionItemTransform, float(kUnlimited), at);
    if (!made) return false;
    made->kind = kind;
    made->callback = [logic]() { logic->setNeedCheckFalling(false); };
    // Queued before the state change below, so the action is already in the list when falling and
    // matching begin.
    action = logic->actionArray.push(ActionListGeneral, std::move(made));
    logic->stateMachine->changeState(logic->stateMachine->getFallingMatchState());
    return true;
}
