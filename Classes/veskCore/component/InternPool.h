#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace qk {

// Keeps each distinct value once; a value's key is the order of its first
// appearance, counted in this pool alone.
template <class T, class Less = std::less<T>>
class InternPool {
public:
    int add(const T& value) {
        auto found = _keys.find(value);
        if (found != _keys.end()) return found->second;
        const int key = static_cast<int>(_values.size());
        _keys.emplace(value, key);
        _values.push_back(value);
        return key;
    }
    bool has(int key) const { return key >= 0 && static_cast<std::size_t>(key) < _values.size(); }
    const T& get(int key, const T& fallback) const { return has(key) ? _values[static_cast<std::size_t>(key)] : fallback; }
    std::size_t size() const { return _values.size(); }
    void clear() {
        _keys.clear();
        _values.clear();
    }

private:
    std::map<T, int, Less> _keys;
    std::vector<T> _values;
};

} // namespace qk
