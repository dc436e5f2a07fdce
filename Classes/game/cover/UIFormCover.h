#pragma once

#include <string>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The form "cover": loads the listed resources with a bar, plays the cover
// animation, then the start button leads through a cloud transition to the
// main map; a first-time player goes to the prologue once loading ends.
class UIFormCover : public qk::CreateSimpleT<UIFormCover, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "cover";
    static constexpr const char* kCloudSkeleton = "loading_main";
    static constexpr const char* kCloudAnimation = "loading_show";
    static constexpr int kIntroAction = 8;

    explicit UIFormCover(const qk::CustomControlCreateFuncParameters& parameters);

    void initUI();
    void showLogo();
    void judgeFBButton();
    void enterNextScene();
    void onLoadingEnd();
    void startCloudTransition();

    void checkFirstLoginFB();
    void showNewVer();
    void showNewVerTips();
    void initNickName(const std::string& socialName);
    void initIconAndName(const std::string& socialUser);

    bool isCloudStarted() const { return _cloudStarted; }

private:
    void logoStep();
    bool _cloudStarted = false;
};

} // namespace vesk
