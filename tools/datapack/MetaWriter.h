#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

// One asset split for the asset layer: its ".meta" companion and the two
// pieces the companion names (names relative to the asset root).
struct SplitAsset {
    std::vector<uint8_t> companion;
    std::string firstName, secondName;
    std::vector<uint8_t> first, second;
};

// The first firstLength bytes go, XORed with key, to the first piece; the
// rest to the second. The pieces are named "pieces/<assetName>.0" and ".1".
// False with an error for an unsafe asset name or a firstLength beyond the content.
bool splitAsset(const std::vector<uint8_t>& content, const std::string& assetName, uint8_t key,
                std::size_t firstLength, SplitAsset& out, std::string& error);

// A source document {"format":"split","source":"<file under sourceDir>","key":N,"firstLength":M}:
// writes outputDir/outputName + ".meta" and the two pieces under outputDir,
// each file atomically, pieces first.
bool compileSplitSource(const std::string& sourceJson, const std::string& sourceDir, const std::string& outputDir,
                        const std::string& outputName, std::string& error);

// A name relative to its root that cannot leave it: not empty or absolute, no
// ".." component, no backslash, no NUL.
bool isSafeRelativeName(const std::string& name);

} // namespace datapack
