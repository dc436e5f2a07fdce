// Input: the bytes of an "ANIMATION/<name>.sp" action list. A refused list is empty.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/animation/SpineAnimationData.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::SpineActionList list;
    qk::InputStream stream(data, size);
    const bool read = list.read(stream);
    if (!read) check(list.actions.empty());
    check(list.actions.size() <= size);
    return 0;
}
