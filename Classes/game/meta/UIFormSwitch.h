#pragma once

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

class LocalProgressBar;

// The loading scene's root form "zhuanchang": a story character over a bar
// that fills from 1 to 100 along one of two eased curves.
class UIFormSwitch : public qk::CreateSimpleT<UIFormSwitch, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "zhuanchang";
    static constexpr int kSteps = 100;

    explicit UIFormSwitch(const qk::CustomControlCreateFuncParameters& parameters);

    // Hundredths of a second step i waits beyond the first second.
    static int getDelayIndex(int i, int curve);
    int getCurve() const { return _curve; }

private:
    void changeBgRandom();

    LocalProgressBar* _bar = nullptr;
    int _curve = 0;
};

} // namespace vesk
