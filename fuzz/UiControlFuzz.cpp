// Input: the bytes of a "UI/uicontrol.bin". Every value reads by position and
// pool without leaving its pool, after any load.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UILayoutData.h"

using fuzzsupport::check;

// Drives the reader with one input, then walks whatever it loaded. The result of the load does not
// end the run, because the lookups must hold up on an empty layout too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::UILayoutData layout;
    qk::InputStream stream(data, size);
    const bool loaded = layout.readControls(stream);
    // A failed load must leave nothing behind, neither controls nor types.
    if (!loaded) check(layout.getAllControlData().empty() && layout.getControlTypes().empty());
    for (const auto& form : layout.getAllControlData()) {
        for (const auto& element : form.second) {
            const qk::UISourceControlData& d = element.second;
            check(d.type < static_cast<int>(layout.getControlTypes().size()));
            // A negative type has no entry to compare with, so the table is indexed only from 0
            // up.
            if (d.type >= 0) check(d.values.size() <= layout.getControlTypes()[static_cast<std::size_t>(d.type)].kinds.size());
            // The bound is inclusive: with 3 values the getters are asked for 0 to 3, the last one
            // past the end.
            for (std::size_t i = 0; i <= d.values.size(); ++i) {
                layout.getInt(d, i);
                layout.getUInt(d, i);
                layout.getFloat(d, i);
                layout.getString(d, i);
            }
        }
    }
    return 0;
}
