// Input: the stored text of the timed boosters. Whatever is kept is a row the
// store accepts, lookups follow the clock, and the saved text reads back alike.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "eng/UserStore.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    eng::UserStore* store = eng::UserStore::instance();
    store->openInMemory();
    // The text must be stored before load(), which reads the rows from the store.
    store->setString("UserDefault_TimeLimitPropList", std::string(reinterpret_cast<const char*>(data), size));
    TimeLimitPropSystem* timed = TimeLimitPropSystem::getInstance();
    timed->load();
    check(timed->props().size() <= TimeLimitPropSystem::kMaxProps);
    for (const auto& p : timed->props()) check(p->duration >= 1 && p->itemType >= 1 && (p->state == 0 || p->state == 1));
    const std::size_t kept = timed->props().size();
    // With no rows left, type 2 stands in, so the count and the use are also tried on an empty
    // list.
    const int type = timed->props().empty() ? 2 : timed->props().front()->propType;
    const int before = timed->getPropCountWithType(type);
    timed->useProp(type);
    // Using a booster may leave the count as it was, but must not raise it.
    check(timed->getPropCountWithType(type) <= before);
    // Read after useProp(), so it is the text as that call left it. Loading it into a new instance
    // must not change it, nor bring in more rows than were kept the first time.
    const std::string saved = store->getString("UserDefault_TimeLimitPropList");
    TimeLimitPropSystem::destroyInstance();
    TimeLimitPropSystem::getInstance()->load();
    check(TimeLimitPropSystem::getInstance()->props().size() <= kept);
    check(store->getString("UserDefault_TimeLimitPropList") == saved);
    TimeLimitPropSystem::destroyInstance();
    return 0;
}
