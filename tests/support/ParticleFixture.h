#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datapack/ParticleExWriter.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"

namespace testsupport {

// Particle data for tests, loaded through the file's writer and the game's reader.
struct ParticleFixture {
    qk::ExtendParticleFile file;

    static qk::ExtendParticleData::TimeLine line(std::initializer_list<std::pair<float, float>> points) {
        qk::ExtendParticleData::TimeLine t;
        for (const auto& [x, y] : points) t.points.emplace_back(x, y);
        return t;
    }
    static qk::ExtendParticleData::TimeLine constant(float v) { return line({{0, v}, {100, v}}); }

    // An emitter that keeps count particles of the given life, standing still
    // unless speed is set, at the emitter's place.
    static qk::ExtendParticleData emitter(const std::string& path, float duration, float count, float life) {
        qk::ExtendParticleData d;
        d.path = path;
        d.name = path;
        d.duration = duration;
        d.totalParticles = int32_t(count);
        d.timelines[0] = constant(count);
        d.timelines[1] = constant(life);
        d.timelines[9] = constant(100);
        d.timelines[24] = constant(8);
        d.timelines[26] = constant(8);
        d.timelines[28] = constant(1);
        return d;
    }

    // A group of one layer "main" holding the emitters (their paths are "group\main\<name>").
    qk::ExtendParticleFile& group(const std::string& name, std::vector<std::pair<std::string, qk::ExtendParticleData>> emitters) {
        qk::ParticleGroupEditorData& g = file.groups[name];
        g.name = name;
        qk::ParticleLayerEditorData& layer = g.layers["main"];
        layer.name = "main";
        layer.fullPath = name + "\\main";
        int z = 0;
        for (auto& [emitterName, data] : emitters) {
            qk::ParticleEmitterEditorData& e = layer.emitters[emitterName];
            e.name = emitterName;
            e.fullPath = layer.fullPath + "\\" + emitterName;
            e.zOrder = z++;
            data.path = e.fullPath;
            file.particleData[data.path] = data;
        }
        return file;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        std::string error;
        datapack::writeParticleEx(file, out, error);
        return out;
    }

    // Into the manager; false when the reader refused the bytes.
    bool load() const {
        const std::vector<uint8_t> data = bytes();
        qk::InputStream stream(data.data(), data.size());
        qk::ExtendParticleDataManager::getInstance()->clear();
        return qk::ExtendParticleDataManager::getInstance()->initWithStream(stream);
    }
};

} // namespace testsupport
