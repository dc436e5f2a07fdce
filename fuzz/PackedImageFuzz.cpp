// Input: the bytes of a packed image "vfs/<name>.bin". A decoded image has a
// size inside the engine's limits.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "eng/Image.h"
#include "veskCore/component/animation/EncryptManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    eng::Image image;
    if (qk::EncryptManager::decode(data, size, image)) {
        check(image.getWidth() > 0 && image.getWidth() <= eng::Image::kMaxSide);
        check(image.getHeight() > 0 && image.getHeight() <= eng::Image::kMaxSide);
    }
    return 0;
}
