// The skeleton node in a running scene: what it records each frame, when it
// updates, and how its listeners are called.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/Bone.h"
#include "skel/Event.h"
#include "skel/EventData.h"
#include "skel/Skeleton.h"
#include "skel/Skin.h"
#include "skel/SkeletonNode.h"
#include "skel/Slot.h"
#include "skel/SlotData.h"
#include "skeleton/SkeletonFixture.h"
#include "support/RunningSceneTest.h"

namespace {

using datapack::SkeletonWriter;
using skel::EventType;
using skel::SkeletonNode;
using skel::TrackEntry;
using Lines = std::vector<std::string>;

// Builds the one skeleton that the fixture loads for its tests, with a slot for each drawing case.
// The slot empty names no attachment, ghost hangs on a bone that a test can switch off, and hat
// names an attachment that only the alt skin holds. Other code picks slots and attachments by
// index, so adding one in the middle shifts those picks.
SkeletonWriter nodeSkeleton() {
    SkeletonWriter w;
    w.width = 50;
    w.height = 60;
    w.bone("root").bone("arm", "root", 100, 0).bone("hidden", "root");
    w.slot("back", "root", "back").slot("clip", "root", "clip").slot("mid", "arm", "mid").slot("empty", "root");
    w.slot("ghost", "hidden", "ghost").slot("front", "root", "front").slot("shape", "root", "shape").slot("hat", "root", "hat");
    // Index 5 is front, counting from back at 0. Its alpha 80 is 128/255, close to one half, which
    // the colour test relies on for its premultiplied result of 128.
    w.slots[5].color = "ffffff80";
    w.slots[5].blend = "additive";
    w.region("back", "back", 20, 10).region("mid", "mid", 10, 10).region("ghost", "ghost").region("front", "front");
    // Index 0 holds only while the back region is the first attachment added to the default skin.
    // Green 80 gives the 128 seen in the colour table.
    w.skins[0].attachments[0].color = "ff8000ff"; // back
    SkeletonWriter::Attachment clip;
    clip.slot = "clip";
    clip.name = "clip";
    clip.type = "clipping";
    clip.vertices = {0, 0, 40, 0, 40, 40};
    // The end slot is still inside the clip: mid is drawn clipped, and the clip is popped before
    // empty, the slot after it.
    clip.end = "mid";
    w.attachment("default", clip);
    SkeletonWriter::Attachment mesh;
    mesh.slot = "shape";
    mesh.name = "shape";
    mesh.type = "mesh";
    mesh.vertices = {0, 0, 10, 0, 0, 10};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.triangles = {0, 1, 2};
    w.attachment("default", mesh);
    // Same slot and name as the default front but another path, so the recorded path tells which
    // skin supplied the attachment.
    SkeletonWriter::Attachment alt;
    alt.slot = "front";
    alt.name = "front";
    alt.path = "front_alt";
    w.attachment("alt", alt);
    SkeletonWriter::Attachment hat;
    hat.slot = "hat";
    hat.name = "hat";
    w.attachment("alt", hat);
    w.event("ping");
    // The event sits halfway through the loop. At 1/60 s a frame it fires around frame 15 and the
    // loop completes at frame 30, and the listener tests choose their frame counts from this.
    w.animation("loop", 0.5f).events = {{0.25f, "ping", false, 0, ""}};
    w.animation("once", 0.25f);
    // The exact reverse of the setup order, keyed at time 0 so that the first frame after the
    // animation is set already shows it.
    w.animation("reverse", 0.1f).drawOrder = {{0, {"hat", "shape", "front", "ghost", "empty", "mid", "clip", "back"}}};
    return w;
}

// Records its hooks, and draws a marker where the game would draw its slot nodes.
class HookedNode : public SkeletonNode {
public:
    static HookedNode* create(skel::SkeletonData* data) {
        return eng::finishCreate(new (std::nothrow) HookedNode(), [&](HookedNode* n) { return n->initWithData(data, false); });
    }

