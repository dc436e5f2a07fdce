/*
 * Does arithmetic on big numbers held as vectors of 15-bit elements, least significant first. Text
 * is read by multiplying the number so far by the base and adding the next digit, and written by
 * dividing by the base repeatedly and collecting remainders. Products and sums are formed in 64
 * bits, then split with mask and bpe into an element and a carry. Vectors do not grow during
 * arithmetic, so room must be reserved beforehand.
 */
#include "veskCore/component/BigIntTools.h"

#include <algorithm>
#include <cstdint>

#include "eng/Log.h"

namespace {

// A character's position is its digit value, so reordering the alphabet would change the meaning
// of existing texts.
const std::string kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_=!@#$%^&*()[]{}|;:,.<>/?`~ \\'\"+-";

int digitValue(unsigned char c) {
    std::size_t at = kDigits.find(static_cast<char>(c));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Bits one digit of base can add: ceil(log2(base)).
int bitsPerDigit(int base) {
    // Base 10 gives 4, base 95 gives 7, and base 64 gives exactly 6.
    int bits = 0;
    while ((1 << bits) < base) ++bits;
    return bits;
}

// Divides the low `length` elements of x by n, most significant first.
int divideLow(std::vector<int>& x, std::size_t length, int n) {
    int64_t r = 0;
    // The test comes before the decrement, so the unsigned index stops cleanly at 0 and a length
    // of 0 does nothing.
    for (std::size_t i = length; i-- > 0;) {
        // r is below n, so the quotient fits one element. Dividing {1, 1}, which is 32769, by 10
        // gives 0 with r = 1, then 32769 / 10 = 3276 with r = 9: x becomes {3276, 0} and 9 is
        // returned.
        int64_t s = r * BigIntTools::radix + x[i];
        x[i] = static_cast<int>(s / n);
        r = s % n;
    }
    return static_cast<int>(r);
}

bool baseInRange(int base) {
    return base >= BigIntTools::kMinBase && base <= BigIntTools::kMaxBase;
}

} // namespace

void BigIntTools::init() {}

const std::string& BigIntTools::digits() {
    return kDigits;
}

std::vector<int> BigIntTools::int2bigInt(int value, int bits, int minSize) {
    // Widened to 64 bits so that adding to a large bit count cannot overflow. 16 bits give 30 / 15
    // + 1 = 3 elements, 0 bits give 1.
    int64_t size = (static_cast<int64_t>(std::max(bits, 0)) + bpe - 1) / bpe + 1;
    size = std::max<int64_t>(size, minSize);
    if (size > static_cast<int64_t>(kMaxElements)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::int2bigInt: %lld elements refused",
                   static_cast<long long>(size));
        return {};
    }
    std::vector<int> x(static_cast<std::size_t>(size), 0);
    copyIntToArray(x, value);
    return x;
}

std::vector<int> BigIntTools::str2bigInt(const std::string& text, int base, int minSize) {
    if (!baseInRange(base)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::str2bigInt: base %d refused", base);
        return {};
    }
    if (text.size() > kMaxTextLength) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::str2bigInt: text of %zu characters refused",
                   text.size());
        return {};
    }
    if (minSize > static_cast<int>(kMaxElements)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::str2bigInt: %d elements refused", minSize);
        return {};
    }
    // Room for every digit the text can hold; base * length bits would be
    // needlessly wide and only slow the products down.
    std::vector<int> x = int2bigInt(0, static_cast<int>(text.size()) * bitsPerDigit(base), 0);
    // The longest accepted text in base 95 needs 4096 * 7 = 28672 bits, or 1913 elements, so
    // int2bigInt does not refuse the size and no carry is lost here.
    for (unsigned char c : text) {
        int d = digitValue(c);
        // Lower case starts at 36 and upper case at 10, so 'a' becomes 10 like 'A'. Symbols, from
        // 62 up, land at 36 or more and still fail the next test.
        if (base <= 36 && d >= 36) d -= 26;
        if (d < 0 || d >= base) break;
        multIntArray(x, base);
        addIntArray(x, d);
    }
    std::size_t used = x.size();
    while (used > 0 && x[used - 1] == 0) --used;
    // The extra element is a zero on top, so a text for zero yields one element rather than an
    // empty vector, which would mean refusal.
    std::size_t size = std::max<std::size_t>(used + 1, static_cast<std::size_t>(std::max(minSize, 0)));
    x.resize(size, 0);
    return x;
}

std::string BigIntTools::bigInt2str(const std::vector<int>& x, int base) {
    if (!baseInRange(base)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::bigInt2str: base %d refused", base);
        return {};
    }
    if (x.size() > kMaxElements) {
        eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::bigInt2str: %zu elements refused", x.size());
        return {};
    }
    for (int e : x) {
        // A negative element could produce a negative remainder, which would then index outside
        // the alphabet.
        if (e < 0 || e > mask) {
            eng::logAt(eng::LogLevel::Warning, "qk", "BigIntTools::bigInt2str: element %d out of range", e);
            return {};
        }
    }
    std::vector<int> y = x;
    std::size_t used = y.size();
    std::string text;
    while (true) {
        while (used > 0 && y[used - 1] == 0) --used;
        if (used == 0) break;
        // Each remainder is the lowest digit left, so the text grows backwards and is reversed at
        // the end. used shrinks as top elements reach zero, which shortens later divisions.
        text.push_back(kDigits[static_cast<std::size_t>(divideLow(y, used, base))]);
    }
    if (text.empty()) return "0";
    std::reverse(text.begin(), text.end());
    return text;
}

void BigIntTools::multIntArray(std::vector<int>& x, int n) {
    if (n < 0) return;
    int64_t carry = 0;
    for (int& e : x) {
        // {20000, 0} times 2: 40000 leaves 7232 and carries 1, giving {7232, 1}.
        carry += static_cast<int64_t>(e) * n;
        e = static_cast<int>(carry & mask);
        carry >>= bpe;
    }
}

void BigIntTools::addIntArray(std::vector<int>& x, int n) {
    if (n < 0) return;
    int64_t carry = n;
    for (int& e : x) {
        if (carry == 0) return;
        carry += e;
        e = static_cast<int>(carry & mask);
        carry >>= bpe;
    }
}

int BigIntTools::divIntArray(std::vector<int>& x, int n) {
    if (n <= 0) return -1;
    return divideLow(x, x.size(), n);
}

bool BigIntTools::isZeroArray(const std::vector<int>& x) {
    return std::all_of(x.begin(), x.end(), [](int e) { return e == 0; });
}

void BigIntTools::copyIntToArray(std::vector<int>& x, int value) {
    // Overwrites the whole vector, zeros included. Bits that do not fit are dropped: 40000 in a
    // single element leaves 7232.
    int64_t c = std::max(value, 0);
    for (int& e : x) {
        e = static_cast<int>(c & mask);
        c >>= bpe;
    }
}
