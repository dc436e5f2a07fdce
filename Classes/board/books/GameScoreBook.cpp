/*
 * Reads score thresholds into a scratch list that replaces the stored one only once every element
 * has passed, and turns a score into stars from them.
 */
#include "board/books/GameScoreBook.h"

#include "veskCore/component/JsonUtils.h"

bool GameScoreBook::read(const rapidjson::Value& list) {
    if (!list.IsArray() || list.Size() > kMaxThresholds) return false;
    std::vector<int32_t> thresholds;
    for (const auto& element : list.GetArray()) {
        int32_t v = 0;
        if (!rapidjson::Utils::read(element, v)) return false;
        thresholds.push_back(v);
    }
    _thresholds = std::move(thresholds);
    return true;
}

int GameScoreBook::rate(long long score) const {
    // With 100, 0, 300 a score of 250 fails 300, skips the 0 and gives 1.
    for (std::size_t i = _thresholds.size(); i > 0; --i) {
        const int32_t threshold = _thresholds[i - 1];
        if (threshold != 0 && score >= threshold) return static_cast<int>(i);
    }
    return 0;
}