    Lines hooks;

protected:
    // Runs before the clip is pushed, so the depth noted here is that of the surroundings: 0 for
    // the only clip in this skeleton.
    void onClipStart(eng::Renderer& renderer, const eng::Mat4&, uint32_t, skel::Slot* slot) override {
        hooks.push_back("clip start " + slot->getData().getName() + " depth " + std::to_string(renderer.clipDepth()));
    }
    // Runs after the slot's own drawing and also for slots that draw nothing. The marker goes
    // through the renderer while any clip is still in force, so its recorded clips show whether
    // game nodes hung on this slot would be clipped too.
    void onSlotDrawn(eng::Renderer& renderer, const eng::Mat4&, uint32_t, skel::Slot* slot) override {
        hooks.push_back(slot->getData().getName() + " depth " + std::to_string(renderer.clipDepth()));
        eng::DrawCommand marker;
        marker.kind = eng::DrawCommand::Kind::Rect;
        marker.nodeName = "after " + slot->getData().getName();
        renderer.addCommand(marker);
    }
};

class SkeletonNodeTest : public testsupport::RunningSceneTest {
protected:
    // The memory files must be in place before the load. A failed load is a fatal failure in
    // SetUp, so the test body does not run with null data.
    void SetUp() override {
        RunningSceneTest::SetUp();
        skel::resetForTests();
        skeltest::useMemoryFiles();
        loaded = skeltest::load(nodeSkeleton(), "node");
        ASSERT_TRUE(loaded.data) << loaded.error;
    }
    // The scene goes down first because its nodes were created from a raw pointer to loaded.data.
    // Only then is the data released and the library's shared state reset.
    void TearDown() override {
        RunningSceneTest::TearDown();
        loaded = skeltest::Loaded();
        skel::resetForTests();
    }

    // Places the node at (200, 100), so an expected scene position is the skeleton's own position
    // plus that offset. The scene holds the node and the caller gets a plain pointer.
    SkeletonNode* addSkeleton() {
        SkeletonNode* node = SkeletonNode::createWithData(loaded.data.get());
        node->setPosition(200, 100);
        scene->addChild(node);
        return node;
    }

    // Runs one frame of 1/60 s and returns a reference to the renderer's record, not a copy.
    // Finish with the record, and with pointers from slotCommand, before calling this again.
    const eng::FrameRecord& frame() {
        eng::Director::instance()->runFrame(1 / 60.0f);
        return eng::Director::instance()->getRenderer()->lastFrame();
    }

    // Lists slot/attachment pairs in recorded order, keeping only quads and meshes so that markers
    // and other nodes' commands do not disturb the comparison.
    static Lines skeletonCommands(const eng::FrameRecord& record) {
        Lines out;
        for (const eng::DrawCommand& c : record.commands) {
            if (c.kind == eng::DrawCommand::Kind::SkeletonQuad || c.kind == eng::DrawCommand::Kind::Mesh) {
                out.push_back(c.detail("slot") + "/" + c.detail("attachment"));
            }
        }
        return out;
    }

    // Returns the first command recorded for the slot, or null if it drew nothing. The pointer
    // leads into the record, so it is good only as long as the record is.
    static const eng::DrawCommand* slotCommand(const eng::FrameRecord& record, const std::string& slot) {
        auto found = record.find([&](const eng::DrawCommand& c) { return c.detail("slot") == slot; });
        return found.empty() ? nullptr : found.front();
    }

