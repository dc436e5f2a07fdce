#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veskCore/component/particle/ExtendParticleData.h"

// "ParticleEx/particle.bin" (versions 100 to 106): its writer, its JSON
// description (read and written) and a dump through the game's own reader.
namespace datapack {

// Writes the fields of file.version; what a version lacks is left out.
bool writeParticleEx(const qk::ExtendParticleFile& file, std::vector<uint8_t>& out, std::string& error);
// A source document of "format": "particleex".
bool particleExFromJson(const std::string& json, qk::ExtendParticleFile& out, std::string& error);
std::string particleExToJson(const qk::ExtendParticleFile& file);
bool isParticleExFileName(const std::string& path);
bool dumpParticleExFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
