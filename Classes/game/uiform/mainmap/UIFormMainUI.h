#pragma once

#include <memory>
#include <string>
#include <vector>

#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

class MainUIController;

namespace vesk {

// The form "top_ui": root of the main map scene with the tab bar, the gold
// and lives bars and the main screen controller; after the new-level unlock
// it works through the queue of start-up pop-ups.
class UIFormMainUI : public qk::CreateSimpleT<UIFormMainUI, qk::UICustomBase> {
public:
    static constexpr const char* kFormName = "top_ui";
    static constexpr const char* kPopUpSchedule = "updatePopUpForm";
    static constexpr const char* kLoadingSkeleton = "loading_main";
    static constexpr const char* kLoadingAnimation = "loading_dead";
    static constexpr const char* kMusic = "music/music_map.mp3";
    static constexpr float kPopUpInterval = 0.1f;
    static constexpr int kFirstPopGift1 = 4;
    static constexpr int kFirstPopSignIn = 6;

    explicit UIFormMainUI(const qk::CustomControlCreateFuncParameters& parameters);
    ~UIFormMainUI() override;

    static std::vector<std::string> mainMenuPopupFormVec;
    static void pushMainMenuPopupFormVec(const std::string& name);

    void initUI();
    void checkPopForm();
    void startPopUpForm();
    void showUnlockNewLevel();
    bool isPopSignIn() const;
    bool isPopStandyBy();
    bool isPopDialogue() const;
    bool isBackFromGame();

    MainUIController* getController() const { return _controller.get(); }
    bool isBusy() const { return _busy; }

private:
    void updatePopUpForm();
    void runEntry(const std::string& name);

    bool _busy = false;
    std::unique_ptr<MainUIController> _controller;
    // Read once as the scene was entered: the unlock may clear the flag
    // before the queue is built, and the back flag is read exactly once.
    bool _newLevel = false;
    bool _backFromGame = false;
};

} // namespace vesk
