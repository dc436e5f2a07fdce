/*
 * Works out how a cell joins its neighbours and which outline pieces are drawn for it.
 * brotherStatusAtAround reads the board and packs the neighbours into a mask; cornerNumbers and
 * strokeFrames turn that mask into piece numbers through fixed tables, without the board.
 * strokeAnimation then names the animation for one non-zero entry of strokeFrames. Nothing is kept
 * between calls, so a changed neighbour needs a new mask.
 */
#include "boardview/SeamlessCorners.h"

#include <algorithm>

#include "board/logic/GameBoardLogic.h"

namespace seamless {

namespace {

bool bit(uint8_t mask, int i) { return (mask >> i) & 1u; }

}  // namespace

// Bit i stands for around[i], so arround() must yield the neighbours in the header's bit order. A
// missing or empty cell gives 0 even when it is in extra.
uint8_t brotherStatusAtAround(const GameBoardLogic& logic, const IntCoord& c, const std::vector<IntCoord>& extra,
                              bool wholeBoard, const std::function<bool(const IntCoord&)>& hasBrotherAt) {
    const GameItemBook::CellPage& page = wholeBoard ? logic.itemBook.page : logic.itemBook.view;
    const std::vector<IntCoord> around = IntCoord(c.row, c.column, 0).arround();
    uint8_t mask = 0;
    for (size_t i = 0; i < around.size() && i < 8; ++i) {
        const IntCoord& n = around[i];
        const GameItemData* cell = page.get(n);
        if (!cell || cell->none()) continue;
        const bool listed = std::find(extra.begin(), extra.end(), n) != extra.end();
        if (listed || (hasBrotherAt && hasBrotherAt(n))) mask = uint8_t(mask | (1u << i));
    }
    return mask;
}

// The diagonal matters only when both sides join. Mask 0x0B (top-left, top, left) gives 3, 14, 13,
// 22.
std::array<int, kCornerCount> cornerNumbers(uint8_t mask) {
    // Per corner: first side, second side, diagonal bit.
    static const int kBits[kCornerCount][3] = {{1, 3, 0}, {1, 4, 2}, {3, 6, 5}, {4, 6, 7}};
    static const int kBoth[] = {3, 4, 5, 6};
    static const int kBothNoDiagonal[] = {7, 8, 9, 10};
    static const int kFirstOnly[] = {11, 14, 13, 18};
    static const int kSecondOnly[] = {12, 15, 17, 16};
    static const int kNeither[] = {19, 20, 21, 22};
    std::array<int, kCornerCount> out{};
    for (int k = 0; k < kCornerCount; ++k) {
        const bool a = bit(mask, kBits[k][0]), b = bit(mask, kBits[k][1]), d = bit(mask, kBits[k][2]);
        out[size_t(k)] = a && b ? (d ? kBoth[k] : kBothNoDiagonal[k]) : a ? kFirstOnly[k] : b ? kSecondOnly[k] : kNeither[k];
    }
    return out;
}

// Mask 1 (top-left alone) clears pieces 0 and 4 and gives piece 1 the replacement frame 7; the
// other nine keep their defaults.
std::array<int, kStrokeCount> strokeFrames(uint8_t mask) {
    std::array<int, kStrokeCount> f{{4, 1, 1, 4, 2, 2, 2, 2, 5, 3, 3, 5}};
    if (mask == 0xff) {
        f.fill(0);
        return f;
    }
    if (mask == 0) return f;
    struct Corner {
        int diagonal, sideA, sideB, corner, pieceA, pieceB, replacement;
    };
    static const Corner kCorners[] = {
        {0, 1, 3, 0, 1, 4, 7}, {2, 4, 1, 3, 5, 2, 6}, {5, 3, 6, 8, 6, 9, 7}, {7, 6, 4, 11, 10, 7, 6}};
    for (const Corner& k : kCorners) {
        const bool a = bit(mask, k.sideA), b = bit(mask, k.sideB);
        if (!bit(mask, k.diagonal)) {
            if (a || b) f[size_t(k.corner)] = 0;
            if (a) f[size_t(k.pieceA)] = 0;
            if (b) f[size_t(k.pieceB)] = 0;
            continue;
        }
        f[size_t(k.corner)] = 0;
        if (a) {
            f[size_t(k.pieceA)] = 0;
        } else {
            f[size_t(k.pieceA)] = k.replacement;
        }
        f[size_t(k.pieceB)] = 0;
    }
    if (bit(mask, 1)) f[1] = f[2] = 0;
    if (bit(mask, 3)) f[4] = f[6] = 0;
    if (bit(mask, 4)) f[5] = f[7] = 0;
    if (bit(mask, 6)) f[9] = f[10] = 0;
    return f;
}

// Units are the piece's variant, tens the frame: piece 7 with frame 2 gives 23. Only piece 6 with
// frame 7 reaches 72, and it shares animation 71.
std::string strokeAnimation(int piece, int frame) {
    static const int kVariants[kStrokeCount] = {0, 0, 1, 1, 0, 1, 2, 3, 0, 1, 0, 1};
    const int variant = piece >= 0 && piece < kStrokeCount ? kVariants[piece] : 0;
    const int name = variant + 10 * frame;
    return std::to_string(name == 72 ? 71 : name);
}

}  // namespace seamless
