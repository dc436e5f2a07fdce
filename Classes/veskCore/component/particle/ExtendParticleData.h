#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eng/Math.h"

namespace qk {

// Records of "ParticleEx/particle.bin", as read.

// A timed event; time is a percentage of the time base (0 for path events).
struct EventData {
    float kind = 0;
    float time = 0;
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string text;
};

struct ExtendParticleData {
    struct TimeLine {
        std::vector<eng::Vec2> points; // x percent of the time base, y the value
        float extra1 = 0;
        float extra2 = 0;
    };
    static constexpr int kTimeLineTypes = 66;

    std::string name;
    std::string path;
    std::string movementPathName;
    std::string textureFile;
    std::string packName;
    std::string deathGroupName;
    std::string createZoneName;
    std::string dynamicTextureName;
    int8_t emitterMode = 0;
    int8_t positionType = 0;
    int8_t zoneKind = 0;
    bool edgeOnly = false;
    int32_t totalParticles = 20;
    float duration = 1.0f;
    bool rotationIsDir = false;
    int16_t blendSrc = 0;
    int16_t blendDst = 0;
    bool loop = true;
    int32_t repeatCount = 1;
    bool removeOnFinish = false;
    bool perAxisSize = false;
    bool continuous = true;
    int8_t unused = 0;
    bool sharedColor = false, sharedSize = false, constantSize = false, fanSpread = false;
    bool inheritAngle = false, inheritSpeed = false, inheritColor = false;
    std::vector<EventData> emitterEvents;
    std::vector<EventData> particleEvents;
    std::map<int, TimeLine> timelines;
};

struct PackedInfo {
    std::string name;
    std::string textureFile;
    std::map<std::string, std::vector<eng::Rect>> frames;
};

struct ParticleCustomCreateZoneData {
    std::string name;
    int16_t originX = 0;
    int16_t originY = 0;
    std::vector<uint32_t> points; // x in the high 16 bits, y in the low
};

struct ParticleClipTextureData {
    std::string name;
    std::string textureFile;
    int32_t columns = 1;
    int32_t rows = 1;
};

struct ParticleDynamicTextrueData {
    std::string name;
    std::string clipTextureName;
    int8_t mode = 0;
    bool randomStart = false;
    std::vector<std::pair<int16_t, int16_t>> frames; // image index, drawn frames
};

// A rotation, scale or skew part of a path point (skew uses two of the three).
struct PathTransformData {
    int8_t toOrBy = 0;
    bool enabled = false;
    int8_t ease = 0;
    std::array<float, 3> values{};
    std::array<float, 3> variances{};
};

struct PathPointData {
    enum MoveKind : int8_t { MoveBy = 0, BezierBy = 1 };
    int8_t moveKind = 0;
    float duration = 0;
    float durationVar = 0;
    int8_t moveEase = 0;
    // end x, y, z; their variances; control 1 x, y, z; variances; control 2 x, y, z; variances
    std::array<float, 18> move{};
    PathTransformData rotation, scale, skew;
    std::vector<EventData> events;
};

struct PathData {
    std::string name;
    float x = 0, y = 0, z = 0, xVar = 0, yVar = 0, zVar = 0;
    bool repeatForever = false;
    int32_t repeatCount = 1;
    int8_t ease = 0;
    bool reRandomise = false;
    std::vector<PathPointData> points;
};

struct ParticleEmitterEditorData {
    std::string name, fullPath, pathName;
    float x = 0, y = 0;
    int32_t zOrder = 0;
    std::map<std::string, ParticleEmitterEditorData> children;
};

struct ParticleLayerEditorData {
    std::string name, fullPath, pathName;
    float x = 0, y = 0;
    int32_t zOrder = 0;
    std::map<std::string, ParticleEmitterEditorData> emitters;
};

struct ParticleGroupEditorData {
    std::string name, pathName;
    float x = 0, y = 0;
    int32_t zOrder = 0;
    std::map<std::string, ParticleLayerEditorData> layers;
};

// Everything the file holds, in its maps.
struct ExtendParticleFile {
    int16_t version = 106;
    std::string fileName;
    std::map<std::string, PackedInfo> packs;
    std::map<std::string, ParticleGroupEditorData> groups;
    std::map<std::string, ExtendParticleData> particleData;
    std::map<std::string, ParticleCustomCreateZoneData> createZones;
    std::map<std::string, ParticleClipTextureData> clipTextures;
    std::map<std::string, ParticleDynamicTextrueData> dynamicTextures;
    std::map<std::string, PathData> paths;
};

} // namespace qk
