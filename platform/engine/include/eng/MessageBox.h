#pragma once

#include <string>
#include <vector>

namespace eng {

// Logged at error level and kept for tests; never blocks.
void messageBox(const std::string& text, const std::string& title);
// Null texts count as empty.
void messageBox(const char* text, const char* title);

namespace test {

struct MessageBoxEntry {
    std::string title;
    std::string text;
};

std::vector<MessageBoxEntry> messageBoxes();
void clearMessageBoxes();

} // namespace test
} // namespace eng
