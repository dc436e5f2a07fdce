#pragma once

namespace skel {

// Puts the runtime's process-wide state back to its first state (the lines
// it logs only once may be logged again). The engine's reset does not know
// about skel, so tests call both.
void resetForTests();

} // namespace skel
