#include "board/rules/GameMapInitialLogic.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "board/logic/GameBoardLogic.h"
#include "board/model/Level.h"
#include "board/rules/RefreshItemLogic.h"
#include "eng/Log.h"
#include "eng/MessageBox.h"
#include "eng/Random.h"

namespace {

using CellPage = GameItemBook::CellPage;

// Route types of the level file.
constexpr int32_t kRouteNone = 0;
constexpr int32_t kRouteExplore = 2;
constexpr int32_t kRouteMoving = 3;
constexpr int32_t kRouteMovingAlt = 4;

// Cells a level's routes may lay in total; origins times offsets come from
// the file and could otherwise ask for millions.
constexpr size_t kMaxRouteCells = size_t(1) << 16;

// A pre-coloured piece whose colour joins the palette.
bool coloursThePalette(const GameItemData* cell) {
    if (!cell || cell->kind != Animal || cell->has(Dandelion)) return false;
    return isPieceColor(cell->item.color);
}

// A piece waiting for its first colour.
bool uncoloured(const GameItemData* cell) {
    return cell && cell->isColorful() && cell->item.color == AnimalColorNone && cell->special == AnimalColorNone;
}

int32_t lrandIndex(size_t count) {
    return count == 0 ? 0 : int32_t(size_t(eng::random()->lrand48()) % count);
}

// Road kind of a path cell; a direction of -1 is no neighbour on that side.
TileConst roadKind(int incoming, int outgoing) {
    static const int kTurns[4][4] = {
        // out: up, down, left, right
        {0, -1, 4, 10},  // in up
        {-1, 1, 8, 6},   // in down
        {9, 5, 2, -1},   // in left
        {7, 11, -1, 3},  // in right
    };
    int variant = -1;
    if (incoming >= 0 && outgoing >= 0) variant = kTurns[incoming][outgoing];
    // An end of the road, or a path that turns back on itself, points along
    // the step it has.
    if (variant < 0) variant = outgoing >= 0 ? outgoing : incoming;
    return TileConst(ExploreRoad + variant);
}

void layRoad(CellPage& page, const std::vector<IntCoord>& run) {
    for (size_t i = 0; i < run.size(); ++i) {
        GameItemData* cell = page.get(run[i]);
        if (!cell) continue;
        const int incoming = i > 0 ? run[i - 1].toward(run[i]) : -1;
        const int outgoing = i + 1 < run.size() ? run[i].toward(run[i + 1]) : -1;
        GameItem& road = cell->insert(ExploreRoad);
        // A lone cell has no direction to show; it keeps the road it has.
        if (incoming >= 0 || outgoing >= 0) road.kind = roadKind(incoming, outgoing);
    }
}

void layMovingRoute(CellPage& page, int32_t id, const Level::Route& route, int32_t step,
                    const std::vector<IntCoord>& run) {
    // The cell's link of this route, stamped with the route; null off the page.
    auto linkAt = [&page, id, &route, step](const IntCoord& c) -> RouteLink* {
        GameItemData* cell = page.get(c);
        if (!cell) return nullptr;
        RouteLink& link = cell->routeLinks[id];
        link.type = route.type;
        link.step = step;
        link.interval = route.interval;
        return &link;
    };
    for (size_t i = 0; i + 1 < run.size(); ++i)
        if (RouteLink* link = linkAt(run[i])) link->next = run[i + 1];
    if (!route.reverse) return;
    for (size_t i = run.size(); i-- > 1;)
        if (RouteLink* link = linkAt(run[i])) link->previous = run[i - 1];
}

// The path from one origin, cut into the runs that stay on the board: no
// link may point at a cell the page does not hold.
std::vector<std::vector<IntCoord>> boardRuns(const CellPage& page, const IntCoord& origin,
                                             const std::vector<IntCoord>& offsets, size_t& budget) {
    std::vector<std::vector<IntCoord>> runs(1);
    IntCoord at = origin;
    for (size_t i = 0; i <= offsets.size() && budget > 0; ++i) {
        if (i > 0) at += offsets[i - 1];
        --budget;
        if (page.get(at)) {
            runs.back().push_back(at);
        } else if (!runs.back().empty()) {
            runs.emplace_back();
        }
    }
    if (runs.back().empty()) runs.pop_back();
    return runs;
}

std::vector<AnimalTypeConfig> colorsOf(const std::vector<GameItemData*>& cells) {
    std::vector<AnimalTypeConfig> out;
    out.reserve(cells.size());
    for (const GameItemData* cell : cells) out.push_back(cell->item.color);
    return out;
}

void setColors(const std::vector<GameItemData*>& cells, const std::vector<AnimalTypeConfig>& colors) {
    for (size_t i = 0; i < cells.size() && i < colors.size(); ++i) cells[i]->item.color = colors[i];
}

// Up to kColorDraws seeded draws, each taken from budget, for a colour that
// completes no line.
bool colorCell(GameBoardLogic* logic, GameItemData* cell, int& budget) {
    for (int draw = 0; draw < GameMapInitialLogic::kColorDraws && budget > 0; ++draw) {
        --budget;
        const AnimalTypeConfig color = logic->randomColor();
        if (color == AnimalColorNone) return false;
        if (!logic->checkMatchQuick(cell->coord, color)) {
            cell->item.color = color;
            return true;
        }
    }
    return false;
}

} // namespace

