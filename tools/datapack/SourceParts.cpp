/*
 * Merges the JSON parts of a source's folder into the source text in memory. mergeSourceParts
 * finds the folder, sorts its parts by name and takes them one at a time; an entry is put at its
 * pinned place, swapped in for a placeholder table or appended, depending on the source's
 * "format". A part works on the result of the ones before it, so a clash with an earlier part
 * shows up the same way as one with the source. The caller's text is replaced after the last part
 * has gone in, so a failed merge leaves it as it was.
 */
#include "datapack/SourceParts.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "eng/FileUtils.h"

namespace fs = std::filesystem;

namespace datapack {
namespace {

constexpr std::string_view kPartsSuffix = ".pack.d";
constexpr std::size_t kMaxParts = 256;

// Sets just the tail of the message; the caller puts the part's file name in front of it.
bool readPart(const fs::path& path, eng::Data& out, std::string& error) {
    eng::DiskFileSource disk;
    if (disk.read(path.string(), eng::kMaxFileReadBytes, out) == eng::ReadStatus::Ok) return true;
    error = "cannot be read";
    return false;
}

// Other members do not matter here, but an empty "rows" array already makes the table count as
// filled in.
bool isPlaceholderTable(const rapidjson::Value& table) {
    return table.IsObject() && !table.HasMember("columns") && !table.HasMember("rows");
}

// Actions and tutorials are known by their place in the file, so a part may
// pin an entry to its number with "id" instead of padding up to it.
constexpr int kMaxPinnedId = 65535;

bool pinsById(const std::string& format, const std::string& member) {
    return (format == "gameaction" && member == "entries") || (format == "teachdata" && member == "tutorials");
}

bool isEmptyEntry(const rapidjson::Value& entry) { return entry.IsObject() && entry.MemberCount() == 0; }

// The caller has checked that entry is an object with an "id", so the result of FindMember is used
// without a test. With "id" 3 and a list of one entry, {} is added at 1, 2 and 3, and the entry
// then takes place 3.
bool placePinned(rapidjson::Value& list, rapidjson::Value& entry, rapidjson::Document::AllocatorType& alloc,
                 const std::string& where, std::string& error) {
    const auto id = entry.FindMember("id");
    if (!id->value.IsInt() || id->value.GetInt() < 0 || id->value.GetInt() > kMaxPinnedId) {
        error = where + ": \"id\" must be a number from 0 to " + std::to_string(kMaxPinnedId);
        return false;
    }
    const auto at = static_cast<rapidjson::SizeType>(id->value.GetInt());
    rapidjson::Value copy(entry, alloc);
    // The number has done its work once the place is known; teachFileFromJson, for one, lists just
    // "steps" and "note" as members of a tutorial.
    copy.RemoveMember("id");
    while (list.Size() <= at) list.PushBack(rapidjson::Value(rapidjson::kObjectType), alloc);
    if (!isEmptyEntry(list[at])) {
        error = where + ": entry " + std::to_string(at) + " is already taken by the source or an earlier part";
        return false;
    }
    // Assignment in rapidjson moves the value, so copy is null afterwards.
    list[at] = copy;
    return true;
}

} // namespace

// The size test is strict, so a folder named just ".pack.d" does not count. A path that ends in a
// separator has an empty file name and gives false.
bool isSourcePartsFolder(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return name.size() > kPartsSuffix.size() &&
           name.compare(name.size() - kPartsSuffix.size(), kPartsSuffix.size(), kPartsSuffix) == 0;
}

bool mergeSourceParts(const std::string& sourcePath, std::string& json, std::string& error) {
    const fs::path file(sourcePath);
    const std::string fileName = file.filename().string();
    const std::string suffix = ".pack.json";
    if (fileName.size() <= suffix.size()) return true;
    // "items.pack.json" looks for its parts in "items.pack.d" beside it.
    const fs::path folder =
        file.parent_path() / (fileName.substr(0, fileName.size() - suffix.size()) + std::string(kPartsSuffix));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return true;
    std::vector<fs::path> parts;
    // The error_code forms keep the listing from throwing. A failed step ends the loop with ec
    // set, which is tested below, while an entry whose type cannot be read is skipped through ec2.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2) && it->path().extension() == ".json") parts.push_back(it->path());
    }
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    if (parts.empty()) return true;
    if (parts.size() > kMaxParts) {
        error = folder.string() + " holds more than " + std::to_string(kMaxParts) + " parts";
        return false;
    }
    // Directory order is unspecified, so sorting makes the result repeatable. Names compare as
    // text: "10.json" goes before "2.json".
    std::sort(parts.begin(), parts.end());
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return true; // the format's own reader reports it
    auto& alloc = doc.GetAllocator();
    const auto format = doc.FindMember("format");
    // Copied out of the document because AddMember below may move the members and leave the
    // iterator dangling.
    const std::string formatName =
        format != doc.MemberEnd() && format->value.IsString() ? format->value.GetString() : std::string();
    const bool gamedata = formatName == "gamedata";
    for (const fs::path& part : parts) {
        eng::Data bytes;
        if (!readPart(part, bytes, error)) {
            error = part.filename().string() + " " + error;
            return false;
        }
        // Shares the allocator of doc, so the memory of a parsed part is held until doc goes away.
        rapidjson::Document piece(&alloc);
        piece.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string where = "part " + part.filename().string();
        if (piece.HasParseError() || !piece.IsObject()) {
            error = where + ": not a JSON object";
            return false;
        }
        for (auto m = piece.MemberBegin(); m != piece.MemberEnd(); ++m) {
            const std::string name(m->name.GetString(), m->name.GetStringLength());
            // This also refuses a part that repeats the source's "format" string.
            if (!m->value.IsArray()) {
                error = where + ": \"" + name + "\" must be an array (a part only adds entries)";
                return false;
            }
            auto target = doc.FindMember(m->name);
            if (target == doc.MemberEnd()) {
                doc.AddMember(rapidjson::Value(m->name, alloc), rapidjson::Value(rapidjson::kArrayType), alloc);
                // Looked up again, since adding a member can invalidate the iterator.
                target = doc.FindMember(m->name);
            }
            if (!target->value.IsArray()) {
                error = where + ": the source's \"" + name + "\" is not an array";
                return false;
            }
            const bool pinned = pinsById(formatName, name);
            for (auto& entry : m->value.GetArray()) {
                if (pinned && entry.IsObject() && entry.HasMember("id")) {
                    if (!placePinned(target->value, entry, alloc, where, error)) return false;
                    continue;
                }
                // The first table with the same number decides: a placeholder is overwritten where
                // it stands, so the order of tables is kept, and a filled one is an error. With no
                // match the table is appended, and a later part with that number then meets it
                // here.
                if (gamedata && name == "tables" && entry.IsObject() && entry.HasMember("number")) {
                    bool replaced = false;
                    for (auto& table : target->value.GetArray()) {
                        if (!table.IsObject() || !table.HasMember("number") || table["number"] != entry["number"])
                            continue;
                        if (!isPlaceholderTable(table)) {
                            const auto& number = entry["number"];
                            error = where + ": table " + (number.IsInt() ? std::to_string(number.GetInt()) : "?") +
                                    " is already filled in by the source or an earlier part";
                            return false;
                        }
                        table.CopyFrom(entry, alloc);
                        replaced = true;
                        break;
                    }
                    if (replaced) continue;
                }
                target->value.PushBack(rapidjson::Value(entry, alloc), alloc);
            }
        }
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    // The text is written anew in compact form, so the source's own spacing is lost once parts are
    // merged.
    json.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

} // namespace datapack
