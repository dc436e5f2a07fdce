/*
 * Shows a conversation on the form and turns the player's taps into steps of a DialogueWalk.
 * Button callbacks move the walk and then call showDialog, which draws whatever entry is current:
 * a text panel, a list of options or a cut-scene. Options and cut-scenes finish through callbacks
 * scheduled on the form, which lead back to showDialog or, after a chapter's closing scene, to the
 * album photo. When the walk has no current entry, dialogueOver stores the result and leave
 * removes the form. The flags _over, _picked and _cutScenePlaying and the counter _cutSceneRun
 * keep late or repeated signals from acting twice.
 */
#include "game/story/UIFormDialogue.h"

#include <cstdlib>

#include "app/CommonTools.h"
#include "app/runData/RunDataManager.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "eng/UserStore.h"
#include "game/meta/ChangeClothesSystem.h"
#include "game/uiform/Control/LocalCheckBox.h"
#include "game/uiform/EventSystemManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/mainmap/UIFormMainUI.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "profile/ProfileRefresh.h"
#include "profile/UserManager.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UICheckBox.h"
#include "veskCore/component/ui/richtext/RichText.h"
#include "veskCore/component/ui/richtext/UIRichTextSimple.h"

namespace vesk {

namespace {
// Strings such as this one that start with an underscore are scheduling keys. A pending callback
// can be cancelled by its key, as lastBtnCallback does for the cut-scene and the photo.
constexpr const char* kSelectKey = "_select";
constexpr const char* kMapMusic = "music/music_map.mp3";
constexpr const char* kDoorSound = "sounds/ch1-1_dooropen.mp3";
constexpr int kDressUpLevel = 20;
constexpr int kBackMessageAction = 163;
constexpr float kBackMessageTime = 1.5f;
constexpr const char* kCutSceneKey = "_cutScene";
constexpr const char* kPhotoKey = "_photo";
constexpr const char* kPhotoSkeleton = "photograph";

} // namespace

UIFormDialogue::UIFormDialogue(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    if (qk::UIBase* hint = getChildByName("tb3")) hint->setOpacity(0);
    // bt3 itself stays hidden; createItemWithSelect builds the visible options from the control of
    // that name.
    if (qk::UIBase* option = getChildByName("bt3")) option->setVisible(false);
    for (const char* message : {"tb9", "tb10"})
        if (qk::UIBase* label = getChildByName(message)) label->setVisible(false);
}

// Sets up the walk, the state in the store and the buttons, then shows the first entry at once or
// after the intro. A null or empty conversation removes the form before anything is stored.
void UIFormDialogue::initWithConversation(int chapter, const DialogueSystem::Conversation* conversation,
                                          bool withIntro) {
    if (!conversation || conversation->entries.empty()) {
        CommonTools::removePopUp(kFormName);
        return;
    }
    DialogueSystem* story = DialogueSystem::getInstance();
    // The walk holds its own copy of the conversation, so entry pointers taken from it, _previous
    // among them, are good only while this walk exists.
    _walk = std::make_unique<DialogueWalk>(chapter, *conversation);
    _withIntro = withIntro;
    // Read before the state is overwritten with 2 below. dialogueOver needs the old value to tell
    // a first finish from a replay.
    _stateAtOpen = story->checkConversationOver(chapter, conversation->id);
    _walk->start();
    story->setConversationOver(chapter, conversation->id, 2);

    onTap(this, "bt1", [this](qk::UIBase*) {
        stopAutoPlay();
        nextBtnCallback();
    });
    onTap(this, "bt2", [this](qk::UIBase*) {
        stopAutoPlay();
        skipCallBack();
    });
    onTap(this, "bt4", [this](qk::UIBase*) {
        stopAutoPlay();
        lastBtnCallback();
    });
    if (auto* box = dynamic_cast<qk::UICheckable*>(getChildByName("bt5"))) {
        box->setCheckedWithoutChangeCallFunc(false);
        box->checkChangeDelegate.add([this](qk::UIBase*, bool checked) { setAutoPlay(checked); });
    }
    if (!_withIntro) {
        showDialog();
        return;
    }
    setTouchEnable(false);
    for (const char* name : {"bt2", "bt5", "bt4"})
        if (qk::UIBase* control = getChildByName(name)) control->setVisible(false);
    auto* plot = RunDataManager::getInstance()->getRunData<RDPlot>();
    const Chapter* row = plot ? plot->getChapterWithIndex(chapter) : nullptr;
    // The first callback only sets the background of the entry to come. The second gives back
    // touch and the three buttons hidden above, and only then draws the dialogue.
    playEnterAndExitAnimation(
        row, [this] { if (const DialogueWalk::Entry* entry = _walk->current()) changeBackground(*entry); },
        [this] {
            setTouchEnable(true);
            for (const char* name : {"bt2", "bt5", "bt4"})
                if (qk::UIBase* control = getChildByName(name)) control->setVisible(true);
            showDialog();
            showTitleEntrance();
        });
}

// Fills the title labels only when the row has both title and subtitle and both labels exist, so
// half a title is never written. or13 is hidden first, whatever the outcome.
void UIFormDialogue::initLabel(int chapter) {
    if (qk::UIBase* title = getChildByName("or13")) title->setVisible(false);
    auto* plot = RunDataManager::getInstance()->getRunData<RDPlot>();
    const Chapter* row = plot ? plot->getChapterWithIndex(chapter) : nullptr;
    if (!row || row->title.empty() || row->subtitle.empty()) return;
    if (!getChildByName("tb6") || !getChildByName("tb8")) return;
    setLabelText(this, "tb6", row->title);
    setLabelText(this, "tb8", row->subtitle);
}

void UIFormDialogue::playCutScene(const DialogueWalk::Entry& entry) {
    setControlsTouch(false);
    _cutScenePlaying = true;
    // Each playing takes a new number, so its end counts once. If run is 5, the first signal moves
    // _cutSceneRun to 6, and a later signal from the same skeleton no longer matches.
    const int run = ++_cutSceneRun;
    const bool chapterLast = _walk->isChapterLast(&entry);
    const std::string file = entry.cutScenes.empty() ? std::string() : entry.cutScenes[0];
    const std::string animation = entry.cutScenes.size() > 1 ? entry.cutScenes[1] : std::string();
    qk::UIBase* holder = getChildByName("or10");
    qk::Spine* skeleton = holder ? playSkeleton(file, animation, false) : nullptr;
    // The skeleton's signals arrive inside its update: the form goes on at its
    // next turn, where removing the skeleton is safe.
    auto done = [this, run, chapterLast] {
        if (run != _cutSceneRun) return;
        ++_cutSceneRun;
        scheduleOnce([this, chapterLast](float) { cutSceneDone(chapterLast); }, 0.0f, kCutSceneKey);
    };
    if (!skeleton) {
        eng::logAt(eng::LogLevel::Warning, "story", "cut-scene %s cannot play; going on", file.c_str());
        // Without a skeleton no signal would ever come, so the end is reported here and the
        // conversation goes on.
        done();
        return;
    }
    // The chapter's last scene may end early, at its "screen" event. The complete listener below
    // stays as the other way out, and whichever comes first wins.
    if (chapterLast) {
        skeleton->setEventNameListener([done](skel::TrackEntry*, const std::string& name) {
            if (name == "screen") done();
        });
    }
    skeleton->setCompleteListener(nullptr, [done](skel::TrackEntry*) { done(); });
    holder->removeAllChildren();
    holder->addChild(skeleton);
}

// Runs one turn after the scene's end. For the chapter's last entry _cutScenePlaying stays set and
// the controls stay off, because the photo still follows; otherwise the walk steps on.
void UIFormDialogue::cutSceneDone(bool chapterLast) {
    if (chapterLast) {
        showScreenShot();
        return;
    }
    _cutScenePlaying = false;
    if (qk::UIBase* holder = getChildByName("or10")) holder->removeAllChildren();
    setControlsTouch(true);
    _walk->next();
    showDialog();
}

void UIFormDialogue::showScreenShot() {
    const int chapter = _walk->chapter();
    EventSystemManager::getInstance()->setAlbumTodayGit(chapter);
    // The photo shares the cut-scene's counter, so going back during the photo makes its signals
    // stale in the same way.
    const int run = ++_cutSceneRun;
    auto done = [this, run] {
        if (run != _cutSceneRun) return;
        ++_cutSceneRun;
        scheduleOnce([this](float) { screenShotDone(); }, 0.0f, kPhotoKey);
    };
    qk::UIBase* holder = getChildByName("or15");
    qk::Spine* photo = holder ? playSkeleton(kPhotoSkeleton, "show", false) : nullptr;
    if (!photo) {
        eng::logAt(eng::LogLevel::Warning, "story", "the album photo cannot play; going on");
        done();
        return;
    }
    // Either the "end" event or completion finishes the photo, and the run check in done drops the
    // second of the two.
    photo->setEventNameListener([done](skel::TrackEntry*, const std::string& name) {
        if (name == "end") done();
    });
    photo->setCompleteListener(nullptr, [done](skel::TrackEntry*) { done(); });
    holder->addChild(photo, 10000);
}

void UIFormDialogue::screenShotDone() {
    EventSystemManager* events = EventSystemManager::getInstance();
    if (!events->getEventSystemUnlock()) events->setEventSystemUnlock(true);
    _cutScenePlaying = false;
    dialogueOver();
}

void UIFormDialogue::changeAudio(const DialogueWalk::Entry& entry) {
    if (entry.audio.empty() || entry.audio == "[]") return;
    // Only the entry shown just before is compared. The same track on two entries in a row plays
    // on, but after an entry without audio it is requested again.
    if (_previous && _previous->audio == entry.audio) return;
    qk::SoundManager::getInstance()->playMusicMix(1.0f, entry.audio, true, 1.0f);
}

// Handles three forms: "shake:2", "sound:file" with the default delay, and "sound:0.5:file" with
// its own delay in seconds. Anything else is passed over without stopping the remaining actions.
void UIFormDialogue::runDialogueAction(const DialogueWalk::Entry& entry) {
    for (const std::string& action : entry.actions) {
        const std::vector<std::string> parts = qk::Tools::split(action, ":");
        if (parts.size() == 2 && parts[0] == "shake") {
            char* end = nullptr;
            const long which = std::strtol(parts[1].c_str(), &end, 10);
            // The whole part must be a number: "2" is taken, while "2x" and an empty part are
            // ignored.
            if (end != parts[1].c_str() && *end == '\0') shake(entry, static_cast<int>(which));
            continue;
        }
        if (parts.size() < 2 || parts[0] != "sound") continue;
        float delay = kSoundDelay;
        std::string file = parts[1];
        if (parts.size() >= 3) {
            char* end = nullptr;
            const float value = std::strtof(parts[1].c_str(), &end);
            // Written as a negated range test so that a NaN, which strtof can return, is rejected
            // along with negative and overlong delays.
            if (end == parts[1].c_str() || !(value >= 0.0f && value <= kMaxSoundDelay)) continue;
            delay = value;
            file = parts[2];
        }
        if (file.empty()) continue;
        const std::string path = "sounds/" + file;
        // The running number gives each sound its own key, so several sounds of one entry can wait
        // side by side. The path is captured by value because the loop's strings are gone by then.
        scheduleOnce([path](float) { qk::SoundManager::getInstance()->playSound(path); }, delay,
                     "_sound" + std::to_string(_soundCount++));
    }
}

// bt4 is left out on purpose of its own rule: showDialog sets it from backAvailable, and it can
// stay usable during a cut-scene.
void UIFormDialogue::setControlsTouch(bool enable) {
    setTouch(getChildByName("bt1"), enable);
    setTouch(getChildByName("bt2"), enable);
    setTouch(getChildByName("bt5"), enable);
}

void UIFormDialogue::stopAutoPlay() {
    unschedule(kAutoPlayKey);
    _autoPlay = false;
    if (auto* box = dynamic_cast<qk::UICheckable*>(getChildByName("bt5"))) box->setCheckedWithoutChangeCallFunc(false);
}

// Called by the check box and again by its own timer. It steps on at most once per call, and does
// nothing on a choice, which needs a pick.
void UIFormDialogue::setAutoPlay(bool on) {
    unschedule(kAutoPlayKey);
    _autoPlay = on;
    qk::UIBase* next = getChildByName("bt1");
    // A form without bt1 counts as ready; otherwise a hidden or disabled button holds auto play
    // back.
    const bool ready = _lineFinished && (!next || (next->isVisible() && next->isTouchEnable()));
    if (!_autoPlay || !_walk || !_walk->current() || _walk->isChoice(_walk->current())) return;
    if (ready) {
        nextBtnCallback();
    } else if (_lineFinished) {
        // Next is off for a moment after each entry: try again, or auto play would stand still.
        scheduleOnce([this](float) { setAutoPlay(_autoPlay); }, kAutoPlayDelay, kAutoPlayKey);
    }
}

// While a line is still being typed, the first tap only completes it and the next tap moves on. A
// choice is not passed here, since only picking an option may answer it.
void UIFormDialogue::nextBtnCallback() {
    showTitleExit();
    if (!_lineFinished && _typingLabel.get()) {
        finishTyping();
        return;
    }
    if (!_walk || _over || _cutScenePlaying || _walk->isChoice(_walk->current())) return;
    // Clears the arrival counts before the step, so entries seen earlier may be reached again and
    // stored answers may be replayed.
    _walk->tapped();
    _walk->next();
    showDialog();
}

// Unlike the next button, this does not stop to finish the line being typed. On an unanswered
// choice the walk stays put and the same options are drawn again.
void UIFormDialogue::skipCallBack() {
    if (!_walk || _over || _cutScenePlaying) return;
    _walk->tapped();
    _walk->skip();
    showDialog();
}

void UIFormDialogue::lastBtnCallback() {
    if (!_lineFinished && _typingLabel.get()) {
        finishTyping();
        return;
    }
    if (!_walk || _over) return;
    if (_walk->history().empty() || !_walk->last()) {
        // tb10 means there is nothing to go back to. tb9 means last refused the entry, for example
        // one with the skip flag that was passed over.
        showBackMessage(_walk->history().empty() ? "tb10" : "tb9");
        return;
    }
    if (_cutScenePlaying) {
        // Raising the counter makes signals still to come from the skeleton stale. An end already
        // posted is past that check, so it has to be cancelled by key as well.
        ++_cutSceneRun;
        _cutScenePlaying = false;
        unschedule(kCutSceneKey);
        unschedule(kPhotoKey);
        if (qk::UIBase* holder = getChildByName("or10")) holder->removeAllChildren();
    }
    _walk->tapped();
    showDialog();
}

void UIFormDialogue::showBackMessage(const char* label) {
    qk::UIBase* message = getChildByName(label);
    if (!message) return;
    qk::VelaActionDataManager::getInstance()->runActionByNode(message, kBackMessageAction);
    qk::UIBase* back = getChildByName("bt4");
    if (!back) return;
    back->setTouchEnable(false);
    // The button's state is worked out when the time is up, not now, because the walk may have
    // moved in the meantime.
    scheduleOnce([this](float) { setTouch(getChildByName("bt4"), _walk && _walk->backAvailable()); },
                 kBackMessageTime, "_backMessage");
}

void UIFormDialogue::clearOptions() {
    for (qk::UIBase* item : _options) item->removeFromParentAndCleanup(true);
    _options.clear();
    // A stored answer still waiting would otherwise pick from the list of the next entry.
    unschedule(kStoredAnswerKey);
}

// Draws the walk's current entry, or ends the conversation when there is none. Every step of the
// player comes through here, so leftovers of the previous entry are cleared first.
void UIFormDialogue::showDialog() {
    clearOptions();
    hideTouchToContinue();
    const DialogueWalk::Entry* entry = _walk->current();
    if (!entry) {
        dialogueOver();
        return;
    }
    if (entry->style == 0 && entry->skip) {
        // next records the entry it leaves, so a line passed over here can be in the history, and
        // going back then stops at it with a message.
        _walk->next();
        entry = _walk->current();
        if (!entry) {
            dialogueOver();
            return;
        }
    }
    changeAudio(*entry);
    changeBackground(*entry);
    if (qk::UIBase* skip = getChildByName("bt2")) skip->setVisible(true);
    // Has to come before the branches below, because a cut-scene and a replayed answer switch
    // these controls off again.
    setControlsTouch(true);
    if (entry->style == 3) {
        if (_shownPanel) _shownPanel->setVisible(false);
        _shownPanel = nullptr;
        playCutScene(*entry);
    } else {
        // Worked out before _previous is replaced further down. A changed box makes listOptions
        // wait longer before the first option appears.
        const bool newBox = !_previous || _previous->getDialogBoxStyle() != entry->getDialogBoxStyle();
        showPanel(*entry);
        if (_walk->isChoice(entry)) {
            setTouch(getChildByName("bt5"), false);
            if (entry->style == 2)
                replayStoredPicture();
            else
                listOptions(newBox);
        } else if (entry->style != 0) {
            // An option style with fewer than two links is no choice, so it is completed at once
            // and the next button can pass it.
            finishTyping();
        }
    }
    runDialogueAction(*entry);
    _previous = entry;
    _shownBefore = true;
    if (qk::UIBase* back = getChildByName("bt4")) {
        const bool available = _walk->backAvailable();
        back->setVisible(available);
        back->setTouchEnable(available);
    }
    changeDialogueFrameType(*entry);
}

void UIFormDialogue::listOptions(bool fresh) {
    _picked = false;
    const DialogueWalk::Entry* entry = _walk->current();
    const DialogueSystem::Conversation& conversation = _walk->conversation();
    eng::Node* holder = optionHolder();
    for (std::size_t i = 0; i < entry->links.size(); ++i) {
        qk::UIBase* item =
            createItemWithSelect(conversation.findDialogEntry(entry->links[i]), static_cast<int>(i), true);
        if (!item) continue;
        if (holder) {
            // Stacked down from the holder's top; controls stand at their centres. The
            // items sit on the form itself, where touches reach them.
            const float height = item->getContentSize().height;
            // With a holder 400 high and items 80 high, the first centre is at 200 - 40 = 160 and
            // the second at 80 minus kOptionGap.
            const float y = holder->getContentSize().height / 2 - height / 2 - static_cast<float>(i) * (height + kOptionGap);
            const eng::Vec2 local = convertToNodeSpace(holder->convertToWorldSpace(eng::Vec2(0, y)));
            item->setPosition(local);
            item->setBasePosition(local);
        }
        addChild(item, kOptionZ);
        item->setVisible(false);
        // With a fresh box the options appear after 1.0, 1.5 and 2.0 seconds; without one, after
        // 0, 0.5 and 1.0.
        const float wait = (fresh ? 1.0f : 0.0f) + 0.5f * static_cast<float>(i);
        item->runAction(eng::Sequence::create(eng::DelayTime::create(wait), eng::CallFunc::create([item] {
                                                  item->setVisible(true);
                                                  item->runEnterAction();
                                              })));
        _options.push_back(item);
    }
    if (!_walk->replaysStoredAnswer(entry)) return;
    const int stored = _walk->storedAnswer(entry);
    // Touch stays off until the stored answer is taken, so a tap cannot pick a different option
    // during the delay.
    setControlsTouch(false);
    setTouchEnable(false);
    // Scheduled on the form: it never runs once the form is gone.
    scheduleOnce(
        [this, stored](float) {
            setTouchEnable(true);
            if (static_cast<std::size_t>(stored) < _options.size())
                selectButtonCallback(stored, _options[static_cast<std::size_t>(stored)]);
        },
        kStoredAnswerDelay, kStoredAnswerKey);
}

qk::UIBase* UIFormDialogue::createItemWithSelect(const DialogueWalk::Entry* linked, int option, bool touchable) {
    qk::UIBase* item = qk::UIManager::getInstance()->createUIControlByNameBase(kFormName, "bt3", true);
    if (!item) return nullptr;
    // An option shows the text of the entry it leads to, not of the choice itself. A link to an
    // unknown id gives an empty text.
    if (auto* text = item->getChildByName<qk::UIRichTextSimple>("tb2"))
        text->setString(linked ? linked->getDialogueText() : std::string());
    if (qk::UIBase* share = item->getChildByName("tb5")) share->setVisible(false);
    item->setTouchEnable(touchable);
    if (touchable)
        item->setTouchEndCallback([this, option](qk::UIBase* tapped) { selectButtonCallback(option, tapped); });
    return item;
}

// Must be called after pick, which has already counted the choice: after the first pick the
// counter is 1, and the text belongs to choice 0. Without a text, a random percentage drawn
// between 40 and 70 stands in.
std::string UIFormDialogue::shareText(int option) const {
    std::string text = DialogueSystem::getInstance()->getChoose(_walk->chapter(), _walk->conversation().id,
                                                                _walk->choiceNumber() - 1, option);
    if (text.size() > kMaxShareText) text.resize(kMaxShareText);
    if (text.empty()) text = qk::Tools::format("%d%%", eng::random()->randomInt(40, 70));
    return text;
}

void UIFormDialogue::selectButtonCallback(int option, qk::UIBase* item) {
    if (!_walk || _over || _picked || _options.empty() || !item) return;
    // Set before anything else so that a second tap, or the replay timer, cannot answer the same
    // choice again. listOptions resets it.
    _picked = true;
    for (qk::UIBase* each : _options) each->setTouchEnable(false);
    if (_panels[2])
        for (const char* picture : {"bt1", "bt2"}) setTouch(_panels[2]->getChildByName(picture), false);
    unschedule(kStoredAnswerKey);
    const DialogueWalk::Entry* choice = _walk->current();
    // Looked up before pick, which moves the walk to another entry and would leave the option
    // index meaningless.
    const DialogueWalk::Entry* linked =
        choice && option >= 0 && static_cast<std::size_t>(option) < choice->links.size()
            ? _walk->conversation().findDialogEntry(choice->links[static_cast<std::size_t>(option)])
            : nullptr;
    if (!_walk->pick(option)) return;
    setControlsTouch(false);
    setTouchEnable(false);
    _shareText = shareText(option);
    const eng::Vec2 at = item->getParent() ? convertToNodeSpace(item->getParent()->convertToWorldSpace(item->getPosition()))
                                           : item->getPosition();
    // Posted on the form: nothing runs once the form is gone.
    scheduleOnce(
        [this, linked, at](float) {
            // showDialog removes the options, so it waits for the effect to end and never runs
            // inside the tapped item's own touch callback.
            showItemSelectEffect(linked, at, [this] {
                setTouchEnable(true);
                setTouch(getChildByName("bt5"), true);
                _walk->tapped();
                showDialog();
            });
        },
        0.0f, kSelectKey);
}

// Ends the conversation once, however many paths lead here; _over also blocks the buttons from
// then on.
void UIFormDialogue::dialogueOver() {
    if (_over) return;
    _over = true;
    stopAutoPlay();
    setControlsTouch(false);
    UserManager* user = UserManager::getInstance();
    const int top = user->getTopLevelId();
    if (top == 1) qk::SoundManager::getInstance()->playSound(kDoorSound);
    {
        eng::UserStore::Batch batch;
        DialogueSystem::getInstance()->setConversationOver(_walk->chapter(), _walk->conversation().id, 1);
        // Uses the state from opening, since the line above has just stored 1. A replay of a
        // finished conversation therefore unlocks nothing.
        if (_stateAtOpen != 1 && top == kDressUpLevel) ChangeClothesSystem::getInstance()->unlockSystem();
        batch.commit();
    }
    if (_stateAtOpen != 1 && top == kDressUpLevel) UIFormMainUI::pushMainMenuPopupFormVec(kIconFlyForm);
    ProfileRefresh::send("EventUIRefersh");
    if (!_withIntro) {
        leave();
        return;
    }
    setTouchEnable(false);
    playEnterAndExitAnimation(nullptr, [this] { hideUIWhenExit(); }, [this] { leave(); });
}

// Starts the map music first and removes the form last, so nothing of the form is used after its
// removal.
void UIFormDialogue::leave() {
    qk::SoundManager::getInstance()->playMusicMix(1.0f, kMapMusic, true);
    CommonTools::removePopUp(kFormName);
}

} // namespace vesk
