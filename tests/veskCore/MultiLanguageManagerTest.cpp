/*
 * Runs the language manager on files kept in memory: one lists the languages, fonts and source
 * texts with their ids, another holds the translations under the same ids. Lookups take a source
 * text and return its translation in the current language, or the source text itself when there is
 * none. The manager is a singleton that works on engine-wide state, so the fixture destroys it and
 * resets the engine before and after each test.
 */
#include "veskCore/component/MultiLanguageManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datapack/PackedWriter.h"
#include "datapack/SceneDataWriter.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "veskCore/component/InputStream.h"

namespace {

using qk::MultiLanguageManager;
using Bytes = std::vector<uint8_t>;

Bytes textsBytes() {
    datapack::TextsFile file;
    file.dictionary = {{"key", "value"}};
    // Fonts of a language are matched to the default ones by position. The empty second entry of
    // zh and the absent list of fr are the two cases in which the default font must be kept.
    file.fonts = {{"en", {"fonts/Main.ttf", "fonts/Title.ttf"}}, {"zh", {"fonts/zh.ttf", ""}}};
    file.languages = {"en", "zh", "fr"};
    file.categories[0] = {{"Play", 1}};
    file.categories[1] = {{"Quit", 2}, {"Level %d", 3}};
    file.categories[2] = {{"Only two", 4}};
    Bytes out;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(datapack::writeTexts(file, out, error)) << error;
    return out;
}

// Translations for the ids handed out in textsBytes; both tables must keep the same ids and
// categories. The suffix makes a translation recognisable, so "!" turns Quit into "Quit!".
Bytes languageBytes(const std::string& suffix) {
    datapack::LanguageTextsFile file;
    file.categories[0] = {{1, "Play" + suffix}};
    file.categories[1] = {{2, "Quit" + suffix}, {3, "Level %d" + suffix}};
    file.categories[2] = {{4, "Only two" + suffix}};
    Bytes out;
    std::string error;
    EXPECT_TRUE(datapack::writeLanguageTexts(file, out, error)) << error;
    return out;
}

// Looks up a text at the moment it is told to refresh, which shows whether the new language is
// already in force by then. seen has to be set before a language change, since it starts as null
// and is used unchecked.
struct Holder : qk::MultiLanguageTextHolder {
    std::vector<std::string>* seen = nullptr;
    void refreshLanguage() override {
        seen->push_back(MultiLanguageManager::getInstance()->getString("Quit"));
    }
};

class MultiLanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::resetForTests();
        MultiLanguageManager::destroyInstance();
        files = std::make_shared<eng::MemoryFileSource>();
        // The file source and search path must be set before initWithFile below, which finds the
        // relative name under /assets.
        eng::FileUtils::instance()->setFileSource(files);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
        files->addFile("/assets/i18n/i18n.bin", textsBytes());
        // "zh" has two-byte letters; "fr" has no file at all.
        files->addFile("/assets/i18n/zh/data.bin", languageBytes(" \xc3\xa9\xc3\xa9"));
        // A fatal failure here keeps the test body from running on a manager without data.
        ASSERT_TRUE(texts()->initWithFile("i18n/i18n.bin"));
    }
    void TearDown() override {
        MultiLanguageManager::destroyInstance();
        eng::resetForTests();
    }
    static MultiLanguageManager* texts() { return MultiLanguageManager::getInstance(); }

    std::shared_ptr<eng::MemoryFileSource> files;
};

