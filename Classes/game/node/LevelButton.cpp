/*
 * Draws a level's button on the chapter map and runs the animations that unlock levels. setLevel
 * compares the level with the player's top level, and switchState redraws the base, stars,
 * tutorial icon and dialogue badge to match. There are two unlock chains: runUnlockEffect plays
 * stars and base, then a gift, pop-ups and a closing effect, while playUnlockEffect plays a bubble
 * and then opens the base. Both wait for done flags with a scheduled poll. Animation callbacks
 * reach the button through weak references, because it may be gone when they fire.
 */
#include "game/node/LevelButton.h"
#include "game/uiform/mainmap/UIFormStandby.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/CommonTools.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "board/model/LevelManager.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "eng/Scheduler.h"
#include "game/node/MapSkeletons.h"
#include "game/story/DialogueSystem.h"
#include "game/uiform/DailyEventManager.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "veskCore/component/animation/AniPlayer.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/UIBase.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"
#include "veskCore/component/ui/controls/UILabel.h"

namespace {

constexpr const char* kSkeleton = "mapbase";
constexpr const char* kDialogueSkeleton = "dialogue_tips";
constexpr const char* kUnlockSkeleton = "dituguanqia_kaiqi";
constexpr const char* kTeachSource = "teach";
constexpr float kUnlockPoll = 0.1f;
constexpr float kUnlockOverPoll = 0.5f;
constexpr int kTeachBadgeAction = 135;

std::string numbered(const char* prefix, int a) { return prefix + std::to_string(a); }

int topLevel() { return UserManager::getInstance()->getTopLevelId(); }

// The pre-level goods of the first win after each listed tutorial.
struct PrevPropGift {
    int teachType;
    // The first-pop flag in the user's extended data that marks this gift as given. It differs for
    // each row, so one gift doesn't block another.
    int firstPopId;
    std::vector<vesk::Goods> goods;
};

const std::vector<PrevPropGift>& prevPropGifts() {
    static const std::vector<PrevPropGift> kGifts = {
        {1, 5, {{4, 3}, {18, 3}, {6, 3}}},
        {10004, 7, {{1, 1}}},
        {10005, 8, {{2, 1}}},
        {10006, 9, {{3, 1}}},
    };
    return kGifts;
}

} // namespace

LevelButton* LevelButton::create() {
    return eng::finishCreate(new (std::nothrow) LevelButton(), [](LevelButton* b) { return b->init(); });
}

// Gives null when the layout failed to load or lacks the element, so the holders found in init
// must be tested before use.
qk::UIBase* LevelButton::find(const std::string& element) const {
    return _control ? _control->getChildByName<qk::UIBase>(element) : nullptr;
}

bool LevelButton::init() {
    if (!eng::Node::init()) return false;
    _control = qk::UIManager::getInstance()->createUIControlByNameBase(_layoutName, _controlName, true);
    _tap = find("bt1");
    _number = find("tb1");
    _starHolder = find("or16");
    _baseHolder = find("or7");
    _dialogueHolder = find("or20");
    _unlockHolder = find("or26");
    _currentBadge = find("or25");
    _teachHolder = find("or33");
    _teachBadge = find("or34");
    _stars = qk::Spine::create(kSkeleton);
    _base = qk::Spine::create(kSkeleton);
    _dialogue = qk::Spine::create(kDialogueSkeleton);
    // A skeleton whose holder is missing goes straight onto the button, so it is still shown and
    // still owned by a parent.
    auto place = [this](qk::Spine* s, qk::UIBase* holder) {
        if (!s) return;
        if (holder) holder->addChild(s);
        else addChild(s);
    };
    place(_stars, _starHolder);
    place(_base, _baseHolder);
    place(_dialogue, _dialogueHolder);
    if (_unlockHolder) _unlockHolder->setVisible(false);
    if (_tap) {
        eng::WeakRef<LevelButton> self(this);
        _tap->setTouchEndCallback([self](qk::UIBase*) {
            if (LevelButton* b = self.get()) b->onTap();
        });
    }
    updateTeachIcon();
    if (_teachBadge) {
        // Makes the badge's action repeat. Only an interval action has a duration to repeat, so
        // anything else is returned unchanged.
        auto forever = [](eng::Action* a) -> eng::Action* {
            auto* timed = dynamic_cast<eng::ActionInterval*>(a);
            return timed ? eng::RepeatForever::create(timed) : a;
        };
        qk::VelaActionDataManager::getInstance()->runActionByNodeBy(_teachBadge, kTeachBadgeAction, forever);
    }
    if (_control) {
        _control->setPosition(eng::Vec2(0, 0));
        addChild(_control);
    }
    eng::WeakRef<LevelButton> self(this);
    // The first blink is started from the scheduler; the weak reference covers a button dropped
    // before its turn comes.
    eng::Director::instance()->getScheduler()->performInMainThread([self] {
        if (LevelButton* b = self.get()) b->showStarBlinkAction();
    });
    return true;
}

