#pragma once

#include <cstdint>
#include <functional>

#include "eng/Ref.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace qk {
class Spine;
}

namespace vesk {

class DailyTaskTips;

// The win form "win": the stars earned, the level's coins flying into the coin
// counter, collect ("bt2", credits them) and leave ("bt1", credits nothing).
class UIFormWin : public qk::CreateSimpleT<UIFormWin, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "win";
    static constexpr int kMainMapState = 6;
    static constexpr int kEnableAction = 132;
    static constexpr int kEnabledAction = 131;

    explicit UIFormWin(const qk::CustomControlCreateFuncParameters& parameters);

    void setFirstWin(bool firstWin) { _firstWin = firstWin; }
    void initWithScore(int32_t score, int32_t level, int32_t coins);
    void initUIBtn();
    void playAction();
    void showStar(int32_t score, const std::function<void()>& callback);
    void setBtnEnable(bool enable);
    void showFirstWin(const std::function<void()>& callback);
    void showTaskTips();
    void flyIcons(const std::function<void()>& callback);
    void flyOneIcon(float delay, const std::function<void()>& callback);

    int32_t getCoins() const { return _coins; }
    // Coins still flying; the last one to land runs the collect's continuation.
    int32_t coinsInFlight() const { return _inFlight; }

private:
    void collect();
    void leave();

    bool _firstWin = false;
    qk::Spine* _role = nullptr;
    int32_t _score = 0;
    int32_t _level = 0;
    int32_t _coins = 0;
    int32_t _inFlight = 0;
    eng::WeakRef<DailyTaskTips> _tips;
    int _tipIndex = 0;
    bool _tipsPlaced = false;
};

} // namespace vesk
