#pragma once

namespace eng {

// Anything the scheduler can drive once per frame.
class Updatable {
public:
    virtual ~Updatable() = default;
    virtual void update(float dt) { (void)dt; }
};

} // namespace eng