    skeltest::Loaded loaded;
};

TEST_F(SkeletonNodeTest, DrawsAttachedSlotsInDrawOrder) {
    SkeletonNode* node = addSkeleton();
    // Switches off the bone of ghost, which otherwise has an attachment and would be drawn.
    node->findBone("hidden")->setActive(false);
    const eng::FrameRecord& record = frame();
    EXPECT_EQ(skeletonCommands(record), (Lines{"back/back", "mid/mid", "front/front", "shape/shape"}))
        << "no attachment, an inactive bone, a clip and an attachment no skin has draw nothing";

    const eng::DrawCommand* back = slotCommand(record, "back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, eng::DrawCommand::Kind::SkeletonQuad);
    EXPECT_EQ(back->nodeId, node->getId());
    EXPECT_EQ(back->textureKey, "/skel/node.png");
    EXPECT_NE(back->textureId, 0u);
    // The 20 by 10 region is centred on the root at (200, 100): 200 - 10 = 190 and 100 - 5 = 95.
    // Corner 2 is the opposite one, (210, 105).
    EXPECT_EQ(back->corners[0], eng::Vec2(190, 95));
    EXPECT_EQ(back->corners[2], eng::Vec2(210, 105));
    EXPECT_EQ(back->detail("path"), "back");
    EXPECT_EQ(back->blend, eng::BlendFunc::AlphaPremultiplied);
    const eng::DrawCommand* mid = slotCommand(record, "mid");
    // The arm adds 100 to x and the region is 10 wide: 200 + 100 - 5 = 295.
    EXPECT_EQ(mid->corners[0], eng::Vec2(295, 95)) << "through the arm bone";
    const eng::DrawCommand* front = slotCommand(record, "front");
    EXPECT_EQ(front->detail("blend"), "additive");
    EXPECT_EQ(front->blend, (eng::BlendFunc{eng::BlendFactor::One, eng::BlendFactor::One}));
    const eng::DrawCommand* shape = slotCommand(record, "shape");
    EXPECT_EQ(shape->kind, eng::DrawCommand::Kind::Mesh);
    EXPECT_EQ(shape->detail("vertices"), "3");
    EXPECT_EQ(shape->detail("triangles"), "1");
    EXPECT_EQ(shape->corners[0], eng::Vec2(200, 100));
    // A mesh records the corners of its bounds, not its vertices. The triangle's third vertex
    // lands at (200, 110), and no vertex lies at (210, 110).
    EXPECT_EQ(shape->corners[2], eng::Vec2(210, 110));

    node->setBlendFunc(eng::BlendFunc::Additive);
    EXPECT_EQ(slotCommand(frame(), "back")->blend, eng::BlendFunc::Additive) << "normal slots use the node's blend";

    node->setAnimation(0, "reverse", false);
    EXPECT_EQ(skeletonCommands(frame()), (Lines{"shape/shape", "front/front", "mid/mid", "back/back"}))
        << "a draw order key";
}

// Each case sets every input anew on the same node, so no case depends on the one before. Channels
// are multiplied as fractions and rounded to the nearest byte: half of 255 is 127.5 and gives 128.
// With premultiplying on, the final alpha also scales the colour: opacity 51 is 0.2, so green 128
// becomes 25.6, recorded as 26. With it off, opacity changes only the alpha.
TEST_F(SkeletonNodeTest, ColourIsSkeletonTimesSlotTimesAttachmentTimesOpacity) {
    struct Case {
        const char* name;
        bool premultiply;
        skel::Color skeleton;
        uint8_t opacity;
        eng::Color3B color;
        uint8_t alpha;
    };
    // back: slot white, attachment (1, 0.5, 0, 1); front: slot alpha 0.5, attachment white.
    const Case cases[] = {
        {"straight", false, skel::Color(1, 1, 1, 1), 255, eng::Color3B(255, 128, 0), 255},
        {"skeleton tint", false, skel::Color(0.5f, 1, 1, 1), 255, eng::Color3B(128, 128, 0), 255},
        {"skeleton alpha, premultiplied", true, skel::Color(1, 1, 1, 0.5f), 255, eng::Color3B(128, 64, 0), 128},
        {"node opacity", false, skel::Color(1, 1, 1, 1), 51, eng::Color3B(255, 128, 0), 51},
        {"node opacity, premultiplied", true, skel::Color(1, 1, 1, 1), 51, eng::Color3B(51, 26, 0), 51},
    };
    SkeletonNode* node = addSkeleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setOpacityModifyRGB(c.premultiply);
        node->getSkeleton()->setColor(c.skeleton);
        node->setOpacity(c.opacity);
        const eng::FrameRecord& record = frame();
        const eng::DrawCommand* back = slotCommand(record, "back");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->color, c.color);
        EXPECT_EQ(back->opacity, c.alpha);
    }
    // The last case left the opacity at 51. It is put back to full so that only the slot's own
    // alpha of 128/255 acts on front.
    node->setOpacityModifyRGB(true);
    node->getSkeleton()->setColor(skel::Color());
    node->setOpacity(255);
    const eng::DrawCommand* front = slotCommand(frame(), "front");
    EXPECT_EQ(front->color, eng::Color3B(128, 128, 128)) << "the slot's alpha premultiplied";
    EXPECT_EQ(front->opacity, 128);
}

