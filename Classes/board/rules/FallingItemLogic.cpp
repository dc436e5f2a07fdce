/*
 * Brings the board's pieces down: it picks empty cells that can get a piece from above, aside, a
 * portal or a producer, and moves the pieces there frame by frame. update() starts moves: the
 * piece is stored in its target cell at once, with an offset for the way still to go, and an
 * action is queued. run() steps those actions until the offset reaches zero, where onStoped()
 * lands the piece or leaves it falling for a move that a later update() starts. Both sides ask
 * can, stable and will, which walk the board recursively and keep answers in a memo held by the
 * GameBoardLogic. Through reservedFor a stopping piece books a cell diagonally below, and update()
 * serves booked cells before other slants.
 */
#include "board/rules/FallingItemLogic.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/logic/GameMode.h"
#include "board/rules/ProductItemLogic.h"
#include "board/hooks/BoardViewHooks.h"
#include "board/rules/RuleHelpers.h"
#include "eng/Clock.h"
#include "eng/Log.h"
#include "eng/Random.h"

// The sprite layers that updatePosition() moves together, so that they keep the same place while a
// piece falls.
const std::array<TileZOrder, 4> FallingItemLogic::EFFECT_ORDERS = {TileZOrderItem, TileZOrderChest,
                                                                   TileZOrderCrystalBottle, TileZOrderFurball};

namespace {

constexpr float kCell = BoardViewHooks::kCellSize;
// Below this many points to go, a piece coming from the board counts as at rest.
constexpr float kRestingOffset = kCell / 2.f;
constexpr float kHalfSqrt2 = 0.70710678f;
// Portal chains could make the feeder walk long; past this depth the answer
// is "nothing comes" / "settled".
constexpr int kMaxQueryDepth = 2048;

GameItemData* cellAt(const GameBoardLogic* logic, const IntCoord& c) { return logic->itemBook.page.get(c); }

bool holdsPiece(const GameItemData* cell) { return cell && cell->kind != None; }

// Matched, hit or removed on the way; a colour bomb set off on the way too,
// since its spread stays with the cell it was hit in.
bool suspended(GameItemStatusType s) {
    return s == ItemStatusMatched || s == ItemStatusHit || s == ItemStatusBirdFired || s == ItemStatusRemoved;
}

// A removed piece counts as moving too, so whatever stands above it is not yet settled for
// stable().
bool moving(GameItemStatusType s) { return s == ItemStatusFalling || s == ItemStatusRemoved; }

// The last cell of the board the player sees; NPOS when nothing is seen.
IntCoord lastActive(const GameBoardLogic* logic) {
    const GameItemBook::CellPage& view = logic->itemBook.view;
    if (view.items.empty() || view.size.width <= 0 || view.size.height <= 0) return IntCoord::NPOS;
    // Example: a view that starts at row 2, column 1 and is 9 high and 8 wide ends at row 10,
    // column 8.
    return IntCoord(view.origin.row + view.size.height - 1, view.origin.column + view.size.width - 1, view.origin.layer);
}

// With nothing seen, each cell is past the active part, so isolatedAt() cuts off any two different
// cells from each other.
bool pastActive(const IntCoord& last, const IntCoord& c) { return last.isnpos() || last < c; }

bool onActive(const GameBoardLogic* logic, const IntCoord& c) { return logic->itemBook.view.has(c); }

// Where a cell's pieces come from straight: its portal entrance, else the cell above.
IntCoord feeder(const GameItemData* cell, const IntCoord& c) {
    return cell && cell->hasPortalExit() ? cell->getPortalEnter() : c.top();
}

int32_t now() { return int32_t(eng::clock()->wallSeconds()); }

// The memo is made on first use and fitted to the page on each call, so a page with another number
// of cells starts with empty tables.
FallingQueryMemo& memoOf(GameBoardLogic* logic) {
    if (!logic->fallingMemo) logic->fallingMemo.reset(new FallingQueryMemo());
    FallingQueryMemo& memo = *logic->fallingMemo;
    memo.fit(logic->itemBook.page.items.size());
    return memo;
}

// Which pair of the memo (s, t) is, as a relation of t to s; -1 for the
// pairs that are not kept (every one of them is a "no" asking nothing else).
int relationOf(const GameItemData* S, const IntCoord& s, const IntCoord& t) {
    // The result picks the entry in the memo's table: 0 straight below, 1 below left, 2 below
    // right, 3 the portal exit, 4 the cell itself. From row 5, column 4 to row 6, column 5 it is
    // 2. Position is tested before the portal, so an exit lying directly below its entrance gets
    // 0, not 3.
    if (t.layer != s.layer) return -1;
    const int64_t dr = int64_t(t.row) - s.row;
    const int64_t dc = int64_t(t.column) - s.column;
    if (dr == 1 && dc == 0) return 0;
    if (dr == 1 && dc == -1) return 1;
    if (dr == 1 && dc == 1) return 2;
    if (dr == 0 && dc == 0) return 4;
    return S && S->hasPortalEnter() && S->getPortalExit() == t ? 3 : -1;
}

// The board's active part as slots: a cell is past it when its slot comes
// after the last active cell's.
struct Active {
    IntCoord last;
    int lastIndex = -1;
    bool onPage = false;

