// Input: the text of an atlas file, read against a folder holding two small
// page pictures. A loaded atlas must keep every region inside its page and
// hold a texture for every page; a refused one must leave no texture behind.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "datapack/SkeletonWriter.h"
#include "driver/FuzzSupport.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "skel/Atlas.h"

namespace {

using fuzzsupport::check;

void setUpFiles() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    auto source = std::make_shared<eng::MemoryFileSource>();
    source->addFile("/fuzz/page.png", datapack::SkeletonWriter::pagePng(64, 32));
    source->addFile("/fuzz/pages/b.png", datapack::SkeletonWriter::pagePng(16, 16, 0x00ff00ffu));
    eng::FileUtils::instance()->setFileSource(source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    eng::test::LogCapture quiet;
    setUpFiles();
    std::string error;
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::unique_ptr<skel::Atlas> atlas(skel::Atlas::loadFromText(text, "/fuzz/", &error));
    check((atlas != nullptr) == error.empty());
    if (atlas) {
        for (const auto& page : atlas->getPages()) {
            check(page->texture.get() != nullptr);
            check(page->width >= 1 && page->width <= skel::Atlas::kMaxPageSide);
        }
        for (const auto& region : atlas->getRegions()) {
            check(region->page != nullptr);
            check(region->u >= 0 && region->u2 <= 1 && region->v >= 0 && region->v2 <= 1);
            check(region->u <= region->u2 && region->v <= region->v2);
            check(atlas->findRegion(region->name) != nullptr);
        }
    }
    atlas.reset();
    // Only the cache holds the pages now.
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    cache->removeUnusedTextures();
    check(cache->getTextureCount() == 0);
    return 0;
}
