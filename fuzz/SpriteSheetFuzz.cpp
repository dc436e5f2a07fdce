// Input: a sprite sheet's text, loaded beside a 64 x 32 texture. Every frame
// that loads must lie inside the texture, the sheet must be removable, and a
// property list that parses must parse again after being written, and the
// frames that loaded, written out by the fixture writer, load back the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "datapack/PngWriter.h"
#include "datapack/SpriteSheetWriter.h"
#include "driver/FuzzSupport.h"
#include "eng/Engine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/PropertyList.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"

namespace {

using fuzzsupport::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    // Built on the first call and shared by later inputs, since the picture is the same for each
    // of them.
    static const std::vector<uint8_t> page = datapack::solidPng(64, 32, 255, 255, 255);

    // The fuzzer runs many inputs in one process, so the shared engine objects are reset before
    // each one; frames of an earlier sheet would upset the counts below.
    eng::resetForTests();
    auto memory = std::make_shared<eng::MemoryFileSource>();
    memory->addFile("/assets/ui/sheet.plist", eng::Data(data, data + size));
    memory->addFile("/assets/ui/sheet.png", page);
    // A second picture of the same size, so the rectangles that fit sheet.png also fit the
    // rewritten sheet, which names this one.
    memory->addFile("/assets/ui/page2.png", page);
    eng::FileUtils::instance()->setFileSource(memory);
    eng::FileUtils::instance()->setSearchPaths({"/assets"});

    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::instance();
    const bool loaded = cache->addSpriteFramesWithFile("ui/sheet.plist");
    check(loaded == cache->isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    check(cache->getSpriteFrameCount() <= eng::SpriteFrameCache::kMaxFrames);
    if (!loaded) check(cache->getSpriteFrameCount() == 0);

    // The same bytes are parsed again apart from the cache, to get at the frame names. A loaded
    // sheet must parse to a map, while a refused one may parse to any type or to null.
    eng::Value parsed = eng::PropertyList::parse(reinterpret_cast<const char*>(data), size);
    check(loaded ? parsed.getType() == eng::Value::Type::Map : true);
    if (!parsed.isNull()) {
        eng::Value again = eng::PropertyList::parse(eng::PropertyList::write(parsed));
        // Only the type of the top value is compared after the write and second parse, not its
        // contents.
        check(again.getType() == parsed.getType());
    }
    datapack::SpriteSheet rewritten;
    rewritten.textureFileName = "page2.png";
    if (loaded && parsed.getType() == eng::Value::Type::Map) {
        auto frames = parsed.asValueMap().find("frames");
        check(frames != parsed.asValueMap().end());
        for (const auto& kv : frames->second.asValueMap()) {
            eng::SpriteFrame* f = cache->getSpriteFrameByName(kv.first);
            // A name listed in the file need not have a frame in the cache; such entries are left
            // out of both the bounds checks and the rewritten sheet.
            if (!f) continue;
            // XML turns "\r" and other control bytes in names into something else.
            bool plainName = true;
            for (unsigned char ch : kv.first) plainName = plainName && ch >= 0x20;
            if (plainName) {
                rewritten.frames.push_back(
                    {kv.first, f->getRect(), f->isRotated(), f->getOffset(), f->getOriginalSize()});
            }
            const eng::Rect& r = f->getRect();
            eng::Texture2D* t = f->getTexture();
            check(t != nullptr);
            // The rectangle keeps the upright size, so a rotated frame covers the texture with its
            // sides swapped: 10 x 20 takes up 20 x 10 pixels and fits the 64-wide page up to x =
            // 44.
            const float w = f->isRotated() ? r.size.height : r.size.width;
            const float h = f->isRotated() ? r.size.width : r.size.height;
            check(r.origin.x >= 0 && r.origin.y >= 0 && w >= 0 && h >= 0);
            check(r.origin.x + w <= t->getPixelsWide() && r.origin.y + h <= t->getPixelsHigh());
            check(f->getOriginalSize().width >= 0 && f->getOriginalSize().height >= 0);
        }
    }
    // The first sheet has to go before the rewritten one is loaded. Both use the same frame names,
    // so leftovers could answer the lookups below and hide a frame that failed to load.
    cache->removeSpriteFramesFromFile("ui/sheet.plist");
    check(cache->getSpriteFrameCount() == 0);

    if (!rewritten.frames.empty()) {
        check(datapack::writeSpriteSheetFile(rewritten, "/assets/ui/again.plist"));
        // The search path "/assets" turns this short name into the path that was just written.
        check(cache->addSpriteFramesWithFile("ui/again.plist"));
        // Equal counts show that no frame was dropped or merged on the way through the writer and
        // the reader.
        check(cache->getSpriteFrameCount() == rewritten.frames.size());
        for (const datapack::SheetFrame& want : rewritten.frames) {
            eng::SpriteFrame* f = cache->getSpriteFrameByName(want.name);
            check(f && f->getRect() == want.rect && f->isRotated() == want.rotated && f->getOffset() == want.offset);
            // A zero source size is written as the rectangle's.
            const eng::Size source = want.sourceSize == eng::Size() ? want.rect.size : want.sourceSize;
            check(f->getOriginalSize() == source);
        }
    }
    eng::resetForTests();
    return 0;
}
