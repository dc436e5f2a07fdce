#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qk {

// Copies of 16-, 32- and 64-bit integers out of unaligned memory (packed data
// has no alignment), either as stored or with the byte order reversed.
template <class T>
inline void valueCopy(T& destination, const void* source) {
    static_assert(std::is_integral<T>::value && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                  "valueCopy takes 16-, 32- or 64-bit integers");
    std::memcpy(&destination, source, sizeof(T));
}

template <class T>
inline void valueCopyReverse(T& destination, const void* source) {
    static_assert(std::is_integral<T>::value && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                  "valueCopyReverse takes 16-, 32- or 64-bit integers");
    unsigned char bytes[sizeof(T)];
    const auto* in = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = in[sizeof(T) - 1 - i];
    std::memcpy(&destination, bytes, sizeof(T));
}

template <class T>
inline T valueCopy(const void* source) {
    T v;
    valueCopy(v, source);
    return v;
}

template <class T>
inline T valueCopyReverse(const void* source) {
    T v;
    valueCopyReverse(v, source);
    return v;
}

} // namespace qk
