// Input: the bytes of a "Scene/scene.config". Lookups stay in range and give
// their defaults after a failed load.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::SceneCommonDataManager* manager = qk::SceneCommonDataManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = manager->initWithStream(stream);
    const int classes = static_cast<int>(manager->getClasses().size());
    if (!loaded) check(classes == 0 && manager->getScenes().empty() && manager->getImages().empty());
    // Both ends of the class list and the first index beyond each. With no classes this is -1, 0,
    // -1, 0, and each must give the not-found name.
    for (int id : {-1, 0, classes - 1, classes}) {
        const std::string& name = manager->getAniFileNameByClassID(id);
        if (id < 0 || id >= classes) {
            check(name == "__cantFind__");
        } else {
            const int found = manager->getClassIDByAniFileName(name);
            // File names may repeat, so the reverse lookup may answer an earlier class but not a
            // later one: with names a, b, a, id 2 may come back as 0.
            check(found >= 0 && found <= id);
        }
    }
    const int scenes = static_cast<int>(manager->getScenes().size());
    // The scene count is the first id past the end, where the name must be empty.
    check(manager->getSceneFileNameBySceneID(scenes).empty());
    for (int id : manager->getCompactClassIDs()) check(id >= 0 && id < classes && manager->getClasses()[id].flag);
    for (const auto& image : manager->getImages())
        check(manager->isImageNeedBlendAdditive("vfs/" + image.name) || !image.additive);
    qk::SceneCommonDataManager::destroyInstance();
    return 0;
}
