#pragma once

#include <string>
#include <vector>

// Every refresh broadcast of the profile ("RefreshGolds", "RefreshLife" ...)
// goes out through here: a named send of the form manager, deferred, so that
// sends of one name before the next main-loop turn are delivered once.
namespace ProfileRefresh {

void send(const std::string& name);

// The names sent, oldest first (at most kKept).
constexpr std::size_t kKept = 256;
const std::vector<std::string>& sentForTests();
void clearForTests();

} // namespace ProfileRefresh