void LevelButton::setLevel(int level, int mapListIndex) {
    _level = level;
    _mapListIndex = mapListIndex;
    initNormal();
}

// With a top level of 12, level 11 is Passed, 12 is Current and 13 is Locked. While
// isUnlockNewLevel is set, level 12 is drawn Locked too, which leaves the opening to the unlock
// effect. The current badge follows the level number and not the state, so it shows in both cases.
void LevelButton::initNormal() {
    const int top = topLevel();
    int state = Locked;
    if (_level < top) state = Passed;
    else if (_level == top) state = GameData::getInstance()->isUnlockNewLevel ? Locked : Current;
    switchState(state);
    if (_unlockHolder) _unlockHolder->setVisible(false);
    if (_currentBadge) _currentBadge->setVisible(_level == top);
}

// Stars belong to Passed alone, while a Current level is open without them. The tutorial icon and
// dialogue badge work from the level and saved progress, and are refreshed here because a new
// state usually comes with a new level or new progress.
void LevelButton::switchState(int state) {
    _state = state;
    _showUI(state != Locked);
    _showStarUI(state == Passed);
    updateTeachIcon();
    updateDialogueBadge();
}

void LevelButton::updateDialogueBadge() {
    if (!_dialogue) return;
    const DialogueSystem* story = DialogueSystem::getInstance();
    const bool scene = story->checkLevelHaveDialogue(_level);
    _dialogue->setVisible(scene);
    // Only a result of 1 counts as read; any other value shows the unread animation.
    if (scene) mapnode::loop(_dialogue, story->checkConversationOver(_level) == 1 ? "readed_stand" : "unread_stand");
}

// A level without data counts as difficulty 0 and gets the normal skin; a difficulty outside 0 to
// 2 leaves the skin as it was. A locked button takes no touches and hides its number, which
// showLevelTex brings back after an unlock.
void LevelButton::_showUI(bool open) {
    const Level* level = LevelManager::getInstance()->get(_level);
    const int difficulty = level ? level->difficulty : 0;
    static const char* const kSkins[] = {"normal", "hard", "veryhard"};
    if (_base && difficulty >= 0 && difficulty <= 2) _base->setSkin(kSkins[difficulty]);
    mapnode::loop(_base, open ? "base_stand_1" : "base_stand_0");
    if (_tap) _tap->setTouchEnable(open);
    if (_number) {
        _number->setVisible(open);
        if (auto* label = dynamic_cast<qk::UILabelBase*>(_number)) label->setString(_level);
    }
}

// Clamped to 0 to 3 because the result becomes part of an animation name, from star_stand_0 to
// star_stand_3.
int LevelButton::starsOf() const {
    return std::max(0, std::min(3, static_cast<int>(UserManager::getInstance()->getUserRef()->getUserStar(_level))));
}

void LevelButton::_showStarUI(bool shown) {
    if (!_stars) return;
    _stars->setVisible(shown);
    // Set even while the stars are hidden, so they have the right count when something shows them
    // later.
    mapnode::loop(_stars, numbered("star_stand_", starsOf()));
}

// The icon appears only for a level that has a tutorial, is not below the top level, and whose
// tutorial the player hasn't been taught. The holder is emptied in both cases, since this runs
// again on each state change and icons would otherwise pile up.
void LevelButton::updateTeachIcon() {
    auto clear = [this] {
        if (_teachHolder) _teachHolder->removeAllChildrenWithCleanup(true);
        if (_teachBadge) _teachBadge->setVisible(false);
    };
    const auto* teaches = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
    const vesk::Teach* teach = teaches ? teaches->getTeachData(_level) : nullptr;
    if (!teach || UserManager::getInstance()->isTeached(teach->teachId) || _level < topLevel()) return clear();
    clear();
    qk::AniPlayer* icon = qk::AniPlayer::create(teach->anim);
    // The badge was hidden by clear and stays so when there is no icon for it to mark.
    if (!icon || !_teachHolder) return;
    _teachHolder->addChild(icon);
    if (_teachBadge) _teachBadge->setVisible(true);
}

