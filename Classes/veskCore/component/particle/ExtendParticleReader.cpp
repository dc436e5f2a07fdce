/*
 * Parses the particle data in one forward pass into an ExtendParticleFile. The version number
 * comes first and decides which sections and fields follow; nothing marks where a section begins,
 * so the order of the reads is the format itself. Counts pass through a check against the bytes
 * left before a loop or allocation uses them, and a record enters its map after the stream is
 * known not to have overrun. The first refusal travels up as false through the section methods to
 * run, which ends in finish. What was stored by then stays in the output.
 */
#include "veskCore/component/particle/ExtendParticleReader.h"

#include <algorithm>
#include <cstring>

#include "eng/Log.h"
#include "veskCore/component/InputStream.h"

namespace qk {

namespace {

constexpr int32_t kMaxRecords = 65536;
constexpr int32_t kMaxPoints = 65536;
constexpr int32_t kMaxEvents = 4096;
// Emitters directly in a layer are at depth 1. A list at depth 9 is accepted when empty, so
// emitters at depth 8 can still end their records with a child count of 0.
constexpr int kMaxEmitterDepth = 8;

// Smallest encodings, so a count can be checked against the bytes left.
constexpr std::size_t kStringBytes = 2;
constexpr std::size_t kFloatBytes = 5;

// Borrows the stream and the output for one run, so both must outlive it. The members _v and _ok
// are shared by the section methods.
class Reader {
public:
    Reader(InputStream& stream, ExtendParticleFile& out) : _s(stream), _out(out) {}

    // Version 102, for example, reads the file name not at all, then groups, particle data, zones,
    // clip textures and dynamic textures, and ends without paths. A new section needs its own
    // version gate, or older data would be read out of step.
    bool run() {
        // Starts from an empty result, so records of an earlier load can't mix with the new ones.
        _out = ExtendParticleFile();
        _v = _s.ReadJInt16();
        _out.version = _v;
        if (_v >= 105) _out.fileName = _s.ReadStringUTF8();
        if (_v >= 106 && !packs()) return finish();
        if (!groups()) return finish();
        if (!particleData()) return finish();
        if (_v >= 101 && !zones()) return finish();
        if (_v >= 102 && (!clips() || !dynamicTextures())) return finish();
        if (_v >= 103 && !paths()) return finish();
        return finish();
    }

private:
    // An overrun that no section noticed still turns the result to false here, so a short file is
    // reported even when the last count read looked valid.
    bool finish() {
        if (_s.overran()) _ok = false;
        if (!_ok) eng::log("particle.bin: stopped at byte %zu of %zu, keeping the records read", _s.position(), _s.size());
        return _ok;
    }

    // Returns false itself, so a caller can refuse and leave its section in one statement.
    bool fail(const char* what, long long n) {
        eng::log("particle.bin: refused %s count %lld", what, n);
        _ok = false;
        return false;
    }

    // A count that the remaining bytes can hold, capped.
    bool count(long long n, std::size_t minBytes, int32_t cap, const char* what, int32_t& out) {
        // The overrun test comes first because a count read past the end says nothing about the
        // data. A count of 100 rectangles at 8 bytes each, for example, needs 800 bytes left.
        if (_s.overran() || !_s.canHold(n, minBytes)) return fail(what, n);
        if (n > cap) {
            eng::log("particle.bin: %s count %lld capped at %d", what, n, cap);
            n = cap;
        }
        out = static_cast<int32_t>(n);
        return true;
    }
    bool count32(std::size_t minBytes, int32_t cap, const char* what, int32_t& out) {
        return count(_s.ReadJInt32(), minBytes, cap, what, out);
    }
    // A signed 16-bit count goes no higher than 32767, so the 65536 record cap has no effect on
    // the sections read this way. The smaller caps for timelines and path events can still apply.
    bool count16(std::size_t minBytes, int32_t cap, const char* what, int32_t& out) {
        return count(_s.ReadJInt16(), minBytes, cap, what, out);
    }
    // A record is kept only when it was read in full.
    bool complete() {
        // Callers test this between reading a record and storing it; storing first would leave a
        // half-read record in the map.
        if (!_s.overran()) return true;
        _ok = false;
        return false;
    }

    std::string str() { return _s.ReadStringUTF8(); }
    float real() { return _s.ReadJFloat(); }
    // The byte 1 is true; 0 and other values alike are false.
    bool flag() { return _s.ReadInt8() == 1; }

