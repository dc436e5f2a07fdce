#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

class ScrollMap;

namespace vesk {

// The form "map": the main scene's map page holding the chapter map in "tb1".
class UIFormMainMap : public qk::CreateSimpleT<UIFormMainMap, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "map";

    explicit UIFormMainMap(const qk::CustomControlCreateFuncParameters& parameters);
    void initScrollMap();
    ScrollMap* getScrollMap() const { return _map; }

private:
    ScrollMap* _map = nullptr;
};

} // namespace vesk
