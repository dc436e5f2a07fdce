#pragma once

#include <string>

namespace host {

// --profile FILE: a JSON object of stored keys, each of its stored type,
// written into the game's store before launch. False with the reason (the
// key named) on an unknown key, a wrong type or a file that does not read;
// nothing is written then.
bool applyHostProfile(const std::string& path, std::string& error);
bool applyHostProfileText(const std::string& text, std::string& error);

} // namespace host
