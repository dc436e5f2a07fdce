/*
 * Turns the logic's queued actions into tile animations and reports back by writing each action's
 * phase or state. runAllAction gathers handles to the queue and passes the live ones to
 * runGameItemAction, which sets a waiting action running and chooses the drawing by its type.
 * Animations outlast the call, so their callbacks hold a Handle instead of a bare action pointer
 * and a counted reference to the view. Where a tile to draw with is missing, the action is usually
 * completed at once so that the logic does not wait for it.
 */
#include "boardview/BoardViewAction.h"

#include <memory>
#include <utility>
#include <vector>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardActionRunner.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GamePlayConfig.h"
#include "boardview/GameBoardView.h"
#include "boardview/ItemView.h"
#include "boardview/tiles/TileSprite.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Director.h"
#include "eng/Scene.h"
#include "game/uiform/UIFormGame.h"

namespace {

using Action = GameBoardActionDataSet;
using Animation = TileSprite::Animation;
using Life = std::weak_ptr<const void>;

// Writes to an action only while it lives.
struct Handle {
    // May point to an erased action; go through get(), which checks the lifetime first.
    Action* action;
    Life life;

    // The action must be non-null and alive here, as its lifetime is read at once.
    explicit Handle(Action* a) : action(a), life(a->lifetime()) {}
    Action* get() const { return life.expired() ? nullptr : action; }
    void phase(const char* word) const {
        if (Action* a = get()) a->phase = word;
    }
    void finish() const {
        if (Action* a = get()) a->state = ActionStateFinished;
    }
    std::function<void()> writes(const char* word) const {
        // The closure carries its own copy of the handle and so may outlive this one. The word is
        // kept as a pointer, so its text has to last until the animation ends.
        Handle self = *this;
        return [self, word]() { self.phase(word); };
    }
};

// Nothing to draw: the logic gets at once what it waits for.
void finishNow(Action* a) {
    // Types that wait for "over" get just the phase and keep their state, leaving the finish to
    // the logic; the others are marked finished directly.
    if (GameBoardActionRunner::waitsForOver(a->type)) {
        a->phase = Action::PHASE_OVER;
    } else {
        a->state = ActionStateFinished;
    }
}

bool start(Action* a) {
    // Only a waiting action passes, so a drawing begins once however often the queue is walked.
    if (a->state != ActionStateWaiting) return false;
    a->state = ActionStateRunning;
    return true;
}

std::vector<IntCoord> bothCoords(const Action* a) {
    std::vector<IntCoord> out{a->coord1};
    // A second coordinate of NPOS means the action has one cell.
    if (!a->coord2.isnpos()) out.push_back(a->coord2);
    return out;
}

// The tile view at a layer of the action's first cell; the action is
// finished at once when there is none.
TileSprite* viewOrFinish(GameBoardView* view, Action* a, int layer) {
    TileSprite* tile = view->getTileSprite(a->coord1, layer);
    if (!tile) finishNow(a);
    return tile;
}

// A request that writes "over" when it ends.
Animation toOver(const Handle& h) { return Animation().setCallback(h.writes(Action::PHASE_OVER)); }

void specialMix(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    const eng::Vec2 at = view->toPosition(a->coord1);
    for (auto kindZ : {std::make_pair(10017, 17), std::make_pair(10018, 19)}) {
        TileSprite* tile = TileSprite::create(TileConst(kindZ.first), AnimalColorNone);
        if (!tile) continue;
        tile->setPosition(at);
        view->addChild(tile, kindZ.second);
        // The tiles belong to no cell, so clean-up is what removes them. They get the action
        // itself, and no phase is written from here.
        tile->active(Animation().setLogic(logic).setAction(a).setCleanup(true));
    }
    for (const IntCoord& c : a->coords1) {
        if (TileSprite* floor = view->getTileSprite(c, TileZOrderFloor)) floor->active();
    }
}

void venomSpread(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    TileSprite* tile = viewOrFinish(view, a, TileZOrderItem);
    if (!tile) return;
    const Handle h(a);
    const IntCoord to = a->coord2;
    // Captured by the callback, so the view still exists when the animation ends.
    eng::RefPtr<GameBoardView> keep = view;
    // The animation plays on the first cell, and the second one changes only when it ends.
    tile->active(Animation().setLogic(logic).setCoord(bothCoords(a)).setCallback([h, keep, to]() {
        if (ItemView* item = keep->getItemView(to)) item->removeItemSprite(TileZOrderItem, true);
        if (TileSprite* poison = TileSprite::create(TileConst(36), AnimalColorNone))
            keep->setTileSprite(to, TileZOrderItem, poison);
        // Comes last, after the target cell has its new tile, and is written even if that tile
        // could not be made.
        h.phase(Action::PHASE_OVER);
    }));
}

void furballTransfer(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    // The tile comes from the action, not from a cell. The cast gives null both for no view and
    // for a view of another class, and either way the action completes at once.
    TileSprite* tile = dynamic_cast<TileSprite*>(a->tileView);
    if (!tile) {
        finishNow(a);
        return;
    }
    const Handle h(a);
    const IntCoord to = a->coord2;
    eng::RefPtr<GameBoardView> keep = view;
    // The callback needs the tile to clone it for the target cell; the travelling tile itself goes
    // with clean-up.
    eng::RefPtr<TileSprite> furball = tile;
    tile->active(Animation().setLogic(logic).setCoord(bothCoords(a)).setCleanup(true).setCallback(
        [h, keep, to, furball]() {
            h.phase(Action::PHASE_OVER);
            if (TileSprite* copy = furball->clone(false)) keep->setTileSprite(to, TileZOrderFurball, copy);
        }));
}

void blackBall(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    TileSprite* tile = viewOrFinish(view, a, TileZOrderItem);
    if (!tile) return;
    const Handle h(a);
    // Without a target the ball stays in its cell and just recovers.
    if (a->coord2.isnpos()) {
        tile->recover(toOver(h));
        return;
    }
    eng::RefPtr<GameBoardView> keep = view;
    // Holds the ball while no cell owns it, between the erase below and its landing.
    eng::RefPtr<TileSprite> ball = tile;
    const IntCoord to = a->coord2;
    // Lifted above the other items for the trip; the callback puts it back on the item layer.
    tile->setLocalZOrder(TileZOrderTouched);
    view->eraseTileSprite(a->coord1, TileZOrderItem);
    tile->active(Animation().setLogic(logic).setCoord(bothCoords(a)).setCallback([h, keep, ball, to]() {
        // If the target has no item view the ball is not placed, but "over" is still written.
        if (ItemView* item = keep->getItemView(to)) item->setItemSprite(ball.get(), TileZOrderItem, eng::Vec2());
        ball->setLocalZOrder(TileZOrderItem);
        h.phase(Action::PHASE_OVER);
    }));
}

void goldFloorLaid(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    TileSprite* gold = TileSprite::create(TileConst(103), AnimalColorNone);
    // Both tests come before anything is placed, so a failure leaves the cell as it was.
    if (!gold || !view->getItemView(a->coord1)) {
        finishNow(a);
        return;
    }
    view->setTileSprite(a->coord1, TileZOrderGoldFloor, gold);
    const Handle h(a);
    gold->active(toOver(h).setCoord(a->coord1).setLogic(logic));
    gold->show();
}

void replaced(GameBoardView* view, GameBoardLogic* logic, Action* a, int layer, bool cleanup) {
    TileSprite* tile = viewOrFinish(view, a, layer);
    if (!tile) return;
    const Handle h(a);
    // Plays without a request; the recovery that follows is what reports the end.
    tile->bomb();
    if (!cleanup) {
        tile->recover(toOver(h).setLogic(logic).setAction(a));
        return;
    }
    eng::RefPtr<GameBoardView> keep = view;
    const IntCoord at = a->coord1;
    // Clean-up takes the tile off the board, and the callback erases its layer entry so that the
    // cell does not go on listing it.
    tile->recover(Animation().setLogic(logic).setAction(a).setCleanup(true).setCallback([h, keep, at, layer]() {
        h.phase(Action::PHASE_OVER);
        keep->eraseTileSprite(at, layer);
    }));
}

void crownBreak(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    // Erasing only takes the tile out of its cell; it has to be removed from its parent as well to
    // disappear.
    if (TileSprite* crown = view->eraseTileSprite(a->coord1, TileZOrderItem)) crown->removeFromParent();
    // Taken before the order call, so the phase is written only if the action still lives after
    // it.
    const Handle h(a);
    logic->tryDoOrderList(a->coord1, {Crown, 0}, 1, false, 0);
    h.phase(Action::PHASE_OVER);
}

void explore(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    TileSprite* tile = view->getTileSprite(a->coord1, TileZOrderItem);
    if (!tile) {
        // Without a tile the action goes straight to the phase that value 22 writes in the
        // callback below.
        a->phase = Action::PHASE_STAND;
        return;
    }
    const Handle h(a);
    eng::RefPtr<GameBoardView> keep = view;
    // Keeps the tile alive while the callback moves it from one cell to the other.
    eng::RefPtr<TileSprite> hero = tile;
    const IntCoord from = a->coord1;
    const IntCoord to = a->coord2;
    // This callback can run several times in one animation, each value being a cue for another
    // phase. Values 20 and 21 also bring the view's cells into line.
    tile->broken(Animation().setTimes(a->param).setLogic(logic).setCoord(from).setAction(a).setCallback(
        [h, keep, hero, from, to](int32_t state, int32_t value) {
            (void)state;
            switch (value) {
            case 19: h.phase(Action::PHASE_ATTACK); break;
            case 20:
                h.phase(Action::PHASE_MOVE);
                keep->swapItemSprite(from, to, TileZOrderItem);
                break;
            case 21:
                h.phase(Action::PHASE_ACHIEVE);
                // The tile is set in its new cell before the old cell lets go of it.
                if (ItemView* item = keep->getItemView(to)) item->setItemSprite(hero.get(), TileZOrderItem, eng::Vec2());
                if (ItemView* item = keep->getItemView(from)) item->eraseItemSprite(TileZOrderItem);
                break;
            case 22: h.phase(Action::PHASE_STAND); break;
            case 23: h.phase(Action::PHASE_ATTACK_MOVE); break;
            default: break;
            }
        }));
    // A paused animation would not reach its cues.
    if (tile->isPaused()) tile->resumeAnimation();
}

void wormHoleSwap(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    const Handle h(a);
    auto done = [h]() {
        Action* live = h.get();
        // Shared by both ends: the first to finish finds an empty phase and writes "1", the second
        // finds "1" and writes "over".
        if (live) live->phase = live->phase.empty() ? "1" : Action::PHASE_OVER;
    };
    int started = 0;
    // Each hole gets the pair with its own cell first.
    const IntCoord ends[2][2] = {{a->coord1, a->coord2}, {a->coord2, a->coord1}};
    for (const auto& pair : ends) {
        TileSprite* hole = view->getTileSprite(pair[0], TileZOrderWormHole);
        if (!hole) continue;
        hole->active(Animation().setLogic(logic).setCoord({pair[0], pair[1]}).setCallback(done));
        ++started;
    }
    if (started == 0) a->phase = Action::PHASE_OVER;
    // Stands in for the missing hole: the phase becomes "1" now, and the one animation then brings
    // it to "over".
    if (started == 1) done();
}

void itemTransform(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    GameItemData* cell = logic->getCell(a->coord1);
    vesk::UIFormGame* form = view->getGameScreen();
    // Made before the fly effect so that it can be shown in it; a missing cell gives a tile
    // without colour.
    eng::RefPtr<TileSprite> fresh = TileSprite::create(a->kind, cell ? cell->item.color : AnimalColorNone);
    // Out of the cell but still referenced, because its own transform plays only after the flight.
    eng::RefPtr<TileSprite> old = view->eraseTileSprite(a->coord1, TileZOrderItem);
    a->phase = Action::PHASE_STEP;
    const Handle h(a);
    eng::RefPtr<GameBoardView> keep = view;
    const IntCoord at = a->coord1;
    // Last link of the chain flight, transform, rebuild: the cell's item tile is refreshed before
    // "over" is written.
    auto rebuild = [h, keep, at]() {
        keep->updateTileSprite(at, TileZOrderItem);
        h.phase(Action::PHASE_OVER);
    };
    // With no old tile there is nothing to transform, so the rebuild follows the flight directly.
    auto flown = [old, rebuild]() {
        if (!old) {
            rebuild();
            return;
        }
        old->transform(Animation().setCleanup(true).setCallback(rebuild));
    };
    // The flight needs world coordinates. The old tile's spot is converted through its parent;
    // without a tile or a parent the cell's own position is used.
    const eng::Vec2 to = old && old->getParent() ? old->getParent()->convertToWorldSpace(old->getPosition())
                                                 : view->toWorldPosition(at);
    if (form) {
        form->playItemChangeFlyEffect(a->ints, to, fresh.get(), flown);
    } else {
        // Without a game screen the flight is skipped, and the rest of the chain still runs.
        flown();
    }
}

void addStep(GameBoardView* view, Action* a) {
    const Handle h(a);
    // A non-zero movesToAdd wins; param counts only when it is 0.
    const int32_t n = a->movesToAdd != 0 ? a->movesToAdd : a->param;
    if (vesk::UIFormGame* form = view->getGameScreen()) {
        form->playAddMoveFlyEffect(a->ints, n, h.writes(Action::PHASE_OVER));
    } else {
        a->phase = Action::PHASE_OVER;
    }
}

void itemColor(GameBoardView* view, Action* a) {
    const Handle h(a);
    a->phase = Action::PHASE_STEP;
    eng::RefPtr<GameBoardView> keep = view;
    const IntCoord at = a->coord1;
    const AnimalTypeConfig color = a->color;
    auto recolour = [h, keep, at, color]() {
        // Looked up when the splash ends, not before, as the cell may have another tile by then or
        // none.
        TileSprite* main = keep->getTileSprite(at, TileZOrderItem);
        if (!main) {
            h.phase(Action::PHASE_OVER);
            return;
        }
        main->color(Animation().setColor(color).setCallback(h.writes(Action::PHASE_OVER)));
    };
    TileSprite* splash = TileSprite::create(TileConst(10041), color);
    if (!splash) {
        // Without a splash the recolouring starts right away.
        recolour();
        return;
    }
    splash->setPosition(view->toPosition(at));
    view->addChild(splash, TileZOrderPropHighlight);
    splash->broken(Animation().setCleanup(true).setCallback(recolour));
}

void streakProps(GameBoardView* view, GameBoardLogic* logic, Action* a) {
    eng::Scene* scene = eng::Director::instance()->getRunningScene();
    // The param picks the kind by offset, so 2 gives kind 10044. With no running scene there is no
    // tile either, and the action completes at once.
    TileSprite* tile = scene ? TileSprite::create(TileConst(10042 + a->param), AnimalColorNone) : nullptr;
    (void)view;
    if (!tile) {
        finishNow(a);
        return;
    }
    const eng::Size size = eng::Director::instance()->getWinSize();
    tile->setPosition(eng::Vec2(size.width / 2.f, size.height / 2.f));
    // Added to the scene, not the board, and centred in the window.
    scene->addChild(tile, 10000);
    const Handle h(a);
    tile->show(toOver(h).setCleanup(true).setLogic(logic).setAction(a));
}

}  // namespace

