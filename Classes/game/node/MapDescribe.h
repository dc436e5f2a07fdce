#pragma once

#include <string>

class ScrollMap;

// The chapter map as text: each placed page's buttons (level, state letter
// P/C/L, h hidden, * badge, stars, base animation) and chapter or gift
// point, each route page's roads, the background panel.
std::string describeScrollMap(const ScrollMap* map);
