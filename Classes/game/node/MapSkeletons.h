#pragma once

#include <functional>
#include <string>

namespace qk {
class Spine;
}

namespace mapnode {

// Plays the animation once on track 0; done runs after its completion, or at
// once without a skeleton or without that animation, so no step waits forever.
void playOnce(qk::Spine* spine, const std::string& name, std::function<void()> done);
// False without a skeleton or that animation.
bool loop(qk::Spine* spine, const std::string& name);

} // namespace mapnode
