#include "profile/UserManager.h"

#include <climits>

namespace {
constexpr int32_t kFirstPropItem = 1;
constexpr int32_t kLastPropItem = 7;
} // namespace

int32_t UserManager::getUserPropNumber(int32_t itemId) const {
    auto it = _props.find(itemId);
    return it == _props.end() ? 0 : it->second;
}

void UserManager::addItem(int32_t itemId, int32_t count) {
    if (itemId < kFirstPropItem || itemId > kLastPropItem) return;
    int64_t sum = int64_t(getUserPropNumber(itemId)) + count;
    if (sum < 0) sum = 0;
    if (sum > INT_MAX) sum = INT_MAX;
    _props[itemId] = int32_t(sum);
}
