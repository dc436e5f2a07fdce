#pragma once

#include <string>

namespace eng {
class Node;
}

// The head sprite laid on a progress bar's fill end, shared by the task,
// tips, carousel and star bars.
namespace sliderhead {

constexpr int kTag = 10086;
constexpr const char* kPicture = "img/tiao_lv2.png";
constexpr const char* kStarPicture = "img/stars_tiao_lv2.png";
// Shown only above this percent.
constexpr float kShownAbove = 3.0f;

// The bar's head (tag kTag), created from the picture when missing, placed at
// percent (clamped to 0 to 100) less shift points; null when the bar is null
// or the picture does not load.
eng::Node* place(eng::Node* bar, float percent, const std::string& picture = kPicture, float shift = 0.0f);

// count of need as a percent clamped to 0 to 100; a need of 0 or less is full.
float percentOf(long long count, long long need);

} // namespace sliderhead
