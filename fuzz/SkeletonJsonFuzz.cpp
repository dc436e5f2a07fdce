// Input: the text of a skeleton file. A loaded skeleton is then played: every
// animation set, queued and stepped (short, long and backwards steps), every
// skin worn, and the node drawn, so the data a file can hold never breaks
// the instance, the state or the renderer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "driver/FuzzSupport.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Renderer.h"
#include "skel/Animation.h"
#include "skel/AnimationState.h"
#include "skel/AttachmentLoader.h"
#include "skel/Bone.h"
#include "skel/BoneData.h"
#include "skel/MeshAttachment.h"
#include "skel/RegionAttachment.h"
#include "skel/Skeleton.h"
#include "skel/SkeletonData.h"
#include "skel/SkeletonJson.h"
#include "skel/SkeletonNode.h"
#include "skel/Skin.h"

namespace {

using fuzzsupport::check;

// Every path has a picture: the fuzzer explores the file, not the atlas.
class AnyRegionLoader : public skel::AttachmentLoader {
public:
    skel::RegionAttachment* newRegionAttachment(const skel::Skin&, const std::string& name, const std::string&) override {
        return new (std::nothrow) skel::RegionAttachment(name);
    }
    skel::MeshAttachment* newMeshAttachment(const skel::Skin&, const std::string& name, const std::string&) override {
        return new (std::nothrow) skel::MeshAttachment(name);
    }
};

void play(skel::SkeletonData* data) {
    const auto& bones = data->getBones();
    check(bones.size() <= static_cast<std::size_t>(skel::SkeletonJson::kMaxBones));
    for (std::size_t i = 0; i < bones.size(); ++i) {
        check(bones[i]->getIndex() == static_cast<int>(i));
        check(i == 0 ? bones[i]->getParent() == nullptr : bones[i]->getParent()->getIndex() < static_cast<int>(i));
    }

    eng::RefPtr<skel::SkeletonNode> node(skel::SkeletonNode::createWithData(data, false));
    check(node.get() != nullptr);
    skel::AnimationState* state = node->getState();
    int count = 0;
    for (skel::Animation* a : data->getAnimations()) {
        if (++count > 8) break;
        skel::TrackEntry* e = state->setAnimation(count % 3, a, count % 2 == 0);
        check(e != nullptr);
        state->addAnimation(count % 3, a, true, count % 2 ? -0.5f : 0.1f);
        if (count % 4 == 3) {
            e->setTimeScale(-1);
            e->setTrackTime(a->getDuration());
        }
    }
    eng::Renderer* renderer = eng::Director::instance()->getRenderer();
    const float steps[] = {1 / 60.0f, 0.5f, 0, 7.25f, 1 / 60.0f};
    for (float dt : steps) {
        node->update(dt);
        node->draw(*renderer, eng::Mat4(), 0);
    }
    for (skel::Skin* skin : data->getSkins()) {
        node->getSkeleton()->setSkin(skin);
        node->update(1 / 30.0f);
        node->draw(*renderer, eng::Mat4(), 0);
    }
    node->getBoundingBox();
    state->clearTracks();
    check(renderer->clipDepth() == 0);
    renderer->endFrame(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    eng::test::LogCapture quiet;
    AnyRegionLoader loader;
    skel::SkeletonJson json(&loader);
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::unique_ptr<skel::SkeletonData> data(json.readSkeletonData(text, 1.0f));
    check((data != nullptr) == json.getError().empty());
    if (data) play(data.get());
    eng::AutoreleasePool::drain();
    return 0;
}
