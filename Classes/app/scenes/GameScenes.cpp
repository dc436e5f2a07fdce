/*
 * Builds the game's scenes and decides what the back key does in each. registerGameScenes ties
 * state numbers to create functions; create runs the scene's init, which names the scene and has
 * initWithForm set up the form manager, root form, touch particle and, if asked, a key listener.
 * Released keys then reach onKeyReleased, which passes Back to the scene's own onBackKey and other
 * keys to TarrowBible. The back handlers deal with the top pop-up first and turn to the root form
 * or the quit dialog only when there is none.
 */
#include "app/scenes/GameScenes.h"

#include <algorithm>
#include <new>

#include "app/CommonTools.h"
#include "app/dev/TarrowBible.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "game/uiform/UIFormGame.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/teach/TeachManager.h"

namespace vesk {

std::function<bool()> GameSceneBase::teachRunning;

// A teachRunning function, when set, replaces the built-in test. Otherwise index 0 already counts
// as running and -1 does not.
bool GameSceneBase::isTeachRunning() {
    if (teachRunning) return teachRunning();
    return qk::TeachManager::getInstance()->teachIndex >= 0;
}
// Static, so names stay listed across scene changes until they are popped.
std::vector<std::string> NewMainScene::disableBackBtnList;

namespace {
template <class T>
T* makeScene() {
    return eng::finishCreate(new (std::nothrow) T(), [](T* scene) { return scene->init(); });
}

qk::UIManager* ui() { return qk::UIManager::getInstance(); }

// An empty string stands for no pop-up, which spares the callers a null check.
std::string topPopUpName() {
    qk::UIBase* top = ui()->getTopPopUpForm();
    return top ? top->getFormName() : std::string();
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

// Opening the form does not quit; the application ends only when the named button is touched. If
// the form has no such child, it is shown without that action.
void popUpQuit(const char* form, const char* button) {
    qk::UIBase* quit = CommonTools::popUp<qk::UIBase>(form);
    if (!quit) return;
    if (qk::UIBase* bt = quit->getChildByName(button))
        bt->setTouchEndCallback([](qk::UIBase*) { eng::Director::instance()->endApplication(); });
}
} // namespace

bool GameSceneBase::initWithForm(const char* rootForm, bool particleFirst, bool backKey) {
    // The base init clears the form manager, so it must run before initUISystem and the root form.
    if (!qk::BaseScene::init()) return false;
    eng::EventDispatcher* dispatcher = eng::Director::instance()->getEventDispatcher();
    // particleFirst only settles whether the touch particle is added before or after the root
    // form.
    if (particleFirst) CommonTools::addScreenTouchParticle(this, dispatcher);
    ui()->initUISystem(this);
    ui()->runWithFormByName(rootForm, 0);
    if (!particleFirst) CommonTools::addScreenTouchParticle(this, dispatcher);
    if (backKey) {
        eng::EventListenerKeyboard* listener = eng::EventListenerKeyboard::create();
        // The lambda holds a raw pointer to the scene, so the listener must not call it after the
        // scene is gone.
        listener->onKeyReleased = [this](eng::KeyCode code, eng::Event*) { onKeyReleased(code); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    return true;
}

void GameSceneBase::onKeyReleased(eng::KeyCode code) {
    if (code == eng::KeyCode::Back) onBackKey();
    else TarrowBible::use(static_cast<int>(code), this);
}

CoverScene* CoverScene::create() { return makeScene<CoverScene>(); }

bool CoverScene::init() {
    setName("cover");
    if (!initWithForm("cover", false, true)) return false;
    TarrowBible::registJumpLevel(this, [](int level) {
        // Stored before the scene change, so the chosen level is in place when the game scene
        // starts.
        GameData::getInstance()->curLevel = level;
        CommonTools::replaceScene(kStateGame, 1.5f);
    });
    return true;
}

void CoverScene::onBackKey() {
    const std::string top = topPopUpName();
    if (!top.empty()) {
        // Pop-ups in this list ignore the key but still use it up: the return below applies either
        // way, so the quit form never opens over a named pop-up.
        if (!isOneOf(top, {"tips_2", "chapter_0", "loading", "fb_confl", "tips_1"})) CommonTools::removePopUp(top);
        return;
    }
    if (ui()->isPopUpFormExit()) return;
    popUpQuit("quit", "bt1");
}

LoadingScene* LoadingScene::create() { return makeScene<LoadingScene>(); }

bool LoadingScene::init() {
    setName("zhuanchang");
    return initWithForm("zhuanchang", false, false);
}

GameScene* GameScene::create() { return makeScene<GameScene>(); }

bool GameScene::init() {
    setName(UIFormGame::kFormName);
    if (!initWithForm(UIFormGame::kFormName, true, true)) return false;
    // The root form exists only after initWithForm, so the level starts here. If the form is not
    // found, init still succeeds.
    if (auto* form = ui()->getFormByName<UIFormGame>(UIFormGame::kFormName, 0)) form->startLevel();
    return true;
}

void GameScene::onBackKey() {
    if (isTeachRunning()) return;
    const std::string top = topPopUpName();
    if (top.empty()) {
        // With no pop-up open, Back is handed to the form's pause button handler.
        if (auto* form = ui()->getFormByName<UIFormGame>(UIFormGame::kFormName, -1)) form->canCallbackPauseBtn();
        return;
    }
    if (isOneOf(top, {"tips_1", "win", "retry", "goal", "more_5", "ad_bost_1", "retry_tips", "tower_fail"})) return;
    if (top == "standby") {
        qk::UIBase* standby = ui()->getPopUpFormBase("standby");
        // The exit delegate below turns touch off, so a press arriving after it has run stops here
        // and does not add the delegate again.
        if (!standby || !standby->isTouchEnable()) return;
        // Added before the pop-up is removed, so that leaving the level hangs on the form's exit:
        // the standby value is saved and the exit recorded before the main map is requested.
        standby->nodeExitDelegate.add([](qk::UIBase* form) {
            form->setTouchEnable(false);
            GameData* data = GameData::getInstance();
            data->lastStandbyValue = data->standbyValue;
            DcUtil::exitLevel();
            data->backFromGame = true;
            CommonTools::replaceSceneWithLoading(kStateMainMap, 1.0f, 1.0f);
        });
        CommonTools::removePopUp("standby");
        return;
    }
    // top is a copy of the name, so it can still be compared after the pop-up is removed. Closing
    // item_use must also cancel the prop use that the game form has under way.
    CommonTools::removePopUp(top);
    if (top == "item_use")
        if (auto* form = ui()->getFormByName<UIFormGame>(UIFormGame::kFormName, -1)) form->cancelPropUse();
}

NewMainScene* NewMainScene::create() { return makeScene<NewMainScene>(); }

bool NewMainScene::init() {
    setName("top_ui");
    return initWithForm("top_ui", true, true);
}

void NewMainScene::pushFormToDisableBackBtnList(const std::string& name) {
    // Each name is held once, so a single pop enables the key again however often the form was
    // pushed.
    if (std::find(disableBackBtnList.begin(), disableBackBtnList.end(), name) == disableBackBtnList.end())
        disableBackBtnList.push_back(name);
}

void NewMainScene::popFormToDisableBackBtnList(const std::string& name) {
    // Removing a name that is not listed changes nothing.
    disableBackBtnList.erase(std::remove(disableBackBtnList.begin(), disableBackBtnList.end(), name),
                             disableBackBtnList.end());
}

void NewMainScene::onBackKey() {
    if (isTeachRunning()) return;
    qk::UIBase* top = ui()->getTopPopUpForm();
    if (top) {
        const std::string& name = top->getFormName();
        if (std::find(disableBackBtnList.begin(), disableBackBtnList.end(), name) != disableBackBtnList.end()) return;
        // These forms swallow the key. The compare is a prefix test on eight characters, so a name
        // such as dialogue_3 matches too.
        if (isOneOf(name, {"tips_1", "opening", "heart_get", "icon_fly", "tips_2", "loading", "fb_confl",
                           "ad_bost_1", "back_gift", "unlock_tip", "perform"}) ||
            name.compare(0, 8, "dialogue") == 0)
            return;
        if (name == "standby") {
            // While standby has touch disabled the key is ignored; otherwise it closes like other
            // pop-ups.
            qk::UIBase* standby = ui()->getPopUpFormBase("standby");
            if (standby && !standby->isTouchEnable()) return;
        }
        // The form is closed through its own exit action, not through removePopUp as in the other
        // scenes.
        top->runOutAction();
        return;
    }
    qk::UIBase* main = ui()->getFormByNameBase("top_ui", -1);
    // A root form with touch disabled blocks the exit dialog, while an absent one does not.
    if (!main || main->isTouchEnable()) popUpQuit("exit_game", "bt5");
}

EventScene* EventScene::create() { return makeScene<EventScene>(); }

bool EventScene::init() {
    setName("d_map");
    // No key listener is asked for, so this scene handles neither Back nor other keys.
    return initWithForm("d_map", true, false);
}

PrologueScene* PrologueScene::create() { return makeScene<PrologueScene>(); }

bool PrologueScene::init() {
    setName("ch_sw");
    if (!initWithForm("ch_sw", true, false)) return false;
    // Music is held back while the prologue runs; the exit delegate of chapter_0 allows it again
    // and starts the map track.
    qk::SoundManager::getInstance()->setMusicCanPlay(false);
    CommonTools::delayTimeDo(this, 1.0f, [] {
        qk::UIBase* chapter = CommonTools::popUp<qk::UIBase>("chapter_0");
        if (!chapter) return;
        chapter->nodeExitDelegate.add([](qk::UIBase*) {
            qk::SoundManager* sound = qk::SoundManager::getInstance();
            sound->setMusicCanPlay(true);
            sound->playMusic("music/music_map.mp3", true);
        });
    });
    // Runs half a second after the pop-up step. The form is looked up at that moment, not
    // captured, and any missing piece just leaves the background out.
    CommonTools::delayTimeDo(this, 1.5f, [] {
        qk::UIBase* form = ui()->getFormByNameBase("ch_sw", 0);
        eng::Node* holder = form ? form->getChildByName("or2") : nullptr;
        if (!holder) return;
        // The order -1 places the picture behind the holder's children of order 0 and above.
        if (eng::Sprite* bg = eng::Sprite::create("background/bg_4_1.png")) holder->addChild(bg, -1);
    });
    return true;
}

// Nothing is built here: each lambda runs when getScene asks for its state, and each call creates
// a new scene. A state must be registered before it is requested, or getScene returns null.
void registerGameScenes() {
    qk::GameStateManager* states = qk::GameStateManager::getInstance();
    states->regiterGameState(kStateCover, [] { return static_cast<eng::Scene*>(CoverScene::create()); });
    states->regiterGameState(kStateLoading, [] { return static_cast<eng::Scene*>(LoadingScene::create()); });
    states->regiterGameState(kStateGame, [] { return static_cast<eng::Scene*>(GameScene::create()); });
    states->regiterGameState(kStateMainMap, [] { return static_cast<eng::Scene*>(NewMainScene::create()); });
    states->regiterGameState(kStateEvent, [] { return static_cast<eng::Scene*>(EventScene::create()); });
    states->regiterGameState(kStatePrologue, [] { return static_cast<eng::Scene*>(PrologueScene::create()); });
}

} // namespace vesk