void GameMapInitialLogic::init(GameBoardLogic* logic, Level* level, unsigned failures) {
    if (!logic || !level) return;
    logic->batteryCharge = level->batteryCharge;
    logic->gunRotation = level->gunRotation;
    initTileData(logic, level);
    // The move tests of the colouring read the block flags.
    logic->checkItemBlock();
    initRoute(logic, level);
    initColorType(logic, level->colourCount);
    watering(logic, failures, level->adjust);
    randomSetColor(logic);
    initPortal(logic, level);
    logic->checkItemBlock();
}

void GameMapInitialLogic::initTileData(GameBoardLogic* logic, Level* level) {
    if (!logic || !level) return;
    GameTileBook& tiles = level->getTiles();
    CellPage& page = logic->itemBook.page;
    const size_t n = std::min(tiles.tiles.size(), page.items.size());
    // What a cell takes from the board rather than from its level tile.
    GameItemData::Setting setting;
    setting.batteryCharge = logic->batteryCharge;
    setting.gunRotation = logic->getGunRotation();
    for (size_t i = 0; i < n; ++i) {
        GameItemData* cell = page.items[i];
        if (cell) cell->initByConfig(page.coord(int(i)), tiles.tiles[i], setting);
    }

    // A rafflesia fills the 2 by 2 square below and to the right of its anchor.
    for (size_t i = 0; i < page.items.size(); ++i) {
        GameItemData* anchor = page.items[i];
        if (!anchor || anchor->kind != Rafflesia || !anchor->item.offsets.empty()) continue;
        const IntCoord at = page.coord(int(i));
        for (const IntCoord& part : {at.right(), at.bottom(), at.bottom_right()}) {
            GameItemData* cell = page.get(part);
            if (!cell || cell == anchor) continue;
            cell->set(anchor->kind, anchor->item);
            cell->item.offsets.assign(1, at - part);
            cell->blocked = true;
            logic->checkItemBlock(cell);
        }
    }

    // Pre-coloured pieces put their colours in play, ascending, once each.
    std::array<bool, kAnimalColorCount + 1> present{};
    for (const GameItemData* cell : page.items)
        if (coloursThePalette(cell)) present[size_t(cell->item.color)] = true;
    for (int c = AnimalColor1; c <= AnimalColor6; ++c) {
        if (!present[size_t(c)]) continue;
        if (std::find(logic->mapColors.begin(), logic->mapColors.end(), c) == logic->mapColors.end())
            logic->mapColors.push_back(AnimalTypeConfig(c));
    }
}

void GameMapInitialLogic::initRoute(GameBoardLogic* logic, Level* level) {
    if (!logic || !level) return;
    CellPage& page = logic->itemBook.page;
    size_t budget = kMaxRouteCells;
    for (const auto& entry : level->routes) {
        const int32_t id = entry.first;
        const Level::Route& route = entry.second;
        if (route.type == kRouteNone) {
            eng::messageBox("not find", "route type");
            continue;
        }
        const bool moving = route.type == kRouteMoving || route.type == kRouteMovingAlt;
        if (!moving && route.type != kRouteExplore) {
            eng::logAt(eng::LogLevel::Warning, "qk", "route %d: unknown type %d", id, route.type);
            continue;
        }
        const int32_t offsets = int32_t(std::min<size_t>(route.offsetList.size(), INT32_MAX));
        const int32_t step = route.step < 1 || route.step > offsets ? offsets : route.step;
        for (const IntCoord& origin : route.originList) {
            if (budget == 0) break;
            if (moving) {
                GameItemData* start = page.get(origin);
                if (GameItem* lift = start ? start->layer(Lift) : nullptr) {
                    lift->tag = id;
                    lift->values = {step, route.interval};
                }
            }
            for (const std::vector<IntCoord>& run : boardRuns(page, origin, route.offsetList, budget)) {
                if (moving) {
                    layMovingRoute(page, id, route, step, run);
                } else {
                    layRoad(page, run);
                }
            }
        }
        if (budget == 0) {
            eng::logAt(eng::LogLevel::Warning, "qk", "level %d: routes cut at %zu cells", level->number,
                       kMaxRouteCells);
            break;
        }
    }
}

