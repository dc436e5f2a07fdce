#pragma once

#include <string>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The network wait form "loading": "bt2" gives up the request of its tag,
// closes the form and logs out.
class UIFormNetLoading : public qk::CreateSimpleT<UIFormNetLoading, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "loading";

    explicit UIFormNetLoading(const qk::CustomControlCreateFuncParameters& parameters);
    void initWithTag(const std::string& tag);
    const std::string& getTag() const { return _tag; }

private:
    std::string _tag;
};

} // namespace vesk
