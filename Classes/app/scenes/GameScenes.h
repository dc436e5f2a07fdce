#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/scenes/BaseScene.h"
#include "eng/Event.h"

namespace vesk {

enum GameState : int { kStateCover = 2, kStateGame = 4, kStateLoading = 5, kStateMainMap = 6, kStateEvent = 7,
                       kStatePrologue = 8 };

// A game scene: its root form in main layer 0, the screen-touch particle,
// and for some a back-key handler.
class GameSceneBase : public qk::BaseScene {
public:
    // Whether a tutorial runs; the back keys stand still then. Tests may set
    // teachRunning in place of the tutorial runner.
    static std::function<bool()> teachRunning;
    static bool isTeachRunning();

    // What the back key does in this scene (nothing by default).
    virtual void onBackKey() {}

protected:
    bool initWithForm(const char* rootForm, bool particleFirst, bool backKey);
    void onKeyReleased(eng::KeyCode code);
};

class CoverScene : public GameSceneBase {
public:
    static CoverScene* create();
    bool init() override;
    void onBackKey() override;
};

class LoadingScene : public GameSceneBase {
public:
    static LoadingScene* create();
    bool init() override;
};

class GameScene : public GameSceneBase {
public:
    static GameScene* create();
    bool init() override;
    void onBackKey() override;
};

class NewMainScene : public GameSceneBase {
public:
    static NewMainScene* create();
    bool init() override;
    void onBackKey() override;
    // Forms that block the back key while on top, each name once.
    static void pushFormToDisableBackBtnList(const std::string& name);
    static void popFormToDisableBackBtnList(const std::string& name);
    static std::vector<std::string> disableBackBtnList;
};

class EventScene : public GameSceneBase {
public:
    static EventScene* create();
    bool init() override;
};

class PrologueScene : public GameSceneBase {
public:
    static PrologueScene* create();
    bool init() override;
};

// The six game states and their scenes.
void registerGameScenes();

} // namespace vesk
