#pragma once

namespace qk {

// Registers the creators of the list, container and rich-text control types
// with the form manager.
void registerListAndTextControls();

} // namespace qk
