#pragma once

#include <string>
#include <vector>

// The typewriter's steps over a tagged text: step i shows the first i + 1
// letters of the visible text, every tag kept whole.
class RichUTFString {
public:
    // Longer texts type out this many letters, then show the whole text.
    static constexpr std::size_t kMaxSteps = 4096;

    explicit RichUTFString(const std::string& text);

    // Past the end the last step; the empty text when there are none.
    const std::string& getLetters(std::size_t i) const;
    std::size_t getStepCount() const { return _letters.size(); }
    const std::string& getString() const { return _source; }

    // "&lt;" and "&gt;" to "<" and ">".
    static void convertStringToXml(std::string& text);

private:
    std::string _source;
    std::vector<std::string> _letters;
};
