#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Big numbers as the level file writes them: vectors of 15-bit elements,
// least significant first, never negative. Digits come from a 95-character
// alphabet so rows of small numbers pack into short texts.
class BigIntTools {
public:
    static constexpr int bpe = 15;
    static constexpr int radix = 1 << bpe;
    static constexpr int mask = radix - 1;
    static constexpr int kMinBase = 2;
    static constexpr int kMaxBase = 95;
    // A level row needs about a hundred decimal digits; past these a text or
    // a number is refused rather than allocated.
    static constexpr std::size_t kMaxTextLength = 4096;
    static constexpr std::size_t kMaxElements = 2048;

    // The alphabet is fixed at compile time; kept so start-up code reads as before.
    static void init();
    static const std::string& digits();

    // max(ceil(bits / 15) + 1, minSize) elements holding value (a negative value
    // counts as 0). Empty when that size is past kMaxElements.
    static std::vector<int> int2bigInt(int value, int bits, int minSize);
    // Reads digits, most significant first, up to the first character that is
    // not a digit of base (for bases up to 36 lower case counts as upper case).
    // Significant elements plus one, at least minSize. Empty, with a log line,
    // for a base outside 2..95, a text past kMaxTextLength or a size past kMaxElements.
    static std::vector<int> str2bigInt(const std::string& text, int base, int minSize);
    // Digits in base, most significant first; "0" for zero. Empty, with a log
    // line, for a bad base, elements outside 0..mask or more than kMaxElements.
    static std::string bigInt2str(const std::vector<int>& x, int base);

    // In place, carries of 15 bits, a carry out of the top element is lost.
    // They expect elements in 0..mask; a negative n leaves x as it was.
    static void multIntArray(std::vector<int>& x, int n);
    static void addIntArray(std::vector<int>& x, int n);
    // x becomes the quotient; returns the remainder, or -1 (x untouched) when n <= 0.
    static int divIntArray(std::vector<int>& x, int n);
    static bool isZeroArray(const std::vector<int>& x);
    static void copyIntToArray(std::vector<int>& x, int value);
};
