/*
 * Translates source texts in two steps: a category maps the source to a number, and the language's
 * table maps that number to the text to show, with the source itself as fallback. initWithStream
 * loads the shared tags, numbers and fonts and makes the first tag the default, so it must run
 * before a language can be chosen. changeLanguageByTag loads a language's texts on first use,
 * switches to it and refreshes the registered holders.
 */
#include "veskCore/component/MultiLanguageManager.h"

#include <algorithm>
#include <utility>

#include "eng/Log.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

// A string is at least its 2-byte length; a text number is 4 bytes.
constexpr std::size_t kPairOfStrings = 4;
constexpr std::size_t kStringAndNumber = 6;

} // namespace

MultiLanguageTextHolder::~MultiLanguageTextHolder() {
    // The manager keeps plain pointers, so a holder must leave the list before it dies;
    // hasInstance is asked first because a holder may outlive the manager.
    if (MultiLanguageManager::hasInstance()) MultiLanguageManager::getInstance()->unregisterTextHolder(this);
}

bool MultiLanguageManager::initWithFile(const std::string& fileName) {
    return loadPackedFile(fileName, [this](InputStream& stream) { return initWithStream(stream); });
}

// Old data is dropped first and new data is built in locals, so a failed load leaves no languages
// rather than a mixture. Nothing in the stream marks its sections, so they must be read in exactly
// this order. Registered holders are kept.
bool MultiLanguageManager::initWithStream(InputStream& stream) {
    _defaultTag.clear();
    _currentTag.clear();
    _savedTag.clear();
    _currentIndex = 0;
    _indexByTag.clear();
    _tags.clear();
    _dictionary.clear();
    _fonts.clear();
    _numbers = {};
    _texts.clear();
    if (stream.invalid()) return false;

    std::map<std::string, std::string> dictionary;
    const int entries = stream.ReadJInt16();
    // Refuses a negative count and one the remaining bytes cannot hold: 10 pairs need at least 40
    // bytes.
    if (!stream.canHold(entries, kPairOfStrings)) return false;
    for (int k = 0; k < entries; ++k) {
        // The key has its own statement because it comes first in the stream, while C++17
        // evaluates the right side of an assignment before the left.
        std::string key = stream.ReadStringUTF8();
        dictionary[std::move(key)] = stream.ReadStringUTF8();
    }
    std::map<std::string, std::vector<std::string>> fonts;
    const int fontLists = stream.ReadJInt16();
    if (!stream.canHold(fontLists, kPairOfStrings)) return false;
    for (int k = 0; k < fontLists; ++k) {
        std::string tag = stream.ReadStringUTF8();
        const int count = stream.ReadJInt16();
        if (!stream.canHold(count, 2)) return false;
        std::vector<std::string> list;
        for (int f = 0; f < count; ++f) list.push_back(stream.ReadStringUTF8());
        fonts[std::move(tag)] = std::move(list);
    }
    const int languages = stream.ReadJInt16();
    if (!stream.canHold(languages, 2)) return false;
    std::vector<std::string> tags;
    for (int k = 0; k < languages; ++k) tags.push_back(stream.ReadStringUTF8());
    CategoryNumbers numbers;
    for (auto& category : numbers) {
        const int32_t count = stream.ReadJInt32();
        if (!stream.canHold(count, kStringAndNumber)) return false;
        for (int32_t k = 0; k < count; ++k) {
            std::string source = stream.ReadStringUTF8();
            category[std::move(source)] = stream.ReadJInt32();
        }
    }
    // canHold checks minimum sizes only, so a long string can still run past the end. Later counts
    // then read as zero and pass, and this flag alone reveals the cut.
    if (stream.overran()) return false;

    _dictionary = std::move(dictionary);
    _fonts = std::move(fonts);
    _numbers = std::move(numbers);
    _tags = std::move(tags);
    // A repeated tag keeps its first index. Index 0 marks the default language in the methods
    // below.
    for (std::size_t i = 0; i < _tags.size(); ++i) _indexByTag.emplace(_tags[i], static_cast<int>(i));
    if (!_tags.empty()) _defaultTag = _currentTag = _savedTag = _tags[0];
    return true;
}

bool MultiLanguageManager::readLanguageTexts(InputStream& stream, CategoryTexts& out) {
    out = {};
    if (stream.invalid()) return false;
    CategoryTexts read;
    for (auto& category : read) {
        const int32_t count = stream.ReadJInt32();
        if (!stream.canHold(count, kStringAndNumber)) return false;
        for (int32_t k = 0; k < count; ++k) {
            // The number precedes the text here, the reverse of the source and number pairs in
            // initWithStream.
            const int number = stream.ReadJInt32();
            category[number] = stream.ReadStringUTF8();
        }
    }
    if (stream.overran()) return false;
    out = std::move(read);
    return true;
}

