// Input: the bytes of a "gameaction.bin". Any load leaves trees within their
// caps, and every entry builds into fresh copies, or into nothing.
#include <cstddef>
#include <cstdint>

#include "driver/FuzzSupport.h"
#include "eng/Action.h"
#include "eng/Node.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

using fuzzsupport::check;

namespace {

// Counts the levels of a tree with the root as 1: a leaf gives 1, a node whose only child is a
// leaf gives 2. It recurses once per level, so it relies on the reader to limit the depth.
int depthOf(const qk::ActionData& node) {
    int deepest = 0;
    for (const qk::ActionData& child : node.children) {
        const int d = depthOf(child);
        deepest = d > deepest ? d : deepest;
    }
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    // Destroyed before use as well as at the end, so the load starts from a new manager whatever
    // ran before.
    qk::VelaActionDataManager::destroyInstance();
    qk::VelaActionDataManager* manager = qk::VelaActionDataManager::getInstance();
    qk::VelaActionCreater::getInstance()->init();
    qk::InputStream stream(data, size);
    const bool loaded = manager->read(stream);
    if (!loaded) check(manager->getControlActions().empty() && manager->getSourceTypes().empty());
    const int entries = static_cast<int>(manager->getControlActions().size());
    for (int id = 0; id < entries && id < 64; ++id) {
        // The extra 1 is for the root, which depthOf counts too: kMaxDepth levels below it give
        // kMaxDepth + 1.
        check(depthOf(manager->getControlActions()[static_cast<std::size_t>(id)].action) <=
              qk::VelaActionDataManager::kMaxDepth + 1);
        eng::RefPtr<eng::Node> node(eng::Node::create());
        manager->setInitDataTo(node.get(), id);
        eng::RefPtr<eng::FiniteTimeAction> action(manager->getGameActionBy(id));
        // The first action is still held here, so its address cannot be reused and a different
        // pointer proves a second object.
        if (action) check(action.get() != manager->getGameActionBy(id));
    }
    check(manager->getGameActionBy(entries) == nullptr);
    check(manager->getGameActionBy(-1) == nullptr);
    qk::VelaActionDataManager::destroyInstance();
    // Frees the autoreleased objects of this run, which would otherwise pile up from input to
    // input.
    eng::AutoreleasePool::drain();
    return 0;
}
