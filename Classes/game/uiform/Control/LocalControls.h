#pragma once

namespace vesk {

// Registers the core creators, then the game's own for types 4, 6 and 5 in their place.
void registerLocalControls();

} // namespace vesk
