#pragma once

#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "veskCore/component/AnimationID.h"

namespace vesk {

// Typed reads of the numbered tables, shared by the records.
class RDReader {
public:
    static bool hasTable(int t);
    static int rowCount(int t);

    static int getInt(int t, int r, int c);
    // The fallback when the cell is missing or holds no integer.
    static int getIntOr(int t, int r, int c, int fallback);
    static const std::string& getText(int t, int r, int c);
    // A pair cell as an animation reference; (-1, -1) unless it holds two values.
    static qk::AnimationID getAnim(int t, int r, int c);

    // The row's links in order as (index = item id, value 1 = count).
    static std::vector<Goods> getGoods(int t, int r);

};

} // namespace vesk
