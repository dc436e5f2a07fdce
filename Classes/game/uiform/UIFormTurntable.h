#pragma once

#include <string>
#include <vector>

#include "app/runData/Goods.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace qk {
class SkeletonAnimation;
}

namespace vesk {

// The lucky wheel "spin": eight segments over the first eight rows of the
// wheel record. A tap draws a row by weight and grants its goods at once; the
// wheel then turns to it and the award form shows them.
class UIFormTurntable : public qk::CreateSimpleT<UIFormTurntable, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "spin";
    static constexpr int kSegments = 8;
    static constexpr float kTurns = 2160.0f;
    static constexpr float kSpinSeconds = 7.0f;

    explicit UIFormTurntable(const qk::CustomControlCreateFuncParameters& parameters);

    // The row r falls into: row i when r < its weight, else r minus that
    // weight goes on. Weights below 0 count as 0; -1 when none is left.
    static int pickRow(const std::vector<int>& weights, long r);
    // The weights of rows 0 to 7 of the record, those below 0 as 0.
    static std::vector<int> segmentWeights();
    // The angle the wheel turns for the row: its place plus six turns.
    static float targetAngleOf(int row) { return static_cast<float>(5 - row) * 45.0f + kTurns; }
    // The highlight's angle for the wheel's rotation.
    static float highlightRotationFor(float wheelRotation);
    // The count of the row's first goods; 0 for a missing row or one without goods.
    static int getCountWithId(int row);

    // Draws the prize and grants it; false (nothing drawn) for an empty or
    // weightless record.
    bool initRandomGiftWithPercent();
    float getHighLightRotationWithPointer() const;
    void customUpdate(float);

    int getChosenIndex() const { return _chosenIndex; }
    float getTargetAngle() const { return _targetAngle; }
    const std::vector<Goods>& getPrizeGoods() const { return _prizeGoods; }
    bool isDone() const { return _done; }

private:
    void initUI();
    void initCountPanel();
    void initCountToPanelPoint(const std::string& node, int positionIndex, int amount);
    void spin();

    qk::UIBase* _wheel = nullptr;
    qk::UIBase* _highlight = nullptr;
    qk::SkeletonAnimation* _skeleton = nullptr;
    float _targetAngle = 0;
    int _chosenIndex = -1;
    std::vector<Goods> _prizeGoods;
    bool _done = false;
};

} // namespace vesk
