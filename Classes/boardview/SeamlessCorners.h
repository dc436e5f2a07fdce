#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/model/IntCoord.h"

class GameBoardLogic;

// Joins of a view with the same element in the neighbouring cells, from an
// 8-bit neighbour mask: bit 0 top-left, 1 top, 2 top-right, 3 left, 4 right,
// 5 bottom-left, 6 bottom, 7 bottom-right.
namespace seamless {

constexpr int kCornerCount = 4;
constexpr int kStrokeCount = 12;

// The mask of c: a bit for each existing neighbour (of the visible page, or
// of the whole board when wholeBoard) that is in extra or joins.
uint8_t brotherStatusAtAround(const GameBoardLogic& logic, const IntCoord& c, const std::vector<IntCoord>& extra,
                              bool wholeBoard, const std::function<bool(const IntCoord&)>& hasBrotherAt);

// Corner piece numbers, top-left, top-right, bottom-left, bottom-right.
std::array<int, kCornerCount> cornerNumbers(uint8_t mask);

// Outline piece frames 0 to 11; 0: the piece is not drawn.
std::array<int, kStrokeCount> strokeFrames(uint8_t mask);

// The skeleton animation of an outline piece drawn with frame (not 0).
std::string strokeAnimation(int piece, int frame);

}  // namespace seamless