void LevelButton::onTap() {
    GameData* data = GameData::getInstance();
    // Set before the limit test, so a tap on a level beyond maxLevel changes curLevel but opens no
    // form.
    data->curLevel = _level;
    if (data->maxLevel < _level) return;
    qk::UIBase* form = qk::UIManager::getInstance()->popUpFormByName(kPreLevelForm, true);
    if (auto* standby = dynamic_cast<vesk::UIFormStandby*>(form)) standby->initUIWithLevelId(_level, false);
}

// Keeps the idle star blink going. After a random wait between _starBlinkMin and _starBlinkMax it
// plays the show animation once and then calls itself for the next round. Each path on which the
// button still exists must end in such a call, or the blinking stops for good.
void LevelButton::showStarBlinkAction() {
    unschedule(kStarActionKey);
    _starBlinkDelay = _starBlinkMin + static_cast<float>(eng::random()->random01()) * (_starBlinkMax - _starBlinkMin);
    eng::WeakRef<LevelButton> self(this);
    scheduleOnce(
        [self](float) {
            LevelButton* b = self.get();
            if (!b) return;
            b->runAction(eng::Sequence::create(eng::DelayTime::create(b->_starBlinkDelay), eng::CallFunc::create([self] {
                LevelButton* button = self.get();
                if (!button) return;
                const int stars = button->starsOf();
                // Skips this round and waits again. During an unlock the same skeleton is playing
                // the star change, which a blink would replace.
                if (button->_unlockRunning || stars <= 0 || !button->_stars || !button->_stars->isVisible()) {
                    return button->showStarBlinkAction();
                }
                mapnode::playOnce(button->_stars, numbered("star_show_", stars), [self, stars] {
                    LevelButton* again = self.get();
                    if (!again) return;
                    mapnode::loop(again->_stars, numbered("star_stand_", stars));
                    again->showStarBlinkAction();
                });
            }), nullptr));
        },
        _starBlinkDelay, kStarActionKey);
}

// With nothing to play the callback runs at once, so a caller waiting for it isn't stuck. It also
// runs when the button has gone by the end of the animation.
void LevelButton::runLandmarkAction(bool run, std::function<void()> callback) {
    if (!run || !_base) {
        if (callback) callback();
        return;
    }
    eng::WeakRef<LevelButton> self(this);
    mapnode::playOnce(_base, "base_show_0_1", [self, callback] {
        if (LevelButton* b = self.get()) mapnode::loop(b->_base, "base_stand_1");
        if (callback) callback();
    });
}

// Plays the change from the old star count to the new one. The old count comes from
// starChangeLevel and the new one from the level's rating of the saved score, both clamped to 0 to
// 3: from 1 to 3 stars plays star_show_1_3.
void LevelButton::runStarAction(bool run, std::function<void()> callback) {
    int fresh = 0;
    if (Level* level = LevelManager::getInstance()->get(_level)) {
        fresh = level->getScores().rate(UserManager::getInstance()->getUserRef()->getUserScore(_level));
    }
    fresh = std::max(0, std::min(3, fresh));
    GameData* data = GameData::getInstance();
    const int old = std::max(0, std::min(3, static_cast<int>(data->starChangeLevel)));
    // Used up here, before any early return, so a later call doesn't replay the same change.
    data->starChangeLevel = 0;
    if (!run || !_stars) {
        if (callback) callback();
        return;
    }
    _stars->setVisible(true);
    const std::string name = "star_show_" + std::to_string(old) + "_" + std::to_string(fresh);
    skel::TrackEntry* entry = _stars->setAnimation(0, name, false);
    // The animation may not exist for this pair of counts; the callback still runs so the unlock
    // chain goes on.
    if (!entry) {
        if (callback) callback();
        return;
    }
    // From no stars the step ends on the animation's "end" event; without
    // one, its completion ends it instead. Whichever comes first counts.
    auto done = std::make_shared<bool>(false);
    // Both listeners share the done flag through the pointer, which also keeps it alive after this
    // method returns.
    auto finish = [done, callback] {
        if (*done) return;
        *done = true;
        if (callback) callback();
    };
    _stars->setTrackCompleteListener(entry, [finish](skel::TrackEntry*) { finish(); });
    // A time of 0 or less is treated as no usable event, and the completion listener then ends the
    // step.
    if (old == 0 && _stars->getEventTime(entry, "end") > 0) {
        _stars->setEventNameListener([finish](skel::TrackEntry*, const std::string& event) {
            if (event == "end") finish();
        });
    }
}

