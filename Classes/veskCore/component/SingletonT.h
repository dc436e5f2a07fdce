#pragma once

#include <memory>

namespace qk {

// Process-wide singleton, created on first use. destroyInstance() puts a
// manager back to its first state (tests, and nothing else).
template <class T>
class SingletonT {
public:
    static T* getInstance() {
        auto& slot = instanceSlot();
        if (!slot) slot.reset(new T());
        return slot.get();
    }
    static bool hasInstance() { return instanceSlot() != nullptr; }
    static void destroyInstance() { instanceSlot().reset(); }

    virtual ~SingletonT() = default;

protected:
    SingletonT() = default;

private:
    static std::unique_ptr<T>& instanceSlot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

} // namespace qk
