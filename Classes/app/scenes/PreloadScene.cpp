/*
 * Brings the game up in numbered steps, one per frame, and then hands over to another scene.
 * update counts frames and passes the number to runStep, which fills shared singletons:
 * configuration and data files first, then UI and scene registration, then the saved player state.
 * The static helpers run near the end of that chain and settle the new-player gift, the day's
 * figures, the sign-in, the language and the landmarks. They read records that the earlier loads
 * fill, so moving a step forward can make a helper work on unloaded data.
 */
#include "app/scenes/PreloadScene.h"

#include <cstdlib>
#include <map>
#include <new>

#include "app/RuntimeConfigManager.h"
#include "app/StartupConfig.h"
#include "app/CommonTools.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "app/scenes/GameScenes.h"
#include "board/model/LevelManager.h"
#include "eng/Create.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/SpriteFrameCache.h"
#include "eng/Texture2D.h"
#include "eng/UserStore.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/meta/UIFormGifts.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/StarCollectManager.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/TimeLimitPropSystem/TimeLimitPropSystem.h"
#include "game/uiform/UIFormShowAward.h"
#include "profile/ActConfig.h"
#include "profile/DcUtil.h"
#include "profile/ExtraSystem.h"
#include "profile/GameData.h"
#include "profile/StoredList.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/ADsLogic.h"
#include "profile/ads/VideoManager.h"
#include "profile/net/DownloadLogic.h"
#include "profile/net/SDKConfig.h"
#include "profile/pay/PaymentLogic.h"
#include "veskCore/component/MultiLanguageManager.h"
#include "veskCore/component/ResourceManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/ParticleDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"
#include "veskCore/component/shader/RenderSystemManager.h"
#include "veskCore/component/shader/ShaderTimer.h"
#include "veskCore/component/teach/TeachDataManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionCreater.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UILabel.h"
#include "game/uiform/Control/LocalControls.h"

