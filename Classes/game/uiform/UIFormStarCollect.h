#pragma once

#include <string>
#include <vector>

#include "eng/Node.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The gift progress of the star collection: the control "or20" of layout
// "stars" with the gift, the counts and the bar.
class StarCollectSlider : public eng::Node {
public:
    static StarCollectSlider* create();
    bool init() override;
    void refershSlider();
    qk::UIBase* getControl() const { return _control; }

private:
    qk::UIBase* _control = nullptr;
};

// The star collection "stars": the gift progress and one row per area of 20
// levels, whose button jumps the map to the area.
class UIFormStarCollect : public qk::CreateSimpleT<UIFormStarCollect, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "stars";
    static constexpr int kLevelsPerArea = 20;
    static constexpr int kAreaImages = 16;
    static constexpr int kPooledRows = 6;
    static constexpr int kLoadingZ = 100000;
    static constexpr const char* kLoadingSkeleton = "loading_main";
    static constexpr const char* kScrollKey = "scrollToArea";

    explicit UIFormStarCollect(const qk::CustomControlCreateFuncParameters& parameters);

    // The list's scroll percent for n areas with the current area c.
    static float scrollPercent(int areas, int current);
    void refershBase(qk::UIBase* item, int index);
    void refershBtnEnable();
    StarCollectSlider* getSlider() const { return _slider; }
    int getAreaCount() const { return _areas; }

private:
    void initListView();
    void inigBaseUI();
    void jumpToArea(int first);

    std::vector<std::string> _images;
    StarCollectSlider* _slider = nullptr;
    int _areas = 0;
};

// "more": the passed levels still short of three stars, four a row; a level's
// button opens its pre-level form.
class UIFormStarCollectExtend : public qk::CreateSimpleT<UIFormStarCollectExtend, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "more";
    static constexpr int kPerRow = 4;

    explicit UIFormStarCollectExtend(const qk::CustomControlCreateFuncParameters& parameters);

private:
    void openLevel(int level);
};

} // namespace vesk
