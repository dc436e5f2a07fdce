#pragma once

#include "veskCore/component/particle/ExtendParticleData.h"

namespace qk {

class InputStream;

// Reads "ParticleEx/particle.bin" (versions 100 to 106). Stops at the first
// count that is negative or that the bytes left cannot hold, or at the end of
// the data, keeping the records read in full before it; caps every count.
// False (logged) when it stopped early.
bool readExtendParticleFile(InputStream& stream, ExtendParticleFile& out);

} // namespace qk
