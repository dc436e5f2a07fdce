#pragma once

#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// What the award form shows: the goods, the title key in the award-box table
// and the box skin.
struct ShowAwardData {
    std::string type;
    std::vector<Goods> goods;
    int skin = 0;
    // Granted already (a purchase): the form only shows the goods.
    bool granted = false;
};

// The award form "tips_2". For now it only keeps what it was handed; the box,
// the flying icons and the granting come with the award forms.
class UIFormShowAward : public qk::CreateSimpleT<UIFormShowAward, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "tips_2";

    explicit UIFormShowAward(const qk::CustomControlCreateFuncParameters& parameters);
    void initUIWithData(const ShowAwardData& data);
    const ShowAwardData& getData() const { return _data; }

private:
    ShowAwardData _data;
};

} // namespace vesk
