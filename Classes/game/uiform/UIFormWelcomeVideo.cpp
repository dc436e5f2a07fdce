/*
 * Leads a new player from the opening film through the conversation of level 1 into the loading
 * scene. However the film finishes, by playing out, failing or having no player, control reaches
 * videoEnded(), which lets one end through and holds the conversation back until the chapters are
 * parsed. The small rating prompt at the end is independent of this.
 */
#include "game/uiform/UIFormWelcomeVideo.h"

#include "app/CommonTools.h"
#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/EventListener.h"
#include "eng/Scheduler.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/FormTap.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/ui/controls/UIVideoPlayBox.h"

namespace vesk {

namespace {
constexpr int kLevelState = 4;
}

UIFormWelcomeVideo::UIFormWelcomeVideo(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    ShowVideo();
}

void UIFormWelcomeVideo::ShowVideo() {
    auto* keys = eng::EventListenerKeyboard::create();
    // Key presses are merely counted; they do not skip the film.
    keys->onKeyPressed = [this](eng::KeyCode, eng::Event*) { ++_keys; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    auto* box = getChildByName<qk::UIVideoPlayBox>("or2");
    if (!box || !box->getPlayer()) {
        // Nothing to play: the film counts as ended on the next turn.
        eng::WeakRef<UIFormWelcomeVideo> weak(this);
        // ShowVideo() runs inside the constructor, so ending here directly would start the
        // conversation and ask for the pop-up's removal before the form is fully built.
        eng::Director::instance()->getScheduler()->performInMainThread([weak] {
            if (UIFormWelcomeVideo* form = weak.get()) form->videoEnded();
        });
        return;
    }
    box->setVisible(true);
    box->setTouchEnable(false);
    // Set before playVideo(), so that a failure during the start is caught as well.
    box->setFailedCallback([this](qk::UIVideoPlayBox*) { videoEnded(); });
    box->playVideo(qk::UIVideoPlayBox::SourceFile, kFilm, [this](qk::UIVideoPlayBox*) { videoEnded(); });
}

void UIFormWelcomeVideo::videoEnded() {
    if (_ended) return;
    _ended = true;
    if (DialogueSystem::getInstance()->chaptersParsed()) {
        playConversation();
        return;
    }
    // An unparsed level's conversation would end at once.
    schedule(
        [this](float) {
            if (!DialogueSystem::getInstance()->chaptersParsed()) return;
            // Stops the polling before the conversation starts; otherwise the next tick would
            // start it again.
            unschedule(kWaitKey);
            playConversation();
        },
        kWaitKey);
}

void UIFormWelcomeVideo::playConversation() {
    DialogueSystem::getInstance()->run(1, false, [] { CommonTools::replaceSceneWithLoading(kLevelState, 1.0f, 1.0f); });
    // Removal waits for the next turn because this method can be running inside one of the form's
    // own callbacks. The conversation's callback captures nothing, since the form is gone by the
    // time it runs.
    eng::Director::instance()->getScheduler()->performInMainThread(
        [] { CommonTools::removePopUp(UIFormWelcomeVideo::kFormName); });
}

UIForm5Star::UIForm5Star(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    onTap(this, "bt1", [this](qk::UIBase*) { runOutAction(); });
    onTap(this, "bt7", [this](qk::UIBase*) {
        UserManager::getInstance()->getUserExtendRef()->setPopupRateForm();
        VelaSDK::rateUs();
        runOutAction();
    });
}

} // namespace vesk