TEST_F(SkeletonNodeTest, ClipCoversSlotsUpToItsEndAndEverySlotGetsItsHook) {
    eng::RefPtr<HookedNode> node(HookedNode::create(loaded.data.get()));
    node->setPosition(200, 100);
    scene->addChild(node.get());
    node->findBone("hidden")->setActive(false);
    const eng::FrameRecord& record = frame();

    // The depths show the order of calls: the start hook comes before the push, the hooks of clip
    // and mid come inside, and the pop follows mid's hook, so empty is back at 0. Slots without
    // anything to draw, such as ghost and hat, are still reported.
    EXPECT_EQ(node->hooks, (Lines{"back depth 0", "clip start clip depth 0", "clip depth 1", "mid depth 1", "empty depth 0",
                                  "ghost depth 0", "front depth 0", "shape depth 0", "hat depth 0"}));
    Lines order;
    for (const eng::DrawCommand& c : record.commands) {
        // Markers carry their label in the node name and skeleton commands carry theirs in the
        // slot detail, so both kinds fit in one ordered list.
        std::string name = c.kind == eng::DrawCommand::Kind::Rect ? c.nodeName : c.detail("slot");
        if (!c.clips.empty()) name += " (clipped)";
        order.push_back(name);
    }
    EXPECT_EQ(order, (Lines{"back", "after back", "after clip (clipped)", "mid (clipped)", "after mid (clipped)",
                            "after empty", "after ghost", "front", "after front", "shape", "after shape", "after hat"}));
    ASSERT_EQ(record.clips.size(), 1u);
    const eng::ClipShape& clip = record.clips[0];
    EXPECT_EQ(clip.nodeId, node->getId());
    ASSERT_EQ(clip.polygons.size(), 1u);
    // The clip's vertices moved by the node's position: (40, 40) becomes (240, 140).
    EXPECT_EQ(clip.polygons[0], (std::vector<eng::Vec2>{{200, 100}, {240, 100}, {240, 140}}));
    EXPECT_EQ(eng::Director::instance()->getRenderer()->clipDepth(), 0u);
}

TEST_F(SkeletonNodeTest, ClipWithoutAnEndLastsToTheLastSlot) {
    eng::RefPtr<HookedNode> node(HookedNode::create(loaded.data.get()));
    scene->addChild(node.get());
    // With mid gone from the draw order, the clip's end slot never comes up. Index 2 counts back
    // and clip before it.
    node->getSkeleton()->getDrawOrder().erase(node->getSkeleton()->getDrawOrder().begin() + 2); // no "mid"
    const eng::FrameRecord& record = frame();
    const eng::DrawCommand* shape = slotCommand(record, "shape");
    ASSERT_TRUE(shape);
    // Shape comes well after the place where mid would have ended the clip, so a clip on it proves
    // that the clip stayed open.
    EXPECT_EQ(shape->clips.size(), 1u);
    EXPECT_EQ(eng::Director::instance()->getRenderer()->clipDepth(), 0u) << "popped after the last slot";
}

