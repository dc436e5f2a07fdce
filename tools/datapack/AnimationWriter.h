#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datapack {

// The animation files: a frame clip's "ANIMATION/<name>.actor", a skeleton's
// action list "ANIMATION/<name>.sp" and the packed images "vfs/<name>.bin".
// A struct per file, its writer, its JSON source and a dump through the
// game's own reader.

struct SpineActionsFile {
    struct Action {
        std::string name;
        std::array<int16_t, 4> attack{};    // x1, y1, x2, y2
        std::array<int16_t, 4> collision{}; // x1, y1, x2, y2
    };
    std::vector<Action> actions;
};

struct ActorFile {
    struct Image {
        std::string name;               // under "vfs/"
        std::vector<std::string> suits; // under "vfs/", without ".png"
    };
    struct Module {
        int image = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Placement {
        int kind = 0;
        int module = 0;
        int x = 0, y = 0;
        int transform = -1;
    };
    struct Frame {
        int collisionBox = 0, attackBox = 0;
        std::vector<Placement> layers;
    };
    struct Zone {
        int key = 0, x = 0, y = 0, width = 0, height = 0;
    };
    struct ActionFrame {
        int frame = 0;
        int duration = 1; // ticks
        int sound = -1;
        std::array<int16_t, 4> base{};
        std::vector<std::pair<int16_t, int16_t>> custom; // key, value
        std::vector<Zone> zones;
    };
    struct Action {
        std::vector<ActionFrame> frames;
    };
    struct Transform {
        int rotation = 0;
        int scaleX = 100, scaleY = 100; // hundredths
        uint32_t argb = 0xffffffffu;
    };
    std::vector<Image> images;
    std::vector<Module> modules;
    std::vector<Frame> frames;
    std::vector<Action> actions;
    std::vector<std::array<int16_t, 4>> collisionBoxes, attackBoxes; // x1, y1, x2, y2
    std::vector<Transform> transforms;
};

bool writeSpineActions(const SpineActionsFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeActor(const ActorFile& file, std::vector<uint8_t>& out, std::string& error);
// Kind 1 keeps the PNG whole; kind 0 drops its signature and closing IEND chunk.
bool writePackedImage(const std::vector<uint8_t>& png, int kind, std::vector<uint8_t>& out, std::string& error);

// "actor", "spineactions" and "packedimage" (a one-colour picture of a size:
// "kind", "width", "height", "color" as "rrggbbaa").
bool isAnimationFormat(const std::string& format);
bool animationFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error);

// ".actor", ".sp" and ".bin" files under a "vfs" folder, by name.
bool isAnimationFile(const std::string& path);
bool dumpAnimationFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
