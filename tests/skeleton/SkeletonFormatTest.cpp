// Skeleton and atlas files: what a valid file gives, and why a bad one fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "skel/Animation.h"
#include "skel/BoneData.h"
#include "skel/ClippingAttachment.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/MeshAttachment.h"
#include "skel/RegionAttachment.h"
#include "skel/SkeletonNode.h"
#include "skel/Skin.h"
#include "skel/SlotData.h"
#include "skel/Timeline.h"
#include "skeleton/SkeletonFixture.h"

namespace {

using datapack::SkeletonWriter;
using skeltest::SkeletonTest;

// Builds the skeleton the SkeletonFormatTest cases start from. The order of the calls is part of
// the contract: tests address bones, slots, skins, events and keys by position, as in /bones/1/x
// or getAttachment(2, "shape"), so new entries belong at the end of their list.
SkeletonWriter fullSkeleton() {
    SkeletonWriter w;
    w.width = 100;
    w.height = 200;
    w.bone("root").bone("arm", "root", 10, 20);
    // Index 1 is arm. Its scaleY stays unset so that the default of 1 can be checked.
    w.bones[1].rotation = 30;
    w.bones[1].scaleX = 2;
    // The arguments are slot name, bone and setup attachment. The slots get the indexes 0 to 3 in
    // this order: body, hand, shape, clip.
    w.slot("body", "root", "body").slot("hand", "arm", "hand").slot("shape", "arm", "shape").slot("clip", "root", "clip");
    // Eight digits carry alpha last: 80 is 128, so the loaded alpha is 128 / 255. The dark colour
    // below has six digits and loads as opaque.
    w.slots[1].color = "ff000080";
    w.slots[1].dark = "00ff00";
    w.slots[1].blend = "additive";
    w.region("body", "body", 20, 40).region("hand", "hand", 8, 8);
    SkeletonWriter::Attachment mesh;
    mesh.slot = "shape";
    mesh.name = "shape";
    mesh.type = "mesh";
    // Three points as x, y pairs. The uvs must have the same count of numbers, and the triangle
    // indexes must stay within 0 to 2, or the loader refuses the mesh.
    mesh.vertices = {0, 0, 10, 0, 0, 10};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.triangles = {0, 1, 2};
    w.attachment("default", mesh);
    SkeletonWriter::Attachment clip;
    clip.slot = "clip";
    clip.name = "clip";
    clip.type = "clipping";
    clip.vertices = {-5, -5, 5, -5, 5, 5, -5, 5};
    // Names a slot, not an attachment. The loader turns it into a pointer to that slot's data, so
    // the slot has to exist.
    clip.end = "hand";
    w.attachment("default", clip);
    // Same slot and attachment name as in the default skin but with another path, so a lookup of
    // "hand" in the alt skin must give the region hand_alt.
    SkeletonWriter::Attachment alt;
    alt.slot = "hand";
    alt.name = "hand";
    alt.path = "hand_alt";
    alt.width = 4;
    alt.height = 4;
    w.attachment("alt", alt);
    w.event("hit").event("step");
    // hit gets its own values while step keeps the defaults, which lets the tests tell a value
    // read from the file from a default one.
    w.events[0].intValue = 3;
    w.events[0].stringValue = "boom";
    w.events[0].audio = "hit.ogg";
    w.events[0].volume = 0.5f;

    SkeletonWriter::Animation& walk = w.animation("walk");
    // A key is time, values and a stepped flag. The middle key is the stepped one, so a flag that
    // slipped to a neighbouring key would show.
    walk.bones["arm"].rotate = {{0, {0}, false}, {0.5f, {90}, true}, {0.75f, {45}, false}};
    walk.bones["arm"].translate = {{0, {1, 2}, false}};
    walk.slots["hand"].attachment = {{0.25f, "", false}};
    // The key at 1 is the latest in walk, which is given no duration of its own, so the
    // animation's length of 1.0 comes from here.
    walk.slots["hand"].color = {{0, "ffffffff", false}, {1, "00000000", false}};
    // This key sets no int and so takes 3 from the definition of hit. The step key below sets
    // hasInt and carries its own 7.
    SkeletonWriter::EventKey hit;
    hit.time = 0.25f;
    hit.name = "hit";
    SkeletonWriter::EventKey step;
    step.time = 0.5f;
    step.name = "step";
    step.hasInt = true;
    step.intValue = 7;
    walk.events = {hit, step};
    // A draw order key has to name each of the four slots exactly once. A slot added above must be
    // added here too.
    walk.drawOrder = {{0.75f, {"hand", "body", "shape", "clip"}}};
    // The sole key is at 0, so the length of 2.5 can come only from the explicit duration.
    w.animation("idle", 2.5f).bones["root"].rotate = {{0, {5}, false}};
    return w;
}

std::string stringify(const rapidjson::Document& doc) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    // The length is passed along so that the copy does not depend on finding a terminator.
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Sets the member at pointer to a JSON fragment, or removes it when the fragment is empty.
std::string edit(const std::string& json, const std::string& pointer, const std::string& fragment) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (fragment.empty()) {
        // A path that matches nothing leaves the document unchanged. In the malformed-file tables
        // such a row then loads, and its expected failure does not come.
        rapidjson::Pointer(pointer.c_str()).Erase(doc);
    } else {
        rapidjson::Document part;
        part.Parse(fragment.c_str(), fragment.size());
        EXPECT_FALSE(part.HasParseError()) << fragment;
        // A value may not point into another document's memory. This deep copy uses the allocator
        // of doc, so it stays valid after part is destroyed at the end of the block, before the
        // text is written.
        rapidjson::Value copy(part, doc.GetAllocator());
        // Set creates members that do not exist yet, which is how tests add /future or
        // /animations/walk/ik. Numeric steps of the path index into arrays.
        rapidjson::Pointer(pointer.c_str()).Set(doc, copy);
    }
    return stringify(doc);
}

