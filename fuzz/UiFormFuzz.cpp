// Input: the bytes of a "UI/uiform.bin". Every tree is finite and every
// lookup stays in range after any load.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/FuzzSupport.h"
#include "veskCore/component/InputStream.h"
#include "veskCore/component/ui/UILayoutData.h"

using fuzzsupport::check;

namespace {

// Counts a node and all its descendants depth first. The root has depth 0, and a node deeper than
// 80 aborts, so a tree that loops back on itself cannot recurse without end.
int countNodes(const qk::BlockTreeData& node, int depth) {
    check(depth <= 80);
    int n = 1;
    for (const auto& child : node.children) {
        // The key a child is stored under must be the child's own name.
        check(child.first == child.second->name);
        n += countNodes(*child.second, depth + 1);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::silenceLogs();
    qk::UILayoutData layout;
    qk::InputStream stream(data, size);
    const bool loaded = layout.readForms(stream);
    if (!loaded) check(layout.formCount() == 0 && layout.getFormRecords().empty());
    for (const qk::UIFormRecord& form : layout.getFormRecords()) {
        if (const qk::BlockTreeData* root = layout.getFormTree(form.name)) {
            // The extra one is the root: a form with 4 elements may give a tree of at most 5
            // nodes.
            check(countNodes(*root, 0) <= static_cast<int>(form.elements.size()) + 1);
        }
        for (const auto& element : form.elements) {
            layout.getBlockRect(form.name, element.first);
            layout.getBlockTreeDataByName(form.name, element.first);
            check(layout.getBlockDataByType(form.name, element.first, 99) == 0);
        }
    }
    const int forms = static_cast<int>(layout.formCount());
    // Tries both edges and one step outside: 3 forms give the indexes -1, 0, 2 and 3.
    for (int f : {-1, 0, forms - 1, forms}) {
        for (int e : {-1, 0, 1, 5000}) layout.getBlockDataByType(f, e, 5);
    }
    check(layout.getAniFileNameByUIAniID(-1) == "unknownFile");
    return 0;
}
