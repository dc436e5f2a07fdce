#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/hooks/BoardTile.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "board/model/GamePlayConfig.h"
#include "eng/Engine.h"
#include "eng/Random.h"

namespace testsupport {

inline IntCoord at(int row, int column) { return IntCoord(row, column, 0); }

// One frame at the engine's 60 a second.
constexpr float kFrame = 1.f / 60.f;

// A board set cell by cell, for the rule tests that place every piece
// themselves instead of loading a level. Rows are cells parted by blanks, and
// a cell reads as in LevelBuilder: "." or "0" no board cell, "K" a cell of
// kind K, ":C" its colour, "+L" a layer L on it ("1:2+90" a piece of colour 2
// on ice); "-" is an empty board cell. The kinds stand as a level file makes
// them: 54, 55 and 56 a line, column and wrap piece, 57 a colour bomb, 14 a
// coin block of level 2, 33 a spider at level 1, 81 a magic lamp at its top
// grade; a "+107" dandelion stands at level 1, "+32" is a grey furball that
// has taken its hit.
inline void makeCell(GameItemData& cell, const std::string& token) {
    std::vector<std::string> parts;
    std::string part;
    for (char ch : token + "+") {
        if (ch != '+') {
            part += ch;
            continue;
        }
        parts.push_back(part);
        part.clear();
    }
    // The colour may follow the kind or the last layer.
    AnimalTypeConfig color = AnimalColorNone;
    for (std::string& p : parts) {
        const size_t colon = p.find(':');
        if (colon == std::string::npos) continue;
        color = AnimalTypeConfig(std::atoi(p.c_str() + colon + 1));
        p.erase(colon);
    }
    const std::string& base = parts[0];
    if (base == "." || base == "0") return;
    cell.insert(Background);
    if (base != "-") {
        const int kind = std::atoi(base.c_str());
        switch (kind) {
        case Missile:
        case MissileColumn:
        case Wrap:
        case Bird:
            cell.set(Animal);
            cell.special = specialOfPiece(kind);
            if (kind != Bird) cell.item.color = color;
            break;
        case Coin + 1: cell.set(Coin, TileConst(Coin + 1)); break;
        case Spider: cell.set(Spider).level = 1; break;
        case MagicLamp: {
            GameItem& lamp = cell.set(MagicLamp);
            lamp.color = color;
            lamp.level = GamePlayConfig::getTileMaxGrade(MagicLamp);
            break;
        }
        default: cell.set(TileConst(kind)).color = color; break;
        }
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const TileConst layer = TileConst(std::atoi(parts[i].c_str()));
        if (layer == None) continue;
        if (layer == GreyFurball) {
            GameItem& furball = cell.insert(Furball);
            furball.kind = GreyFurball;
            furball.values = {1};
        } else {
            cell.insert(layer).level = layer == Dandelion ? 1 : -1;
        }
    }
}

// The rows as the logic's whole board, all of it on the visible page; a short
// row ends in cells that are none.
inline void fillBoard(GameBoardLogic& logic, const std::vector<std::string>& rows) {
    GameItemBook::CellPage& page = logic.itemBook.page;
    std::vector<std::vector<std::string>> cells;
    int width = 0;
    for (const std::string& r : rows) {
        std::istringstream in(r);
        std::vector<std::string> row;
        for (std::string t; in >> t;) row.push_back(t);
        width = std::max(width, int(row.size()));
        cells.push_back(row);
    }
    page.size = IntSize(width, int(rows.size()));
    for (int r = 0; r < page.size.height; ++r) {
        const std::vector<std::string>& row = cells[size_t(r)];
        for (int c = 0; c < width; ++c) {
            GameItemData* cell = GameItemData::create();
            cell->coord = at(r, c);
            makeCell(*cell, c < int(row.size()) ? row[size_t(c)] : ".");
            page.items.push_back(cell);
        }
    }
    logic.itemBook.view.size = page.size;
    logic.itemBook.make_view(IntCoord::ZERO);
}

// What the plan step hands a plan's tile view: the plan's two cells, the kind
// shown and the plan itself.
inline BoardTileRequest planRequest(GameBoardLogic* logic, GameBoardActionDataSet* plan, int32_t type) {
    BoardTileRequest request;
    request.setLogic(logic).setCoord({plan->coord1, plan->coord2}).setType(type).setAction(plan);
    return request;
}

// Frames of a tile view's rules until it stops playing, or the frames run out.
template <class Tile>
void runTile(Tile* tile, int maxFrames) {
    for (int i = 0; i < maxFrames && tile->isPlaying(); ++i) tile->onLogicUpdate(kFrame);
}

// A logic without a level, for a board set by hand; the engine's random
// sources are seeded with the fixture's seed.
class HandBoardTest : public ::testing::Test {
protected:
    using Action = GameBoardActionDataSet;

    explicit HandBoardTest(uint32_t seed) : _seed(seed) {}

    void SetUp() override {
        eng::resetForTests();
        eng::random()->seedAllForTests(_seed);
        logic = std::make_unique<GameBoardLogic>();
    }
    void TearDown() override {
        logic.reset();
        eng::resetForTests();
    }

    void board(const std::vector<std::string>& rows) { fillBoard(*logic, rows); }
    GameItemData* cell(int row, int column) const { return logic->getCell(at(row, column)); }

    // The actions of one list, of one type unless type is -1.
    std::vector<Action*> actions(int list, int type = -1) const {
        std::vector<Action*> out;
        for (auto& a : logic->actionArray.list(list))
            if (type < 0 || a->type == type) out.push_back(a.get());
        return out;
    }
    std::vector<Action*> plans(int type = -1) const { return actions(ActionListPlan, type); }
    Action* firstPlan() const {
        const std::vector<Action*> all = plans();
        return all.empty() ? nullptr : all.front();
    }

    std::unique_ptr<GameBoardLogic> logic;

private:
    uint32_t _seed;
};

} // namespace testsupport