// Gives each test a written and loaded "hero" atlas plus the matching skeleton as text. A test
// usually changes a copy of json with edit() and passes it to read(), which resolves regions in
// the fixture's atlas. The files themselves keep their valid content.
class SkeletonFormatTest : public SkeletonTest {
protected:
    void SetUp() override {
        // Has to come first: it resets the engine and installs the memory file source that the
        // atlas and its page are then loaded from.
        SkeletonTest::SetUp();
        writer = fullSkeleton();
        std::string error;
        // Writes the skeleton, the atlas and the page hero.png. A fatal failure in SetUp makes the
        // test framework skip the test body, so tests may use atlas without checking it.
        ASSERT_TRUE(writer.writeFiles(skeltest::kDir, "hero", error)) << error;
        atlas.reset(skel::Atlas::load(skeltest::atlasPath("hero"), &error));
        ASSERT_TRUE(atlas) << error;
        json = writer.toJson();
    }

    // Null, with the reason, for text the runtime refuses.
    std::unique_ptr<skel::SkeletonData> read(const std::string& text, std::string* error = nullptr, float scale = 1) {
        // The reader gets a bare pointer, so the atlas must outlive the call. The fixture owns it
        // for the whole test.
        skel::SkeletonJson reader(atlas.get());
        std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(text, scale));
        // Copied out here because the reader, which holds the message, ends with this function.
        if (error) *error = reader.getError();
        return data;
    }

    SkeletonWriter writer;
    std::unique_ptr<skel::Atlas> atlas;
    std::string json;
};