TEST_F(SkeletonNodeTest, SkinChangeResolvesEachSlotsAttachmentAgain) {
    SkeletonNode* node = addSkeleton();
    EXPECT_FALSE(slotCommand(frame(), "hat")) << "only the alt skin has a hat";
    EXPECT_TRUE(node->setSkin("alt"));
    const eng::FrameRecord& record = frame();
    ASSERT_TRUE(slotCommand(record, "hat"));
    EXPECT_EQ(slotCommand(record, "front")->detail("path"), "front_alt");
    EXPECT_EQ(slotCommand(record, "back")->detail("path"), "back") << "from the default skin";
    // Captures the log while an unknown skin name is asked for. ghost is a slot and an attachment
    // here, not a skin.
    eng::test::LogCapture quiet;
    EXPECT_FALSE(node->setSkin("ghost"));
    EXPECT_TRUE(node->setSkin(""));
    EXPECT_EQ(slotCommand(frame(), "front")->detail("path"), "front");
    EXPECT_FALSE(slotCommand(frame(), "hat")) << "the hat's name is kept, but no skin has it now";

    // Composed at run time: it owns nothing, so it can go once another is worn.
    auto dressed = std::make_unique<skel::Skin>("dressed");
    dressed->addSkin(*loaded.data->getDefaultSkin());
    // Order matters: alt is added after the default skin, so its front replaces the default one
    // while back stays from the default.
    dressed->addSkin(*loaded.data->findSkin("alt"));
    node->getSkeleton()->setSkin(dressed.get());
    const eng::FrameRecord& worn = frame();
    EXPECT_EQ(slotCommand(worn, "front")->detail("path"), "front_alt") << "the later skin wins";
    EXPECT_TRUE(slotCommand(worn, "hat"));
    node->getSkeleton()->setSkin(loaded.data->getDefaultSkin());
    dressed.reset();
    EXPECT_EQ(slotCommand(frame(), "front")->detail("path"), "front");
}

TEST_F(SkeletonNodeTest, BoundingBoxCoversTheDrawnAttachmentsElseTheDataSize) {
    SkeletonNode* node = addSkeleton();
    // No frame has run yet, so the box does not depend on drawing. It spans x from back's left
    // edge at 190 to mid's right edge at 305, and y from 92, the lower edge of the regions given
    // no size, to the mesh's top at 110. The clip polygon reaches 140 and is left out.
    EXPECT_EQ(node->getBoundingBox(), eng::Rect(190, 92, 115, 18));
    for (skel::Slot* slot : node->getSkeleton()->getSlots()) slot->setAttachment(nullptr);
    // Without attachments the box starts at the node's position and takes the 50 by 60 written
    // into the data.
    EXPECT_EQ(node->getBoundingBox(), eng::Rect(200, 100, 50, 60));
}

TEST_F(SkeletonNodeTest, UpdateWaitsUntilTheNodeRunsAndStopsWhenUnscheduled) {
    SkeletonNode* node = SkeletonNode::createWithData(loaded.data.get());
    // The node is not in the scene yet, so this reference keeps it alive through the ten frames
    // that run before it is added.
    eng::RefPtr<SkeletonNode> hold(node);
    std::vector<uint64_t> completions;
    node->setCompleteListener(
        [&](TrackEntry*) { completions.push_back(eng::Director::instance()->getFrameCount()); });
    TrackEntry* entry = node->setAnimation(0, "loop", true);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(entry->getTrackTime(), 0.0f) << "not running yet";

    const uint64_t added = eng::Director::instance()->getFrameCount();
    scene->addChild(node);
    // Two loops of 0.5 s take 60 frames at 1/60 s, counting the first frame after adding. The
    // extra frame goes past the second completion.
    for (int i = 0; i < 61; ++i) frame();
    // runFrame counts the frame after it ran, so the 30th frame after adding shows as added + 29.
    EXPECT_EQ(completions, (std::vector<uint64_t>{added + 29, added + 59}));

    node->unscheduleUpdate();
    const float paused = entry->getTrackTime();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(entry->getTrackTime(), paused);
    node->update(0.25f);
    EXPECT_NEAR(entry->getTrackTime(), paused + 0.25f, 1e-5) << "the public update still advances";
    node->setTimeScale(2);
    node->update(0.1f);
    // The time scale applies to direct calls too: 0.1 at scale 2 adds 0.2 to the earlier 0.25.
    EXPECT_NEAR(entry->getTrackTime(), paused + 0.45f, 1e-5);
}