// Runs the base and star animations side by side and goes on when both are over. The flags are
// cleared first because either animation may call back at once when it has nothing to play.
// _unlockRunning holds off the idle blink until afterStarsAndBase has finished.
void LevelButton::runUnlockEffect(bool stars, bool base, std::function<void()> callback) {
    _starDone = false;
    _baseDone = false;
    _unlockRunning = true;
    eng::WeakRef<LevelButton> self(this);
    runLandmarkAction(base, [self] {
        if (LevelButton* b = self.get()) b->_baseDone = true;
    });
    runStarAction(stars, [self] {
        if (LevelButton* b = self.get()) b->_starDone = true;
    });
    unschedule(kUnlockKey);
    schedule(
        [self, callback](float) {
            LevelButton* b = self.get();
            if (!b || !b->_starDone || !b->_baseDone) return;
            // The poll stops before the next stage starts, so a later tick can't start that stage
            // twice.
            b->unschedule(kUnlockKey);
            b->afterStarsAndBase(callback);
        },
        kUnlockPoll, kUnlockKey);
}

// Runs the later stages strictly in turn: gift, first-win forms, closing effect, then the
// callback. The button is looked up again at each stage because the player may keep a pop-up open
// for any length of time.
void LevelButton::afterStarsAndBase(std::function<void()> callback) {
    eng::WeakRef<LevelButton> self(this);
    showPrevPropGift([self, callback] {
        LevelButton* b = self.get();
        if (!b) return;
        b->showFirstWinForm([self, callback] {
            LevelButton* button = self.get();
            if (!button) return;
            if (button->_currentBadge) button->_currentBadge->setVisible(false);
            qk::Spine* effect = qk::Spine::create(kUnlockSkeleton);
            // The effect takes the hidden badge's place and draw order under the same parent,
            // since the badge's position means nothing under another one. Without a badge it goes
            // on the button.
            if (effect && button->_currentBadge && button->_currentBadge->getParent()) {
                effect->setPosition(button->_currentBadge->getPosition());
                button->_currentBadge->getParent()->addChild(effect, button->_currentBadge->getLocalZOrder());
            } else if (effect) {
                button->addChild(effect);
            }
            eng::WeakRef<qk::Spine> shown(effect);
            mapnode::playOnce(effect, "dituguanqia_come4", [self, shown, callback] {
                if (qk::Spine* s = shown.get()) s->removeFromParentAndCleanup(true);
                if (callback) callback();
                // Looked up after the callback, which may itself have removed the button.
                if (LevelButton* over = self.get()) over->_unlockRunning = false;
            });
        });
    });
}

// Gives at most one gift per call, the first row that fits. A row fits when the top level is one
// above the level of the first tutorial of its type: a tutorial on level 6 fits at top level 7.
// The flag keeps the gift from coming again while the player stays there.
void LevelButton::showPrevPropGift(std::function<void()> callback) {
    const auto* teaches = vesk::RunDataManager::getInstance()->getRunData<vesk::RDTeachData>();
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    const int top = topLevel();
    for (const PrevPropGift& gift : prevPropGifts()) {
        if (!teaches) break;
        const auto& list = teaches->getTeachListWithType(gift.teachType);
        if (list.empty() || top != list.front().level + 1 || extend->isFirstPopForm(gift.firstPopId)) continue;
        if (!CommonTools::showAward(gift.goods, 0, kTeachSource, callback)) return;
        // Set only once showAward reports success, so a gift that failed to show can still be
        // given later.
        extend->setFirstPopForm(gift.firstPopId, true);
        return;
    }
    if (callback) callback();
}

// Chains two forms through their exit delegates: closing tips_d_w opens daily_win, and closing
// that runs the callback. If a form isn't needed or can't be opened the callback runs directly.
// The handlers don't touch the button, so they work without it.
void LevelButton::showFirstWinForm(std::function<void()> callback) {
    DailyEventManager* daily = DailyEventManager::getInstance();
    qk::UIManager* ui = qk::UIManager::getInstance();
    qk::UIBase* tips = daily->needShowFirstwinInMainUI() ? ui->popUpFormByName("tips_d_w", true) : nullptr;
    if (!tips) {
        if (callback) callback();
        return;
    }
    tips->nodeExitDelegate.add([callback](qk::UIBase*) {
        // Reset when the tips close and not when they open, so the request stands while they are
        // on screen.
        DailyEventManager::getInstance()->setNeedShowFirstwinInMainUI(false);
        qk::UIBase* win = qk::UIManager::getInstance()->popUpFormByName("daily_win", true);
        if (!win) {
            if (callback) callback();
            return;
        }
        win->nodeExitDelegate.add([callback](qk::UIBase*) {
            if (callback) callback();
        });
    });
}

