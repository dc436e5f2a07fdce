#pragma once

#include <functional>
#include <string>

// Where the board's one-shot waits run (the win and pass delays). Whoever
// builds the board may set its own; by default they run on the engine.
class BoardTimer {
public:
    using Callback = std::function<void()>;

    virtual ~BoardTimer() = default;

    // fn runs once, seconds from now; a wait under a key already waiting
    // replaces it.
    virtual void scheduleOnce(const std::string& key, float seconds, const Callback& fn) = 0;
    // Nothing when nothing waits under the key.
    virtual void cancel(const std::string& key) = 0;
};

// The director's scheduler; each instance keys its waits apart from every
// other's and cancels what is left when it goes.
class EngineBoardTimer : public BoardTimer {
public:
    EngineBoardTimer() = default;
    EngineBoardTimer(const EngineBoardTimer&) = delete;
    EngineBoardTimer& operator=(const EngineBoardTimer&) = delete;
    ~EngineBoardTimer() override;

    void scheduleOnce(const std::string& key, float seconds, const Callback& fn) override;
    void cancel(const std::string& key) override;
};
