/*
 * Creates the application delegate and turns the engine's callbacks into start-up and pause work.
 * Launch reads the start-up settings, makes sure the director has a render view, picks the scaling
 * for its frame and runs the preload scene. Going to background saves state and then halts drawing
 * and sound; coming to front starts them again. Both directions share EveryManagerIsInited, which
 * decides whether the player services are touched as well.
 */
#include "app/AppDelegate.h"

#include <memory>

#include "app/CommonTools.h"
#include "app/StartupConfig.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "app/scenes/GameScenes.h"
#include "app/scenes/PreloadScene.h"
#include "eng/AppEntry.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "profile/ActConfig.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"

// While this is false, a move to background or front still handles drawing, sound and VideoManager
// but skips ActConfig, GameData, the lives time and the pause form.
bool AppDelegate::EveryManagerIsInited = false;

namespace {
// The function-local static is built on first use, so the holder exists however early eng_app_init
// or current() is called.
std::unique_ptr<AppDelegate>& storedDelegate() {
    static std::unique_ptr<AppDelegate> delegate;
    return delegate;
}
} // namespace

extern "C" void eng_app_init(void* javaEnv) {
    (void)javaEnv;
    eng::logAt(eng::LogLevel::Debug, "main", "eng_app_init");
    // Emptying the holder first destroys the old delegate before the new one is constructed. With
    // the assignment alone, both would exist for a moment on a repeated call.
    storedDelegate().reset();
    storedDelegate() = std::make_unique<AppDelegate>();
}

// Null until eng_app_init has run; the holder keeps ownership, and a later eng_app_init makes an
// earlier pointer invalid.
AppDelegate* AppDelegate::current() { return storedDelegate().get(); }

void AppDelegate::configureSurface() {
    eng::SurfaceAttributes attributes;
    attributes.red = attributes.green = attributes.blue = attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    attributes.multisampling = 0;
    eng::RenderView::setSurfaceAttributes(attributes);
}

bool AppDelegate::onLaunch() {
    StartupConfig* config = StartupConfig::getInstance();
    config->initStartupConfig();
    // Read after initStartupConfig, since the file may replace the default 720 x 1280.
    const eng::Size design = config->getDesignResolutionSize();
    eng::Director* director = eng::Director::instance();
    if (!director->getRenderView()) director->setRenderView(eng::RenderView::create("5813_Quarv_Melko"));
    // Needs the render view set above: the type comes from its frame size, and without a view it
    // would stay at the default kTall.
    config->init();
    const int type = config->getResolutionType();
    const bool fitted = type >= StartupConfig::kTall && type <= StartupConfig::kWide;
    director->getRenderView()->setDesignResolution(design.width, design.height,
                                                   fitted ? StartupConfig::fitPolicyOf(type) : eng::FitPolicy::None);
    director->setFrameInterval(1.0 / 60.0);
    qk::GlobleConfig* global = qk::GlobleConfig::getInstance();
    global->setDesignResolutionSize(design);
    global->setStartUp(true);
    if (vesk::PreloadScene* preload = vesk::PreloadScene::create()) director->runFirstScene(preload);
    return true;
}

void AppDelegate::onEnterBackground() {
    if (EveryManagerIsInited) {
        ActConfig::getInstance()->setBackgroundTime(qk::Tools::currentTime());
        qk::UIManager* ui = qk::UIManager::getInstance();
        if (ui->getFormByNameBase("battleui", 0) && !vesk::GameSceneBase::isTeachRunning()) {
            GameData* data = GameData::getInstance();
            const vesk::RDTeachData* teach = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
            const vesk::Teach* record = teach ? teach->getTeachData(data->curLevel) : nullptr;
            // A level without a tutorial record counts as seen.
            const bool seen = !record || UserManager::getInstance()->isTeached(record->teachId);
            // Pausing needs a battle form, no tutorial running or still unseen for this level, no
            // pop-up already open and canPause. A level whose tutorial is unseen therefore goes to
            // background without the pause form.
            if (seen && !ui->isPopUpFormExit() && data->canPause) CommonTools::popUp<qk::UIBase>("pause");
        }
        // What runs in memory only: the lives period start and today's play time.
        UserEnergyRecoverManager::getInstance()->saveTime();
        GameData::getInstance()->savePlayTime();
    }
    VideoManager::getInstance()->leaveGame();
    eng::Director::instance()->stopDrawing();
    qk::SoundManager::getInstance()->pauseAll();
}

void AppDelegate::onEnterForeground() {
    if (EveryManagerIsInited) {
        // Clears the time stored on the way out before the saved configs are checked.
        ActConfig::getInstance()->setBackgroundTime(0);
        ActConfig::getInstance()->checkUseSaveConfigs();
    }
    eng::Director::instance()->startDrawing();
    qk::SoundManager::getInstance()->resumeAll();
    VideoManager::getInstance()->showVideoWithType(3);
}