// Reads the unedited text and follows the order of fullSkeleton(). The arm and hand pointers found
// early serve later as identity checks. ASSERT guards counts and pointers that the following lines
// index or dereference, EXPECT the plain values.
TEST_F(SkeletonFormatTest, ValidFileGivesItsBonesSlotsSkinsEventsAndAnimations) {
    std::string error;
    auto data = read(json, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->getWidth(), 100);
    EXPECT_EQ(data->getHeight(), 200);

    ASSERT_EQ(data->getBones().size(), 2u);
    skel::BoneData* arm = data->findBone("arm");
    ASSERT_TRUE(arm);
    // Compares addresses: the parent must be the very object in the bone list, not an equal copy.
    EXPECT_EQ(arm->getParent(), data->findBone("root"));
    EXPECT_EQ(arm->getX(), 10);
    EXPECT_EQ(arm->getY(), 20);
    EXPECT_EQ(arm->getRotation(), 30);
    EXPECT_EQ(arm->getScaleX(), 2);
    EXPECT_EQ(arm->getScaleY(), 1);

    ASSERT_EQ(data->getSlots().size(), 4u);
    skel::SlotData* hand = data->findSlot("hand");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->getIndex(), 1);
    EXPECT_EQ(hand->getBoneData(), arm);
    // Exact comparison, so the expected alpha is written as 128 / 255.0f and not as a rounded
    // decimal such as 0.502.
    EXPECT_EQ(hand->getColor(), skel::Color(1, 0, 0, 128 / 255.0f));
    EXPECT_TRUE(hand->hasDarkColor());
    EXPECT_EQ(hand->getDarkColor(), skel::Color(0, 1, 0, 1));
    EXPECT_EQ(hand->getBlendMode(), skel::BlendMode::Additive);
    EXPECT_EQ(hand->getAttachmentName(), "hand");
    EXPECT_FALSE(data->findSlot("body")->hasDarkColor());

    ASSERT_TRUE(data->getDefaultSkin());
    EXPECT_EQ(data->getDefaultSkin(), data->findSkin("default"));
    // Attachments are looked up by slot index and name. The cast also checks that the loader chose
    // the right class, since it gives null for another kind.
    auto* body = dynamic_cast<skel::RegionAttachment*>(data->getDefaultSkin()->getAttachment(0, "body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getWidth(), 20);
    EXPECT_EQ(body->getHeight(), 40);
    ASSERT_TRUE(body->getRenderData().texture);
    EXPECT_NE(body->getRenderData().texture->getKey().find("/skel/hero.png"), std::string::npos);
    // Centred on the bone, untrimmed.
    EXPECT_EQ(body->getRenderData().positions[0], eng::Vec2(-10, -20));
    // Index 2 is the corner opposite index 0. A 20 x 40 region around the origin runs from -10 to
    // 10 and from -20 to 20.
    EXPECT_EQ(body->getRenderData().positions[2], eng::Vec2(10, 20));
    auto* alt = dynamic_cast<skel::RegionAttachment*>(data->findSkin("alt")->getAttachment(1, "hand"));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->getPath(), "hand_alt");
    auto* mesh = dynamic_cast<skel::MeshAttachment*>(data->getDefaultSkin()->getAttachment(2, "shape"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getVertexCount(), 3);
    EXPECT_EQ(mesh->getTriangles().size(), 3u);
    auto* clip = dynamic_cast<skel::ClippingAttachment*>(data->getDefaultSkin()->getAttachment(3, "clip"));
    ASSERT_TRUE(clip);
    // The end slot arrives resolved, as the same object findSlot returned above.
    EXPECT_EQ(clip->getEndSlot(), hand);

    ASSERT_EQ(data->getEvents().size(), 2u);
    EXPECT_EQ(data->getEvents()[0]->getName(), "hit");
    EXPECT_EQ(data->getEvents()[0]->getIntValue(), 3);
    EXPECT_EQ(data->getEvents()[0]->getStringValue(), "boom");
    EXPECT_EQ(data->getEvents()[0]->getAudioPath(), "hit.ogg");
    EXPECT_EQ(data->getEvents()[0]->getVolume(), 0.5f);
    // step sets no volume, so this is the default.
    EXPECT_EQ(data->getEvents()[1]->getVolume(), 1.0f);

    skel::Animation* walk = data->findAnimation("walk");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->getDuration(), 1.0f) << "the last key";
    EXPECT_EQ(data->findAnimation("idle")->getDuration(), 2.5f);
    // Collects the numeric kinds to compare content and order at once. walk gives two bone
    // timelines, two slot timelines, then the events and the draw order. The casts to timelines 0
    // and 4 below rely on these positions.
    std::vector<int> kinds;
    for (skel::Timeline* t : walk->getTimelines()) kinds.push_back(static_cast<int>(t->getType()));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 4, 5, 7, 8}));
    auto* rotate = dynamic_cast<skel::RotateTimeline*>(walk->getTimelines()[0]);
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->getBoneIndex(), 1);
    EXPECT_EQ(rotate->getPropertyId(), 1) << "a rotate timeline's id is its bone";
    EXPECT_EQ(rotate->getFrameCount(), 3);
    EXPECT_EQ(rotate->getFrameTime(1), 0.5f);
    EXPECT_EQ(rotate->getLastFrameTime(), 0.75f);
    EXPECT_FALSE(rotate->isStepped(0));
    EXPECT_TRUE(rotate->isStepped(1));
    // A property id is the kind shifted left by 24 bits, combined with the index of what it
    // animates. Translate is kind 1 and arm is bone 1, giving 16777217. Rotate is kind 0, which is
    // why its id above is the bare bone index.
    EXPECT_EQ(walk->getTimelines()[1]->getPropertyId(), (1 << 24) | 1);
    // The index here is that of the slot hand, which happens to be 1 as well.
    EXPECT_EQ(walk->getTimelines()[2]->getPropertyId(), (4 << 24) | 1);
    EXPECT_TRUE(walk->hasProperty(1));
    EXPECT_TRUE(walk->hasProperty((5 << 24) | 1));
    // Id 0 would be the rotation of root. Only idle animates that, so walk must not report it.
    EXPECT_FALSE(walk->hasProperty(0));
    auto* events = dynamic_cast<skel::EventTimeline*>(walk->getTimelines()[4]);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->getFrameCount(), 2);
    // Compares addresses: the key's event must refer to the shared definition found by name.
    EXPECT_EQ(&events->getEvent(0)->getData(), data->findEvent("hit"));
    EXPECT_EQ(events->getEvent(0)->getIntValue(), 3) << "defaults from the definition";
    EXPECT_EQ(events->getEvent(1)->getIntValue(), 7) << "the key's own value";
    EXPECT_EQ(events->getEvent(1)->getTime(), 0.5f);
}

