/*
 * Writes particle files from a fixture, reads them back and checks what survives. A fixture with a
 * record of each kind is written in the format versions 100 to 106, where the version decides
 * which sections and fields are stored. Further tests look at the raw byte order, cut the data at
 * every length, plant bad counts and pass the data through JSON. The round trips compare written
 * bytes, which covers whatever the writer stores and not just the fields named in a check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datapack/PackedWriter.h"
#include "datapack/ParticleExWriter.h"
#include "eng/Log.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/particle/ExtendParticleReader.h"
#include "support/ParticleFixture.h"

namespace {

using testsupport::ParticleFixture;

// One record of every kind, with every field a later version adds.
ParticleFixture everything(int16_t version) {
    ParticleFixture f;
    f.file.version = version;
    f.file.fileName = "fx";
    qk::ExtendParticleData d = ParticleFixture::emitter("", 2, 10, 1);
    d.packName = "pack";
    d.createZoneName = "zone";
    d.dynamicTextureName = "anim";
    d.fanSpread = true;
    d.emitterEvents.push_back({1, 50, "spark", 3, 0.5f, ""});
    // d is copied into the list here, so its fields must be complete by now.
    f.group("fx", {{"e", d}});
    // Must follow group(), which creates the layer "main" and the emitter "e". The names link the
    // records: the path, pack, zone and texture named by the group and the emitter are the map
    // keys filled in below.
    f.file.groups["fx"].pathName = "wander";
    f.file.groups["fx"].layers["main"].emitters["e"].children["child"].name = "child";
    f.file.groups["fx"].layers["main"].emitters["e"].children["child"].fullPath = "fx\\main\\e\\child";
    // Four different numbers, so a swapped pair of coordinates would show in the checks.
    f.file.packs["pack"] = {"pack", "p.png", {{"anim", {eng::Rect(2, 3, 16, 8)}}}};
    f.file.createZones["zone"] = {"zone", 4, -4, {0x0001fffeu}};
    f.file.clipTextures["clip"] = {"clip", "c.png", 4, 2};
    f.file.dynamicTextures["anim"] = {"anim", "clip", 1, false, {{0, 2}, {1, 3}}};
    qk::PathData path;
    path.name = "wander";
    path.reRandomise = true;
    qk::PathPointData point;
    point.duration = 1;
    // The four bytes of 0x01020304 differ, which lets a test recognise their order in the file.
    point.events.push_back({1, 0, "spark", 0x01020304, 0, ""});
    path.points.push_back(point);
    f.file.paths["wander"] = path;
    return f;
}

// Returns the file even when the read fails, so callers can inspect what was kept; ok tells the
// two outcomes apart.
qk::ExtendParticleFile read(const std::vector<uint8_t>& bytes, bool& ok) {
    qk::InputStream stream(bytes.data(), bytes.size());
    qk::ExtendParticleFile out;
    ok = qk::readExtendParticleFile(stream, out);
    return out;
}

} // namespace

TEST(ParticleReaderTest, EachVersionReadsWhatItHoldsAndNothingItDoesNot) {
    struct Case {
        int16_t version;
        bool packs, zones, events, textures, paths, flags105;
    };
    // Zones start at 101, events and textures at 102, paths at 103, fanSpread at 105 and packs at
    // 106. Version 104 looks like 103 here, since what it adds, reRandomise, has no column and is
    // checked by number below.
    const Case cases[] = {
        {100, false, false, false, false, false, false}, {101, false, true, false, false, false, false},
        {102, false, true, true, true, false, false},    {103, false, true, true, true, true, false},
        {104, false, true, true, true, true, false},     {105, false, true, true, true, true, true},
        {106, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<uint8_t> bytes = everything(c.version).bytes();
        ASSERT_FALSE(bytes.empty());
        bool ok = false;
        const qk::ExtendParticleFile f = read(bytes, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(f.version, c.version);
        ASSERT_EQ(f.particleData.count("fx\\main\\e"), 1u);
        const qk::ExtendParticleData& d = f.particleData.at("fx\\main\\e");
        EXPECT_EQ(d.timelines.size(), 6u);
        EXPECT_EQ(f.groups.at("fx").layers.at("main").emitters.at("e").children.count("child"), 1u);
        EXPECT_EQ(f.packs.size(), c.packs ? 1u : 0u);
        // The emitter's reference goes together with the section: before 106 there are no packs,
        // and packName must be empty too.
        EXPECT_EQ(d.packName.empty(), !c.packs);
        EXPECT_EQ(f.createZones.size(), c.zones ? 1u : 0u);
        EXPECT_EQ(d.emitterEvents.size(), c.events ? 1u : 0u);
        EXPECT_EQ(f.dynamicTextures.size(), c.textures ? 1u : 0u);
        EXPECT_EQ(f.paths.size(), c.paths ? 1u : 0u);
        EXPECT_EQ(f.groups.at("fx").pathName.empty(), !c.paths);
        EXPECT_EQ(d.fanSpread, c.flags105);
        // The count comes first because at() would throw for versions below 103, which have no
        // paths.
        EXPECT_EQ(f.paths.count("wander") && f.paths.at("wander").reRandomise, c.version >= 104);
        // What was read writes back to the same bytes.
        ParticleFixture again;
        // Copies the version along with the data, so the writer leaves out the same sections as
        // the first time.
        again.file = f;
        EXPECT_EQ(again.bytes(), bytes);
    }
}

TEST(ParticleReaderTest, PathEventIntsAndZonePointsAreLittleEndianAndPackRectsSplitInHalves) {
    const std::vector<uint8_t> bytes = everything(106).bytes();
    const std::vector<uint8_t> little = {0x04, 0x03, 0x02, 0x01};
    // Lowest byte first, 0x01020304 is stored as 04 03 02 01. The search accepts the run at any
    // position, so the test does not depend on offsets.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), little.begin(), little.end()), bytes.end());
    const std::vector<uint8_t> zone = {0xfe, 0xff, 0x01, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), zone.begin(), zone.end()), bytes.end());
    bool ok = false;
    const qk::ExtendParticleFile f = read(bytes, ok);
    EXPECT_EQ(f.paths.at("wander").points.at(0).events.at(0).intValue, 0x01020304);
    EXPECT_EQ(f.createZones.at("zone").points.at(0), 0x0001fffeu);
    EXPECT_EQ(f.createZones.at("zone").originY, -4);
    const eng::Rect r = f.packs.at("pack").frames.at("anim").at(0);
    EXPECT_EQ(r.origin.x, 2);
    EXPECT_EQ(r.origin.y, 3);
    EXPECT_EQ(r.size.width, 16);
    EXPECT_EQ(r.size.height, 8);
}

TEST(ParticleReaderTest, CutDataKeepsTheRecordsReadInFull) {
    ParticleFixture f;
    f.file.version = 106;
    f.group("a", {{"e", ParticleFixture::emitter("", 1, 5, 1)}});
    f.group("b", {{"e", ParticleFixture::emitter("", 1, 5, 1)}});
    const std::vector<uint8_t> bytes = f.bytes();
    eng::test::LogCapture log;
    // Guards against an empty success: a reader that returned no groups at all would pass every
    // check inside the loop.
    std::size_t wholeGroups = 0;
    // Tries each proper prefix, from no bytes to all but the last, so every read here must fail.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        bool ok = true;
        const qk::ExtendParticleFile got = read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)), ok);
        ASSERT_FALSE(ok) << cut;
        // A group that was cut partway must be missing altogether; those present have their layer
        // and emitter.
        for (const auto& [name, g] : got.groups) {
            EXPECT_EQ(g.layers.size(), 1u) << cut;
            EXPECT_EQ(g.layers.at("main").emitters.size(), 1u) << cut;
        }
        for (const auto& [path, d] : got.particleData) EXPECT_EQ(d.timelines.size(), 6u) << cut;
        wholeGroups = std::max(wholeGroups, got.groups.size());
    }
    // Both groups are complete in at least one of the failed reads, so a later break does not
    // discard them.
    EXPECT_EQ(wholeGroups, 2u);
    EXPECT_TRUE(log.contains("particle.bin: stopped at byte"));
}

TEST(ParticleReaderTest, NegativeAndImpossibleCountsStopTheRead) {
    struct Case {
        const char* name;
        int32_t groups;
    };
    // 1 << 30 asks for 1073741824 groups, while only 64 bytes follow the count.
    const Case cases[] = {{"negative", -1}, {"more than the bytes left", 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        datapack::PackedWriter w;
        w.WriteJInt16(100);
        w.WriteJInt32(c.groups);
        // Leaves bytes to read after the count, so the negative one is not refused merely because
        // the data has ended.
        for (int i = 0; i < 64; ++i) w.WriteInt8(0);
        eng::test::LogCapture log;
        bool ok = true;
        const qk::ExtendParticleFile got = read(w.bytes(), ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(got.groups.empty());
        // The log text separates a refused count from a read that ran out of data later on.
        EXPECT_TRUE(log.contains("refused group count"));
    }
}

TEST(ParticleReaderTest, DumpAndSourceRoundTrip) {
    // Version 106 stores all the sections, so the JSON form has to carry each of them.
    const ParticleFixture f = everything(106);
    const std::string json = datapack::particleExToJson(f.file);
    qk::ExtendParticleFile back;
    std::string error;
    ASSERT_TRUE(datapack::particleExFromJson(json, back, error)) << error;
    ParticleFixture again;
    again.file = back;
    // Comparing the written files needs no equality operators on the data types.
    EXPECT_EQ(again.bytes(), f.bytes());
}