TEST_F(MultiLanguageManagerTest, LooksUpBySourceTextAcrossALanguageChange) {
    EXPECT_EQ(texts()->getExistLanguageTag(), (std::vector<std::string>{"en", "zh", "fr"}));
    EXPECT_EQ(texts()->getCurrentLanguageIndex(), 0);
    // The default language gives the source even where a translation exists.
    ASSERT_TRUE(texts()->initAnotherLanguageDataWithTag("zh"));
    EXPECT_EQ(texts()->getString("Quit"), "Quit");
    EXPECT_EQ(texts()->getCurrentLanguageFontPath("fonts/Main.ttf"), "fonts/Main.ttf");

    ASSERT_TRUE(texts()->changeLanguageByTag("zh"));
    EXPECT_EQ(texts()->getCurrentLanguageIndex(), 1);
    struct Case {
        const char* source;
        int category;
        bool searchOthers;
        std::string expected;
    };
    // A miss returns the source text. "Only two" is stored in category 2 under id 4, so a lookup
    // that starts in category 0 finds it only when searchOthers is true.
    const std::vector<Case> cases = {
        {"Quit", 1, false, "Quit \xc3\xa9\xc3\xa9"},
        {"Play", 0, false, "Play \xc3\xa9\xc3\xa9"},
        {"Play", 1, false, "Play"},                           // not in category 1
        {"Only two", 0, true, "Only two \xc3\xa9\xc3\xa9"},   // found by searching
        {"Only two", 0, false, "Only two"},
        {"Only two", 9, true, "Only two \xc3\xa9\xc3\xa9"},   // a category out of range still searches
        {"Unknown", 1, true, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts()->getString(c.source, c.category, c.searchOthers), c.expected) << c.source;
    EXPECT_EQ(texts()->getStringBySaveMoment("Quit"), "Quit \xc3\xa9\xc3\xa9");

    // Font paths: by position in the default list; an empty or missing entry keeps the font.
    EXPECT_EQ(texts()->getCurrentLanguageFontPath("fonts/Main.ttf"), "fonts/zh.ttf");
    EXPECT_EQ(texts()->getCurrentLanguageFontPath("fonts/Title.ttf"), "fonts/Title.ttf");
    EXPECT_EQ(texts()->getCurrentLanguageFontPath("fonts/Other.ttf"), "fonts/Other.ttf");

    // An unknown tag is refused and the current language stays.
    EXPECT_FALSE(texts()->changeLanguageByTag("de"));
    EXPECT_EQ(texts()->getCurrentTag(), "zh");
    EXPECT_TRUE(texts()->isStringExists("Only two"));
    // Existence is judged by source text, so a translation does not count.
    EXPECT_FALSE(texts()->isStringExists("Quit \xc3\xa9\xc3\xa9"));

    // A language without a file is known but shows the source texts.
    eng::test::LogCapture log;
    // Returns true because the tag is listed; the missing file shows only in the log.
    EXPECT_TRUE(texts()->changeLanguageByTag("fr"));
    EXPECT_EQ(texts()->getString("Quit"), "Quit");
    EXPECT_EQ(texts()->getCurrentLanguageFontPath("fonts/Main.ttf"), "fonts/Main.ttf");
    EXPECT_TRUE(log.contains("LoadFile :i18n/fr/data.bin Failed!"));
    // The default language needs no file.
    log.clear();
    EXPECT_TRUE(texts()->changeLanguageByTag("en"));
    EXPECT_EQ(texts()->getString("Quit"), "Quit");
    // No data file was added for en, so an attempt to load one would have logged a failure.
    EXPECT_FALSE(log.contains("Failed"));
}

TEST_F(MultiLanguageManagerTest, RefreshesRegisteredHoldersAndForgetsDestroyedOnes) {
    std::vector<std::string> seen;
    Holder kept;
    kept.seen = &seen;
    // Held by pointer so that it can be destroyed halfway through, while kept lives on.
    auto gone = std::make_unique<Holder>();
    gone->seen = &seen;
    texts()->registerTextHolder(&kept);
    texts()->registerTextHolder(gone.get());
    texts()->registerTextHolder(&kept); // once only

    ASSERT_TRUE(texts()->changeLanguageByTag("zh"));
    // Two entries for three registrations: the second one of kept has no effect.
    EXPECT_EQ(seen, (std::vector<std::string>{"Quit \xc3\xa9\xc3\xa9", "Quit \xc3\xa9\xc3\xa9"}));

    seen.clear();
    // Destroying a holder has to end its registration as well, or the next language change would
    // call into freed memory.
    gone.reset();
    ASSERT_TRUE(texts()->changeLanguageByTag("en"));
    EXPECT_EQ(seen, (std::vector<std::string>{"Quit"}));

    seen.clear();
    texts()->unregisterTextHolder(&kept);
    ASSERT_TRUE(texts()->changeLanguageByTag("zh"));
    EXPECT_TRUE(seen.empty());
}

TEST_F(MultiLanguageManagerTest, ABadLanguageFileLosesThatLanguageOnly) {
    Bytes cut = languageBytes("!");
    // Drops the last three bytes, so the file ends in the middle of its data.
    cut.resize(cut.size() - 3);
    // Takes the place of the intact zh file that SetUp added under this path.
    files->addFile("/assets/i18n/zh/data.bin", cut);
    eng::test::LogCapture log;
    EXPECT_TRUE(texts()->changeLanguageByTag("zh"));
    // "Quit" comes back without its "!", so a file that fails partway does not supply this text.
    // The change of language itself still succeeds.
    EXPECT_EQ(texts()->getString("Quit"), "Quit");
    EXPECT_TRUE(log.contains("LoadFile :i18n/zh/data.bin Failed!"));
    EXPECT_EQ(texts()->getExistLanguageTag().size(), 3u);
}

TEST_F(MultiLanguageManagerTest, AMalformedTextsFileLeavesNoLanguages) {
    datapack::PackedWriter w;
    w.WriteJInt16(0);      // no dictionary
    w.WriteJInt16(0);      // no fonts
    w.WriteJInt16(1);
    w.WriteStringUTF8("en");
    w.WriteJInt32(0x7fffffff); // a category count far past the file
    const Bytes& bytes = w.bytes();
    eng::test::LogCapture log;
    qk::InputStream stream(bytes.data(), bytes.size());
    // SetUp has already loaded a good file. The failed read must clear those languages too, which
    // leaves an empty tag list and index -1, while lookups still return the source text.
    EXPECT_FALSE(texts()->initWithStream(stream));
    EXPECT_TRUE(texts()->getExistLanguageTag().empty());
    EXPECT_EQ(texts()->getCurrentLanguageIndex(), -1);
    EXPECT_FALSE(texts()->changeLanguageByTag("en"));
    EXPECT_EQ(texts()->getString("Quit"), "Quit");
}

} // namespace
