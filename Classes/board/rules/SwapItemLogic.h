#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "board/model/BoardConstants.h"
#include "board/model/IntCoord.h"

class GameBoardLogic;
class GameItemData;

// What a swap would give; higher is a better move. 2 to 16 come from the
// matches two moved pieces make, 17 to 27 from two specials swapped together.
using SwapItemResultType = int32_t;

enum SwapItemResult : int32_t {
    SwapResultBlocked = -1,
    SwapResultNone = 0,
    SwapResultNoMatch = 1,
    SwapResultMatch = 2,
    SwapResultMatchMatch = 3,
    SwapResultLine = 5,
    SwapResultLineMatch = 6,
    SwapResultLineLine = 7,
    SwapResultWrap = 8,
    SwapResultWrapMatch = 9,
    SwapResultWrapLine = 10,
    SwapResultWrapWrap = 11,
    SwapResultBird = 12,
    SwapResultBirdMatch = 13,
    SwapResultBirdLine = 14,
    SwapResultBirdWrap = 15,
    SwapResultBirdBird = 16,
    SwapResultPairBirdColor = 17,
    SwapResultPairButterflyButterfly = 18,
    SwapResultPairButterflyLine = 19,
    SwapResultPairLineLine = 20,
    SwapResultPairButterflyWrap = 21,
    SwapResultPairWrapWrap = 22,
    SwapResultPairLineWrap = 23,
    SwapResultPairBirdButterfly = 24,
    SwapResultPairBirdLine = 25,
    SwapResultPairBirdWrap = 26,
    SwapResultPairBirdBird = 27,
};

// A candidate swap and what it makes. Side 0 is judged at the first
// coordinate with the piece that the swap brings there, side 1 at the second.
struct SwapItemInfo {
    using Cells = std::vector<GameItemData*>;
    // Top, bottom, left, right; nearest cell first.
    using Arms = std::array<Cells, 4>;

    // When set, the lined-up cells of each side are kept in the arms.
    uint8_t record = 0;
    std::array<Arms, 2> arms;
    std::array<IntCoord, 2> coords{};
    // Match kind per side (0, 1, 54, 56, 57), or the piece kinds of a special pair.
    std::array<TileConst, 2> results{{None, None}};
    // The pieces' colours before the swap.
    std::array<AnimalTypeConfig, 2> colors{{AnimalColorNone, AnimalColorNone}};

    SwapItemInfo() = default;
    explicit SwapItemInfo(bool recordFlag) : record(recordFlag ? 1 : 0) {}
    SwapItemInfo(const IntCoord& a, const IntCoord& b, bool recordFlag = false);
    explicit SwapItemInfo(const std::array<IntCoord, 2>& pair, bool recordFlag = false);

    // Any arm of the side (or of either side) holds a cell.
    bool matched(int side) const;
    bool matched() const;

    // Coordinates of the side's kept cells, arm by arm.
    std::vector<IntCoord> actors(int side) const;
    // Adds the side's kept cells; whether the container holds any afterwards.
    bool actors(int side, Cells& out) const;
    bool actors(int side, std::set<GameItemData*>& out) const;
    // Both sides.
    bool actors(Cells& out) const;

    // (left + right, top + bottom) of the side.
    IntSize second_size(int side) const;
    void second_clear(int side);
    void clear();
    // Every arm by distance from its side's coordinate, nearest first.
    void sort();

    // Cuts the kept cells down to the wanted side kinds (a planted move
    // should make what it was planted for, not more).
    void approximate(TileConst first, TileConst second);
    void approximate(int side, TileConst wanted);
};

class SwapItemLogic {
public:
    using Groups = std::map<SwapItemResultType, std::vector<SwapItemInfo>>;
    using Entry = std::pair<SwapItemResultType, std::vector<SwapItemInfo>>;
    // Extra weight for a candidate, from the cells it would reach.
    using ScoreFunction = std::function<int(const SwapItemInfo&, const std::set<GameItemData*>&)>;

