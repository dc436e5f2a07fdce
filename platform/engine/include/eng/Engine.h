#pragma once

namespace eng {

// Puts every process-wide object of the engine back to its first state: the
// running scene exits and is cleaned up, the director gets fresh services,
// the release pool is drained, and files, clock, random, audio, device and
// message boxes are reset.
void resetForTests();

} // namespace eng
