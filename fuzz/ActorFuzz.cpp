// Input: the bytes of an "ANIMATION/<name>.actor". Every index the data hands
// out lies inside its tables, and a player steps every action without leaving them.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/animation/AnimationData.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::AnimationData clip;
    qk::InputStream stream(data, size);
    // A refused clip must report no actions and no layers, and nothing else is asked of it.
    if (!clip.initWithStream(stream)) {
        check(clip.getActionCount() == 0 && clip.getMaxLayers() == 0);
        return 0;
    }
    // An index of -1 means no image; any other must resolve to one.
    for (const auto& module : clip.getModules()) check(module.image == -1 || clip.getImage(module.image));
    for (const auto& p : clip.getPlacements()) {
        check(p.module == -1 || clip.getModule(p.module));
        check(p.colorTransform == -1 || clip.getColorTransform(p.colorTransform));
    }
    for (const auto& frame : clip.getFrames()) {
        check(frame.layerCount >= 0 && frame.layerCount <= clip.getMaxLayers());
        // A frame's layers are a run of placements: firstPlacement 5 with layerCount 3 needs 5, 6
        // and 7 to exist.
        for (int j = 0; j < frame.layerCount; ++j) check(clip.getPlacement(frame.firstPlacement + j) != nullptr);
    }
    // Both loops start one before the first index and end one past the last, so two actions are
    // asked for as -1, 0, 1 and 2.
    for (int a = -1; a <= clip.getActionCount(); ++a) {
        const int frames = clip.getFrameCount(a);
        for (int f = -1; f <= frames; ++f) {
            const auto* actionFrame = clip.getActionFrame(a, f);
            check((actionFrame != nullptr) == (f >= 0 && f < frames));
            if (actionFrame) check(actionFrame->frameId == -1 || clip.getFrame(actionFrame->frameId));
            // The results of these three are not checked; the calls only have to survive indices
            // outside the range.
            clip.getCollisionBox(a, f);
            clip.getAttackBox(a, f);
            clip.getKeyFrameCustomZoneData(a, f, 0);
        }
    }
    return 0;
}