void BoardViewAction::runAllAction(GameBoardView* view) {
    GameBoardLogic* logic = view ? view->getGameBoardLogic() : nullptr;
    if (!logic) return;
    // Handles are gathered first because running an action may change the queue being walked. One
    // erased in the meantime yields null below and is skipped.
    std::vector<Handle> walk;
    for (auto& slot : logic->actionArray.general()) {
        if (slot) walk.emplace_back(slot.get());
    }
    for (const Handle& h : walk) {
        if (Action* a = h.get()) runGameItemAction(view, a);
    }
}

void BoardViewAction::runGameItemActionPassRefreshItemFlying(GameBoardView* view, Action* a, bool flag) {
    if (!start(a)) return;
    // The reference keeps the tile through the flight, when no cell owns it.
    eng::RefPtr<TileSprite> tile = view->eraseTileSprite(a->coord1, TileZOrderItem);
    if (!tile) {
        // The flag picks how the action ends, here and on landing: finished outright when set,
        // otherwise by the phase "over".
        if (flag) {
            a->state = ActionStateFinished;
        } else {
            a->phase = Action::PHASE_OVER;
        }
        return;
    }
    const Handle h(a);
    eng::RefPtr<GameBoardView> keep = view;
    const IntCoord to = a->coord2;
    const eng::Vec2 target = view->toPosition(to);
    tile->setLocalZOrder(TileZOrderTouched);
    auto land = eng::CallFunc::create([h, keep, tile, to, target, flag]() {
        tile->setPosition(target);
        // Drops back from the raised order used in flight, adding the tile's own offset within the
        // item layer.
        tile->setLocalZOrder(TileZOrderItem + tile->getLocalZOrderOffset());
        if (ItemView* item = keep->getItemView(to)) item->setItemSprite(tile.get(), TileZOrderItem, eng::Vec2());
        if (flag) {
            h.finish();
        } else {
            h.phase(Action::PHASE_OVER);
        }
    });
    eng::FiniteTimeAction* flight = nullptr;
    // The scaled form shrinks to nothing, jumps to the target unseen and grows back with a small
    // bounce, 0.825 s in all; the other form flies a curve in about 0.917 s.
    if (GamePlayConfig::ShuffleUseScale) {
        flight = eng::Sequence::create(eng::ScaleTo::create(0.275f, 0.f), eng::Place::create(target),
                                       eng::ScaleTo::create(0.275f, 1.05f), eng::ScaleTo::create(0.18333334f, 0.9f),
                                       eng::ScaleTo::create(0.09166667f, 1.f));
    } else {
        flight = TileSprite::bezierTo(0.9166667f, tile->getPosition(), target, true);
    }
    tile->runAction(eng::Sequence::create(flight, land));
}

