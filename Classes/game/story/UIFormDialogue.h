#pragma once

#include <memory>
#include <vector>

#include "game/story/DialogueSystem.h"
#include "game/story/DialogueWalk.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace vesk {

// The pop-up form "perform": plays one conversation along its walk with the
// next, skip, back and auto-play controls, the option items and the share of
// players who took a pick.
class UIFormDialogue : public qk::CreateSimpleT<UIFormDialogue, qk::UICustomBase>, public DialogueSystem::Player {
public:
    static constexpr const char* kFormName = "perform";
    static constexpr float kAutoPlayDelay = 1.0f;
    static constexpr float kStoredAnswerDelay = 2.0f;
    static constexpr float kSelectEffectTime = 2.4f;
    static constexpr std::size_t kMaxShareText = 64;
    static constexpr float kSoundDelay = 0.5f;
    static constexpr float kMaxSoundDelay = 60.0f;

    explicit UIFormDialogue(const qk::CustomControlCreateFuncParameters& parameters);

    void initWithConversation(int chapter, const DialogueSystem::Conversation* conversation, bool withIntro) override;
    void initLabel(int chapter) override;

    void nextBtnCallback();
    void skipCallBack();
    void lastBtnCallback();
    void setAutoPlay(bool on);
    // A tap on the option item of that index; taken once per list.
    void selectButtonCallback(int option, qk::UIBase* item);

    const DialogueWalk* getWalk() const { return _walk.get(); }
    bool isAutoPlay() const { return _autoPlay; }
    // The option items of the entry on screen, by option index.
    const std::vector<qk::UIBase*>& getOptionItems() const { return _options; }
    // The share text shown for the last pick.
    const std::string& getShareText() const { return _shareText; }

private:
    void showDialog();
    void playCutScene(const DialogueWalk::Entry& entry);
    // The cut-scene went by (its end, its event or its fallback): once.
    void cutSceneDone(bool chapterLast);
    void showScreenShot();
    void screenShotDone();
    void changeAudio(const DialogueWalk::Entry& entry);
    void runDialogueAction(const DialogueWalk::Entry& entry);
    void listOptions();
    void clearOptions();
    void dialogueOver();
    void stopAutoPlay();
    void setControlsTouch(bool enable);
    std::string shareText(int option) const;

    std::unique_ptr<DialogueWalk> _walk;
    bool _withIntro = false;
    bool _autoPlay = false;
    bool _over = false;
    // The option list of the entry on screen took its pick.
    bool _picked = false;
    // The conversation's stored state when the form opened it.
    int _stateAtOpen = 0;
    std::vector<qk::UIBase*> _options;
    const DialogueWalk::Entry* _previous = nullptr;
    int _soundCount = 0;
    // Bumped at every cut-scene and photo, so a late signal of an old one does nothing.
    int _cutSceneRun = 0;
    bool _cutScenePlaying = false;
    std::string _shareText;
};

} // namespace vesk