// Reads with scale 2 and compares with the values in fullSkeleton(). Positions, sizes, mesh
// vertices and translate keys double, while angles, bone scale factors and uvs stay as written.
TEST_F(SkeletonFormatTest, ScaleAppliesToLengthsOnly) {
    auto data = read(json, nullptr, 2);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->findBone("arm")->getX(), 20);
    EXPECT_EQ(data->findBone("arm")->getRotation(), 30);
    EXPECT_EQ(data->findBone("arm")->getScaleX(), 2);
    EXPECT_EQ(data->getWidth(), 200);
    auto* body = dynamic_cast<skel::RegionAttachment*>(data->getDefaultSkin()->getAttachment(0, "body"));
    EXPECT_EQ(body->getWidth(), 40);
    auto* mesh = dynamic_cast<skel::MeshAttachment*>(data->getDefaultSkin()->getAttachment(2, "shape"));
    // Index 2 is the x of the second point, 10 in the file. The uv at the same index is that
    // point's u and stays 1.
    EXPECT_EQ(mesh->getVertices()[2], 20);
    EXPECT_EQ(mesh->getRegionUVs()[2], 1) << "uvs are fractions";
    auto* translate = dynamic_cast<skel::TranslateTimeline*>(data->findAnimation("walk")->getTimelines()[1]);
    ASSERT_TRUE(translate);
    // The arguments are key and component. The file has {1, 2}, and both components are lengths.
    EXPECT_EQ(translate->getFrameValue(0, 0), 2);
    EXPECT_EQ(translate->getFrameValue(0, 1), 4);
    auto* rotate = dynamic_cast<skel::RotateTimeline*>(data->findAnimation("walk")->getTimelines()[0]);
    EXPECT_EQ(rotate->getFrameValue(1, 0), 90);
}

// Adds a member the loader does not know at the top level and in a bone, an attachment, a bone's
// timelines, a key and an animation. Each edit works on the result of the one before, so a single
// read covers them together.
TEST_F(SkeletonFormatTest, UnknownMembersAreIgnored) {
    std::string text = edit(json, "/future", R"({"anything": [1, 2, {"deep": true}]})");
    text = edit(text, "/bones/0/glow", "\"soft\"");
    text = edit(text, "/skins/0/attachments/body/body/tint", "3");
    text = edit(text, "/animations/walk/bones/arm/bend", "[]");
    text = edit(text, "/animations/walk/bones/arm/rotate/0/ease", "\"in\"");
    text = edit(text, "/animations/walk/sound", "{}");
    std::string error;
    auto data = read(text, &error);
    ASSERT_TRUE(data) << error;
    // The same six timelines as without the edits: "bend" and "sound" must not add one.
    EXPECT_EQ(data->findAnimation("walk")->getTimelines().size(), 6u);
}

// One row of a failure table, used for skeletons and atlases alike. A row changes valid text in
// one place, so the reason reported can be traced to that change.
struct BadCase {
    const char* name;
    const char* pointer; // empty for a whole-text case
    const char* fragment; // the new value; empty removes the member
    const char* expected; // in getError()
};

