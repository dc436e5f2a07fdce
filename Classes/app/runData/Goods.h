#pragma once

namespace vesk {

// One awarded good; lists of them pass between shops, awards and the profile.
struct Goods {
    int itemId = 0;
    int count = 0;

    Goods() = default;
    Goods(int itemId_, int count_) : itemId(itemId_), count(count_) {}

    bool operator==(const Goods& o) const { return itemId == o.itemId && count == o.count; }
    bool operator!=(const Goods& o) const { return !(*this == o); }
};

} // namespace vesk