    explicit Active(const GameBoardLogic* logic) : last(lastActive(logic)) {
        lastIndex = last.isnpos() ? -1 : logic->itemBook.page.index(last);
        // An empty view keeps onPage true with lastIndex at -1, so any slot from 0 up is past it.
        // Only a last cell that exists but lies off the page makes past() compare coordinates
        // instead of slots.
        onPage = last.isnpos() || lastIndex >= 0;
    }
    bool past(int index, const IntCoord& c) const { return onPage ? index > lastIndex : pastActive(last, c); }
};

// FallingItemLogic::isolated for a question that knows the slots of s and t.
bool isolatedAt(GameBoardLogic* logic, FallingQueryMemo& memo, const Active& active, const IntCoord& s, int si,
                const IntCoord& t, int ti) {
    // A cell is not cut off from itself; can() needs this to get as far as the producer question,
    // which it asks with s equal to t.
    if (s == t) return false;
    if (si < 0 || ti < 0) return true;
    if (active.past(si, s) || active.past(ti, t)) return true;
    // The book's answers for the pairs below a cell are copied into the memo.
    FallingQueryMemo::Isolation* copy = nullptr;
    // r is 0, 1 or 2 for a target below left, straight below or below right; from column 4 to
    // column 3 it is 3 - 4 + 1 = 0. Other pairs, such as portal pairs, get -1 and go to the book
    // directly.
    const int r = t.layer == s.layer && t.row == s.row + 1 ? t.column - s.column + 1 : -1;
    if (r >= 0 && r <= 2) {
        copy = &memo.isolations[size_t(si) * 3 + size_t(r)];
        // A copy counts only while the book still has the revision it was taken at. renew() leaves
        // these entries alone, so this comparison is what retires them between resizes.
        if (copy->known && copy->revision == logic->isolatedBook.revision()) return copy->isolated;
    }
    bool answer = false;
    const bool known = logic->isolatedBook.find(s, t, answer);
    if (!known) {
        answer = FallingItemLogic::_isolated(logic, s, t);
        // A magic lamp leaves its cell without any block change that would drop
        // the remembered pair, so pairs with a lamp are worked out afresh.
        const GameItemData* S = logic->itemBook.page.items[size_t(si)];
        const GameItemData* T = logic->itemBook.page.items[size_t(ti)];
        // Returning here skips both the book and the copy; storing either one would bring the
        // remembered answer back.
        if ((S && S->is(MagicLamp)) || (T && T->is(MagicLamp))) return answer;
        logic->isolatedBook.insert(s, t, answer);
    }
    if (copy) *copy = {logic->isolatedBook.revision(), true, answer};
    return answer;
}

// One question to the falling rules. The feeder walk may meet a portal
// cycle, so each pair is answered once per question and a pair met again
// while it is still being answered says "no" (can) / "settled" (stable).
struct Query {
    GameBoardLogic* logic;
    const GameItemBook::CellPage& page;
    FallingQueryMemo& memo;
    const Active active;
    int depth = 0;

    explicit Query(GameBoardLogic* l) : logic(l), page(l->itemBook.page), memo(memoOf(l)), active(l) {
        // Outside update() each question takes a new stamp, because the board may have changed
        // since the last one. Within update() the shared flag keeps the answers, and update()
        // renews them itself after each change it makes.
        if (!memo.shared) memo.renew();
    }

