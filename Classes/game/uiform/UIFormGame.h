#pragma once

#include <functional>
#include <string>

#include "board/hooks/GameBoardDelegate.h"
#include "eng/Node.h"

namespace vesk {

// The in-level screen. So far only the board logic's delegate: every level
// event hook does nothing until the real form derives from this.
class UIFormGame : public eng::Node, public GameBoardDelegate {
public:
    void runAfter(float seconds, const std::string& key, const std::function<void()>& fn) override {
        scheduleOnce([fn](float) { fn(); }, seconds, key);
    }
    void cancelRun(const std::string& key) override { unschedule(key); }

protected:
    UIFormGame() = default;
    ~UIFormGame() override = default;
};

} // namespace vesk
