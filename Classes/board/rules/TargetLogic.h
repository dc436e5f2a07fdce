#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "board/books/GameTargetBook.h"
#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameItemData;

// Target-aware questions for hints and boosters: which cells still serve an
// unfinished target, and whether a candidate move would finish the targets.
class TargetLogic {
public:
    using Cells = std::vector<GameItemData*>;
    using CellSet = std::set<GameItemData*>;
    // One unit of progress of a target.
    using Group = CellSet;
    using Groups = std::vector<Group>;
    using Filter = std::function<bool(const GameTargetKind&, const GameItemData*)>;
    using CellFilter = std::function<bool(const GameItemData*)>;
    // (rank, colour) of a piece for the colour booster; higher ranks first
    // make the bigger matches.
    using ColorRank = std::pair<int32_t, AnimalTypeConfig>;

    // The cells a candidate move or booster would hit.
    struct Coverer {
        std::map<IntCoord, int32_t> hits;
        std::set<IntCoord> gold;
        std::vector<IntCoord> origins;
        // When this cell holds a gold floor every origin spreads gold.
        IntCoord goldSource = IntCoord::NPOS;

        bool has(const IntCoord& c) const;
        int32_t count(const IntCoord& c) const;
        // Keeps the board cells with a main item.
        void addOrigins(const GameBoardLogic* logic, const std::vector<IntCoord>& cells);
        void addOrigins(const Cells& cells);
        void clear();
    };

    // The unfinished targets and their groups.
    struct Grouper {
        struct Entry {
            int32_t needed = 0;
            Groups groups;
        };
        std::map<GameTargetKind, Entry> entries;

        bool enough() const;
        bool has(TileConst kind) const;
        bool effected(const Coverer& coverer) const;
        // Every cell of every group; returns how many the set holds.
        size_t targets(CellSet& out) const;
        // The hits would finish every entry.
        bool covered(const Coverer& coverer) const;
    };

    // Board cells holding kind (main or layer) that are free to act on.
    static bool find(const GameBoardLogic* logic, Cells& out, const GameTargetKind& kind);
    static bool find(const GameBoardLogic* logic, Groups& out, const GameTargetKind& kind,
                     const Filter& filter = Filter());
    static bool find(const GameBoardLogic* logic, Groups& out, TileConst kind, const Filter& filter = Filter());

    // Some unfinished target still has a group on the board.
    static bool has(const GameBoardLogic* logic);
    static bool has(const GameBoardLogic* logic, const GameTargetKind& kind);

    static bool specials(const GameBoardLogic* logic, Cells& out, const CellFilter& filter = CellFilter());

    // With no pairs: every unfinished target; otherwise just the pairs.
    // Returns the number of entries.
    static int32_t group(const GameBoardLogic* logic, Grouper& grouper, const Filter& filter = Filter(),
                         const std::vector<GameTargetKind>& pairs = {});

    static void cover(const GameBoardLogic* logic, Coverer& coverer);

    // The cells a special at c would blow up, followed through the specials
    // it sets off when chain is set.
    static void manage(const GameBoardLogic* logic, const IntCoord& c, CellSet& out, bool chain);
    static void manage(const GameBoardLogic* logic, const std::vector<IntCoord>& cs, CellSet& out, bool chain);
    // Each key gets its own blast; an empty map means every board cell.
    static void manage(const GameBoardLogic* logic, std::map<IntCoord, CellSet>& out, bool chain);
    static void manage(const GameBoardLogic* logic, const IntCoord& c, std::set<IntCoord>& out, bool chain);
    static void manage(const GameBoardLogic* logic, const std::vector<IntCoord>& cs, std::set<IntCoord>& out,
                       bool chain);

    // Least covered first (locks, furballs, chests, dandelions, bottles).
    static void sort(const GameBoardLogic* logic, Cells& cells);

    // The colour booster's key of the piece at c; flag is the booster's.
    static ColorRank colorRank(const GameBoardLogic* logic, const IntCoord& c, bool flag);
};
