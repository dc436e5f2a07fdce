#pragma once

#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "eng/Ref.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace qk {
class Spine;
}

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

// The award form "tips_2": a box opens, the goods' icons fly out into rows
// and the close buttons come once the last has landed. It grants nothing;
// CommonTools::showAward did before it opened.
class UIFormShowAward : public qk::CreateSimpleT<UIFormShowAward, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "tips_2";
    static constexpr float kFlyTime = 0.1f;
    static constexpr float kDelayStep = 0.1f;
    static constexpr float kManyDelay = 1.5f;
    static constexpr float kSingleDelay = 0.02f;
    static constexpr int kRowMax = 4;
    static constexpr int kLandAction = 78;
    static constexpr int kButtonAction = 79;

    explicit UIFormShowAward(const qk::CustomControlCreateFuncParameters& parameters);
    void initUIWithData(const ShowAwardData& data);
    const ShowAwardData& getData() const { return _data; }

    // Icons per row, top to bottom; past 16 goods further rows of four.
    static std::vector<int> splitAllGiftCount(int count);
    // The count label of one good; item 13 counts minutes.
    static std::string countText(const Goods& goods);

    int landedCount() const { return _landed; }
    bool closeButtonsShown() const { return _buttonsShown; }
    qk::Spine* getBox() const { return _box.get(); }

private:
    void initUI();
    void initWithGoods();
    void buildRows();
    qk::UIBase* makeIcon(const Goods& goods);
    void showSingle();
    void flyAll();
    void land(std::size_t k);
    void showCloseButtons();
    void after(float seconds, std::function<void()> fn);

    ShowAwardData _data;
    eng::RefPtr<qk::Spine> _box;
    std::vector<eng::RefPtr<qk::UIBase>> _rows;
    std::vector<eng::RefPtr<qk::UIBase>> _icons;
    // Per icon, in order, the position node it lands on (null when the row lacks it).
    std::vector<eng::Node*> _targets;
    int _landed = 0;
    bool _buttonsShown = false;
};

} // namespace vesk
