// Input: the bytes of a "teachData.bin". Any load keeps within its caps, and
// every getter of every value answers a pooled value or its default.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/teach/TeachDataManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    // Starts from a new manager, so the emptiness check after a failed read cannot be upset by
    // data of an earlier input.
    qk::TeachDataManager::destroyInstance();
    qk::TeachDataManager* manager = qk::TeachDataManager::getInstance();
    qk::InputStream stream(data, size);
    if (!manager->read(stream)) check(manager->getTeachDataCount() == 0 && manager->getSourceTypes().empty());
    check(manager->getSourceTypes().size() <= std::size_t(qk::TeachDataManager::kMaxSourceTypes));
    const int tutorials = manager->getTeachDataCount();
    // Runs from one before the first tutorial to one past the last, so 2 tutorials give -1, 0, 1
    // and 2. The limit of 64 bounds the work for large files.
    for (int t = -1; t <= tutorials && t < 64; ++t) {
        const int steps = manager->getTeachDataCountByIndex(t);
        check(t >= 0 && t < tutorials ? steps >= 0 : steps == -1);
        // For a tutorial out of range, steps is -1, so this body still runs once, with s = -1, and
        // the getters are tried with a bad tutorial and a bad step together.
        for (int s = -1; s <= steps && s < 64; ++s) {
            const int values = static_cast<int>(manager->getTeachDataByIndex(t, s).valueIndexes.size());
            check(values <= qk::TeachDataManager::kMaxValues);
            for (int v = -1; v <= values; ++v) {
                const bool valid = manager->checkIndexVaild(t, s, v);
                const int list = manager->getTeachListDataBy(t, s, v);
                // These results are dropped on purpose: the calls only have to return for any mix
                // of good and bad indexes. The defaults are compared for the list and the pair
                // alone.
                manager->getTeachIntDataBy(t, s, v);
                manager->getTeachStringDataBy(t, s, v);
                manager->getTeachFloatDataBy(t, s, v);
                manager->getTeachRectDataBy(t, s, v);
                manager->getTeachVec2DataBy(t, s, v);
                const std::pair<int, int>& pair = manager->getTeachAniDataBy(t, s, v);
                if (!valid) check(list == -1 && pair.first == -1 && pair.second == -1);
            }
        }
    }
    qk::TeachDataManager::destroyInstance();
    return 0;
}