TEST_F(SkeletonNodeTest, NodeListenerRunsBeforeTheEntryListener) {
    SkeletonNode* node = addSkeleton();
    Lines heard;
    node->setEventListener([&](TrackEntry*, skel::Event* e) { heard.push_back("node " + e->getData().getName()); });
    node->setCompleteListener([&](TrackEntry* e) { heard.push_back("node complete " + e->getAnimation()->getName()); });
    TrackEntry* loop = node->setAnimation(0, "loop", true);
    node->setTrackEventListener(loop, [&](TrackEntry*, skel::Event* e) { heard.push_back("entry " + e->getData().getName()); });
    node->setTrackCompleteListener(loop, [&](TrackEntry*) { heard.push_back("entry complete"); });
    node->setTrackEndListener(loop, [&](TrackEntry*) { heard.push_back("entry end"); });
    // Thirty frames make 0.5 s, enough for one ping at 0.25 and one completion, but not for the
    // second ping at 0.75.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(heard, (Lines{"node ping", "entry ping", "node complete loop", "entry complete"}));

    heard.clear();
    // Keeps the entry valid after another animation replaces it, because a listener is set on it
    // afterwards.
    eng::RefPtr<TrackEntry> held(loop);
    TrackEntry* once = node->setAnimation(0, "once", false);
    // The end is delivered inside setAnimation, before another frame runs.
    EXPECT_EQ(heard, (Lines{"entry end"}));
    node->setTrackCompleteListener(held.get(), [&](TrackEntry*) { heard.push_back("stale"); });
    // Twenty frames are about 0.33 s, past the 0.25 s of once. Its completion reaches the node
    // listener but not the one set on the old entry.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(heard, (Lines{"entry end", "node complete once"})) << "per-entry listeners stay with their entry";
    (void)once;
}

TEST_F(SkeletonNodeTest, CompletionListenerSetsANewAnimationAndClearsItself) {
    SkeletonNode* node = addSkeleton();
    int calls = 0;
    Lines starts;
    node->setStartListener([&](TrackEntry* e) { starts.push_back(e->getAnimation()->getName()); });
    // Clearing itself is the listener's last step, so none of its captures are used after that.
    node->setCompleteListener([&calls, node](TrackEntry*) {
        ++calls;
        node->setAnimation(0, "loop", true);
        node->setCompleteListener(nullptr);
    });
    node->setAnimation(0, "once", false);
    // once ends at about frame 15, which leaves time for loop to complete twice. A listener that
    // was still set would have raised calls above 1.
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(starts, (Lines{"once", "loop"}));
    EXPECT_EQ(node->getCurrent()->getAnimation()->getName(), "loop");
}

TEST_F(SkeletonNodeTest, ListenerMayRemoveTheNodeMidDelivery) {
    SkeletonNode* node = addSkeleton();
    eng::WeakRef<SkeletonNode> weak(node);
    Lines heard;
    node->setEventListener([&](TrackEntry*, skel::Event*) {
        heard.push_back("event");
        node->removeFromParent();
    });
    node->setCompleteListener([&](TrackEntry*) { heard.push_back("complete"); });
    node->setAnimation(0, "loop", true);
    // The ping comes at about frame 15 and the completion would come at frame 30, so 35 frames are
    // enough to show that updating stopped. The node pointer must not be used after the loop; only
    // the weak reference is.
    for (int i = 0; i < 35; ++i) frame();
    EXPECT_EQ(heard, (Lines{"event"})) << "removed, it stops updating";
    EXPECT_FALSE(weak.get()) << "and is destroyed once the frame ends";
}

TEST_F(SkeletonNodeTest, OverridesSeeEveryStateEvent) {
    class Counting : public SkeletonNode {
    public:
        static Counting* create(skel::SkeletonData* data) {
            return eng::finishCreate(new (std::nothrow) Counting(), [&](Counting* n) { return n->initWithData(data, false); });
        }
        Lines seen;

    protected:
        // Notes the event and then passes it to the base class, so overriding does not cut off the
        // normal handling.
        void onStateEvent(TrackEntry* entry, EventType type, skel::Event* event) override {
            seen.push_back(skel::eventTypeName(type));
            SkeletonNode::onStateEvent(entry, type, event);
        }
    };
    eng::RefPtr<Counting> node(Counting::create(loaded.data.get()));
    scene->addChild(node.get());
    node->setAnimation(0, "once", false);
    node->clearTrack(0);
    // No frame runs here: the start is delivered by setAnimation, and the end and dispose by
    // clearTrack.
    EXPECT_EQ(node->seen, (Lines{"start", "end", "dispose"}));
}

} // namespace