// Expected reasons are matched as substrings, so a message may gain context around them, but
// rewording the matched part means changing the row.
TEST_F(SkeletonFormatTest, MalformedFilesFailWithTheirReason) {
    // Some rows rest on fixture numbers. 1e39 parses as a double but exceeds the largest float,
    // about 3.4e38. Moving the first rotate key to 2 puts it after the one at 0.5. The mesh has
    // three points, so index 3 is one too far. They make six numbers, so a deform with offset 4
    // and three values would reach 7.
    const BadCase cases[] = {
        {"not JSON", "", "{", "not JSON"},
        {"root not an object", "", "[]", "must be an object"},
        {"format missing", "/format", "", "format is missing"},
        {"format unknown", "/format", "\"skel-json-2\"", "unknown format 'skel-json-2'"},
        {"format wrong type", "/format", "1", "format must be a string"},
        {"bones not an array", "/bones", "{}", "bones must be an array"},
        {"bone number as text", "/bones/1/x", "\"10\"", "bone 'arm': x must be a number"},
        {"number beyond float", "/bones/1/y", "1e39", "bone 'arm': y is out of range"},
        {"parent undefined", "/bones/1/parent", "\"nobody\"", "parent 'nobody' is not defined before it"},
        {"second root", "/bones/1/parent", "", "parent is missing"},
        {"first bone has a parent", "/bones/0/parent", "\"arm\"", "the first bone must be the root"},
        {"bone twice", "/bones/1/name", "\"root\"", "bone 'root' is defined twice"},
        {"slot not an object", "/slots/0", "5", "slots[0] must be an object"},
        {"slot bone undefined", "/slots/0/bone", "\"ghost\"", "bone 'ghost' is not defined"},
        {"slot colour not hex", "/slots/0/color", "\"ff00zz00\"", "color must be"},
        {"slot colour short", "/slots/0/color", "\"ffffff\"", "color must be"},
        {"blend unknown", "/slots/0/blend", "\"glow\"", "unknown blend 'glow'"},
        {"skin slot undefined", "/skins/0/attachments/ghost", "{}", "slot 'ghost' is not defined"},
        {"region missing from atlas", "/skins/0/attachments/body/body/path", "\"missing\"",
         "region not found in atlas: missing"},
        {"attachment type unknown", "/skins/0/attachments/body/body/type", "\"sprite\"", "unknown type 'sprite'"},
        {"attachment size as text", "/skins/0/attachments/body/body/width", "\"wide\"", "width must be a number"},
        {"triangle index past the vertices", "/skins/0/attachments/shape/shape/triangles", "[0, 1, 3]",
         "triangles[2] is not a vertex index"},
        {"uvs do not match", "/skins/0/attachments/shape/shape/uvs", "[0, 0, 1, 0, 0, 1, 1, 1]",
         "uvs must match the vertices"},
        {"too few vertices", "/skins/0/attachments/clip/clip/vertices", "[0, 0, 1, 1]", "at least three points"},
        {"clip end undefined", "/skins/0/attachments/clip/clip/end", "\"ghost\"", "end slot 'ghost' is not defined"},
        {"event int not an integer", "/events/0/int", "1.5", "int must be an integer"},
        {"animation not an object", "/animations/walk", "[]", "animation 'walk' must be an object"},
        {"animated bone undefined", "/animations/walk/bones/ghost", "{}", "bone 'ghost' is not defined"},
        {"key values count", "/animations/walk/bones/arm/rotate/0/values", "[1, 2]", "values must be an array of 1"},
        {"key values missing", "/animations/walk/bones/arm/rotate/0/values", "", "values is missing"},
        {"key value not a number", "/animations/walk/bones/arm/rotate/0/values", "[\"a\"]", "values[0] must be a number"},
        {"negative key time", "/animations/walk/bones/arm/rotate/1/time", "-1", "time must not be negative"},
        {"keys out of order", "/animations/walk/bones/arm/rotate/0/time", "2", "keys out of time order"},
        {"curve unknown", "/animations/walk/bones/arm/rotate/0/curve", "\"bezier\"", "unknown curve 'bezier'"},
        {"curve wrong type", "/animations/walk/bones/arm/rotate/0/curve", "1", "curve must be a string"},
        {"attachment key not a name", "/animations/walk/slots/hand/attachment/0/values", "[3]", "must be a name or null"},
        {"colour key not hex", "/animations/walk/slots/hand/color/0/values", "[\"fff\"]", "must be \"rrggbbaa\""},
        {"event key undefined", "/animations/walk/events/0/name", "\"ghost\"", "event 'ghost' is not defined"},
        {"draw order repeats a slot", "/animations/walk/drawOrder/0/values", "[\"hand\", \"hand\", \"shape\", \"clip\"]",
         "values must name every slot once"},
        {"deform of a region", "/animations/walk/deform", R"({"default": {"body": {"body": [{"values": []}]}}})",
         "is not a vertex attachment"},
        {"deform past the vertices", "/animations/walk/deform",
         R"({"default": {"shape": {"shape": [{"offset": 4, "values": [1, 2, 3]}]}}})", "offsets reach past"},
        {"negative duration", "/animations/walk/duration", "-1", "duration must not be negative"},
        {"ik keys not an array", "/animations/walk/ik", R"({"reach": {}})", "ik 'reach' must be an array"},
    };
    // Checks inside use EXPECT, so a failing row does not hide the ones after it. The trace adds
    // the row's name to its failures.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole-text rows bypass edit(), which parses and rewrites its input and so could not
        // produce broken JSON such as a lone brace.
        const std::string text = c.pointer[0] ? edit(json, c.pointer, c.fragment) : std::string(c.fragment);
        std::string error;
        // Must exist before the read to catch its log message. Declared in the loop so that each
        // row checks a capture of its own.
        eng::test::LogCapture log;
        auto data = read(text, &error);
        EXPECT_FALSE(data);
        EXPECT_NE(error.find(c.expected), std::string::npos) << "error: " << error;
        EXPECT_TRUE(log.contains("skeleton not loaded")) << "failures are logged";
    }
}

// Adds ik, transform and path constraint keys to walk and checks that they come back as timelines
// of kinds 9 to 13, numbered by constraint.
TEST_F(SkeletonFormatTest, DataOnlyTimelinesKeepTheirKindAndConstraintIndex) {
    std::string text = edit(json, "/animations/walk/ik", R"({"reach": [{"time": 0, "values": [1, 1]}]})");
    text = edit(text, "/animations/walk/transform", R"({"hold": [{"time": 1.5, "values": [1, 1, 0, 0]}]})");
    // These keys leave out the time, which the loader accepts. rope has three timelines and vine
    // one, so the index can be seen to count constraints and not timelines.
    text = edit(text, "/animations/walk/path",
                R"({"rope": {"position": [{"values": [0.5]}], "spacing": [{"values": [2]}], "mix": [{"values": [1, 0]}]},
                    "vine": {"mix": [{"values": [1, 1]}]}})");
    std::string error;
    auto data = read(text, &error);
    ASSERT_TRUE(data) << error;
    skel::Animation* walk = data->findAnimation("walk");
    std::vector<int> ids;
    for (skel::Timeline* t : walk->getTimelines()) {
        // Leaves out the bone, slot, event and draw order timelines walk already has, whose kinds
        // are 8 or lower.
        if (static_cast<int>(t->getType()) >= 9 && static_cast<int>(t->getType()) <= 13) ids.push_back(t->getPropertyId());
    }
    // rope is the first path constraint and gets index 0 for its three kinds. vine is the second,
    // so its mix has id (13 << 24) | 1.
    EXPECT_EQ(ids, (std::vector<int>{9 << 24, 10 << 24, 11 << 24, 12 << 24, 13 << 24, (13 << 24) | 1}));
    // The transform key at 1.5 now lies past the colour key at 1, so data-only timelines count
    // towards the length too.
    EXPECT_EQ(walk->getDuration(), 1.5f);
    EXPECT_EQ(data->getPathConstraintNames(), (std::vector<std::string>{"rope", "vine"}));
}