namespace vesk {

PreloadScene* PreloadScene::create() {
    return eng::finishCreate(new (std::nothrow) PreloadScene(), [](PreloadScene* s) { return s->init(); });
}

bool PreloadScene::init() {
    if (!qk::BaseScene::init()) return false;
    setName("PreloadScene");
    // Seeds the process-wide drand48 family, so later users of it get a different sequence from
    // one start to the next.
    srand48(static_cast<long>(qk::Tools::currentTime()));
    addChild(eng::LayerColor::create(eng::Color4B(0, 0, 0, 255)));
    // The steps hang on this call: without it update is not run and the screen stays black.
    scheduleUpdate();
    qk::SoundManager* sound = qk::SoundManager::getInstance();
    sound->setAudioCountPerFrameOn(true);
    sound->setAudioCountPerFrame(2);
    return true;
}

void PreloadScene::update(float) {
    // The counter moves on before the step runs, so no step is repeated. Frames that still arrive
    // after step 12, while the scene change is pending, return at the check below and do not
    // replace the scene again.
    const int step = _step++;
    if (step > kLastStep) return;
    eng::logAt(eng::LogLevel::Info, "preload", "step %d", step);
    runStep(step);
}

// Steps 4 to 7 and 11 have no case and simply let a frame pass. A new step can take one of those
// numbers, provided whatever it reads was loaded by a lower one.
void PreloadScene::runStep(int step) {
    UserManager* user = UserManager::getInstance();
    GameData* data = GameData::getInstance();
    switch (step) {
    case 0: SDKConfig::initSDKConfig(); break;
    case 1: {
        qk::EditorDataManager* editor = qk::EditorDataManager::getInstance();
        editor->initGameDataWithFile("gamedata.bin");
        editor->initSystemVariatesAndQuestVarWithFile("Scene/questvar.bin");
        qk::ParticleDataManager::getInstance()->initWithFile("Scene/flyer.bin");
        qk::SceneCommonDataManager::getInstance()->initWithFile("Scene/scene.config");
        qk::SoundManager::getInstance()->initWithFile("Scene/music.bin");
        qk::ExtendParticleDataManager::getInstance()->initWithFile("ParticleEx/particle.bin");
        qk::UIManager::getInstance()->initUIDataWithFile("UI/uiform.bin");
        qk::UIManager::getInstance()->initUIControlDataWithFile("UI/uicontrol.bin");
        qk::TeachDataManager::getInstance()->initWithFile("teachData.bin");
        qk::VelaActionDataManager::getInstance()->initWithFile("gameaction.bin");
        break;
    }
    case 2: {
        // Fills the run data that step 3 queries for RDGeneral, so it cannot move behind that
        // step.
        RunDataManager::getInstance()->initDatas();
        registerLocalControls();
        RuntimeConfigManager* registry = RuntimeConfigManager::getInstance();
        registry->registerUI();
        registry->registerCustomizeUI();
        // Comes well ahead of the last step, which asks for its scene by state number alone.
        registry->registerScenes();
        qk::VelaActionCreater::getInstance()->init();
        break;
    }
    case 3:
        // Without an RDGeneral record maxLevel keeps the value it had.
        if (const RDGeneral* general = RunDataManager::getInstance()->getRunData<RDGeneral>())
            data->maxLevel = general->getMaxLockLevelCount();
        break;
    case 8:
        eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/imgs.plist");
        eng::SpriteFrameCache::instance()->addSpriteFramesWithFile("plist/targets.plist");
        break;
    case 9:
        ResourceManager::getInstance()->loadResourceConfig("resourceConfig.json");
        LevelManager::getInstance()->initialize();
        break;
    case 10: {
        // The user record goes first: the gift, day, sign-in, language and landmark helpers at the
        // end of this step all read it.
        user->load();
        DialogueSystem::getInstance()->load();
        TimeLimitPropSystem::getInstance()->load();
        ChangeClothesSystem::getInstance()->initClothesSystem();
        DailyEventManager::getInstance()->load();
        StreakManager::getInstance()->load();
        VideoManager::getInstance()->load();
        qk::RenderSystemManager* render = qk::RenderSystemManager::getInstance();
        render->reloadShader();
        render->reloadAllTexture();
        data->renderCheck = render->check();
        // The activity's answer switches the shader effects on or off for the run.
        data->shaderFlag = data->renderCheck;
        data->loadAll();
        PaymentLogic::init();
        // The handler captures nothing, so it stays valid after this scene is gone. The
        // pre-registration gift gets its own form, marked as paid, in place of the general award
        // display; if that form does not come up, nothing is marked.
        PaymentLogic::setAwardDisplay([](int32_t payId, const std::vector<Goods>& goods) {
            const ShowAwardData shown{"", goods, 0, true};
            if (payId != PaymentLogic::kPreRegistrationGift) {
                CommonTools::showAward(shown, nullptr);
            } else if (auto* gift = CommonTools::popUp<UIFormPreRegistGift>(UIFormPreRegistGift::kFormName)) {
                gift->setPaid(true);
            }
        });
        ExtraSystem::getInstance()->loadAllExtaData();
        EventSystemManager::getInstance()->load();
        TaskSystemManager::getInstance()->load();
        StarCollectManager::getInstance()->load();
        ADsLogic::init();
        DownloadLogic::init();
        qk::ShaderTimer::getInstance()->init();
        // Sets the first-entry day for a new player, so it has to come before initDay, which
        // subtracts that day from today.
        giveNewPlayerGift();
        StreakManager::registerSeasonReset();
        if (!SDKConfig::serverUrl.empty()) ActConfig::getInstance()->resquestActConfig("streak");
        initDay();
        initSign();
        // Needs DialogueSystem loaded above, since a changed language makes it reload its texts.
        initLanguage();
        initGoldLandmark();
        break;
    }
    case kLastStep:
        // A start level of -1 means none is configured, which leads to the cover. Another value
        // becomes the current level and opens the game scene directly, without judgeJumpLevel
        // raising the player's top level.
        if (StartupConfig::getInstance()->getStartLevel() == -1) {
            judgeJumpLevel();
            CommonTools::replaceScene(kStateCover, 0);
        } else {
            data->curLevel = StartupConfig::getInstance()->getStartLevel();
            CommonTools::replaceScene(kStateGame, 0);
        }
        DcUtil::trackUserInfo();
        break;
    default: break;
    }
}

void PreloadScene::giveNewPlayerGift() {
    UserManager* user = UserManager::getInstance();
    // The stored new-player flag is the only guard here: once it is cleared below, later starts
    // leave before the gift.
    if (!user->getUserRef()->isNewPlayer()) return;
    {
        // One batch: a kill between the gift and the flag must not give the gift twice.
        eng::UserStore::Batch batch;
        user->addItem(0, 100);
        user->setNewPlayer(false);
        batch.commit();
    }
    // Day zero for initDay: on the next calendar day its difference d is 1.
    user->setFirstEnterGameDay(qk::Tools::getDays());
    UserExtendRef* extend = user->getUserExtendRef();
    extend->setFirstPay(false);
    extend->setFirstRevive(false);
    extend->setFirstUseProp(false);
    extend->setFirstGoldNotEnough(false);
    VideoManager::getInstance()->isFirstRun = true;
}

// Sends the statistics that depend on the player's age in days, then lets the daily figures reset.
// A stored day equal to or later than today ends the call, so a second start on one day, or a
// clock set back, sends nothing; a stored text that is no whole number counts as a new day.
void PreloadScene::initDay() {
    UserManager* user = UserManager::getInstance();
    UserAnalysisRef* analysis = user->getUserAnalysisRef();
    const int today = qk::Tools::getDays();
    int32_t stored = 0;
    // The first-week events and the three-day check belong to the day's first start.
    if (StoredList::parseWholeInt(user->getUserExtendRef()->getDay(), stored) && today <= stored) return;
    // Counts from the first entry: 0 on that day itself, where neither the first-week events nor
    // the three-day check apply.
    const int d = today - analysis->getFirstEnterGameDay();
    const std::string levelText = "level_" + std::to_string(user->getTopLevelId());
    if (d == 1) {
        // Yesterday's figures: the reset below clears them.
        const int firstDayTime = analysis->getDailyPlayTime();
        // Must stay in falling order, because the loop stops at the first band reached. A play
        // time of 2500 misses 3000, reaches 2400 and reports usertime_40; below 600 no event goes
        // out.
        static const struct {
            int atLeast;
            const char* text;
        } kTimes[] = {{3000, "time,usertime_50"},
                      {2400, "time,usertime_40"},
                      {1800, "time,usertime_30"},
                      {1200, "time,usertime_20"},
                      {600, "time,usertime_10"}};
        for (const auto& band : kTimes) {
            if (firstDayTime >= band.atLeast) {
                VelaSDK::trackEvent("firstday_usertime", band.text);
                break;
            }
        }
        VelaSDK::trackEvent("firstday_passlevels",
                            "level,passlevel_" + std::to_string(analysis->getDailyPassLevelCount()));
        VelaSDK::trackEvent("newplayer_passlevel_1", "level," + levelText);
        VelaSDK::trackEvent("newplayer_passlevel_1", levelText);
    } else if (d >= 2 && d <= 7) {
        VelaSDK::trackEvent("newplayer_passlevel_" + std::to_string(d), levelText);
    }
    user->checkDailyReset();
    // The test for 0 is needed because 0 % 3 is also 0, which would run the check on the first
    // day. On day 6 both this check and the first-week event apply. The coin total restarts on
    // such a day whether or not it reached 300.
    if (d != 0 && d % 3 == 0) {
        if (analysis->getDailyThreeCostCoins() >= 300) VelaSDK::trackEvent("expend_coins_300_in3day");
        analysis->setDailyThreeCostCoins(0);
    }
}

namespace {
// The leading day number of a sign-in text; false when there is none.
bool signDayOf(const std::string& text, long& day) {
    // A leading digit is required, so an empty text or a minus sign is refused and day stays
    // unset. "20000D_DailySignIn" gives 20000. Reading stops after nine digits, which keeps the
    // value within a 32-bit long.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    std::size_t i = 0;
    day = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 9) day = day * 10 + (text[i++] - '0');
    return true;
}
} // namespace

