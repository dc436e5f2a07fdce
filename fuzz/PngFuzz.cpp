// Input: any bytes, decoded as an image. What decodes must be RGBA8 within
// the side cap, and a PNG must survive re-encoding (by the engine and by the
// fixture writer) with the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datapack/PngWriter.h"
#include "driver/FuzzSupport.h"
#include "eng/Image.h"
#include "eng/Log.h"
#include "eng/Texture2D.h"

namespace {

using fuzzsupport::check;

void checkSamePixels(const eng::Image& image, const eng::Data& png) {
    eng::Image back;
    check(back.initWithImageData(png));
    check(back.getWidth() == image.getWidth() && back.getHeight() == image.getHeight());
    check(back.getData() == image.getData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();

    eng::Image image;
    if (!image.initWithImageData(data, size)) {
        check(image.getWidth() == 0 && image.getHeight() == 0 && image.getData().empty());
        return 0;
    }
    const int w = image.getWidth(), h = image.getHeight();
    check(w > 0 && h > 0 && w <= eng::Image::kMaxSide && h <= eng::Image::kMaxSide);
    check(image.getDataLen() == static_cast<std::size_t>(w) * h * 4);

    eng::Texture2D* texture = eng::Texture2D::createWithImage(image, "fuzz");
    check(texture && texture->getPixelsWide() == w && texture->getPixelsHigh() == h);
    check(texture->pixelAt(w - 1, h - 1) == image.pixelAt(w - 1, h - 1));
    eng::AutoreleasePool::drain();

    // Re-encoding big images costs more than it finds.
    if (image.getFileType() == eng::Image::Format::Png && static_cast<long>(w) * h <= 512 * 512) {
        checkSamePixels(image, image.encodePNG());
        checkSamePixels(image, datapack::encodePng(image.getData(), w, h));
    }
    return 0;
}
