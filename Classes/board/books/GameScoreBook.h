#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <rapidjson/document.h>

// The star thresholds of a level, lowest star first.
class GameScoreBook {
public:
    static constexpr std::size_t kMaxThresholds = 16;

    // A list of integers. False, leaving the book as it was, when the value
    // is no list, holds anything else or is longer than kMaxThresholds.
    bool read(const rapidjson::Value& list);

    // Stars for a score: the position (from 1) of the highest non-zero
    // threshold the score reaches; 0 when it reaches none.
    int rate(long long score) const;

    void push_back(int32_t threshold) { _thresholds.push_back(threshold); }
    std::size_t size() const { return _thresholds.size(); }
    bool empty() const { return _thresholds.empty(); }
    void clear() { _thresholds.clear(); }
    int32_t operator[](std::size_t i) const { return _thresholds[i]; }
    std::vector<int32_t>::const_iterator begin() const { return _thresholds.begin(); }
    std::vector<int32_t>::const_iterator end() const { return _thresholds.end(); }

private:
    std::vector<int32_t> _thresholds;
};
