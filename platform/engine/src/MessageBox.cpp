/*
 * A message box here is an error log line plus an entry in a process-wide list, with no window
 * shown. The test functions copy or empty that list under the same mutex.
 */
#include "eng/MessageBox.h"

#include <mutex>

#include "eng/Log.h"

namespace eng {

namespace {

std::mutex& boxMutex() {
    static std::mutex m;
    return m;
}

std::vector<test::MessageBoxEntry>& boxes() {
    static std::vector<test::MessageBoxEntry> list;
    return list;
}

} // namespace

void messageBox(const std::string& text, const std::string& title) {
    // Logged before the lock is taken: boxMutex is not recursive, so a log sink that itself called
    // messageBox would otherwise deadlock.
    logAt(LogLevel::Error, kLogTag, "[message box] %s: %s", title.c_str(), text.c_str());
    std::lock_guard<std::mutex> lock(boxMutex());
    boxes().push_back({title, text});
}

void messageBox(const char* text, const char* title) {
    messageBox(std::string(text ? text : ""), std::string(title ? title : ""));
}

namespace test {

std::vector<MessageBoxEntry> messageBoxes() {
    std::lock_guard<std::mutex> lock(boxMutex());
    return boxes();
}

void clearMessageBoxes() {
    std::lock_guard<std::mutex> lock(boxMutex());
    boxes().clear();
}

} // namespace test
} // namespace eng
