#pragma once

#include <functional>
#include <string>
#include <vector>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The sign-in form "sign_in": the seven days of the cycle in "or4" to
// "or10", today's claim button, the countdown to the next day in "tb4".
class UIFormSignIn : public qk::CreateSimpleT<UIFormSignIn, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "sign_in";
    static constexpr int kFirstPopFlag = 6;
    static constexpr int kFirstGuideTutorial = 27;
    static constexpr const char* kGuideKey = "showGuide";

    // What the form asks of the tutorials (the tutorial manager unless
    // replaced); unset parts are skipped.
    struct Tutorials {
        std::function<void(int index)> run;
        std::function<bool()> running;
        std::function<void()> end;
    };
    static Tutorials& tutorials();
    static Tutorials teachManagerTutorials();
    // Names of the forms the back key leaves open.
    static std::vector<std::string>& backKeyIgnored();

    explicit UIFormSignIn(const qk::CustomControlCreateFuncParameters& parameters);

    void setCloseCallback(std::function<void()> callback) { _onClose = std::move(callback); }
    // Hiding the close buttons needs a claim button: a form without one keeps
    // them, its back key and starts no guide.
    void enableCloseBtn(bool enable);
    void showGuide(float delay);

    qk::UIBase* getClaimButton() const { return _claimButton; }
    int getGuideDay() const { return _guideDay; }
    qk::UIBase* getDayItem(int day) const;

private:
    void initUI();
    void initUI(int signedDays, bool canSign);
    void initItemWithDay(int day, int signedDays, bool canSign, qk::UIBase* item);
    void checkTeach();
    void claim(int day);
    void close();

    std::function<void()> _onClose;
    qk::UIBase* _claimButton = nullptr;
    int _guideDay = -1;
    bool _closed = false;
};

} // namespace vesk