bool MultiLanguageManager::initAnotherLanguageDataWithTag(const std::string& tag) {
    if (!isLanguageExist(tag)) return false;
    if (_texts.count(tag)) return true;
    // The entry is made before the file is read, so a failed load stays as an empty set: later
    // calls return true without retrying, and lookups give the source text.
    CategoryTexts& texts = _texts[tag];
    const std::string path = languageFilePath(tag);
    InputStream stream(path);
    if (!readLanguageTexts(stream, texts)) {
        eng::logAt(eng::LogLevel::Warning, "qk", "LoadFile :%s Failed!", path.c_str());
        return false;
    }
    return true;
}

bool MultiLanguageManager::changeLanguageByTag(const std::string& tag) {
    auto known = _indexByTag.find(tag);
    if (known == _indexByTag.end()) return false;
    // The default language shows its source texts and has no file of its own.
    if (known->second != 0) initAnotherLanguageDataWithTag(tag);
    // The load result is not checked, so a language whose file failed still becomes current and
    // shows source texts.
    _currentTag = tag;
    _currentIndex = known->second;
    // A holder may unregister (or destroy) others while it refreshes.
    const std::vector<MultiLanguageTextHolder*> holders = _holders;
    for (MultiLanguageTextHolder* holder : holders) {
        // The live list is searched before the copied pointer is used, since its holder may be
        // gone. A holder registered during the loop is not in the copy and gets no refresh in this
        // pass.
        if (std::find(_holders.begin(), _holders.end(), holder) != _holders.end()) holder->refreshLanguage();
    }
    // Set last, so that during the refreshes getString answers in the new language while
    // getStringBySaveMoment still answers in the old one.
    _savedTag = _currentTag;
    return true;
}

// If category 1 gives "Start" the number 12 and the tag's table for category 1 maps 12 to "Los",
// the result is "Los".
std::string MultiLanguageManager::lookUp(const std::string& source, int category, bool searchOthers,
                                         const std::string& tag) const {
    auto language = _texts.find(tag);
    if (language == _texts.end()) return source;
    auto inCategory = [&](int c, std::string& out) {
        // A category out of range counts as a miss, so -1 with searchOthers simply searches them
        // all.
        if (c < 0 || c >= kCategoryCount) return false;
        const auto& numbers = _numbers[static_cast<std::size_t>(c)];
        auto number = numbers.find(source);
        if (number == numbers.end()) return false;
        const auto& texts = language->second[static_cast<std::size_t>(c)];
        auto text = texts.find(number->second);
        if (text == texts.end()) return false;
        out = text->second;
        return true;
    };
    std::string out;
    if (inCategory(category, out)) return out;
    if (searchOthers) {
        // Categories are tried in ascending order, so the lowest one with a text wins.
        for (int c = 0; c < kCategoryCount; ++c) {
            if (inCategory(c, out)) return out;
        }
    }
    return source;
}

std::string MultiLanguageManager::getString(const std::string& source, int category, bool searchOthers) const {
    if (_currentIndex == 0) return source;
    return lookUp(source, category, searchOthers, _currentTag);
}

std::string MultiLanguageManager::getStringBySaveMoment(const std::string& source, int category,
                                                        bool searchOthers) const {
    auto saved = _indexByTag.find(_savedTag);
    if (saved == _indexByTag.end() || saved->second == 0) return source;
    return lookUp(source, category, searchOthers, _savedTag);
}

bool MultiLanguageManager::isStringExists(const std::string& text) const {
    for (const auto& category : _numbers) {
        if (category.count(text)) return true;
    }
    return false;
}

bool MultiLanguageManager::isLanguageExist(const std::string& tag) const { return _indexByTag.count(tag) != 0; }

int MultiLanguageManager::getCurrentLanguageIndex() const {
    // Looked up by tag because _currentIndex is 0 both for the default language and when nothing
    // is loaded; -1 tells these apart.
    auto it = _indexByTag.find(_currentTag);
    return it == _indexByTag.end() ? -1 : it->second;
}

// Fonts correspond by position: with default fonts A, B and current fonts C, D, asking for B finds
// position 1 and gives D. A missing list, a shorter list or an empty entry gives the requested
// font back.
std::string MultiLanguageManager::getCurrentLanguageFontPath(const std::string& font) const {
    auto defaults = _fonts.find(_defaultTag);
    auto current = _fonts.find(_currentTag);
    if (defaults == _fonts.end() || current == _fonts.end()) return font;
    auto at = std::find(defaults->second.begin(), defaults->second.end(), font);
    if (at == defaults->second.end()) return font;
    const std::size_t position = static_cast<std::size_t>(at - defaults->second.begin());
    if (position >= current->second.size() || current->second[position].empty()) return font;
    return current->second[position];
}

void MultiLanguageManager::registerTextHolder(MultiLanguageTextHolder* holder) {
    // Skipping duplicates means one refresh per holder for each language change.
    if (holder && std::find(_holders.begin(), _holders.end(), holder) == _holders.end()) _holders.push_back(holder);
}

void MultiLanguageManager::unregisterTextHolder(MultiLanguageTextHolder* holder) {
    // Removing an unlisted holder changes nothing, so the destructor can call this for one that
    // was never registered.
    _holders.erase(std::remove(_holders.begin(), _holders.end(), holder), _holders.end());
}

} // namespace qk
