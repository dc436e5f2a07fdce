#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "veskCore/component/SingletonT.h"

namespace qk {

class InputStream;

// Anything that shows a text and must show it again in a new language.
// Unregisters itself when destroyed.
class MultiLanguageTextHolder {
public:
    virtual ~MultiLanguageTextHolder();
    virtual void refreshLanguage() = 0;
};

// The texts of "i18n/i18n.bin" and "i18n/<tag>/data.bin": a source text (the
// default-language text) is looked up by category in the current language.
class MultiLanguageManager : public SingletonT<MultiLanguageManager> {
public:
    enum InterpretDataType : int { kInterpret0 = 0, kInterpret1, kInterpret2, kInterpret3 };
    static constexpr int kCategoryCount = 4;
    using CategoryTexts = std::array<std::map<int, std::string>, kCategoryCount>; // text number -> text
    using CategoryNumbers = std::array<std::map<std::string, int>, kCategoryCount>; // source -> text number

    // A missing or malformed file leaves no languages (logged).
    bool initWithFile(const std::string& fileName);
    bool initWithStream(InputStream& stream);
    // Once per known tag; a missing or malformed file gives that language no texts (logged).
    bool initAnotherLanguageDataWithTag(const std::string& tag);
    // The per-language file's sections; false (out emptied) when malformed.
    static bool readLanguageTexts(InputStream& stream, CategoryTexts& out);
    static std::string languageFilePath(const std::string& tag) { return "i18n/" + tag + "/data.bin"; }

    bool changeLanguageByTag(const std::string& tag);
    std::string getString(const std::string& source, int category = kInterpret1, bool searchOthers = true) const;
    std::string getStringBySaveMoment(const std::string& source, int category = kInterpret1,
                                      bool searchOthers = true) const;
    // Whether the text is a source text of any category.
    bool isStringExists(const std::string& text) const;
    bool isLanguageExist(const std::string& tag) const;
    int getCurrentLanguageIndex() const;
    std::vector<std::string> getExistLanguageTag() const { return _tags; }
    std::string getCurrentLanguageFontPath(const std::string& font) const;
    const std::string& getCurrentTag() const { return _currentTag; }
    const std::string& getDefaultTag() const { return _defaultTag; }

    void registerTextHolder(MultiLanguageTextHolder* holder);
    void unregisterTextHolder(MultiLanguageTextHolder* holder);

    // As read, for the data tools.
    const std::map<std::string, std::string>& getDictionary() const { return _dictionary; }
    const std::map<std::string, std::vector<std::string>>& getFonts() const { return _fonts; }
    const CategoryNumbers& getCategoryNumbers() const { return _numbers; }

private:
    friend class SingletonT<MultiLanguageManager>;
    MultiLanguageManager() = default;

    std::string lookUp(const std::string& source, int category, bool searchOthers, const std::string& tag) const;

    std::string _defaultTag, _currentTag, _savedTag;
    int _currentIndex = 0;
    std::map<std::string, int> _indexByTag;
    std::vector<std::string> _tags; // by index
    std::map<std::string, std::string> _dictionary;
    std::map<std::string, std::vector<std::string>> _fonts;
    CategoryNumbers _numbers;
    std::map<std::string, CategoryTexts> _texts; // by tag; a tag is here once its file was tried
    std::vector<MultiLanguageTextHolder*> _holders;
};

} // namespace qk