void GameMapInitialLogic::initColorType(GameBoardLogic* logic, int n) {
    if (!logic) return;
    std::vector<AnimalTypeConfig>& colors = logic->mapColors;
    // A palette of nothing colours nothing, and more than six cannot be had.
    n = std::clamp(n, 1, int(kAnimalColorCount));
    if (int(colors.size()) > n) {
        // Colour 3 is the first one a level without all six leaves out.
        auto three = std::find(colors.begin(), colors.end(), AnimalColor3);
        if (three != colors.end()) colors.erase(three);
        while (int(colors.size()) > n) colors.erase(colors.begin() + lrandIndex(colors.size()));
        return;
    }
    if (int(colors.size()) == n) return;
    std::vector<AnimalTypeConfig> candidates;
    for (int c = AnimalColor1; c <= AnimalColor6; ++c) {
        if (std::find(colors.begin(), colors.end(), c) == colors.end()) candidates.push_back(AnimalTypeConfig(c));
    }
    if (n == kAnimalColorCount) {
        colors.insert(colors.end(), candidates.begin(), candidates.end());
        return;
    }
    candidates.erase(std::remove(candidates.begin(), candidates.end(), AnimalColor3), candidates.end());
    while (int(colors.size()) < n && !candidates.empty()) {
        auto pick = candidates.begin() + lrandIndex(candidates.size());
        colors.push_back(*pick);
        candidates.erase(pick);
    }
}

std::vector<AnimalTypeConfig> GameMapInitialLogic::coloursNeverInPlay(Level* level) {
    std::vector<AnimalTypeConfig> out;
    if (!level) return out;
    std::array<bool, kAnimalColorCount + 1> present{};
    int presentCount = 0;
    const GameTileBook& tiles = level->getTiles();
    for (const GameTile& tile : tiles.tiles) {
        GameItemData cell;
        cell.initByConfig(IntCoord::ZERO, tile);
        if (!coloursThePalette(&cell) || present[size_t(cell.item.color)]) continue;
        present[size_t(cell.item.color)] = true;
        ++presentCount;
    }
    // Keep rules and spawn tables bring their pieces' colours whatever the palette.
    std::array<bool, kAnimalColorCount + 1> spawned{};
    auto note = [&spawned](const std::vector<int32_t>& k) {
        if (k.size() < 2 || k[0] != Animal) return;
        for (int c = AnimalColor1; c <= AnimalColor6; ++c) {
            if (k[1] & (1 << c)) {
                spawned[size_t(c)] = true;
                return;
            }
        }
    };
    for (const auto& entry : level->cannonRules) {
        for (const Level::PR& pr : entry.second.PRDatas) note(pr.k);
        for (const std::vector<int32_t>& k : entry.second.PFData.kList) note(k);
        for (const Level::KP& kp : entry.second.KPDatas) note(kp.k);
    }
    // As initColorType chooses, whatever its draws.
    const int n = std::clamp(level->colourCount, 1, int(kAnimalColorCount));
    for (int c = AnimalColor1; c <= AnimalColor6; ++c) {
        const bool mine = present[size_t(c)];
        bool leftOut = false;
        if (presentCount > n) {
            leftOut = !mine || c == AnimalColor3;
        } else if (presentCount == n) {
            leftOut = !mine;
        } else {
            leftOut = !mine && c == AnimalColor3 && n < int(kAnimalColorCount);
        }
        if (leftOut && !spawned[size_t(c)]) out.push_back(AnimalTypeConfig(c));
    }
    return out;
}

bool GameMapInitialLogic::watering(GameBoardLogic* logic, unsigned failures,
                                   const std::map<uint32_t, std::set<int32_t>>& adjust) {
    if (!logic || failures == 0 || adjust.empty()) return false;
    // failures, failures - 1, ..., 1: only the counts the map holds.
    for (auto it = adjust.upper_bound(failures); it != adjust.begin();) {
        --it;
        if (it->first == 0) break;
        for (int32_t type : it->second) {
            if (watering(logic, type)) return true;
        }
    }
    return false;
}

