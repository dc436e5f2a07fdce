// Input: the bytes of a "Scene/questvar.bin". A failed load leaves no
// variables; every variable starts at 0 and out-of-range calls change nothing.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/editorData/EditorDataManager.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::EditorDataManager* manager = qk::EditorDataManager::getInstance();
    qk::InputStream stream(data, size);
    const bool loaded = manager->initSystemVariatesAndQuestVarWithStream(stream);
    const int n = manager->getSystemVariateCount();
    if (!loaded) check(n == 0);
    // An empty list is let off the size rule; otherwise every variable needs at least two input
    // bytes on top of two more, so 3 variables need 8 bytes or more.
    check(n >= 0 && static_cast<size_t>(n) * 2 + 2 <= size + (n == 0 ? 2 : 0));
    for (int i = 0; i < n; ++i) check(manager->getSystemVariateValue(i) == 0);
    // The four indexes are the two edges and their outside neighbours. With no variables all of
    // them fall outside.
    for (int i : {-1, 0, n - 1, n}) {
        const bool inside = i >= 0 && i < n;
        manager->setSystemVariateValue(i, 7);
        manager->changeSystemVariateValue(i, 1);
        // Inside the list, 7 plus 1 gives 8; outside it, both writes must be ignored and the read
        // answers -1.
        check(manager->getSystemVariateValue(i) == (inside ? 8 : -1));
        const int scope = manager->getSystemVariateScope(i);
        check(inside ? scope >= -128 && scope <= 127 : scope == -1);
    }
    manager->resetLocalLSystemVariates();
    manager->clearAllSystemVariates();
    // The loop above left variable 0 at 8, so reading 0 here proves the value was really wiped.
    if (n > 0) check(manager->getSystemVariateValue(0) == 0);
    qk::EditorDataManager::destroyInstance();
    return 0;
}