    // The possible swaps of a board by result.
    struct Grouper {
        Groups groups;
        // Cells to enumerate from (all visible cells when empty); grows with
        // every cell enumerated.
        std::set<GameItemData*> cells;

        void enumerate(std::vector<Entry>& out) const;
        void enumerate_ascending(std::vector<Entry>& out) const;
        void enumerate_descending(std::vector<Entry>& out) const;
        // Some grouped match or special pair moves a matching piece onto the cell.
        bool matchAbled(const GameItemData* cell) const;
        // matchAbled, or the cell is lined up by some grouped match.
        bool matcheEffected(const GameItemData* cell) const;
    };

    // -1 a border parts the two, 0 no swap at all, 1 the swap may be tried.
    static int trySwapIsBlocked(const GameBoardLogic* logic, const SwapItemInfo& info);

    // Without perform only the trySwapIsBlocked answer; with perform the
    // swap is judged and undone, filling info.
    static SwapItemResultType trySwap(GameBoardLogic* logic, SwapItemInfo& info,
                                      const std::vector<IntCoord>& excluded, bool perform);
    static SwapItemResultType trySwap(GameBoardLogic* logic, SwapItemInfo& info, bool perform);
    static SwapItemResultType trySwap(GameBoardLogic* logic, const IntCoord& a, const IntCoord& b, bool perform);
    // A pair of coordinates; any other count gives 0.
    static SwapItemResultType trySwap(GameBoardLogic* logic, const std::vector<IntCoord>& pair, bool perform);
    // With the upper, lower, left and right neighbour, in that order.
    static std::array<SwapItemResultType, 4> trySwap(GameBoardLogic* logic, const IntCoord& c, bool perform);
    static bool trySwapAndMatch(GameBoardLogic* logic, const IntCoord& c);

    // Exchanges what a trial swap moves (main item, special, chest 331 and
    // crystal bottle 335); only to test a swap and put it back.
    static void swap(GameBoardLogic* logic, const std::vector<IntCoord>& pair);
    // Exchanges everything that travels with the pieces.
    static void swapItemData(GameBoardLogic* logic, const std::vector<IntCoord>& pair, bool check);

    static SwapItemResultType swapSwapType(TileConst first, TileConst second);
    static SwapItemResultType swapMatchType(TileConst first, TileConst second);
    // The side kinds a match result stands for; empty for any other result.
    static std::vector<TileConst> swapMatchTileType(SwapItemResultType result);
    static TileConst matchTileType(SwapItemInfo& info, int side, SwapItemInfo::Arms arms);

    // A player's swap: a special pair, or an exchange kept only when it matches.
    static bool SwapedItemAndMatch(GameBoardLogic* logic, const std::vector<IntCoord>& pair);
    // 1 when the pair was a special pair and its rule ran.
    static int _trySwapedSpecialItem(GameBoardLogic* logic, const std::vector<IntCoord>& pair);
    static bool trySwapedMatchItem(GameBoardLogic* logic, const std::vector<IntCoord>& pair);

    // ---- possible swaps ----
    static bool groupTrySwap(GameBoardLogic* logic, Grouper& grouper, bool record,
                             const std::vector<IntCoord>& excluded = {});
    // The best swap of the board into out; false when none matches.
    static bool mostSwap(GameBoardLogic* logic, SwapItemInfo& out, const ScoreFunction& score = ScoreFunction());
    // Adds the cells the candidate would reach; the set's size.
    static int covers(GameBoardLogic* logic, SwapItemResultType result, const SwapItemInfo& info,
                      std::set<GameItemData*>& cells);
    // Candidate colourings of uncoloured cells per result; false when the
    // board already offers the wanted result or nothing could be planted.
    static bool groupTryColorSwap(GameBoardLogic* logic, Groups& out, SwapItemResultType wanted);
    static bool groupTryColorSwap(GameBoardLogic* logic, Grouper& out, SwapItemResultType wanted);
    static SwapItemResultType tryColorSwap(GameBoardLogic* logic, SwapItemResultType wanted, SwapItemInfo& info);
};
