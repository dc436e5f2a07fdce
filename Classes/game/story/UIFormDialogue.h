#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/story/DialogueSystem.h"
#include "game/story/DialogueWalk.h"
#include "veskCore/component/ui/CreateT.h"
#include "veskCore/component/ui/UICustomBase.h"

namespace qk {
class Spine;
}

namespace vesk {

// The pop-up form "perform": plays one conversation along its walk with the
// next, skip, back and auto-play controls, the option items and the share of
// players who took a pick.
class UIFormDialogue : public qk::CreateSimpleT<UIFormDialogue, qk::UICustomBase>, public DialogueSystem::Player {
public:
    static constexpr const char* kFormName = "perform";
    static constexpr float kAutoPlayDelay = 1.0f;
    static constexpr float kStoredAnswerDelay = 2.0f;
    // From a pick until the next entry shows: the picked item's run of the selection effect.
    static constexpr float kSelectEffectTime = 2.1f;
    static constexpr const char* kSelectEffect = "chapter_select_show";
    static constexpr std::size_t kMaxShareText = 64;
    static constexpr float kSoundDelay = 0.5f;
    static constexpr float kOptionGap = 10.0f;
    static constexpr int kOptionZ = 3;
    static constexpr float kMaxSoundDelay = 60.0f;
    static constexpr float kTypeFirstPause = 0.6f;
    static constexpr float kTypeTick = 0.015f;
    static constexpr float kTypeTickOther = 0.03f;
    static constexpr float kTouchHintAfter = 3.0f;
    static constexpr float kTitleExitDelay = 2.0f;
    static constexpr float kBackgroundShift = 50.0f;
    static constexpr const char* kTypeKey = "schedule_callback";
    static constexpr const char* kAutoPlayKey = "_autoPlay";
    static constexpr const char* kStoredAnswerKey = "_storedAnswer";
    static constexpr const char* kIconFlyForm = "clothIconFly";
    static constexpr const char* kTypingSound = "sounds/typing.mp3";
    static constexpr const char* kCurtain = "loading_main";
    static constexpr const char* kChapterName = "chapter_name";

    explicit UIFormDialogue(const qk::CustomControlCreateFuncParameters& parameters);

    void initWithConversation(int chapter, const DialogueSystem::Conversation* conversation, bool withIntro) override;
    void initLabel(int chapter) override;

    void nextBtnCallback();
    void skipCallBack();
    void lastBtnCallback();
    void setAutoPlay(bool on);
    // A tap on the option item of that index; taken once per list.
    void selectButtonCallback(int option, qk::UIBase* item);
    // A tap on a picture of the two-picture panel (0 "bt1", 1 "bt2"): its option item
    // opens in the panel's "or6"; automatic (a stored answer) picks it 2 s later.
    void typeDoubleOptionButtonCallBack(int option, bool automatic);

    const DialogueWalk* getWalk() const { return _walk.get(); }
    bool isAutoPlay() const { return _autoPlay; }
    // The option items of the entry on screen, by option index.
    const std::vector<qk::UIBase*>& getOptionItems() const { return _options; }
    // The share text shown for the last pick.
    const std::string& getShareText() const { return _shareText; }
    // The copy of the picked item that the selection effect shows, while it runs.
    qk::UIBase* getSelectEffectItem() const { return _effectItem.get(); }
    // The panel of a style (0 line, 1 option list, 2 two pictures), null before its first use.
    qk::UIBase* getPanel(int style) const { return style >= 0 && style < 3 ? _panels[style] : nullptr; }
    qk::UIBase* getShownPanel() const { return _shownPanel; }
    // The speech box of a side (0 left, 2 right) on the line panel.
    qk::UIBase* getSpeechBox(int location) const { return location == 2 ? _rightBox : _leftBox; }
    eng::Node* getBackground() const { return _background; }
    bool isLineFinished() const { return _lineFinished; }
    bool isTitleExitPending() const { return static_cast<bool>(_titleExit); }

private:
    void showDialog();
    void playCutScene(const DialogueWalk::Entry& entry);
    // The cut-scene went by (its end, its event or its fallback): once.
    void cutSceneDone(bool chapterLast);
    void showScreenShot();
    void screenShotDone();
    void changeAudio(const DialogueWalk::Entry& entry);
    void runDialogueAction(const DialogueWalk::Entry& entry);
    void listOptions(bool fresh);
    // An option item ("bt3") for the option of the entry on screen that links to linked.
    qk::UIBase* createItemWithSelect(const DialogueWalk::Entry* linked, int option, bool touchable);
    void showItemSelectEffect(const DialogueWalk::Entry* linked, const eng::Vec2& at, std::function<void()> done);
    // The two-picture choice on screen takes its stored answer by itself.
    void replayStoredPicture();
    void clearOptions();
    void dialogueOver();
    void stopAutoPlay();
    void setControlsTouch(bool enable);
    std::string shareText(int option) const;

