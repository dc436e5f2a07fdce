#pragma once

namespace vesk {

// Registers the game's tutorial source types 6 (a control of a form), 7
// (board cells) and 8 (a guided swap).
void registerUICustomizeTeachType();

} // namespace vesk
