#include "app/AppDelegate.h"

#include <memory>

#include "eng/AppEntry.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/RenderView.h"
#include "eng/Scene.h"
#include "board/model/LevelManager.h"
#include "profile/ActConfig.h"
#include "profile/DcUtil.h"
#include "profile/ExtraSystem.h"
#include "profile/ServerFunction.h"
#include "profile/UserManager.h"
#include "profile/ads/ADsLogic.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/DownloadLogic.h"
#include "profile/net/SDKConfig.h"
#include "profile/pay/PaymentLogic.h"

namespace {
std::unique_ptr<AppDelegate>& storedDelegate() {
    static std::unique_ptr<AppDelegate> delegate;
    return delegate;
}
} // namespace

extern "C" void eng_app_init(void* javaEnv) {
    (void)javaEnv;
    eng::logAt(eng::LogLevel::Debug, "main", "eng_app_init");
    storedDelegate().reset();
    storedDelegate() = std::make_unique<AppDelegate>();
}

AppDelegate* AppDelegate::current() { return storedDelegate().get(); }

void AppDelegate::configureSurface() {}

namespace {
// What the preload's steps 0 and 10 will start of the services, until the
// preload itself lands.
void startServices() {
    SDKConfig::initSDKConfig();
    LevelManager::getInstance()->initialize();
    UserManager::getInstance()->load();
    PaymentLogic::init();
    ExtraSystem::getInstance()->loadAllExtaData();
    ADsLogic::init();
    VideoManager::getInstance()->load();
    DownloadLogic::init();
    if (!SDKConfig::serverUrl.empty()) ActConfig::getInstance()->resquestActConfig("streak");
    qk::ServerFunction::getInstance()->getCountryCode();
    DcUtil::trackUserInfo();
}
} // namespace

// Until the game's own start-up lands, launch shows an empty scene.
bool AppDelegate::onLaunch() {
    eng::Director* director = eng::Director::instance();
    if (!director->getRenderView()) director->setRenderView(eng::RenderView::create("game"));
    director->getRenderView()->setDesignResolution(720, 1280, eng::FitPolicy::FixedWidth);
    director->setFrameInterval(1.0 / 60.0);
    eng::Scene* scene = eng::Scene::create();
    scene->setName("EmptyScene");
    director->runFirstScene(scene);
    startServices();
    return true;
}

void AppDelegate::onEnterBackground() { eng::Director::instance()->stopDrawing(); }

void AppDelegate::onEnterForeground() { eng::Director::instance()->startDrawing(); }