    // A skeleton of the file playing the animation, or null when either is missing.
    static qk::Spine* playSkeleton(const std::string& file, const std::string& animation, bool loop);
    static void setTouch(qk::UIBase* control, bool enable);

    // Presentation of an entry.
    void showPanel(const DialogueWalk::Entry& entry);
    qk::UIBase* panel(int style);
    void initDialog(const DialogueWalk::Entry& entry, bool newBox);
    qk::UIBase* speechBox(int location, bool newBox);
    void addRoleAniplayer(qk::UIBase* holder, const DialogueWalk::Entry& entry);
    void initSingleItem(const DialogueWalk::Entry& entry, bool newPanel);
    void initDoubleItem(const DialogueWalk::Entry& entry, bool newPanel);
    // A picture, or a skeleton looping its animation for "file;animation"; null when neither.
    static eng::Node* makeItemNode(const std::string& item);
    void changeDialogueFrameType(const DialogueWalk::Entry& entry);
    void setRichText(qk::UIBase* label, const std::string& text, bool typed, bool pause);
    void typeTick();
    void finishTyping();
    void showTouchToContinue();
    void hideTouchToContinue();
    eng::Node* optionHolder() const;
    void changeBackground(const DialogueWalk::Entry& entry);
    void playChangeBgEffect(eng::Node* next, int shaderStyle);
    void shake(const DialogueWalk::Entry& entry, int which);
    // The chapter curtain: closes, shows the chapter name for the chapter's
    // first conversation, opens; closed runs while it covers the screen,
    // opened when it has gone.
    void playEnterAndExitAnimation(const vesk::Chapter* row, std::function<void()> closed,
                                   std::function<void()> opened);
    void dialogueStageAnnouncement(const vesk::Chapter& row, std::function<void()> done);
    void showTitleEntrance();
    void showTitleExit();
    void hideUIWhenExit();
    void leave();
    // "tb9" or "tb10" says why going back cannot be done; back is off meanwhile.
    void showBackMessage(const char* label);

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
    eng::WeakRef<qk::UIBase> _effectItem;

    qk::UIBase* _panels[3] = {nullptr, nullptr, nullptr};
    qk::UIBase* _shownPanel = nullptr;
    qk::UIBase* _leftBox = nullptr;
    qk::UIBase* _rightBox = nullptr;
    eng::Node* _background = nullptr;
    // Where a background stands centred; the slides move it off and back.
    float _backgroundCentreX = 0;
    bool _shownBefore = false;
    bool _lineFinished = true;
    // The typing: its label (weakly held), the steps and the letters shown.
    eng::WeakRef<qk::UIBase> _typingLabel;
    eng::WeakRef<eng::Node> _endSign;
    std::vector<std::string> _typeSteps;
    std::size_t _typed = 0;
    float _typePause = 0;
    float _hintTimer = 0;
    std::function<void()> _titleExit;
    int _language = 0;
    // The frame animation each side (left, right) last took.
    std::pair<int, int> _frameShown[2] = {{-1, -1}, {-1, -1}};
};

} // namespace vesk
