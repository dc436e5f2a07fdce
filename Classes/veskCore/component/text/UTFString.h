#pragma once

#include <string>
#include <vector>

// A UTF-8 text split into letters. A letter's length (1 to 4 bytes) comes
// from its lead byte and is cut to what is left; a stray byte is a letter of its own.
class UTFString {
public:
    explicit UTFString(const std::string& text);

    const std::string& getString() const { return _source; }
    const std::vector<std::string>& getLetters() const { return _letters; }
    std::size_t length() const { return _letters.size(); }
    // The letters from start up to start + count (cut at the end), joined.
    std::string substr(std::size_t start, std::size_t count) const;

    static bool isEnglishChar(unsigned char c) { return c < 0x80; }
    // The bytes of the letter a lead byte starts.
    static std::size_t letterLength(unsigned char lead);

private:
    void parseString();

    std::string _source;
    std::vector<std::string> _letters;
};