bool GameMapInitialLogic::watering(GameBoardLogic* logic, SwapItemResultType type) {
    if (!logic || type < SwapResultMatchMatch || type > SwapResultBirdBird) return false;
    SwapItemLogic::Groups groups;
    std::vector<std::pair<GameItemData*, AnimalTypeConfig>> cleared;
    if (!SwapItemLogic::groupTryColorSwap(logic, groups, type)) {
        // Nothing left to colour, or the board already has such a move:
        // plant on a blank board instead.
        for (GameItemData* cell : logic->itemBook.page.items) {
            if (!cell || !cell->isColorful() || cell->special != AnimalColorNone) continue;
            if (cell->item.color == AnimalColorNone) continue;
            cleared.emplace_back(cell, cell->item.color);
            cell->item.color = AnimalColorNone;
        }
        groups.clear();
        SwapItemLogic::groupTryColorSwap(logic, groups, type);
    }

    bool planted = false;
    while (!planted) {
        auto group = groups.end();
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            if (it->first > SwapResultMatch && it->first <= type && !it->second.empty()) group = it;
        }
        if (group == groups.end()) break;
        std::vector<SwapItemInfo>& candidates = group->second;
        auto pick = GameBoardLogic::random(candidates);
        const SwapItemInfo candidate = *pick;
        candidates.erase(pick);
        if (candidates.empty()) groups.erase(group);
        if (!candidate.matched()) continue;

        // Side s lines up the piece that arrives at coords[s], so the cell it
        // comes from and the side's cells take that piece's colour.
        const CellPage& page = logic->itemBook.page;
        for (int side = 0; side < 2; ++side) {
            const AnimalTypeConfig color = candidate.colors[size_t(1 - side)];
            if (color == AnimalColorNone) continue;
            SwapItemInfo::Cells cells;
            if (GameItemData* actor = page.get(candidate.coords[size_t(1 - side)])) cells.push_back(actor);
            candidate.actors(side, cells);
            for (GameItemData* cell : cells) {
                if (cell && cell->isColorful() && cell->item.color == AnimalColorNone) cell->item.color = color;
            }
        }
        planted = true;
    }
    if (!planted) {
        for (auto& entry : cleared) entry.first->item.color = entry.second;
    }
    return planted;
}

bool GameMapInitialLogic::randomSetColor(GameBoardLogic* logic) {
    if (!logic) return false;
    std::vector<GameItemData*> cells;
    for (GameItemData* cell : logic->itemBook.page.items) {
        if (uncoloured(cell)) cells.push_back(cell);
    }
    if (cells.empty()) return !RefreshItemLogic::checkNeedRefresh(logic);
    if (logic->mapColors.empty()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "level %d: no colours to colour %zu pieces", logic->levelNumber,
                   cells.size());
        return false;
    }

    const std::vector<AnimalTypeConfig> blank(cells.size(), AnimalColorNone);
    std::vector<AnimalTypeConfig> lineFree;
    int moveChecks = 0;
    int budget = kColorDrawBudget;
    for (int pass = 0; pass < kColorPasses && moveChecks < kColorMoveChecks && budget > 0; ++pass) {
        bool all = true;
        for (GameItemData* cell : cells) {
            if (!colorCell(logic, cell, budget)) {
                all = false;
                break;
            }
        }
        if (all) {
            if (!RefreshItemLogic::checkNeedRefresh(logic)) return true;
            ++moveChecks;
            lineFree = colorsOf(cells);
        }
        setColors(cells, blank);
    }

    eng::logAt(eng::LogLevel::Warning, "qk", "level %d: no starting colouring with a move", logic->levelNumber);
    if (!lineFree.empty()) {
        setColors(cells, lineFree);
        return false;
    }
    // Not even a colouring without lines came up: every piece still gets a
    // colour, avoiding lines where some palette colour can.
    for (GameItemData* cell : cells) {
        AnimalTypeConfig color = AnimalColorNone;
        for (AnimalTypeConfig c : logic->mapColors) {
            if (c != AnimalColorNone && !logic->checkMatchQuick(cell->coord, c)) {
                color = c;
                break;
            }
        }
        cell->item.color = color != AnimalColorNone ? color : logic->randomColor();
    }
    return false;
}

bool GameMapInitialLogic::randomSetColor(GameBoardLogic* logic, GameItemData* cell) {
    if (!logic || !cell) return false;
    int budget = kColorDraws;
    return colorCell(logic, cell, budget);
}

void GameMapInitialLogic::initPortal(GameBoardLogic* logic, Level* level) {
    if (!logic || !level) return;
    CellPage& page = logic->itemBook.page;
    int32_t number = 0;
    for (const GamePortal& portal : level->getPortals()) {
        ++number;
        GameItemData* enter = page.get(portal.enter.second);
        GameItemData* exit = page.get(portal.exit.second);
        GameItem* enterLayer = enter ? enter->layer(portal.enter.first) : nullptr;
        GameItem* exitLayer = exit ? exit->layer(portal.exit.first) : nullptr;
        // A half-linked pair would feed pieces to nowhere.
        if (!enterLayer || !exitLayer) {
            eng::logAt(eng::LogLevel::Warning, "qk", "level %d: portal %d has no ends on the board", level->number,
                       number);
            continue;
        }
        enterLayer->tag = number;
        enterLayer->offsets.assign(1, portal.exit.second);
        exitLayer->tag = number;
        exitLayer->offsets.assign(1, portal.enter.second);
    }
}
