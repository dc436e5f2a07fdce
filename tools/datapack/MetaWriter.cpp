/*
 * Splits one asset into two pieces and a small companion that names them, either in memory or from
 * a JSON source document to disk. The disk path checks the document and both names, loads the
 * source bytes, passes them through splitAsset and writes the result, so a rejected document
 * writes nothing. The companion holds three scrambled strings in order: first piece name, second
 * piece name, and the key as a one-character string. Failures come back as false with the reason
 * in error.
 */
#include "datapack/MetaWriter.h"

#include <filesystem>
#include <limits>

#include <rapidjson/document.h>

#include "datapack/PackedWriter.h"
#include "eng/FileUtils.h"

namespace datapack {

namespace {

// Returns the folder with a trailing slash, so a relative name can be appended directly. With
// working directory "/work", "assets" gives "/work/assets/" and an empty folder gives "/work/".
std::string absoluteFolder(const std::string& folder) {
    std::string out = folder;
    if (out.empty() || out[0] != '/') {
        // The error_code form reports failure through ec instead of throwing.
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        if (ec) cwd = ".";
        out = out.empty() ? cwd : cwd + "/" + out;
    }
    if (out.back() != '/') out += '/';
    return out;
}

// The member is required and the limit is inclusive. IsUint64 refuses negatives, fractions,
// strings and even 5.0. On failure out keeps its old value.
bool readUnsigned(const rapidjson::Value& doc, const char* key, uint64_t limit, uint64_t& out, std::string& error) {
    auto it = doc.FindMember(key);
    if (it == doc.MemberEnd() || !it->value.IsUint64() || it->value.GetUint64() > limit) {
        error = std::string("split source: \"") + key + "\" must be a whole number from 0 to " + std::to_string(limit);
        return false;
    }
    out = it->value.GetUint64();
    return true;
}

} // namespace

bool isSafeRelativeName(const std::string& name) {
    return eng::FileUtils::isSafeRelativePath(name);
}

bool splitAsset(const std::vector<uint8_t>& content, const std::string& assetName, uint8_t key,
                std::size_t firstLength, SplitAsset& out, std::string& error) {
    // Cleared first, so a failed call cannot leave the result of an earlier one in out.
    out = SplitAsset();
    if (!isSafeRelativeName(assetName)) {
        error = "split: unsafe asset name \"" + assetName + "\"";
        return false;
    }
    if (firstLength > content.size()) {
        error = "split: firstLength " + std::to_string(firstLength) + " is beyond the " +
                std::to_string(content.size()) + "-byte asset " + assetName;
        return false;
    }
    SplitAsset split;
    split.firstName = "pieces/" + assetName + ".0";
    split.secondName = "pieces/" + assetName + ".1";
    // A firstLength of 0 gives an empty first piece, and one equal to the content size an empty
    // second piece.
    split.first.assign(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(firstLength));
    // XOR with the same key undoes itself: 0x41 with key 0x0F is stored as 0x4E and comes back as
    // 0x41.
    for (uint8_t& b : split.first) b = static_cast<uint8_t>(b ^ key);
    split.second.assign(content.begin() + static_cast<std::ptrdiff_t>(firstLength), content.end());

    PackedWriter companion;
    if (!companion.WriteEncryptStringUTF8(split.firstName) || !companion.WriteEncryptStringUTF8(split.secondName)) {
        error = "split: asset name too long: " + assetName;
        return false;
    }
    // One byte is always within the string limit, so the result needs no check. The explicit count
    // of 1 keeps key 0 a one-byte string instead of an empty one.
    companion.WriteEncryptStringUTF8(std::string(1, static_cast<char>(key)));
    split.companion = companion.take();
    out = std::move(split);
    return true;
}

bool compileSplitSource(const std::string& sourceJson, const std::string& sourceDir, const std::string& outputDir,
                        const std::string& outputName, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(sourceJson.c_str(), sourceJson.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "split source: not a JSON object";
        return false;
    }
    auto format = doc.FindMember("format");
    if (format == doc.MemberEnd() || !format->value.IsString() || std::string(format->value.GetString()) != "split") {
        error = "split source: \"format\" must be \"split\"";
        return false;
    }
    auto source = doc.FindMember("source");
    if (source == doc.MemberEnd() || !source->value.IsString()) {
        error = "split source: \"source\" must be a file name";
        return false;
    }
    // Taking the length explicitly keeps an embedded NUL in the name, so the check below sees the
    // whole text.
    std::string sourceName(source->value.GetString(), source->value.GetStringLength());
    if (!isSafeRelativeName(sourceName)) {
        error = "split source: unsafe source name \"" + sourceName + "\"";
        return false;
    }
    if (!isSafeRelativeName(outputName)) {
        error = "split source: unsafe output name \"" + outputName + "\"";
        return false;
    }
    // The limits passed here make the later narrowing of key to one byte lossless.
    uint64_t key = 0, firstLength = 0;
    if (!readUnsigned(doc, "key", 255, key, error) ||
        !readUnsigned(doc, "firstLength", std::numeric_limits<uint32_t>::max(), firstLength, error))
        return false;

    eng::FileUtils* files = eng::FileUtils::instance();
    std::string sourcePath = absoluteFolder(sourceDir) + sourceName;
    if (!files->exists(sourcePath)) {
        error = "split source: cannot read " + sourcePath;
        return false;
    }
    SplitAsset split;
    if (!splitAsset(files->readBytes(sourcePath), outputName, static_cast<uint8_t>(key),
                    static_cast<std::size_t>(firstLength), split, error))
        return false;

    // The companion goes last, so it never names pieces that are not there yet.
    std::string root = absoluteFolder(outputDir);
    // The first failed write stops the chain; pieces written before it stay on disk.
    if (!files->writeBytes(root + split.firstName, split.first) ||
        !files->writeBytes(root + split.secondName, split.second) ||
        !files->writeBytes(root + outputName + ".meta", split.companion)) {
        error = "split: cannot write the pieces of " + outputName + " under " + root;
        return false;
    }
    return true;
}

} // namespace datapack
