#pragma once

#include <memory>
#include <string>

namespace skel {

class Atlas;
class AttachmentLoader;
class SkeletonData;

// Reads "skel-json-1" skeleton files.
//
// Key values: rotate [degrees], translate [x, y] and shear [x, y] are added
// to the setup pose, scale [x, y] multiplies it; attachment [name or null];
// color ["rrggbbaa"]; twoColor ["rrggbbaa", "rrggbb"]; deform [offsets...]
// with an optional "offset" (the first vertex coordinate they start at);
// drawOrder [slot names, back to front] or [] for the setup order; ik
// [mix, bendDirection], transform [rotate, translate, scale, shear mixes],
// path position [p], spacing [s] and mix [rotate, translate].
class SkeletonJson {
public:
    static constexpr int kMaxBones = 4096;
    static constexpr int kMaxSlots = 4096;
    static constexpr int kMaxKeys = 100000;
    static constexpr int kMaxDepth = 64;
    // Not named by the format; they keep a hostile file small all the same.
    static constexpr int kMaxSkins = 4096;
    static constexpr int kMaxEvents = 4096;
    static constexpr int kMaxAnimations = 4096;
    static constexpr int kMaxAttachments = 100000;
    static constexpr int kMaxVertexValues = 65536;

    // Region and mesh attachments come from the atlas, which must outlive the data.
    explicit SkeletonJson(const Atlas* atlas);
    // The loader stays the caller's.
    explicit SkeletonJson(AttachmentLoader* loader);
    ~SkeletonJson();
    SkeletonJson(const SkeletonJson&) = delete;
    SkeletonJson& operator=(const SkeletonJson&) = delete;

    // Null (logged) on any failure, with the reason in getError(). The caller owns the data.
    SkeletonData* readSkeletonDataFile(const std::string& path, float scale = 1.0f);
    SkeletonData* readSkeletonData(const std::string& json, float scale = 1.0f);

    const std::string& getError() const { return _error; }

private:
    SkeletonData* readSkeletonData(const std::string& json, float scale, const std::string& label);

    std::unique_ptr<AttachmentLoader> _ownLoader;
    AttachmentLoader* _loader;
    std::string _error;
};

} // namespace skel
