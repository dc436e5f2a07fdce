// datapack: compiles a folder of JSON sources into the asset tree, and shows
// a packed "gamedata.bin" as the game reads it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datapack/AnimationWriter.h"
#include "datapack/GameDataDump.h"
#include "datapack/GameActionWriter.h"
#include "datapack/TeachDataWriter.h"
#include "datapack/GameDataWriter.h"
#include "datapack/LevelsWriter.h"
#include "datapack/MetaWriter.h"
#include "datapack/ParticleExWriter.h"
#include "datapack/PlaceholderWriter.h"
#include "datapack/SceneDataWriter.h"
#include "datapack/StoryWriter.h"
#include "datapack/SourceParts.h"
#include "datapack/TmxWriter.h"
#include "datapack/UiLayoutWriter.h"
#include "eng/FileUtils.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/EditorDataManager.h"

namespace fs = std::filesystem;

namespace {

// The output name is the file name with this ending cut off, so "gamedata.bin.pack.json" builds
// "gamedata.bin". A file without the ending is copied as it is.
const char* const kSourceSuffix = ".pack.json";

// The same text goes to stdout with exit code 0 when it was asked for, and to stderr with exit
// code 2 when the arguments do not fit.
const char* const kHelp =
    "usage:\n"
    "  datapack build SRC_DIR OUT_DIR   compile every <name>.pack.json under SRC_DIR into\n"
    "                                   OUT_DIR/<same folder>/<name> and copy every other file;\n"
    "                                   outputs whose bytes are unchanged are left alone\n"
    "  datapack dump FILE               print a gamedata.bin, questvar.bin, flyer.bin, scene.config,\n"
    "                                   music.bin, i18n.bin, i18n/<tag>/data.bin, .actor, .sp,\n"
    "                                   vfs/*.bin, uiform.bin, uicontrol.bin, gameaction.bin,\n"
    "                                   teachData.bin or particle.bin as its source\n"
    "  datapack --help                  this text\n"
    "\n"
    "A source document's \"format\" picks its compiler: \"gamedata\" (tables of gamedata.bin),\n"
    "\"levels\" (a level file from a readable board description), \"split\" (an asset\n"
    "stored as two pieces and a .meta companion), \"placeholders\" (a sprite sheet of\n"
    "placeholder pictures and its image), \"questvar\", \"flyer\", \"sceneconfig\", \"music\",\n"
    "\"i18n\" or \"i18ntexts\" (the scene data files, the sound list and the texts), \"actor\",\n"
    "\"spineactions\" or \"packedimage\" (frame clips, skeleton action lists, packed images),\n"
    "\"uiform\" and \"uicontrol\" (the form layouts), \"gameaction\" (the data-driven actions),\n"
    "\"teachdata\" (teachData.bin, the tutorials), \"particleex\" (ParticleEx/particle.bin, the particle\n"
    "groups) or \"tmx\" (a tile map).\n"
    "\n"
    "A folder <name>.pack.d beside <name>.pack.json holds parts of that source: each\n"
    "part's arrays are appended to the source's arrays of the same name, in file-name\n"
    "order; a gamedata table of a part replaces the source's table of the same number\n"
    "only when that one is a bare placeholder (no columns, no rows).\n";

// The size test has to come first: the sizes are unsigned, so for an s shorter than suffix the
// subtraction would wrap to a huge position. An s equal to the suffix counts as a match, which is
// how a file named just ".pack.json" reaches the empty-name check in buildOne.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// On failure error gets only the reason, worded to follow a file name; run() prints the path in
// front of it. The 64 MiB in the text is written by hand and has to follow any change to
// eng::kMaxFileReadBytes.
bool readFile(const fs::path& path, eng::Data& out, std::string& error) {
    eng::DiskFileSource disk;
    switch (disk.read(path.string(), eng::kMaxFileReadBytes, out)) {
    case eng::ReadStatus::Ok: return true;
    case eng::ReadStatus::Missing: error = "cannot be found"; return false;
    case eng::ReadStatus::TooLarge: error = "is larger than the 64 MiB a file may have"; return false;
    // Leaves the switch for the general message below, which also serves as the answer for a
    // status the switch does not name.
    case eng::ReadStatus::Failed: break;
    }
    error = "cannot be read";
    return false;
}

// Leaves a file whose bytes are already right untouched, so its time stamp
// tells the build nothing changed.
bool writeIfChanged(const fs::path& path, const eng::Data& bytes, std::string& error) {
    eng::DiskFileSource disk;
    eng::Data existing;
    // A missing, unreadable or oversized old output simply counts as different, so the reason for
    // the failed read is dropped and the file is written anew.
    if (disk.read(path.string(), eng::kMaxFileReadBytes, existing) == eng::ReadStatus::Ok && existing == bytes)
        return true;
    // The folder is made only once a write is certain, so an up-to-date output causes no change on
    // disk at all.
    if (!disk.createDirectory(path.parent_path().string())) {
        error = "cannot create the folder " + path.parent_path().string();
        return false;
    }
    if (!disk.write(path.string(), bytes)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Walks the source folder and turns each file into its output. Both paths must come in lexically
// normal, as main passes them: the split sources are matched by comparing path text, and an
// unnormalised root would make equal files look different.
class Builder {
public:
    Builder(fs::path src, fs::path out) : _src(std::move(src)), _out(std::move(out)) {}

    // Lists the files, then collects what split documents consume, then builds. A file that fails
    // is reported and counted but does not stop the others, so one run shows the errors of the
    // whole tree; a single failure still makes the exit code 1.
    int run() {
        std::error_code ec;
        if (!fs::is_directory(_src, ec)) {
            std::fprintf(stderr, "datapack: %s is not a folder\n", _src.string().c_str());
            return 1;
        }
        std::vector<fs::path> files;
        if (!collect(files)) return 1;

        // A split source's raw asset must not land beside its pieces in the clear.
        std::set<fs::path> consumed;
        // This needs its own pass before anything is built. The list is sorted, so a raw
        // "hero.png" comes ahead of "hero.png.pack.json" and would already have been copied by the
        // time its document was read.
        for (const fs::path& file : files) {
            if (endsWith(file.filename().string(), kSourceSuffix)) noteSplitSource(file, consumed);
        }

        int failures = 0;
        for (const fs::path& file : files) {
            if (consumed.count(file)) continue;
            std::string error;
            if (!buildOne(file, error)) {
                std::fprintf(stderr, "datapack: %s: %s\n", file.string().c_str(), error.c_str());
                ++failures;
            }
        }
        if (failures) {
            std::fprintf(stderr, "datapack: %d file%s failed\n", failures, failures == 1 ? "" : "s");
            return 1;
        }
        return 0;
    }

private:
    // Fills files with the regular files under the source folder, leaving out the output folder
    // and the parts folders. Returns false, with the message already printed, when the tree cannot
    // be listed to its end.
    bool collect(std::vector<fs::path>& files) {
        std::error_code ec;
        // The weakly canonical form also works when the output folder does not exist yet, and it
        // resolves links and "..", so two spellings of the same folder compare equal.
        const fs::path outCanonical = fs::weakly_canonical(_out, ec);
        fs::recursive_directory_iterator it(_src, ec), end;
        if (ec) {
            std::fprintf(stderr, "datapack: cannot list %s: %s\n", _src.string().c_str(), ec.message().c_str());
            return false;
        }
        for (; it != end; it.increment(ec)) {
            if (ec) break;
            std::error_code ec2;
            // The output folder may sit inside the sources; never read it back in.
            if (it->is_directory(ec2) && fs::weakly_canonical(it->path(), ec2) == outCanonical) {
                // Must be called before the continue: the loop's increment would otherwise descend
                // into the folder just skipped.
                it.disable_recursion_pending();
                continue;
            }
            // Files in a parts folder are no sources of their own. They reach the output through
            // mergeSourceParts, when buildOne handles the document they belong to, so listing them
            // here would copy them into the asset tree too.
            if (it->is_directory(ec2) && datapack::isSourcePartsFolder(it->path().string())) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec2)) files.push_back(it->path());
        }
        // A failed increment also ends the loop, so ec is what tells a finished walk from a broken
        // one. Without this check a partly listed tree would be built as if it were complete.
        if (ec) {
            std::fprintf(stderr, "datapack: cannot list %s: %s\n", _src.string().c_str(), ec.message().c_str());
            return false;
        }
        // The order in which a directory is walked is not specified. Sorting gives the same build
        // order and the same order of error lines on each run.
        std::sort(files.begin(), files.end());
        return true;
    }

    // Adds the raw asset named by a "split" document to consumed. A document that cannot be read
    // or parsed is passed over silently, because buildOne opens the same file later and reports
    // the problem there.
    void noteSplitSource(const fs::path& file, std::set<fs::path>& consumed) {
        eng::Data bytes;
        std::string error;
        if (!readFile(file, bytes, error)) return;
        rapidjson::Document doc;
        doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (doc.HasParseError() || !doc.IsObject()) return;
        auto format = doc.FindMember("format");
        auto source = doc.FindMember("source");
        if (format == doc.MemberEnd() || !format->value.IsString() || std::string(format->value.GetString()) != "split")
            return;
        if (source == doc.MemberEnd() || !source->value.IsString()) return;
        // The length is passed along because a JSON string may contain a zero byte; the name check
        // then sees the whole name and not just the part before it.
        const std::string name(source->value.GetString(), source->value.GetStringLength());
        // The name is relative to the document's own folder. The normal form drops "." and ".."
        // steps, so that the path equals the one the directory walk yields and run() finds it in
        // the set.
        if (datapack::isSafeRelativeName(name)) consumed.insert((file.parent_path() / name).lexically_normal());
    }

    // Builds one file: a plain file is copied, a source document is merged with its parts and
    // handed to the compiler that its format names. Each branch returns, so the code after the
    // last one runs only for broken JSON or a format nobody took.
    bool buildOne(const fs::path& file, std::string& error) {
        // Keeps the subfolders: "SRC/UI/uiform.bin.pack.json" gives "UI/uiform.bin.pack.json" here
        // and ends up as "OUT/UI/uiform.bin".
        const fs::path relative = file.lexically_relative(_src);
        const std::string fileName = file.filename().string();
        eng::Data bytes;
        if (!readFile(file, bytes, error)) return false;
        if (!endsWith(fileName, kSourceSuffix)) return writeIfChanged(_out / relative, bytes, error);

        // For "gamedata.bin.pack.json" this is 22 - 10 = 12 characters, "gamedata.bin". The
        // subtraction cannot wrap, since the suffix test above has passed.
        const std::string outputName = fileName.substr(0, fileName.size() - std::string(kSourceSuffix).size());
        const fs::path outputDir = (_out / relative).parent_path();
        if (outputName.empty()) {
            error = "a source document needs a name before \".pack.json\"";
            return false;
        }
        std::string json(bytes.begin(), bytes.end());
        // Comes before the parse so that the format lookup and the compilers all work on the
        // merged text, not on the bytes read from the document alone.
        if (!datapack::mergeSourceParts(file.string(), json, error)) return false;
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        // Stays empty when the JSON is broken, is not an object, or has no text under "format".
        // The end of the function then chooses between the parse error and the list of formats.
        std::string format;
        if (!doc.HasParseError() && doc.IsObject()) {
            auto m = doc.FindMember("format");
            if (m != doc.MemberEnd() && m->value.IsString()) format = m->value.GetString();
        }
        if (format == "gamedata") return buildGameData(json, outputDir / outputName, error);
        if (datapack::isSceneDataFormat(format)) {
            std::vector<uint8_t> packed;
            if (!datapack::sceneDataFromJson(json, packed, error)) return false;
            return writeIfChanged(outputDir / outputName, eng::Data(packed.begin(), packed.end()), error);
        }
        if (format == "particleex") {
            qk::ExtendParticleFile particles;
            std::vector<uint8_t> packed;
            if (!datapack::particleExFromJson(json, particles, error) ||
                !datapack::writeParticleEx(particles, packed, error))
                return false;
            return writeIfChanged(outputDir / outputName, eng::Data(packed.begin(), packed.end()), error);
        }
        if (datapack::isAnimationFormat(format)) {
            std::vector<uint8_t> packed;
            if (!datapack::animationFromJson(json, packed, error)) return false;
            return writeIfChanged(outputDir / outputName, eng::Data(packed.begin(), packed.end()), error);
        }
        if (datapack::isUiLayoutFormat(format) || format == "gameaction" || format == "teachdata") {
            std::vector<uint8_t> packed;
            const bool ok = format == "gameaction"  ? datapack::gameActionFromJson(json, packed, error)
                            : format == "teachdata" ? datapack::teachDataFromJson(json, packed, error)
                                                    : datapack::uiLayoutFromJson(json, packed, error);
            if (!ok) return false;
            return writeIfChanged(outputDir / outputName, eng::Data(packed.begin(), packed.end()), error);
        }
        if (format == "story") {
            std::string xml;
            if (!datapack::storyFromJson(json, xml, error)) return false;
            return writeIfChanged(outputDir / outputName, eng::Data(xml.begin(), xml.end()), error);
        }
        if (format == "levels") {
            std::string levels;
            if (!datapack::levelsFromJson(json, levels, error)) return false;
            return writeIfChanged(outputDir / outputName, eng::Data(levels.begin(), levels.end()), error);
        }
        if (format == "placeholders") {
            // The sheet under the document's name, its image beside it under its own.
            datapack::PlaceholderSheet sheet;
            std::string text;
            std::vector<uint8_t> png;
            if (!datapack::placeholdersFromJson(json, sheet, error) ||
                !datapack::writePlaceholderSheet(sheet, text, png, error))
                return false;
            // The image goes first, and && holds the sheet back if that write fails, so a new
            // sheet is not put beside an image that could not be written.
            return writeIfChanged(outputDir / sheet.texture, eng::Data(png.begin(), png.end()), error) &&
                   writeIfChanged(outputDir / outputName, eng::Data(text.begin(), text.end()), error);
        }
        if (format == "tmx") {
            datapack::TmxMapFile map;
            if (!datapack::tmxFromJson(json, map, error)) return false;
            const std::string text = datapack::writeTmx(map);
            return writeIfChanged(outputDir / outputName, eng::Data(text.begin(), text.end()), error);
        }
        if (format == "split") {
            // This compiler is given the output folder instead of returning bytes, so the folder
            // creation that writeIfChanged does for the other formats has to happen here.
            std::error_code ec;
            fs::create_directories(outputDir, ec);
            return datapack::compileSplitSource(json, file.parent_path().string(), outputDir.string(), outputName,
                                                error);
        }
        if (doc.HasParseError()) {
            // The gamedata reader words JSON errors with their offset.
            std::vector<datapack::GameDataTable> unused;
            // Called only for the error text it leaves behind. The tables are thrown away, and the
            // build of this file fails whatever the call returns.
            datapack::gameDataFromJson(json, unused, error);
            return false;
        }
        error = "a source document needs \"format\": \"gamedata\", \"levels\", \"split\", \"placeholders\", "
                "\"questvar\", \"flyer\", \"sceneconfig\", \"music\", \"i18n\", \"i18ntexts\", \"actor\", "
                "\"spineactions\", \"packedimage\", \"uiform\", \"uicontrol\", \"gameaction\", \"teachdata\", \"story\", \"particleex\" or \"tmx\"";
        return false;
    }

    // Works in memory up to the last line: JSON to tables, tables to bytes, bytes back through the
    // game's reader. An old output therefore stays in place when one of these steps fails.
    bool buildGameData(const std::string& json, const fs::path& output, std::string& error) {
        std::vector<datapack::GameDataTable> tables;
        eng::Data bytes;
        if (!datapack::gameDataFromJson(json, tables, error) || !datapack::writeGameData(tables, bytes, error))
            return false;
        // Limits that only the game's reader knows (distinct values per pool)
        // should stop the build, not the game.
        qk::InputStream stream(bytes.data(), bytes.size());
        if (!qk::EditorDataManager::getInstance()->initGameDataWithStream(stream)) {
            error = "the game would not load the written tables (see the line above)";
            return false;
        }
        return writeIfChanged(output, bytes, error);
    }

    fs::path _src, _out;
};

// The reader is chosen by file name, in the order of the chain. The gamedata reader comes last and
// takes whatever no other check has claimed, so a new file kind has to be tested above it.
int dump(const std::string& file) {
    std::error_code ec;
    const fs::path path = fs::absolute(file, ec);
    std::string json, error;
    const std::string name = path.string();
    bool ok = false;
    // Without an absolute path there is no name to test, so the chain is skipped and the message
    // below is taken from ec instead of error.
    if (ec) ok = false;
    else if (datapack::isParticleExFileName(name)) ok = datapack::dumpParticleExFile(name, json, error);
    else if (datapack::isSceneDataFileName(name)) ok = datapack::dumpSceneDataFile(name, json, error);
    else if (datapack::isAnimationFile(name)) ok = datapack::dumpAnimationFile(name, json, error);
    else if (datapack::isUiLayoutFileName(name)) ok = datapack::dumpUiLayoutFile(name, json, error);
    else if (datapack::isGameActionFileName(name)) ok = datapack::dumpGameActionFile(name, json, error);
    else if (datapack::isTeachDataFileName(name)) ok = datapack::dumpTeachDataFile(name, json, error);
    else ok = datapack::dumpGameDataFile(name, json, error);
    if (!ok) {
        // The string built from ec is a temporary that lives until fprintf returns, so its c_str()
        // stays valid for the call.
        std::fprintf(stderr, "datapack: %s\n", ec ? (file + ": " + ec.message()).c_str() : error.c_str());
        return 1;
    }
    // Written by size and with nothing added, so redirecting the output gives exactly the text the
    // reader produced.
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

} // namespace

// Exit code 0 means done, 1 that the work itself failed, and 2 that the arguments were not
// understood.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // The argument count must match exactly; a missing or extra one falls through to the usage
    // text at the end.
    if (args[0] == "build" && args.size() == 3) {
        std::error_code ec;
        const fs::path src = fs::absolute(args[1], ec);
        const fs::path out = fs::absolute(args[2], ec);
        return Builder(src.lexically_normal(), out.lexically_normal()).run();
    }
    if (args[0] == "dump" && args.size() == 2) return dump(args[1]);
    std::fputs(kHelp, stderr);
    return 2;
}