// Compares the stored next sign-in text with today's. A match opens the gift and keeps the streak,
// a missed or unreadable day opens it at level 1, and a later day changes nothing. With today
// 20000, a stored 20001 therefore leaves level and gift flag alone.
void PreloadScene::initSign() {
    UserManager* user = UserManager::getInstance();
    const UserExtendRef* extend = user->getUserExtendRef();
    const int today = qk::Tools::getDays();
    const std::string signText = std::to_string(today) + "D_DailySignIn";
    const std::string& stored = extend->getNextSignInDate();
    if (stored == signText) {
        user->setCanGetDailyGift(true);
        // Levels run from 1 to 7; reaching 8 starts the round again at 1.
        if (extend->getDailySignInLv() >= 8) user->setDailySignInLv(1);
        return;
    }
    long storedDay = 0;
    if (!signDayOf(stored, storedDay) || storedDay < today) {
        user->setDailySignInLv(1);
        user->setCanGetDailyGift(true);
    }
}

// The results are positions in the tag list that initLanguage indexes, so their order must match
// that list. Languages without a case, English among them, give 0.
int PreloadScene::gameLanguageOf(eng::Language language) {
    switch (language) {
    case eng::Language::Chinese: return 8;
    case eng::Language::French: return 2;
    case eng::Language::German: return 1;
    case eng::Language::Spanish: return 5;
    case eng::Language::Russian: return 7;
    case eng::Language::Korean: return 4;
    case eng::Language::Japanese: return 3;
    case eng::Language::Portuguese: return 6;
    default: return 0;
    }
}

