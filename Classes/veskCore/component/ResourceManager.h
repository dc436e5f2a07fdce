#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "veskCore/component/SingletonT.h"

// The files of "resourceConfig.json" that the cover form loads over several
// frames, one list per kind.
class ResourceManager : public qk::SingletonT<ResourceManager> {
public:
    enum Kind : int {
        kJson = 0, kPlist, kXml, kZip, kMusic, kSound, kSfx, kPng, kJpg, kPvr, kSkeleton, kTexture,
    };
    static constexpr int kKindCount = 12;
    // Most files one list keeps; a longer list is cut (logged).
    static constexpr std::size_t kMaxFilesPerKind = 4096;
    // The member names, by kind.
    static const char* kindName(int kind);

    using FrameLoader = std::function<void(const std::string& file, int kind)>;

    // Adds to the lists; a missing or malformed file adds nothing (logged).
    bool loadResourceConfig(const std::string& path);
    bool loadResourceConfigFromText(const std::string& text);
    // Every listed file with its kind, kind by kind in list order.
    void initFrameLoader(const FrameLoader& loader) const;
    // Empty for a kind out of range.
    const std::vector<std::string>& getFiles(int kind) const;
    void clear();

private:
    friend class qk::SingletonT<ResourceManager>;
    ResourceManager() = default;

    std::array<std::vector<std::string>, kKindCount> _files;
};