void BoardViewAction::runGameItemAction(GameBoardView* view, Action* a) {
    GameBoardLogic* logic = view ? view->getGameBoardLogic() : nullptr;
    if (!logic || !a) return;
    const int32_t type = a->type;
    // Handled before the start test below, which turns away running actions, while a score needs
    // attention while it runs.
    if (type == BoardActionScore) {
        // Once its budget is spent, the score display is refreshed each frame it is seen.
        if (a->state == ActionStateRunning && a->budget == 0) {
            if (vesk::UIFormGame* form = view->getGameScreen()) form->refreshScore(nullptr);
        }
        start(a);
        return;
    }
    // Sent on before the start test, because the called method starts the action itself and would
    // refuse one already running.
    if (type == BoardActionRefreshFlying) {
        runGameItemActionPassRefreshItemFlying(view, a, false);
        return;
    }
    if (!start(a)) return;
    const Handle h(a);
    switch (type) {
    case 4: specialMix(view, logic, a); break;
    case 41:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderItem))
            tile->color(toOver(h).setColor(AnimalTypeConfig(a->param)));
        break;
    case 42: venomSpread(view, logic, a); break;
    case 43: furballTransfer(view, logic, a); break;
    case 51: blackBall(view, logic, a); break;
    case 53:
        if (TileSprite* tarot = view->eraseTileSprite(a->coord1, TileZOrderTarot))
            tarot->broken(Animation().setCleanup(true));
        // Written at once; the tile has left its cell and plays out its break without holding up
        // the logic.
        a->phase = Action::PHASE_OVER;
        break;
    case 54: goldFloorLaid(view, logic, a); break;
    case 60:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderDyeFloor))
            tile->active(toOver(h).setLogic(logic).setCoord(a->coord1).setColor(a->color));
        break;
    case 61:
        if (GameItemData* cell = logic->getCell(a->coord1)) cell->addItemStatus(GameItemStatusType(2));
        break;
    case 62:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderConveyorFloor))
            tile->active(toOver(h).setLogic(logic).setAction(a).setCoord(a->coord1));
        break;
    case 63:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderFlipFloor))
            tile->active(toOver(h).setLogic(logic).setCoord(a->coord1));
        break;
    // Type 68 keeps its tile after recovering, while type 70 removes it.
    case 68: replaced(view, logic, a, TileZOrderDandelion, false); break;
    case 70: replaced(view, logic, a, TileZOrderCrystalBottle, true); break;
    case 72: crownBreak(view, logic, a); break;
    case 74: {
        TileSprite* moss = TileSprite::create(TileConst(301), AnimalColorNone);
        // The moss goes to the second cell, so that is the cell which must have an item view.
        if (!moss || !view->getItemView(a->coord2)) {
            finishNow(a);
            break;
        }
        view->setTileSprite(a->coord2, TileZOrderMoss, moss);
        moss->active(toOver(h).setLogic(logic).setCoord(bothCoords(a)));
        break;
    }
    case 76: explore(view, logic, a); break;
    case 77: wormHoleSwap(view, logic, a); break;
    case 78:
    case 81:
        // Both types build the same request and differ only in the animation that plays it.
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderItem)) {
            Animation r = toOver(h).setLogic(logic);
            if (type == 78) {
                tile->bomb(r);
            } else {
                tile->active(r);
            }
        }
        break;
    case 79:
        // Nothing is written back: the logic's budget ends it.
        if (TileSprite* tile = view->getTileSprite(a->coord1, TileZOrderItem)) tile->recover(Animation().setLogic(logic));
        break;
    case 80:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderItem)) {
            // Written before the animation starts, so it cannot overwrite an "over" from one that
            // ends immediately.
            a->phase = Action::PHASE_BOMB;
            tile->bomb(toOver(h).setLogic(logic));
        }
        break;
    case 82: itemTransform(view, logic, a); break;
    case 83: addStep(view, a); break;
    case 84: itemColor(view, a); break;
    case 85: a->phase = Action::PHASE_STEP; break;
    case 86: view->scroll(a->param, h.writes(Action::PHASE_OVER)); break;
    case 87:
        // Taken out of its cell first, so the cell is free while the tile plays; clean-up then
        // removes the tile.
        if (TileSprite* tile = view->eraseTileSprite(a->coord1, TileZOrderItem)) {
            tile->bomb(toOver(h).setAction(a).setCleanup(true));
        } else {
            finishNow(a);
        }
        break;
    case 88:
        if (TileSprite* tile = viewOrFinish(view, a, TileZOrderFloor)) tile->move(toOver(h).setAction(a).setLogic(logic));
        break;
    case 89: streakProps(view, logic, a); break;
    default:
        // Nothing of this type is drawn here.
        finishNow(a);
        break;
    }
}
