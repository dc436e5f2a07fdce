#include "board/settle/BangerState.h"

#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"

namespace {

// Bangers are laid along moving routes of this type.
constexpr int32_t kBangerRoute = 3;

} // namespace

bool BangerState::isMatched() {
    cells.clear();
    if (!logic) return false;
    Listed listed;
    for (GameItemData* cell : logic->itemBook.view) {
        if (!cell || cell->routeLinks.empty() || cell->is(Banger)) continue;
        for (const auto& link : cell->routeLinks) {
            if (link.second.type != kBangerRoute) continue;
            const int32_t route = link.first;
            walk(route, cell, 0, listed);
            cell->routeLinks.erase(route);
            break;
        }
    }
    return !cells.empty();
}

void BangerState::walk(int32_t route, GameItemData* from, int32_t depth, Listed& listed) {
    // Depth first as a recursion would go, on a stack of its own: a route
    // may run through the whole board.
    struct Frame {
        GameItemData* cell;
        int32_t depth;
        int side;
    };
    std::vector<Frame> stack{{from, depth, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.side > 1 || top.cell->routeLinks.empty()) {
            stack.pop_back();
            continue;
        }
        const auto found = top.cell->routeLinks.find(route);
        const RouteLink link = found != top.cell->routeLinks.end() ? found->second : RouteLink();
        const IntCoord at = top.side == 0 ? link.next : link.previous;
        const int32_t here = top.depth;
        ++top.side;
        if (at.isnpos()) continue;
        GameItemData* banger = logic->getCell(at);
        if (!banger) continue;
        const auto seen = listed.find(banger);
        if (seen != listed.end()) {
            int32_t& kept = cells[seen->second].second;
            if (here < kept) kept = here;
            continue;
        }
        if (banger->routeLinks.count(route) == 0 || !banger->is(Banger) || banger->level() == 0) continue;
        if (banger->none() || banger->empty() || !banger->isAvailable()) continue;
        // One that already went off and stayed is not set off again.
        if (banger->coveredKinds.count(Banger) != 0) continue;
        listed[banger] = cells.size();
        cells.emplace_back(banger, here);
        stack.push_back({banger, here + 1, 0});
    }
}

int32_t BangerState::play() {
    if (!logic) return 0;
    int32_t queued = 0;
    for (const auto& entry : cells) {
        GameItemData* cell = entry.first;
        const bool hit = cell->status == ItemStatusIdle;
        if (hit) cell->status = ItemStatusHit;
        cell->coveredKinds.insert(Banger);
        auto action = GameBoardActionDataSet::create(BoardActionBangerBurst,
                                                     float(GameBoardActionDataSet::UNLIMITED_BUDGET), cell->coord);
        if (!action) {
            if (hit) cell->status = ItemStatusIdle;
            continue;
        }
        action->param = entry.second;
        const IntCoord at = cell->coord;
        action->callback = [this, at, hit]() {
            // A burst that left its banger standing gives the hit back: a
            // banger kept in the hit status would hold the board unsettled.
            GameItemData* left = logic ? logic->getCell(at) : nullptr;
            if (hit && left && left->is(Banger) && left->status == ItemStatusHit) left->status = ItemStatusIdle;
            onComplete();
        };
        logic->actionArray.push(ActionListGeneral, std::move(action));
        ++queued;
    }
    cells.clear();
    return queued;
}
