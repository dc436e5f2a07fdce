#pragma once

#include <functional>
#include <vector>

namespace qk {

// A list of callables fired together, in the order they were added.
template <class... Args>
class Delegate {
public:
    using Function = std::function<void(Args...)>;

    void add(Function function) {
        if (function) _functions.push_back(std::move(function));
    }
    Delegate& operator+=(Function function) {
        add(std::move(function));
        return *this;
    }
    void clear() { _functions.clear(); }
    bool empty() const { return _functions.empty(); }
    std::size_t size() const { return _functions.size(); }
    // A callable may add to the delegate; only the ones there before the call run.
    void operator()(Args... args) const {
        const std::vector<Function> snapshot = _functions;
        for (const Function& function : snapshot) function(args...);
    }

private:
    std::vector<Function> _functions;
};

} // namespace qk