void PreloadScene::initLanguage() {
    qk::MultiLanguageManager* languages = qk::MultiLanguageManager::getInstance();
    // Has to precede the tag query below, which reads from the same manager.
    languages->initWithFile("i18n/i18n.bin");
    UserManager* user = UserManager::getInstance();
    int lang = user->getUserExtendRef()->getLanguage();
    // -1 stands for no language stored yet. Only then is the device asked, and the result is saved
    // so that later starts use the stored value.
    if (lang == -1) {
        const int mapped = gameLanguageOf(eng::Device::systemLanguage());
        // Only 8 survives the filter: a French device maps to 2 and ends up with 0. A stored 2
        // does not pass through here and still selects its own tag.
        lang = mapped == 8 ? 8 : 0;
        user->setLanguage(lang);
        DialogueSystem::getInstance()->reloadLanguage();
    }
    if (lang == 0) {
        qk::UILabelTTF::globalUseSystemFont = false;
        return;
    }
    qk::UILabelTTF::globalUseSystemFont = true;
    const std::vector<std::string> tags = languages->getExistLanguageTag();
    // The index is checked against the tags really present: language 8 needs at least nine. A
    // shorter list, or a negative value other than -1, goes to the fallback below.
    if (lang > 0 && static_cast<std::size_t>(lang) < tags.size()) {
        languages->changeLanguageByTag(tags[static_cast<std::size_t>(lang)]);
        return;
    }
    // Returns to language 0 and undoes the system font choice made above. Saving the 0 lets the
    // next start take the early return, and the dialogue texts are reloaded to match.
    qk::UILabelTTF::globalUseSystemFont = false;
    user->setLanguage(0);
    DialogueSystem::getInstance()->reloadLanguage();
}

// Fills the landmark map for a player who has progress but no entries in it; a map that holds
// anything is left alone. With top level 5, levels 1 to 4 each get 1. The top level itself is left
// out, and for the same reason a top level below 2 has nothing to mark.
void PreloadScene::initGoldLandmark() {
    UserRef* record = UserManager::getInstance()->getUserRef();
    const int top = record->getTopLevelId();
    if (top < 2 || !record->getUserGoldLandmarkMap().empty()) return;
    std::map<int, int> landmarks;
    for (int level = 1; level < top && level <= static_cast<int>(LevelManager::kMaxLevels); ++level) landmarks[level] = 1;
    record->setUserGoldLandmarkMap(landmarks);
}

// Lifts a player with no top level to level 1 and makes that the current level too; anyone already
// at 1 or above keeps both values.
void PreloadScene::judgeJumpLevel() {
    UserManager* user = UserManager::getInstance();
    if (user->getTopLevelId() > 0) return;
    user->setTopLevelId(1);
    GameData::getInstance()->curLevel = 1;
}

} // namespace vesk