    // A pack is two names and a count of frame sets, each set a name and its rectangles.
    // Rectangles are collected in a local list first, so a set cut short by the end of the data
    // never reaches the pack.
    bool packs() {
        int32_t n = 0;
        if (!count32(kStringBytes * 2 + 4, kMaxRecords, "pack", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            PackedInfo pack;
            pack.name = str();
            pack.textureFile = str();
            int32_t sets = 0;
            if (!count32(kStringBytes + 4, kMaxRecords, "frame set", sets)) return false;
            for (int32_t j = 0; j < sets; ++j) {
                std::string name = str();
                int32_t rects = 0;
                if (!count32(8, kMaxPoints, "rectangle", rects)) return false;
                std::vector<eng::Rect> list;
                list.reserve(static_cast<std::size_t>(rects));
                for (int32_t k = 0; k < rects; ++k) {
                    // Each integer holds two 16-bit halves, the high one first: 0x00100020 gives x
                    // 16 and y 32, and the second integer gives width and height the same way. The
                    // shift keeps the sign of the high half, while the mask makes the low half 0
                    // to 65535.
                    const int32_t a = _s.ReadJInt32();
                    const int32_t b = _s.ReadJInt32();
                    list.emplace_back(float(a >> 16), float(a & 0xffff), float(b >> 16), float(b & 0xffff));
                }
                if (!complete()) return false;
                // A repeated name replaces the earlier set; the other maps of the file treat
                // repeated keys the same way.
                pack.frames[name] = std::move(list);
            }
            if (!complete()) return false;
            // The subscript copies the name into the map before the assignment moves pack's
            // contents, so pack.name is still valid as the key.
            _out.packs[pack.name] = std::move(pack);
        }
        return true;
    }

    bool groups() {
        int32_t n = 0;
        if (!count32(kStringBytes * 2 + kFloatBytes * 2 + 8, kMaxRecords, "group", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            ParticleGroupEditorData group;
            group.name = str();
            // Read and dropped: the string takes up room in the data, and skipping the read would
            // put x and the fields after it out of step.
            str();
            group.x = real();
            group.y = real();
            group.zOrder = _s.ReadJInt32();
            if (_v >= 103) group.pathName = str();
            int32_t layers = 0;
            if (!count32(kStringBytes * 2 + kFloatBytes * 2 + 8, kMaxRecords, "layer", layers)) return false;
            for (int32_t j = 0; j < layers; ++j) {
                ParticleLayerEditorData layer;
                layer.name = str();
                str();
                layer.x = real();
                layer.y = real();
                layer.zOrder = _s.ReadJInt32();
                if (_v >= 103) layer.pathName = str();
                // Full paths join the names with a backslash: group "fire", layer "core" and
                // emitter "spark" give "fire\core\spark". ParticleSystemExtend builds the paths of
                // its child emitters with the same separator.
                layer.fullPath = group.name + "\\" + layer.name;
                if (!emitters(layer.fullPath, layer.emitters, 1) || !complete()) return false;
                group.layers[layer.name] = std::move(layer);
            }
            if (!complete()) return false;
            _out.groups[group.name] = std::move(group);
        }
        return true;
    }

    // Reads one level of emitters and calls itself for the children that end each record. The
    // parent's path is passed down, so a child's full path is its parent's plus its own name.
    bool emitters(const std::string& parentPath, std::map<std::string, ParticleEmitterEditorData>& into, int depth) {
        int32_t n = 0;
        if (!count32(kStringBytes + kFloatBytes * 2 + 8, kMaxRecords, "emitter", n)) return false;
        // Tested after the count is read, so that only a list with something in it is refused. The
        // limit also bounds the recursion, whatever the data holds.
        if (n > 0 && depth > kMaxEmitterDepth) return fail("emitters nested too deep,", depth);
        for (int32_t i = 0; i < n; ++i) {
            ParticleEmitterEditorData e;
            e.name = str();
            e.fullPath = parentPath + "\\" + e.name;
            e.x = real();
            e.y = real();
            e.zOrder = _s.ReadJInt32();
            if (_v >= 103) e.pathName = str();
            if (!emitters(e.fullPath, e.children, depth + 1) || !complete()) return false;
            into[e.name] = std::move(e);
        }
        return true;
    }

    // Reads the timed events of an emitter or a particle. Event times are percentages, of the
    // emitter's duration or the particle's life, as the update code compares them.
    bool events(std::vector<EventData>& out, const char* what) {
        int32_t n = 0;
        if (!count32(4 + kFloatBytes * 2 + kStringBytes * 2 + 4, kMaxEvents, what, n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            EventData e;
            // Stored as a float although the data holds an integer; users turn it back with int(),
            // which is exact up to 16777216.
            e.kind = float(_s.ReadJInt32());
            e.time = real();
            e.name = str();
            e.intValue = _s.ReadJInt32();
            e.floatValue = real();
            e.text = str();
            if (!complete()) return false;
            out.push_back(std::move(e));
        }
        // The stable sort keeps events of equal time in file order, so they also fire in that
        // order.
        std::stable_sort(out.begin(), out.end(), [](const EventData& a, const EventData& b) { return a.time < b.time; });
        return true;
    }

    bool particleData() {
        int32_t n = 0;
        // The 38 bytes are a version 100 record with five empty strings and no timelines. Fields
        // of later versions are left out, because a minimum set too high would refuse valid older
        // files.
        if (!count32(kStringBytes * 4 + 30, kMaxRecords, "particle data", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            ExtendParticleData d;
            d.name = str();
            d.path = str();
            d.movementPathName = str();
            d.textureFile = str();
            if (_v >= 106) d.packName = str();
            d.deathGroupName = str();
            if (_v >= 101) d.createZoneName = str();
            d.rotationIsDir = flag();
            d.loop = flag();
            d.emitterMode = _s.ReadInt8();
            d.positionType = _s.ReadInt8();
            d.totalParticles = _s.ReadJInt32();
            d.duration = real();
            d.repeatCount = _s.ReadJInt32();
            d.zoneKind = _s.ReadInt8();
            d.edgeOnly = flag();
            d.removeOnFinish = flag();
            d.perAxisSize = flag();
            d.blendSrc = _s.ReadJInt16();
            d.blendDst = _s.ReadJInt16();
            d.continuous = flag();
            if (_v >= 101) d.unused = _s.ReadInt8();
            if (_v >= 105) {
                // The order of this array is the order of the bytes in the data; swapping two
                // entries would hand each flag to the other option.
                bool* flags[] = {&d.sharedColor, &d.sharedSize, &d.constantSize, &d.fanSpread,
                                 &d.inheritAngle, &d.inheritSpeed, &d.inheritColor};
                for (bool* f : flags) *f = flag();
            }
            if (_v >= 102) {
                d.dynamicTextureName = str();
                if (!events(d.emitterEvents, "emitter event") || !events(d.particleEvents, "particle event"))
                    return false;
            }
            int32_t lines = 0;
            if (!count16(2 + kFloatBytes * 2 + 4, ExtendParticleData::kTimeLineTypes * 16, "timeline", lines))
                return false;
            for (int32_t j = 0; j < lines; ++j) {
                const int16_t type = _s.ReadJInt16();
                ExtendParticleData::TimeLine line;
                line.extra1 = real();
                line.extra2 = real();
                int32_t points = 0;
                if (!count32(kFloatBytes * 2, kMaxPoints, "timeline point", points)) return false;
                line.points.reserve(static_cast<std::size_t>(points));
                for (int32_t k = 0; k < points; ++k) {
                    // The x is read in its own statement because C++ doesn't fix the order in
                    // which the arguments of one call are evaluated; two reads there could swap x
                    // and y.
                    const float x = real();
                    line.points.emplace_back(x, real());
                }
                if (!complete()) return false;
                // TimeLineChecker finds its segment by binary search and needs ascending x. Points
                // of equal x keep their file order, which is what makes a sudden step go the right
                // way.
                std::stable_sort(line.points.begin(), line.points.end(),
                                 [](const eng::Vec2& a, const eng::Vec2& b) { return a.x < b.x; });
                // A type outside the range is dropped only after its points were read, so the next
                // timeline still starts at the right byte. For a repeated type the last one read
                // wins.
                if (type >= 0 && type < ExtendParticleData::kTimeLineTypes) d.timelines[type] = std::move(line);
            }
            if (!complete()) return false;
            // Keyed by path and not by name, since emitters of different layers may share a name
            // and are looked up by full path.
            const std::string key = d.path;
            _out.particleData[key] = std::move(d);
        }
        return true;
    }

    bool zones() {
        int32_t n = 0;
        if (!count16(kStringBytes + 8, kMaxRecords, "create zone", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            ParticleCustomCreateZoneData zone;
            zone.name = str();
            zone.originX = _s.ReadJInt16();
            zone.originY = _s.ReadJInt16();
            int32_t points = 0;
            if (!count32(4, kMaxPoints, "zone point", points)) return false;
            zone.points.resize(static_cast<std::size_t>(points));
            // Points stay packed as they are in the data; ParticleSystemExtend::zonePoint splits
            // each into a signed x in the high half and a signed y in the low half.
            for (uint32_t& p : zone.points) p = static_cast<uint32_t>(_s.ReadInt32());
            if (!complete()) return false;
            _out.createZones[zone.name] = std::move(zone);
        }
        return true;
    }

    bool clips() {
        int32_t n = 0;
        if (!count16(kStringBytes * 2 + 8, kMaxRecords, "clip texture", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            ParticleClipTextureData clip;
            clip.name = str();
            clip.textureFile = str();
            // Taken as read, zero and negative values included; the emitter raises both to at
            // least 1 before it divides a texture by them.
            clip.columns = _s.ReadJInt32();
            clip.rows = _s.ReadJInt32();
            if (!complete()) return false;
            _out.clipTextures[clip.name] = std::move(clip);
        }
        return true;
    }

    bool dynamicTextures() {
        int32_t n = 0;
        if (!count16(kStringBytes * 2 + 6, kMaxRecords, "dynamic texture", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            ParticleDynamicTextrueData d;
            d.name = str();
            d.clipTextureName = str();
            d.mode = _s.ReadInt8();
            d.randomStart = flag();
            int32_t frames = 0;
            if (!count32(4, kMaxPoints, "frame", frames)) return false;
            // The second number of each pair is how many draws the frame lasts, as
            // stepFrameAnimation counts it.
            for (int32_t k = 0; k < frames; ++k) {
                const int16_t image = _s.ReadJInt16();
                d.frames.emplace_back(image, _s.ReadJInt16());
            }
            if (!complete()) return false;
            _out.dynamicTextures[d.name] = std::move(d);
        }
        return true;
    }

    // All values come first and then all variances, not in pairs. Rotation and scale pass 3 and
    // skew passes 2, which leaves its third entries at their defaults.
    void transform(PathTransformData& t, int values) {
        t.toOrBy = _s.ReadInt8();
        t.enabled = flag();
        t.ease = _s.ReadInt8();
        for (int i = 0; i < values; ++i) t.values[std::size_t(i)] = real();
        for (int i = 0; i < values; ++i) t.variances[std::size_t(i)] = real();
    }

    bool paths() {
        int32_t n = 0;
        if (!count16(kStringBytes + kFloatBytes * 6 + 10, kMaxRecords, "path", n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            PathData path;
            path.name = str();
            path.x = real();
            path.y = real();
            path.z = real();
            path.xVar = real();
            path.yVar = real();
            path.zVar = real();
            path.repeatForever = flag();
            path.repeatCount = _s.ReadJInt32();
            path.ease = _s.ReadInt8();
            if (_v >= 104) path.reRandomise = flag();
            int32_t points = 0;
            // Per point: 11 single bytes, 36 floats (2 durations, 18 for the move, 16 for the
            // three transforms) and a 2-byte event count, 11 + 180 + 2 = 193. Adding a field to
            // the point must change this sum too.
            constexpr std::size_t kPointBytes = 11 + kFloatBytes * 36 + 2;
            if (!count32(kPointBytes, kMaxPoints, "path point", points)) return false;
            for (int32_t k = 0; k < points; ++k) {
                PathPointData p;
                p.moveKind = _s.ReadInt8();
                p.duration = real();
                p.durationVar = real();
                p.moveEase = _s.ReadInt8();
                for (float& m : p.move) m = real();
                transform(p.rotation, 3);
                transform(p.scale, 3);
                transform(p.skew, 2);
                int32_t events = 0;
                if (!count16(4 + kStringBytes * 2 + 4 + kFloatBytes, kMaxEvents, "path event", events)) return false;
                // Path events carry no time of their own, so they are neither given one nor sorted
                // and stay in file order.
                for (int32_t e = 0; e < events; ++e) {
                    EventData event;
                    event.kind = float(_s.ReadJInt32());
                    event.name = str();
                    event.intValue = _s.ReadInt32();
                    event.floatValue = real();
                    event.text = str();
                    p.events.push_back(std::move(event));
                }
                if (!complete()) return false;
                path.points.push_back(std::move(p));
            }
            if (!complete()) return false;
            _out.paths[path.name] = std::move(path);
        }
        return true;
    }

    InputStream& _s;
    ExtendParticleFile& _out;
    int16_t _v = 0;
    // Starts true and is only ever cleared, so a failure in one section can't be undone by a later
    // one.
    bool _ok = true;
};

} // namespace

bool readExtendParticleFile(InputStream& stream, ExtendParticleFile& out) { return Reader(stream, out).run(); }

} // namespace qk