// Documents of the right shape with n bones, slots or keys.
std::string withBones(int n) {
    SkeletonWriter w;
    w.bone("root");
    // Starts at 1 because the root is already one of the n bones. They hang directly on the root,
    // so only the count grows.
    for (int i = 1; i < n; ++i) w.bone("b" + std::to_string(i), "root");
    return w.toJson();
}

std::string withSlots(int n) {
    SkeletonWriter w;
    w.bone("root");
    // Here n counts slots alone. They have no attachments, so the document needs no atlas region.
    for (int i = 0; i < n; ++i) w.slot("s" + std::to_string(i), "root");
    return w.toJson();
}

std::string withKeys(int n) {
    SkeletonWriter w;
    w.bone("root");
    SkeletonWriter::Animation& a = w.animation("long");
    // Split over two timelines: the cap counts keys of the whole file.
    for (int i = 0; i < n; ++i) {
        // Even keys go to scale and odd ones to rotate. With 100001 keys that is 50001 and 50000,
        // so neither list comes near the cap by itself.
        auto& list = i % 2 ? a.bones["root"].rotate : a.bones["root"].scale;
        // i / 2 is an integer division that gives both lists the times 0, 1, 2 and so on, in the
        // order the loader demands. Scale keys take two values, rotate keys one. With the wrong
        // count the load would fail for another reason.
        list.push_back({static_cast<float>(i / 2), i % 2 ? std::vector<float>{1} : std::vector<float>{1, 1}, false});
    }
    return w.toJson();
}

// The surrounding object is one level of its own, so the depth is arrays + 1. The arrays sit in a
// member the loader does not know, which leaves nesting as the sole thing to refuse.
std::string nested(int arrays) {
    return "{\"format\": \"skel-json-1\", \"extra\": " + std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}";
}

// Tests both sides of each cap with generated documents, so that an off-by-one in either direction
// fails.
TEST_F(SkeletonFormatTest, LimitsAcceptTheirMaximumAndRefuseOneMore) {
    struct Limit {
        const char* name;
        // A std::function, so that the table can hold plain functions as well as the lambda of the
        // depth row. That lambda passes n - 1 to nested(): 63 arrays inside the object make the
        // permitted 64 levels.
        std::function<std::string(int)> make;
        int maximum;
        const char* expected;
    };
    const Limit limits[] = {
        {"bones", withBones, 4096, "more than 4096 bones"},
        {"slots", withSlots, 4096, "more than 4096 slots"},
        {"keys", withKeys, 100000, "more than 100000 keys"},
        {"depth", [](int n) { return nested(n - 1); }, 64, "nesting deeper than 64"},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        std::string error;
        eng::test::LogCapture quiet;
        EXPECT_TRUE(read(limit.make(limit.maximum), &error)) << error;
        // Overwrites error, so the check below sees the message of this refusal and not the
        // outcome of the first read.
        EXPECT_FALSE(read(limit.make(limit.maximum + 1), &error));
        EXPECT_NE(error.find(limit.expected), std::string::npos) << error;
    }
}

TEST_F(SkeletonFormatTest, DeepTextInsideStringsDoesNotCountAsNesting) {
    // 200 brackets would be far past the limit of 64 if they were counted. The escaped quote puts
    // more braces behind a quote that does not end the string.
    std::string text = edit(json, "/note", "\"" + std::string(200, '[') + "\\\"{{{\"");
    std::string error;
    EXPECT_TRUE(read(text, &error)) << error;
}

TEST_F(SkeletonFormatTest, MissingFileFails) {
    skel::SkeletonJson reader(atlas.get());
    eng::test::LogCapture log;
    EXPECT_FALSE(reader.readSkeletonDataFile("/skel/nobody.json"));
    // The error holds just the reason. The path is found in the log, checked below.
    EXPECT_EQ(reader.getError(), "file not found");
    EXPECT_TRUE(log.contains("/skel/nobody.json"));
}

// ---- atlas