    bool can(const IntCoord& s, const IntCoord& t, bool deep);
    bool stable(const IntCoord& c);
    bool will(const IntCoord& s, const IntCoord& t);

private:
    GameItemData* at(int i) const { return i < 0 ? nullptr : page.items[size_t(i)]; }
    bool canUncached(const IntCoord& s, const GameItemData* S, const IntCoord& t, const GameItemData* T, bool deep);
    bool stableUncached(const IntCoord& c, const GameItemData* C);
};

// Tells whether s could supply t, now or after pieces further up have moved, going by pieces,
// producers, portals, walls and bookings. Status is not looked at; will() adds what a move needs
// to start right now. With deep set, stacked cells are followed only along their straight feeders,
// without slants.
bool Query::can(const IntCoord& s, const IntCoord& t, bool deep) {
    const int si = page.index(s);
    const int ti = page.index(t);
    if (isolatedAt(logic, memo, active, s, si, t, ti)) return false;
    const GameItemData* S = at(si);
    const GameItemData* T = at(ti);
    // Pairs outside the memo are answered without asking another pair.
    const int r = si < 0 ? -1 : relationOf(S, s, t);
    if (r < 0) return depth < kMaxQueryDepth && canUncached(s, S, t, T, deep);
    // Each relation has two entries, since the deep and the shallow answer for the same pair can
    // differ.
    FallingQueryMemo::Answer& slot =
        memo.cans[(size_t(si) * FallingQueryMemo::kRelations + size_t(r)) * 2 + (deep ? 1 : 0)];
    if (slot.stamp == memo.stamp) return slot.mark == FallingQueryMemo::Yes;
    // The depth limit answers without filling the entry, so a later question that gets here at a
    // smaller depth can still work it out.
    if (depth >= kMaxQueryDepth) return false;
    slot = {memo.stamp, FallingQueryMemo::Open};
    ++depth;
    // Open entries read as "no" (the stamp test above), which cuts a cycle.
    const bool answer = canUncached(s, S, t, T, deep);
    --depth;
    slot.mark = answer ? FallingQueryMemo::Yes : FallingQueryMemo::No;
    return answer;
}

bool Query::canUncached(const IntCoord& s, const GameItemData* S, const IntCoord& t, const GameItemData* T,
                        bool deep) {
    // Asking a cell about itself means asking whether it makes its own pieces.
    if (s == t) return S && S->hasProducer();
    if (!S || !T) return false;

    if (S->hasPortalEnter()) {
        if (t == S->getPortalExit()) {
            if (holdsPiece(S)) return true;
            // An empty entrance can still pass on a piece that reaches it straight or at a slant,
            // so the search goes on one row further up.
            return can(s.top(), s, false) || can(s.top_left(), s, false) || can(s.top_right(), s, false);
        }
    }
    if (t == s.bottom()) {
        // A booked cell waits for the piece that is to slide into it. The straight way stays shut
        // until that booking is used or cancelled.
        if (!T->reservedFor.isnpos()) return false;
        if (S->hasProducer() || holdsPiece(S)) return true;
        const IntCoord f = feeder(S, s);
        if (deep) return can(f, s, true);
        return can(f, s, false) || can(s.top_left(), s, false) || can(s.top_right(), s, false);
    }
    const bool left = t == s.bottom_left();
    if (left || t == s.bottom_right()) {
        // The booking settles the matter for its holder before the supply of the column is looked
        // at; without this the column could take back a slant already promised.
        if (T->reservedFor == s) return true;
        if (T->hasProducer()) return false;
        // Straight supply comes first: a cell that its own column can still fill takes nothing
        // from the side. The deep question leaves slants between stacked cells out, so a column
        // fed only by slants higher up does not block this one.
        if (can(feeder(T, t), t, true)) return false;
        if (!holdsPiece(S)) return can(feeder(S, s), s, false);
        // This is the cell right above t: for s at row 3, column 4 and t at row 4, column 3 it is
        // row 3, column 3.
        IntCoord side = left ? s.left() : s.right();
        const GameItemData* beside = cellAt(logic, side);
        if (beside && beside->hasPortalExit()) side = beside->getPortalEnter();
        return !can(side, t, false);
    }
    return false;
}

// Walks down from c, following portals, and says no as soon as a falling or removed piece turns up
// below. A wall, a blocked cell or the end of the board ends the walk with yes. The status of c
// itself is not looked at.
bool Query::stable(const IntCoord& c) {
    const int i = page.index(c);
    // Off the board: settled, without asking further.
    if (i < 0) return true;
    FallingQueryMemo::Answer& slot = memo.stables[size_t(i)];
    // An open entry counts as settled here, so a portal loop in which nothing moves ends with yes
    // instead of running round.
    if (slot.stamp == memo.stamp) return slot.mark != FallingQueryMemo::No;
    if (depth >= kMaxQueryDepth) return true;
    slot = {memo.stamp, FallingQueryMemo::Open};
    ++depth;
    const bool answer = stableUncached(c, at(i));
    --depth;
    slot.mark = answer ? FallingQueryMemo::Yes : FallingQueryMemo::No;
    return answer;
}

bool Query::stableUncached(const IntCoord& c, const GameItemData* C) {
    if (!C || C->none() || C->blocked) return true;
    if (C->hasPortalEnter()) {
        const IntCoord exit = C->getPortalExit();
        const GameItemData* E = cellAt(logic, exit);
        if (E && moving(E->status)) return false;
        return stable(exit);
    }
    const IntCoord below = c.bottom();
    const int bi = page.index(below);
    const GameItemData* B = at(bi);
    if (!B || isolatedAt(logic, memo, active, c, page.index(c), below, bi)) return true;
    if (moving(B->status)) return false;
    return stable(below);
}

// Tells whether the move from s to t may start in the present state: can() must allow it, and
// status, source and bookings must agree. With s equal to t the question is whether the cell's
// producer should make a piece.
bool Query::will(const IntCoord& s, const IntCoord& t) {
    const GameItemData* S = cellAt(logic, s);
    const GameItemData* T = cellAt(logic, t);
    if (!S || !T) return false;
    if (!can(s, t, false)) return false;
    // As the moves themselves: a cover without a piece (a bottle, a lock, a
    // chest) takes none, or a landing would wait for a move that never comes.
    if (!T->empty() && !(holdsPiece(T) && T->status == ItemStatusFalling && T->fallFrom.isnpos())) return false;
    if (S->status != ItemStatusIdle && S->status != ItemStatusFalling && S->status != ItemStatusLanded) return false;
    // A piece still on its way into s cannot leave it. Spawned and portal pieces have their own
    // cell as source, so this holds them too until onStoped() clears the mark.
    if (!S->fallFrom.isnpos() && S->fallFrom != t) return false;
    if (s != t) {
        if (!holdsPiece(S)) return false;
        if (!T->reservedFor.isnpos() && T->reservedFor != s) return false;
        // A slant waits until the way below s has come to rest; otherwise the piece would leave
        // sideways while the cell under it may be about to empty.
        if (t == s.bottom_left() || t == s.bottom_right()) return stable(s);
        return true;
    }
    if (!S->hasProducer()) return false;
    // A producer works only when no piece of the board can still arrive, either straight or from
    // the two upper sides. Neighbours off the page do not count.
    for (const IntCoord& x : {feeder(S, s), s.top_left(), s.top_right()}) {
        if (page.has(x) && can(x, s, false)) return false;
    }
    return true;
}

GameBoardActionDataSet* queue(GameBoardLogic* logic, GameItemActionType type, const IntCoord& a, const IntCoord& b,
                              int32_t param) {
    // The action list takes the action over; the pointer handed back is null when none could be
    // made.
    auto action = GameBoardActionDataSet::create(type, kUntilDone, a, b);
    if (!action) return nullptr;
    action->param = param;
    return logic->actionArray.push(ActionListFalling, std::move(action));
}

int columnStep(const IntCoord& s, const IntCoord& t) {
    // 1 means the source lies to the right, so the piece moves left; -1 is a move to the right and
    // 0 one straight down. From column 5 to column 4 it is 1.
    const int64_t d = int64_t(s.column) - t.column;
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// The end of a move, however it ended: the view takes the piece back out of
// the clipping it travelled in, and the action goes.
void endMove(GameBoardLogic* logic, const GameBoardActionDataSet* action) {
    // The view calls come before the erase because they read type and coordinates from the action.
    // Callers must treat the action as gone afterwards.
    if (BoardViewHooks* view = logic->boardView) {
        view->takeClippingNodeToSprite(action->coord2);
        if (action->type == BoardActionPortalFall) view->cleanClipper(action->coord1, TileZOrderEnterClipping);
    }
    logic->actionArray.erase(action);
}

void movePieceViews(GameBoardLogic* logic, const GameBoardActionDataSet* action) {
    const IntCoord& s = action->coord1;
    const IntCoord& t = action->coord2;
    if (action->type == BoardActionPortalFall) {
        const GameItemData* T = cellAt(logic, t);
        // The piece leaves the entrance as it comes out of the exit: when the exit offset goes
        // from one cell height to 0, the entrance offset goes from 0 to minus one cell height. At
        // a quarter cell to go, the entrance picture is three quarters down.
        if (T) FallingItemLogic::updateEnterPosition(logic, s, T->offset.y - kCell);
        FallingItemLogic::updateExitPosition(logic, t);
    } else if (onActive(logic, s)) {
        FallingItemLogic::updatePosition(logic, t);
    } else {
        FallingItemLogic::updateExitPosition(logic, t);
    }
}

// An action the budget or the view has finished while the piece was still
// on its way: the piece lands at once, so the board can come to rest.
void finishAtOnce(GameBoardLogic* logic, GameBoardActionDataSet* action) {
    const IntCoord& s = action->coord1;
    const IntCoord& t = action->coord2;
    // Suspension is tested first: onStoped() could set the status to landed and so lose that the
    // piece was matched, hit or removed on its way.
    if (!FallingItemLogic::onSuspend(logic, s, t)) {
        if (GameItemData* T = cellAt(logic, t)) {
            T->offset = GameItemData::Offset();
            const int dx = action->type == BoardActionFall ? columnStep(s, t) : 0;
            FallingItemLogic::onStoped(logic, t, dx, action->type == BoardActionStraightFall);
            movePieceViews(logic, action);
        }
    }
    endMove(logic, action);
}

void stepMove(GameBoardLogic* logic, GameBoardActionDataSet* action) {
    const IntCoord s = action->coord1;
    const IntCoord t = action->coord2;
    GameItemData* T = cellAt(logic, t);
    if (!T) {
        eng::logAt(eng::LogLevel::Warning, "qk", "falling: action %d into %s, which is off the board",
                   int(action->type), t.toString().c_str());
        endMove(logic, action);
        return;
    }
    // A suspended piece ends its move without landing, so its status stays as the match or hit
    // left it.
    if (FallingItemLogic::onSuspend(logic, s, t)) {
        endMove(logic, action);
        return;
    }
    const bool portal = action->type == BoardActionPortalFall;
    const bool spawn = action->type == BoardActionStraightFall;
    FallingItemLogic::onStart(T, portal);
    const int dx = action->type == BoardActionFall ? columnStep(s, t) : 0;
    if (spawn) {
        // A spawned piece moves by its plain step and is not held back by the piece in front, as
        // onRearEnd() would do.
        T->offset.y -= T->displacement.offset();
    } else {
        FallingItemLogic::onRearEnd(logic, t, dx);
    }
    // Counted after the step, so the first step runs with frames at 0, and from the next frame on
    // onStart() finds a running count and leaves the speeds alone.
    ++T->displacement.frames;
    // The offset may have gone below zero here. onStoped() clears it for a piece that rests and
    // leaves it for one that falls on, so the rest of the step is not lost.
    if (T->offset.y <= 0.f) {
        FallingItemLogic::onStoped(logic, t, dx, spawn);
        movePieceViews(logic, action);
        endMove(logic, action);
        return;
    }
    if (T->offset.y <= kRestingOffset && onActive(logic, s)) T->resting = true;
    movePieceViews(logic, action);
}

// A piece that landed to go on falling but whose way has closed since (the
// cell below filled up) would stay "falling" for good: it lands for real.
bool settleStranded(GameBoardLogic* logic, const IntCoord& c) {
    GameItemData* C = cellAt(logic, c);
    if (!holdsPiece(C) || C->status != ItemStatusFalling || !C->fallFrom.isnpos()) return false;
    for (const IntCoord& below : {c.bottom_left(), c.bottom_right()}) {
        const GameItemData* B = cellAt(logic, below);
        // A cell below booked for this piece means its slant is still to come, so it is not
        // stranded.
        if (B && B->reservedFor == c) return false;
    }
    // A move still running into c will stop the piece itself.
    for (const auto& action : logic->actionArray.falling())
        if (action && action->coord2 == c) return false;
    const IntCoord next = C->hasPortalEnter() ? C->getPortalExit() : c.bottom();
    if (FallingItemLogic::will(logic, c, next)) return false;
    C->offset = GameItemData::Offset();
    C->displacement.clear();
    C->status = ItemStatusLanded;
    return true;
}

void logBadSpeeds(float initial, float acceleration, float top, float portal) {
    // The flag is static, so the warning comes once per program run although speeds() is asked
    // each time a piece sets off.
    static bool logged = false;
    if (logged) return;
    logged = true;
    eng::logAt(eng::LogLevel::Warning, "qk",
               "game-play fall speeds %.2f %.2f %.2f %.2f would not bring pieces down; defaults used", initial,
               acceleration, top, portal);
}

} // namespace

// ---- starting moves ----

namespace {

bool portalAt(const GameItemData* cell) {
    if (!cell) return false;
    for (const auto& layer : cell->layers) {
        const TileConst k = layer.first;
        if (k == PortalEnter || k == PortalExit || k == HidePortalEnter || k == HidePortalExit) return true;
    }
    return false;
}

} // namespace

bool FallingItemLogic::update(GameBoardLogic* logic) {
    if (!logic) return false;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    const IntCoord last = lastActive(logic);
    const int lastIndex = last.isnpos() ? -1 : page.index(last);
    // Without a seen board on the page there is nothing to walk, and the slot arithmetic below
    // needs a last index of at least 0.
    if (lastIndex < 0) return false;

    // Slots run from the last active cell back to the first. A move can only
    // start in an empty cell (or one a move empties on the way), and only a
    // piece already falling with nowhere to come from can be stranded.
    FallingQueryMemo& memo = memoOf(logic);
    const size_t slots = size_t(lastIndex) + 1;
    memo.open.assign(slots, 0);
    // A slot keeps its 1 until a move brings a piece into it. Each slot takes at most one move per
    // update, which is what bounds the loop of passes.
    memo.left.assign(slots, 1);
    // One bit per slot, rounded up to whole words: 81 slots need (81 + 63) / 64 = 2 words. Slot 70
    // is bit 6 of word 1.
    memo.waiting.assign((slots + 63) / 64, 0);
    memo.stranded.clear();
    auto wait = [&memo](size_t slot) { memo.waiting[slot / 64] |= uint64_t(1) << (slot % 64); };
    bool portals = false;
    for (int i = 0; i <= lastIndex; ++i) {
        const GameItemData* cell = page.items[size_t(i)];
        if (!cell) continue;
        // Index and slot run in opposite directions: with a last index of 80, cell 80 is slot 0
        // and cell 0 is slot 80. Lower cells are therefore served first, and a cell they empty
        // above them lies ahead of the walk.
        const size_t slot = size_t(lastIndex - i);
        if (cell->kind == None) {
            memo.open[slot] = 1;
            wait(slot);
        } else if (cell->status == ItemStatusFalling && cell->fallFrom.isnpos()) {
            memo.stranded.push_back(slot);
        }
        portals = portals || portalAt(cell);
    }
    // Without a portal among the cells the questions reach, every question
    // walks up the board and answers the same whoever asks first: within
    // this update the answers stand until a move changes the board.
    memo.shared = !portals;
    // While the memo is shared a Query does not take a new stamp, so answers from before this
    // update have to be dropped here.
    memo.renew();
    // The destructor switches sharing off on any way out of update(). If the flag stayed on,
    // questions asked later, as by run(), would read answers about an older board.
    struct Unshare {
        FallingQueryMemo& memo;
        ~Unshare() { memo.shared = false; }
    } unshare{memo};

    auto opened = [&](const IntCoord& c) {
        const int i = page.index(c);
        if (i < 0 || i > lastIndex) return;
        const GameItemData* cell = page.items[size_t(i)];
        // A neighbour counts as opened only if it holds no piece now; the caller names all
        // possible sources without knowing which one the piece left.
        if (!cell || cell->kind != None) return;
        const size_t slot = size_t(lastIndex - i);
        memo.open[slot] = 1;
        // A slot already served in this update does not wait again, even if its piece has moved on
        // since.
        if (memo.left[slot]) wait(slot);
    };
    bool started = false;
    // Slots in order, as a walk over every slot would meet them: a slot that
    // opens ahead of the walk is met in this pass, one behind it in the next.
    auto pass = [&](bool (*attempt)(GameBoardLogic*, const IntCoord&), bool reservedOnly) {
        bool any = false;
        for (size_t slot = 0; slot < slots; ++slot) {
            const size_t word = slot / 64;
            // Keeps the bits from slot on: for slot 70 the mask clears bits 0 to 5 of word 1. The
            // word is read again each round, so a bit set by opened() during the walk is seen.
            const uint64_t ahead = memo.waiting[word] & (~uint64_t(0) << (slot % 64));
            if (ahead == 0) {
                // The loop's own increment then goes to the first slot of the next word.
                slot = word * 64 + 63;
                continue;
            }
            slot = word * 64 + size_t(__builtin_ctzll(ahead));
            if (slot >= slots) break;
            const IntCoord t = page.coord(lastIndex - int(slot));
            if (reservedOnly) {
                const GameItemData* cell = cellAt(logic, t);
                // The cell stays waiting, so the later pass over all cells can still serve it.
                if (!cell || cell->reservedFor.isnpos()) continue;
            }
            // A failed attempt leaves the bit set; the next pass tries again, as moves elsewhere
            // may have opened the way.
            if (!attempt(logic, t)) continue;
            // The move changed pieces and sources, so the shared answers no longer hold.
            memo.renew();
            memo.left[slot] = 0;
            memo.waiting[word] &= ~(uint64_t(1) << (slot % 64));
            any = true;
            // The piece came from above, aside or through the portal.
            opened(t.top());
            opened(t.top_left());
            opened(t.top_right());
            const GameItemData* T = cellAt(logic, t);
            if (T && T->hasPortalExit()) opened(T->getPortalEnter());
        }
        return any;
    };

    // Every pass moves at least one cell out of the list, so this ends.
    while (true) {
        bool any = pass(&FallingItemLogic::tryPortal, false);
        // The pass stands before the || so that it runs even when the portal pass has already
        // moved something; the other way round it would be skipped. The same goes for the slant
        // passes below.
        any = pass(&FallingItemLogic::tryStraight, false) || any;
        if (!any) break;
        started = true;
    }
    // Slants start only after portal and straight moves have run out. Booked cells go first, so a
    // piece already sliding gets its cell before a new slant changes the board.
    started = pass(&FallingItemLogic::trySlant, true) || started;
    started = pass(&FallingItemLogic::trySlant, false) || started;

    // Found from the last slot back; settled from the first.
    for (auto it = memo.stranded.rbegin(); it != memo.stranded.rend(); ++it) {
        // A slot that took in a piece during this update is left out. Landing a piece changes its
        // status, on which stable() depends, so the answers are renewed.
        if (memo.left[*it] && settleStranded(logic, page.coord(lastIndex - int(*it)))) memo.renew();
    }
    return started;
}

bool FallingItemLogic::tryStraight(GameBoardLogic* logic, const IntCoord& t) {
    GameItemData* T = logic ? cellAt(logic, t) : nullptr;
    // The target must be a real cell, without a piece or cover and with no move under way into it.
    if (!T || T->none() || !T->empty() || !T->fallFrom.isnpos()) return false;
    if (will(logic, t.top(), t)) {
        fall(logic, t.top(), t, false);
        return true;
    }
    if (!will(logic, t, t)) return false;
    std::unique_ptr<GameItemData> piece(ProductItemLogic::product(logic, t));
    // A producer that hands out nothing leaves the cell unchanged, and it goes on waiting.
    if (!piece) return false;
    T->getAnimalLikeDataFrom(*piece);
    // The cell is named as its own source, since the piece left no other cell. A set source also
    // keeps further moves out of the cell until the piece has stopped.
    T->fallFrom = t;
    T->resting = false;
    T->offset.x = 0.f;
    T->offset.y = kCell;
    T->status = ItemStatusFalling;
    queue(logic, BoardActionStraightFall, t, t, 0);
    return true;
}

bool FallingItemLogic::tryPortal(GameBoardLogic* logic, const IntCoord& t) {
    GameItemData* T = logic ? cellAt(logic, t) : nullptr;
    if (!T || T->none() || !T->empty() || !T->fallFrom.isnpos() || !T->hasPortalExit()) return false;
    const IntCoord e = T->getPortalEnter();
    GameItemData* E = cellAt(logic, e);
    // An entrance that leads to its own cell would copy the piece onto itself and then wipe it.
    if (!E || E == T || !will(logic, e, t)) return false;
    T->getAnimalLikeDataFrom(*E);
    T->fallFrom = t;
    T->offset.x = 0.f;
    T->offset.y = kCell;
    T->status = ItemStatusFalling;
    T->resting = false;
    // Cleared only after the copy, so the piece is in exactly one cell when the action is queued.
    E->cleanAnimalLikeData();
    cancelAppointment(logic, t);
    queue(logic, BoardActionPortalFall, e, t, 0);
    return true;
}

bool FallingItemLogic::trySlant(GameBoardLogic* logic, const IntCoord& t) {
    GameItemData* T = logic ? cellAt(logic, t) : nullptr;
    if (!T || T->none() || !T->empty() || !T->fallFrom.isnpos()) return false;
    // The cell's own producer and its straight feeder have precedence. These are can questions, so
    // a slant also holds back when that supply exists but is not ready to move yet.
    if (can(logic, t, t, false)) return false;
    if (can(logic, feeder(T, t), t, false)) return false;
    const bool fromLeft = will(logic, t.top_left(), t);
    const bool fromRight = will(logic, t.top_right(), t);
    if (!fromLeft && !fromRight) return false;
    bool useLeft = fromLeft;
    // With both sides ready the draw decides: 0 takes the piece from the left, 1 the one from the
    // right.
    if (fromLeft && fromRight) useLeft = eng::random()->randomInt(0, 1) % 2 == 0;
    fall(logic, useLeft ? t.top_left() : t.top_right(), t, false);
    return true;
}

void FallingItemLogic::fall(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t, bool spawn) {
    if (!logic) return;
    GameItemData* S = cellAt(logic, s);
    GameItemData* T = cellAt(logic, t);
    // Moving a cell onto itself would end with its piece wiped, as the source is cleared last.
    if (!T || (!spawn && !S) || S == T) return;
    if (spawn) {
        std::unique_ptr<GameItemData> piece(ProductItemLogic::product(logic, s));
        if (!piece) return;
        T->getAnimalLikeDataFrom(*piece);
    } else {
        T->getAnimalLikeDataFrom(*S);
    }
    T->fallFrom = s;
    T->resting = false;
    T->status = ItemStatusFalling;
    if (s == t.top_left()) {
        // The offset points back to the source: a piece from the upper left starts one cell to the
        // left and works its way to 0.
        T->offset.x = -kCell;
    } else if (s == t.top_right()) {
        T->offset.x = kCell;
    } else {
        T->offset.x = 0.f;
        // On going straight down, the piece gives up any cell it had booked below s. A booking
        // left behind would keep that cell shut to its own column.
        cancelAppointment(logic, s);
    }
    // Added instead of set, so that a y below zero that comes with the piece data shortens the new
    // way. With -3 the piece starts at one cell height less 3 and shows no jump.
    T->offset.y += kCell;
    // The booking has served its purpose; if it stayed, nothing could later fall straight into
    // this cell.
    T->reservedFor = IntCoord::NPOS;
    if (!spawn) S->cleanAnimalLikeData();
    queue(logic, BoardActionFall, s, t, spawn ? 1 : 0);
}

void FallingItemLogic::cancelAppointment(GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return;
    for (const IntCoord& below : {c.bottom_left(), c.bottom_right()}) {
        GameItemData* B = cellAt(logic, below);
        // Bookings of other pieces in the same cells are left alone.
        if (B && B->reservedFor == c) B->reservedFor = IntCoord::NPOS;
    }
}

// ---- predicates ----

void FallingQueryMemo::fit(size_t cells) {
    if (stables.size() == cells) return;
    // Slots only have a meaning for one page size, so a new cell count throws all tables away.
    // renew() then lifts the stamp from 0 to 1, so the live stamp is not 0.
    cans.assign(cells * kRelations * 2, Answer());
    stables.assign(cells, Answer());
    isolations.assign(cells * 3, Isolation());
    stamp = 0;
    renew();
}

void FallingQueryMemo::renew() {
    // Raising the stamp outdates all can and stable answers at once without touching the tables.
    if (++stamp != 0) return;
    // Once in four billion questions the stamps start over.
    for (Answer& a : cans) a = Answer();
    for (Answer& a : stables) a = Answer();
    stamp = 1;
}

// Each call builds its own Query, so outside update() nothing carries over from one call to the
// next.
bool FallingItemLogic::will(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t) {
    if (!logic) return false;
    Query q(logic);
    return q.will(s, t);
}

bool FallingItemLogic::can(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t, bool deep) {
    if (!logic) return false;
    Query q(logic);
    return q.can(s, t, deep);
}

bool FallingItemLogic::stable(GameBoardLogic* logic, const IntCoord& c) {
    if (!logic) return true;
    Query q(logic);
    return q.stable(c);
}

bool FallingItemLogic::isolated(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t) {
    if (s == t) return false;
    if (!logic) return true;
    const GameItemBook::CellPage& page = logic->itemBook.page;
    return isolatedAt(logic, memoOf(logic), Active(logic), s, page.index(s), t, page.index(t));
}

bool FallingItemLogic::_isolated(const GameBoardLogic* logic, const IntCoord& s, const IntCoord& t) {
    if (!logic) return true;
    const GameItemData* S = cellAt(logic, s);
    const GameItemData* T = cellAt(logic, t);
    // This test also guards the border checks below, which use S and T without looking for null.
    for (const GameItemData* cell : {S, T})
        if (!cell || cell->none() || cell->blocked || cell->is(MagicLamp)) return true;
    // A portal joins its two cells wherever they lie, so borders are not asked. It stands before
    // the position tests to cover an exit right below the entrance as well.
    if (S->hasPortalEnter() && S->getPortalExit() == t) return false;
    // The edge between two cells may be recorded on either of them, so both sides are asked.
    if (t == s.bottom()) return S->hasBorder(TileSideBottom) || T->hasBorder(TileSideTop);
    if (s == t.top_left()) {
        const GameItemData* L = cellAt(logic, t.left());
        // The slant is judged as a way round the corner, down from S into L and across into T. For
        // s at row 3, column 2 and t at row 4, column 3, L is row 4, column 2. A wall on top of T
        // does not lie on this way and does not matter.
        return S->hasBorder(TileSideBottom) || T->hasBorder(TileSideLeft) ||
               (L && (L->hasBorder(TileSideTop) || L->hasBorder(TileSideRight)));
    }
    if (s == t.top_right()) {
        const GameItemData* R = cellAt(logic, t.right());
        return S->hasBorder(TileSideBottom) || T->hasBorder(TileSideRight) ||
               (R && (R->hasBorder(TileSideTop) || R->hasBorder(TileSideLeft)));
    }
    return true;
}

// ---- advancing moves ----

bool FallingItemLogic::run(GameBoardLogic* logic) {
    if (!logic) return false;
    GameBoardActionList& list = logic->actionArray.falling();
    if (list.empty()) return false;

    // Stepping erases actions from the list, so the walk goes over a copy of the pointers. The
    // weak reference beside each one shows whether its action still exists before it is used.
    std::vector<std::pair<GameBoardActionDataSet*, std::weak_ptr<const void>>> walk;
    walk.reserve(list.size());
    for (auto& action : list)
        if (action) walk.emplace_back(action.get(), action->lifetime());

    BoardViewHooks* view = logic->boardView;
    for (auto& entry : walk) {
        GameBoardActionDataSet* action = entry.first;
        if (action->state != ActionStateWaiting) continue;
        // Waiting actions are all started before the first one is stepped, so their pieces are in
        // the clipping nodes before any piece moves.
        action->state = ActionStateRunning;
        if (!view) continue;
        if (action->type == BoardActionPortalFall) {
            view->takeSpriteToClippingEnterNode(action->coord1, action->coord2);
        } else {
            view->fallingDataIntoClipping(action->coord2);
        }
    }
    for (auto& entry : walk) {
        if (entry.second.expired()) continue;
        GameBoardActionDataSet* action = entry.first;
        if (action->state == ActionStateRunning) {
            // The budget counts the steps left, with 0 still allowing one: a budget of 2 gives
            // three steps, and the fourth frame ends the move. The action then falls through to
            // finishAtOnce() in the same frame.
            if (action->budget < 0) {
                action->state = ActionStateFinished;
            } else {
                --action->budget;
                switch (action->type) {
                case BoardActionFall:
                case BoardActionStraightFall:
                case BoardActionPortalFall:
                    stepMove(logic, action);
                    break;
                default:
                    eng::logAt(eng::LogLevel::Warning, "qk", "falling: action type %d has no step", int(action->type));
                    logic->actionArray.erase(action);
                    break;
                }
                // The step may have erased the action, so the state test below must not read it.
                continue;
            }
        }
        if (action->state == ActionStateFinished) finishAtOnce(logic, action);
    }
    return true;
}

void FallingItemLogic::onStart(GameItemData* cell, bool portal) {
    // A running frame count means the piece is already at speed. Setting the speeds again would
    // break a fall that goes on over several cells.
    if (!cell || cell->displacement.frames != 0) return;
    const Speeds s = speeds();
    cell->displacement.initial = portal ? s.portal : s.initial;
    cell->displacement.acceleration = s.acceleration;
    cell->displacement.top = s.top;
}

bool FallingItemLogic::onSuspend(GameBoardLogic* logic, const IntCoord& s, const IntCoord& t) {
    (void)s;
    GameItemData* T = logic ? cellAt(logic, t) : nullptr;
    if (!T || !suspended(T->status)) return false;
    // Clearing the source ends the move in the cell data. The status stays as it is, since whoever
    // set it still has to deal with it.
    T->fallFrom = IntCoord::NPOS;
    updatePosition(logic, t);
    T->stopTime = now();
    return true;
}

void FallingItemLogic::onRearEnd(GameBoardLogic* logic, const IntCoord& t, int dx) {
    GameItemData* T = logic ? cellAt(logic, t) : nullptr;
    if (!T) return;
    float step = T->displacement.offset();
    // On a slant the step is split evenly over x and y so that the way covered stays the same: a
    // step of 10 gives 7.07 on each axis, and the two together make 10 again.
    if (dx != 0) step *= kHalfSqrt2;
    T->offset.y -= step;
    T->offset.x -= step * float(dx);
    if (dx != 0) {
        const bool passed = dx >= 1 ? T->offset.x < 0.f : T->offset.x > 0.f;
        const IntCoord next = dx >= 1 ? t.bottom_left() : t.bottom_right();
        // Once x has crossed zero the piece may slide on only if the next cell in the same
        // direction takes it. Otherwise it is put on its centre, and stepMove() then sees y at 0
        // and stops it there.
        if (passed && !will(logic, t, next)) T->offset = GameItemData::Offset();
    }
    // The piece in front keeps the one behind from overtaking it.
    const bool portal = T->hasPortalEnter();
    const IntCoord frontAt = portal ? T->getPortalExit() : t.bottom();
    const GameItemData* front = cellAt(logic, frontAt);
    // Only a front piece that is falling and has made a step can hold this one back.
    if (!front || front->status != ItemStatusFalling || front->displacement.frames <= 0) return;
    // A portal pass marks its exit as its own source.
    const bool behind = front->fallFrom == t || (portal && front->fallFrom == frontAt);
    if (behind && front->offset.y > T->offset.y) {
        // The offsets belong to neighbouring cells, so an equal y keeps the two one cell apart.
        // With 20 to go in front and 12 here, this piece is put back to 20.
        T->offset.y = front->offset.y;
        // On a slant x and y shrink together, so x follows the corrected y; with dx at 0 it
        // becomes 0.
        T->offset.x = float(dx) * front->offset.y;
    }
}

void FallingItemLogic::onStoped(GameBoardLogic* logic, const IntCoord& c, int dx, bool spawned) {
    (void)spawned;
    GameItemData* C = logic ? cellAt(logic, c) : nullptr;
    if (!C) return;
    C->resting = true;
    // This has to come before onStopedType(): will() turns down a piece that still has a source
    // other than its target, so with the mark in place the piece could not fall on.
    C->fallFrom = IntCoord::NPOS;
    C->stopTime = now();
    if (logic->mode) {
        const GameItemStatusType before = C->status;
        logic->mode->afterStable(c);
        // The mode may take the piece off the board when it stops. Leaving here keeps the removed
        // status from being overwritten with landed and books no cell for a piece that is gone.
        if (C->status == ItemStatusRemoved && before != ItemStatusRemoved) {
            C->offset = GameItemData::Offset();
            C->displacement.clear();
            return;
        }
    }
    switch (onStopedType(logic, c)) {
    case StopContinue:
        // Status, offset and displacement stay as they are, so the next move carries on at the
        // same speed.
        break;
    case StopBothSides:
        // With both sides open a sliding piece keeps its direction: -1, a move to the right, goes
        // right and 1 goes left. After a straight fall the draw decides.
        if (dx != 1 && (dx == -1 || eng::random()->randomInt(0, 1) % 2 == 0)) {
            appointmentRight(logic, c, dx);
        } else {
            appointmentLeft(logic, c, dx);
        }
        break;
    case StopLeft:
        appointmentLeft(logic, c, dx);
        break;
    case StopRight:
        appointmentRight(logic, c, dx);
        break;
    default:
        C->offset = GameItemData::Offset();
        C->displacement.clear();
        C->status = ItemStatusLanded;
        break;
    }
}

int FallingItemLogic::onStopedType(GameBoardLogic* logic, const IntCoord& c) {
    const GameItemData* C = logic ? cellAt(logic, c) : nullptr;
    if (!C) return StopRest;
    const IntCoord next = C->hasPortalEnter() ? C->getPortalExit() : c.bottom();
    // Straight down or through the portal wins over both slants, which are asked only when that
    // way is shut.
    if (will(logic, c, next)) return StopContinue;
    const bool left = will(logic, c, c.bottom_left());
    const bool right = will(logic, c, c.bottom_right());
    if (left && right) return StopBothSides;
    if (left) return StopLeft;
    if (right) return StopRight;
    return StopRest;
}

namespace {

void appoint(GameBoardLogic* logic, const IntCoord& c, const IntCoord& target, bool sameWay) {
    GameItemData* C = cellAt(logic, c);
    GameItemData* T = cellAt(logic, target);
    if (!C) return;
    // Only a cell that nobody has booked can be taken. If the target is missing or has a booking
    // already, the piece lands where it is.
    if (T && T->reservedFor.isnpos()) {
        T->reservedFor = c;
        // The displacement stays, so the piece slides on at speed.
        if (!sameWay) C->offset = GameItemData::Offset();
        return;
    }
    C->offset = GameItemData::Offset();
    C->displacement.clear();
    C->status = ItemStatusLanded;
}

} // namespace

void FallingItemLogic::appointmentLeft(GameBoardLogic* logic, const IntCoord& c, int dx) {
    // Moving left already (dx of 1), the piece keeps its offset and slides through the cell
    // without a stop. From any other direction it is first put on the centre.
    if (logic) appoint(logic, c, c.bottom_left(), dx == 1);
}

void FallingItemLogic::appointmentRight(GameBoardLogic* logic, const IntCoord& c, int dx) {
    if (logic) appoint(logic, c, c.bottom_right(), dx == -1);
}

// ---- views ----

void FallingItemLogic::updatePosition(GameBoardLogic* logic, const IntCoord& c) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    const GameItemData* C = logic ? cellAt(logic, c) : nullptr;
    if (!view || !C) return;
    // The cell's place plus the offset gives the drawn place, so a piece at rest with offset 0
    // sits exactly on its cell.
    const eng::Vec2 at = view->toPosition(c) + eng::Vec2(C->offset.x, C->offset.y);
    for (TileZOrder layer : EFFECT_ORDERS) view->setTileSpritePosition(c, layer, at);
}