// The bubble plays in _unlockHolder, then the badge returns and the base opens. The end is found
// by polling _levelEffectDone every half second, so the callback can come up to about that long
// after the animation.
void LevelButton::playUnlockEffect(std::function<void()> callback) {
    _levelEffectDone = false;
    if (_currentBadge) _currentBadge->setVisible(false);
    if (_unlockHolder) _unlockHolder->setVisible(true);
    eng::WeakRef<LevelButton> self(this);
    playBubbleBlinkEffect([self] {
        LevelButton* b = self.get();
        if (!b) return;
        if (b->_unlockHolder) b->_unlockHolder->setVisible(false);
        if (b->_currentBadge) b->_currentBadge->setVisible(true);
        b->playLandmarkUnlockEffect(nullptr);
    });
    unschedule(kUnlockOverKey);
    schedule(
        [self, callback](float) {
            LevelButton* b = self.get();
            if (!b || !b->_levelEffectDone) return;
            // Taken back at once, so a flag left from this run can't end the next one early.
            b->_levelEffectDone = false;
            b->unschedule(kUnlockOverKey);
            if (callback) callback();
        },
        kUnlockOverPoll, kUnlockOverKey);
}

void LevelButton::playBubbleBlinkEffect(std::function<void()> callback) {
    qk::Spine* bubble = qk::Spine::create(kUnlockSkeleton);
    if (bubble && _unlockHolder) _unlockHolder->addChild(bubble);
    else if (bubble) addChild(bubble);
    eng::WeakRef<qk::UIBase> holder(_unlockHolder);
    eng::WeakRef<qk::Spine> shown(bubble);
    mapnode::playOnce(bubble, "dituguanqia_come1", [holder, shown, callback] {
        if (callback) callback();
        // The bubble is removed a step later through the scheduler, because this code runs inside
        // the bubble's own completion callback. Emptying the holder removes the bubble with it;
        // without the holder the bubble is removed by itself.
        eng::Director::instance()->getScheduler()->performInMainThread([holder, shown] {
            if (qk::UIBase* h = holder.get()) h->removeAllChildrenWithCleanup(true);
            else if (qk::Spine* s = shown.get()) s->removeFromParentAndCleanup(true);
        });
    });
}

void LevelButton::playLandmarkUnlockEffect(std::function<void()> callback) {
    eng::WeakRef<LevelButton> self(this);
    mapnode::playOnce(_base, "base_show_0_1", [self, callback] {
        LevelButton* b = self.get();
        if (!b) return;
        // This is the flag playUnlockEffect polls for, and it passes no callback of its own here.
        b->_levelEffectDone = true;
        b->showLevelTex();
        if (callback) callback();
    });
}

void LevelButton::showLevelTex() {
    if (_number) _number->setVisible(true);
}

// Shows the open base, the current badge and no stars. It changes the look alone: _state and the
// touch setting stay as they were.
void LevelButton::resetState() {
    mapnode::playOnce(_base, "base_stand_1", nullptr);
    if (_currentBadge) _currentBadge->setVisible(true);
    mapnode::loop(_stars, "star_stand_0");
}

// The locked counterpart of resetState, with the closed base and no badge, and it leaves _state
// alone too.
void LevelButton::resetNextBtnState() {
    mapnode::loop(_base, "base_stand_0");
    if (_currentBadge) _currentBadge->setVisible(false);
    mapnode::loop(_stars, "star_stand_0");
}

void LevelButton::showDialogueOverEffect(std::function<void()> callback) {
    if (!_dialogue) {
        if (callback) callback();
        return;
    }
    eng::WeakRef<LevelButton> self(this);
    mapnode::playOnce(_dialogue, "readed_show", [self, callback] {
        // Ends on the same loop that updateDialogueBadge picks for a finished conversation, so a
        // later refresh doesn't change the picture.
        if (LevelButton* b = self.get()) mapnode::loop(b->_dialogue, "readed_stand");
        if (callback) callback();
    });
}