class AtlasFormatTest : public SkeletonTest {
protected:
    // Prepares one 64 x 32 page and an atlas that is kept as text. No atlas is loaded here, so a
    // test can still replace the page or edit the text first.
    void SetUp() override {
        SkeletonTest::SetUp();
        // Loading an atlas also loads its pages, so the picture must be in the memory files before
        // read() is called.
        files->addFile("/skel/page.png", SkeletonWriter::pagePng(64, 32));
        SkeletonWriter::Atlas a;
        a.pages.push_back({"page.png", 64, 32, ""});
        SkeletonWriter::AtlasRegion flat;
        flat.name = "flat";
        flat.x = 8;
        flat.y = 4;
        flat.width = 40;
        flat.height = 8;
        // Trim data: the untrimmed width is 42 for 40 packed. originalHeight is left unset to test
        // its default.
        flat.offsetX = 1;
        flat.originalWidth = 42;
        SkeletonWriter::AtlasRegion turned;
        turned.name = "turned";
        turned.x = 48;
        // The size is that of the upright region. Being rotated, it takes 16 x 8 on the page, from
        // x 48 to 64, right beside flat, which ends at 48.
        turned.width = 8;
        turned.height = 16;
        turned.rotate = true;
        a.regions = {flat, turned};
        json = a.toJson();
    }

    std::unique_ptr<skel::Atlas> read(const std::string& text, std::string* error = nullptr) {
        // Text has no location of its own, so the folder that page names are resolved against is
        // given here. It must match where SetUp put page.png.
        return std::unique_ptr<skel::Atlas>(skel::Atlas::loadFromText(text, "/skel/", error));
    }

    std::string json;
};

TEST_F(AtlasFormatTest, ValidAtlasLoadsItsPagesAndRegions) {
    std::string error;
    auto atlas = read(json, &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->getPages().size(), 1u);
    const skel::AtlasPage& page = *atlas->getPages()[0];
    ASSERT_TRUE(page.texture);
    EXPECT_EQ(page.texture->getKey(), "/skel/page.png");
    // The same object as in the cache, so atlases that share a page file can share its texture.
    EXPECT_EQ(page.texture.get(), eng::Director::instance()->getTextureCache()->getTextureForKey("/skel/page.png"))
        << "through the engine's cache";
    EXPECT_EQ(page.texture->getTexParameters().minFilter, eng::Texture2D::Filter::Linear);

    skel::AtlasRegion* flat = atlas->findRegion("flat");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->page, &page);
    // Texture coordinates are pixels divided by the page size. flat runs from x 8 to 8 + 40 = 48
    // and from y 4 to 4 + 8 = 12, giving u 0.125 to 0.75 and v 0.125 to 0.375.
    EXPECT_FLOAT_EQ(flat->u, 8 / 64.0f);
    EXPECT_FLOAT_EQ(flat->v, 4 / 32.0f);
    EXPECT_FLOAT_EQ(flat->u2, 48 / 64.0f);
    EXPECT_FLOAT_EQ(flat->v2, 12 / 32.0f);
    EXPECT_EQ(flat->offsetX, 1);
    EXPECT_EQ(flat->originalWidth, 42);
    EXPECT_EQ(flat->originalHeight, 8) << "defaults to the packed size";
    skel::AtlasRegion* turned = atlas->findRegion("turned");
    ASSERT_TRUE(turned);
    // Stored turned, so it takes 16 x 8 on the page.
    EXPECT_FLOAT_EQ(turned->u2, 64 / 64.0f);
    // The region ends exactly on the page's right edge, 48 + 16 = 64, and must still be accepted.
    EXPECT_FLOAT_EQ(turned->v2, 8 / 32.0f);
    EXPECT_FALSE(atlas->findRegion("ghost"));
}

TEST_F(AtlasFormatTest, FilterAndPageLifetime) {
    auto atlas = read(edit(json, "/pages/0/filter", "\"nearest\""));
    ASSERT_TRUE(atlas);
    // A bare pointer that adds no reference. It stays usable after the atlas is gone because the
    // texture cache holds the texture as well.
    eng::Texture2D* texture = atlas->getPages()[0]->texture.get();
    EXPECT_EQ(texture->getTexParameters().minFilter, eng::Texture2D::Filter::Nearest);
    EXPECT_EQ(texture->getTexParameters().magFilter, eng::Texture2D::Filter::Nearest);
    // Taken while the atlas is alive, as the base for the check that destroying it gives back
    // exactly one reference.
    const unsigned held = texture->referenceCount();
    atlas->getPages()[0]->setFilter(skel::AtlasFilter::Linear);
    EXPECT_EQ(texture->getTexParameters().minFilter, eng::Texture2D::Filter::Linear);
    atlas.reset();
    EXPECT_EQ(texture->referenceCount(), held - 1) << "the atlas held its page";
}