void FallingItemLogic::updateExitPosition(GameBoardLogic* logic, const IntCoord& c) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    const GameItemData* C = logic ? cellAt(logic, c) : nullptr;
    if (!view || !C) return;
    view->setClippingPosition(c, TileZOrderExitClipping, view->toPosition(c) + eng::Vec2(C->offset.x, C->offset.y));
}

void FallingItemLogic::updateEnterPosition(GameBoardLogic* logic, const IntCoord& enter, float y) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    if (!view) return;
    view->setClippingPosition(enter, TileZOrderEnterClipping, view->toPosition(enter) + eng::Vec2(0.f, y));
}

void FallingItemLogic::resetPos(GameItemData* cell, int unused, bool x, bool displacement) {
    (void)unused;
    if (!cell) return;
    // x and the displacement are cleared only on request, while y is cleared on each call.
    if (x) cell->offset.x = 0.f;
    cell->offset.y = 0.f;
    if (displacement) cell->displacement.clear();
}

FallingItemLogic::Speeds FallingItemLogic::speeds() {
    Speeds out;
    const vesk::RDGamePlayConfig* table = vesk::RunDataManager::getInstance()->getRunData<vesk::RDGamePlayConfig>();
    // Without a table the defaults of Speeds apply.
    if (!table) return out;
    const float initial = table->getFallInitSpeed();
    const float acceleration = table->getFallAcceleration();
    const float top = table->getFallMaxSpeed();
    const float portal = table->getPortalInitSpeed();
    // A speed of 0 or less would hold a piece in the air for good; a negative
    // acceleration would bring it there.
    const bool bad = !(initial > 0.f) || !(acceleration >= 0.f) || !(top > 0.f) || !(portal > 0.f);
    // Each value is judged alone: a bad start speed falls back to its default while a good top
    // speed from the table is still used.
    if (initial > 0.f) out.initial = initial;
    out.acceleration = acceleration >= 0.f ? acceleration : 0.f;
    if (top > 0.f) out.top = top;
    if (portal > 0.f) out.portal = portal;
    if (bad) logBadSpeeds(initial, acceleration, top, portal);
    return out;
}