TEST_F(AtlasFormatTest, MalformedAtlasesFailWithTheirReason) {
    // The rows on bounds rest on the fixture's sizes. With x at 50, flat would end at 90 on a page
    // 64 wide. Turned, it would take 8 x 40 and end at y 4 + 40 = 44 on a page 32 high, though
    // upright it fits. Page 1 does not exist because pages count from 0.
    const BadCase cases[] = {
        {"not JSON", "", "{\"format\":", "not JSON"},
        {"format missing", "/format", "", "format is missing"},
        {"format unknown", "/format", "\"skel-json-1\"", "unknown format 'skel-json-1'"},
        {"pages missing", "/pages", "", "pages is missing"},
        {"pages not an array", "/pages", "{}", "pages must be an array"},
        {"page leaves its folder", "/pages/0/file", "\"../page.png\"", "unsafe file name"},
        {"page absolute", "/pages/0/file", "\"/skel/page.png\"", "unsafe file name"},
        {"page size as text", "/pages/0/width", "\"64\"", "width must be an integer"},
        {"page size zero", "/pages/0/width", "0", "size out of range"},
        {"page size too large", "/pages/0/height", "9000", "size out of range"},
        {"filter unknown", "/pages/0/filter", "\"cubic\"", "unknown filter 'cubic'"},
        {"region not an object", "/regions/0", "[]", "regions[0] must be an object"},
        {"region name missing", "/regions/0/name", "", "name is missing"},
        {"region page out of range", "/regions/0/page", "1", "no page 1"},
        {"region past the page", "/regions/0/x", "50", "'flat' lies outside its page"},
        {"region only fits unturned", "/regions/0/rotate", "true", "'flat' lies outside its page"},
        {"region size zero", "/regions/1/height", "0", "position or size out of range"},
        {"offset as text", "/regions/0/offsetX", "\"1\"", "offsetX must be a number"},
        {"rotate not a bool", "/regions/0/rotate", "1", "rotate must be true or false"},
        {"page file missing", "/pages/0/file", "\"missing.png\"", "page not loaded: missing.png"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.pointer[0] ? edit(json, c.pointer, c.fragment) : std::string(c.fragment);
        std::string error;
        eng::test::LogCapture log;
        EXPECT_FALSE(read(text, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << "error: " << error;
        EXPECT_TRUE(log.contains("atlas not loaded"));
    }
}

TEST_F(AtlasFormatTest, PageCountIsCapped) {
    std::string pages;
    // The inclusive bound makes kMaxPages + 1 entries. Each is valid and names an existing file,
    // so the count is what gets refused. The 256 in the expected message also pins the constant.
    for (int i = 0; i <= skel::Atlas::kMaxPages; ++i) pages += std::string(i ? "," : "") + R"({"file": "page.png", "width": 64, "height": 32})";
    std::string error;
    eng::test::LogCapture quiet;
    EXPECT_FALSE(read(edit(json, "/pages", "[" + pages + "]"), &error));
    EXPECT_NE(error.find("more than 256 pages"), std::string::npos) << error;
}

TEST_F(AtlasFormatTest, UndecodablePageFailsTheLoad) {
    // Replaces the good picture from SetUp. It works because no atlas has been read yet, so the
    // page is not in the texture cache.
    files->addFile("/skel/page.png", std::string("not a picture"));
    std::string error;
    eng::test::LogCapture quiet;
    EXPECT_FALSE(read(json, &error));
    // The same message as for a missing file, with the name as the atlas writes it and not the
    // full path.
    EXPECT_EQ(error, "page not loaded: page.png");
}

TEST_F(AtlasFormatTest, FilesResolvePagesBesideTheAtlas) {
    files->addFile("/skel/sub/hero.atlas.json", json);
    // A page.png also exists one folder up. The red fill and the key checked below prove that the
    // one beside the atlas was taken.
    files->addFile("/skel/sub/page.png", SkeletonWriter::pagePng(64, 32, 0xff0000ffu));
    std::string error;
    std::unique_ptr<skel::Atlas> atlas(skel::Atlas::load("/skel/sub/hero.atlas.json", &error));
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(atlas->getPages()[0]->texture->getKey(), "/skel/sub/page.png");
    EXPECT_EQ(atlas->getPages()[0]->texture->pixelAt(0, 0), eng::Color4B(255, 0, 0, 255));

    eng::test::LogCapture log;
    EXPECT_FALSE(skel::Atlas::load("/skel/none.atlas.json", &error));
    EXPECT_EQ(error, "file not found");
}

// Uses the files SetUp wrote, not the edited text. The node loads an atlas of its own from them,
// separate from the fixture's.
TEST_F(SkeletonFormatTest, NodeFromFilesOwnsItsAtlasAndFailsOnAMissingPage) {
    eng::RefPtr<skel::SkeletonNode> node(
        skel::SkeletonNode::createWithJsonFile(skeltest::jsonPath("hero"), skeltest::atlasPath("hero")));
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->getAtlas());
    EXPECT_TRUE(node->findAnimation("walk"));
    node.reset();

    // Same skeleton, its page gone: nothing is created.
    files->remove("/skel/hero.png");
    // Removing the file is not enough: the cache would still hand out the texture loaded from it.
    // Emptying the cache forces a new read, which then fails.
    eng::Director::instance()->getTextureCache()->removeAllTextures();
    eng::test::LogCapture log;
    EXPECT_FALSE(skel::SkeletonNode::createWithJsonFile(skeltest::jsonPath("hero"), skeltest::atlasPath("hero")));
    EXPECT_TRUE(log.contains("page not loaded: hero.png"));
}

} // namespace
