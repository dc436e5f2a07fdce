/*
 * Runs the form shown before a level, from its layout to the tap that ends it. initUIWithLevelId
 * must follow construction: it checks the level, decides on the lesson, fills the panels and then
 * binds the buttons. Play, and the reward of a watched video, both go through playButtonCallBack,
 * which takes a life if needed and replaces the scene. Closing either runs the form out or, on a
 * replay, goes back to the main map. Both ways share _decided, so whichever comes first shuts out
 * the other.
 */
#include "game/uiform/mainmap/UIFormStandby.h"

#include "app/CommonTools.h"
#include "app/runData/RDGameRecords.h"
#include "app/runData/RunDataManager.h"
#include "app/scenes/GameScenes.h"
#include "board/books/GameTargetBook.h"
#include "board/model/LevelManager.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/StreakManager.h"
#include "game/uiform/UIFormLevelForms.h"
#include "game/uiform/widgets/PrevPropItemPanel.h"
#include "profile/GameData.h"
#include "profile/UserEnergyRecoverManager.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "profile/ads/VideoManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/teach/TeachManager.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace vesk {

namespace {
// One layout for each number of targets, stored at that number minus one. Three targets use row 2:
// panel "or37" with slots "or38" to "or40"; the unused fourth slot is null.
struct TargetPanel {
    const char* panel;
    const char* slots[4];
};
constexpr TargetPanel kTargetPanels[] = {
    {"or32", {"or33"}},
    {"or34", {"or35", "or36"}},
    {"or37", {"or38", "or39", "or40"}},
    {"or41", {"or42", "or43", "or44", "or45"}},
};

void show(qk::UIBase* node, bool visible) {
    if (node) node->setVisible(visible);
}
void touch(qk::UIBase* node, bool enabled) {
    if (node) node->setTouchEnable(enabled);
}
} // namespace

UIFormStandby::UIFormStandby(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    setTouchEnable(false);
    // The panel starts fully transparent, before the enter action chosen below runs on it.
    qk::UIBase* panel = getChildByName("or2");
    if (panel) panel->setOpacity(0);
    eng::WeakRef<UIFormStandby> self(this);
    CommonTools::delayTimeDo(this, 0.5f, [self] {
        UIFormStandby* form = self.get();
        // Touch comes back after half a second, unless the form was decided in the meantime;
        // otherwise a closing form would accept taps again.
        if (form && !form->_decided) form->setTouchEnable(true);
    });
    if (!panel) return;
    qk::VelaActionDataManager* actions = qk::VelaActionDataManager::getInstance();
    // The streak's own enter action is used only if a streak is open and the action is found;
    // otherwise the ordinary one runs.
    const bool streak = StreakManager::getInstance()->isStreakOpen() && actions->getGameActionBy(kStreakEnterAction);
    actions->runActionByNode(panel, streak ? kStreakEnterAction : kEnterAction);
}

UIFormStandby::~UIFormStandby() = default;

void UIFormStandby::initUIWithLevelId(int level, bool replay) {
    if (!LevelManager::getInstance()->get(level)) {
        eng::logAt(eng::LogLevel::Warning, "standby", "level %d has no record: no pre-level form", level);
        // Set before the removal so that the constructor's timer cannot switch touch on again.
        _decided = true;
        CommonTools::removePopUp(kFormName);
        return;
    }
    _level = level;
    // The order matters: initPrevPropItemPanel reads _teach, which is set here, and
    // registCloseBtnCallback needs the close button that initAllUI looks up.
    checkIsTeach();
    initAllUI();
    registPlayBtnCallback();
    registCloseBtnCallback(replay);
    checkIsReplay(replay);
}

void UIFormStandby::checkIsTeach() {
    UserManager* user = UserManager::getInstance();
    // The lesson runs only for a player whose top level is kTeachLevel, on that same level, and
    // who has not had it yet. It is entered in the teach list as soon as it starts.
    if (_level != kTeachLevel || user->isTeached(kTeachId) || user->getTopLevelId() != kTeachLevel) return;
    _teach = true;
    qk::TeachManager::getInstance()->runTeachByIndex(kTeachId);
    user->setTeachList(kTeachId);
}

void UIFormStandby::initAllUI() {
    initBaseUI();
    initBoardTitleAndDescribe();
    initPrevPropItemPanel();
    initTargetPanel();
    initStreak();
    checkPreRegistForm();
}

void UIFormStandby::initBaseUI() {
    const Level* level = LevelManager::getInstance()->get(_level);
    // Difficulty 1 selects a second set of controls for title, text and close button. The close
    // button of the set not chosen is hidden and made untouchable.
    const bool hard = level && level->difficulty == 1;
    _titlePanel = getChildByName(hard ? "or4" : "or3");
    _titleLabel = getChildByName(hard ? "tb4" : "tb1");
    _describeLabel = getChildByName(hard ? "tb5" : "tb2");
    _closeButton = getChildByName(hard ? "bt5" : "bt1");
    qk::UIBase* other = getChildByName(hard ? "bt1" : "bt5");
    show(other, false);
    touch(other, false);
}

void UIFormStandby::initBoardTitleAndDescribe() {
    show(_titlePanel, true);
    if (auto* label = dynamic_cast<qk::UILabelBase*>(_titleLabel)) label->setString("Level " + std::to_string(_level));
}

void UIFormStandby::initPrevPropItemPanel() {
    qk::UIBase* holder = getChildByName("or49");
    _propPanel = PrevPropItemPanel::create();
    // Without a holder the panel is not attached, though _propPanel still points at what create
    // returned.
    if (!holder || !_propPanel) return;
    _propPanel->setPosition(eng::Vec2(0, 0));
    holder->addChild(_propPanel);
    if (_teach) _propPanel->setIsTeach();
}

void UIFormStandby::initTargetPanel() {
    Level* level = LevelManager::getInstance()->get(_level);
    if (!level) return;
    const GameTargetBook& targets = level->getTargets();
    const auto* texts = RunDataManager::getInstance()->getRunData<RDTarget>();
    const auto& rows = texts ? texts->getTargetStr() : std::vector<RDTarget::TargetStr>{};
    // The first target alone picks the text: "4_9" takes entry 1, "4_7" entry 2, and anything
    // else, or no target, entry 3.
    std::size_t textIndex = 3;
    if (!targets.empty()) {
        const GameTargetKind first(targets[0].kind, targets[0].color);
        if (first == GameTargetBook::lookup("4_9")) textIndex = 1;
        else if (first == GameTargetBook::lookup("4_7")) textIndex = 2;
    }
    // The texts of the target configuration: its first row.
    if (auto* label = dynamic_cast<qk::UILabelBase*>(_describeLabel))
        label->setString(rows.empty() ? std::string() : rows.front()[textIndex]);
    const std::size_t n = targets.size();
    // This check keeps n - 1 inside the four-row table: 0 would wrap around and 5 would read past
    // the end. The description has been set by then, so such a level lacks only its target panel.
    if (n == 0 || n > static_cast<std::size_t>(kMaxTargets)) {
        eng::logAt(eng::LogLevel::Warning, "standby", "level %d: %zu targets, no target panel", _level, n);
        return;
    }
    const TargetPanel& layout = kTargetPanels[n - 1];
    qk::UIBase* panel = qk::UIManager::getInstance()->createUIControlByNameBase(kFormName, layout.panel, true);
    qk::UIBase* holder = getChildByName("or8");
    if (!panel || !holder) return;
    panel->setPosition(eng::Vec2(0, 0));
    holder->addChild(panel);
    for (std::size_t i = 0; i < n; ++i) {
        qk::UIBase* slot = panel->getChildByName(layout.slots[i]);
        eng::Sprite* icon =
            eng::Sprite::createWithSpriteFrameName(qk::Tools::format("targets/%s.png", targets[i].name.c_str()));
        // A missing slot or picture drops this one icon; the remaining targets are still placed.
        if (!slot || !icon) continue;
        icon->setScale(1.4f);
        slot->addChild(icon);
    }
}

void UIFormStandby::initStreak() {
    StreakManager* streak = StreakManager::getInstance();
    qk::UIBase* holder = getChildByName("or46");
    if (!holder || !streak->isStreakOpen()) return;
    if (qk::Spine* badge = streak->getStreakAni(kFormName)) holder->addChild(badge);
}

void UIFormStandby::checkPreRegistForm() {
    UserExtendRef* extend = UserManager::getInstance()->getUserExtendRef();
    // The gift opens on top of this form, and only while the top level is exactly kGift2Level and
    // its flag is not set.
    if (UserManager::getInstance()->getTopLevelId() != kGift2Level || extend->isFirstPopForm(kFirstPopGift2)) return;
    qk::UIManager::getInstance()->popUpFormByName("gift_2", true);
}

void UIFormStandby::registPlayBtnCallback() {
    VideoManager* videos = VideoManager::getInstance();
    // Asked once, so that the panels and buttons agree: either the video set or the plain set is
    // visible and touchable for the life of the form.
    const bool video = videos->getVideoCanShowWithType(kVideoType);
    _videoPanel = getChildByName("or68");
    _plainPanel = getChildByName("or30");
    _playButton = getChildByName("bt2");
    _videoPlayButton = getChildByName("bt7");
    _videoButton = getChildByName("bt8");
    show(_videoPanel, video);
    show(_plainPanel, !video);
    touch(_playButton, !video);
    touch(_videoPlayButton, video);
    touch(_videoButton, video);
    if (video) VelaSDK::trackEvent("prelevel_video_show");
    eng::WeakRef<UIFormStandby> self(this);
    auto play = [self](qk::UIBase*) {
        if (UIFormStandby* form = self.get()) form->playButtonCallBack();
    };
    if (_playButton) _playButton->setTouchEndCallback(play);
    if (_videoPlayButton) _videoPlayButton->setTouchEndCallback(play);
    if (_videoButton) {
        _videoButton->setTouchEndCallback([self](qk::UIBase*) {
            UIFormStandby* form = self.get();
            if (!form || form->_decided) return;
            // A video is offered only to a player who could start the level. Otherwise
            // playButtonCallBack would turn the player away to the life shop after the video was
            // watched.
            const bool infinite = UserEnergyRecoverManager::getInstance()->getMode() == UserEnergyRecoverManager::Infinite;
            if (infinite || UserManager::getInstance()->getEnergy() > 0) {
                // The form is noted as the asker before the video starts, because the refresh
                // below goes on only if take accepts this same form.
                PrevPropVideoAsker::ask(form);
                VideoManager::getInstance()->showVideoWithType(kVideoType);
                VelaSDK::trackEvent("prelevel_video_click");
            } else {
                qk::UIManager::getInstance()->popUpFormByName("life_shop", true);
            }
        });
    }
    qk::UIManager::getInstance()->registerUIRefreshFunctionWithName(kVideoRefresh, this, [self] {
        UIFormStandby* form = self.get();
        if (!form || !PrevPropVideoAsker::take(form)) return;
        form->playButtonCallBack();
        VelaSDK::trackEvent("prelevel_video_success");
    });
}

void UIFormStandby::playButtonCallBack() {
    if (_decided) return;
    setTouchEnable(false);
    // Infinite lives skip both the check and the payment. Otherwise one life is taken: with 1 left
    // play goes on and leaves 0, while with 0 the shop opens, touch returns and the form stays
    // undecided, so play can be tapped again.
    if (UserEnergyRecoverManager::getInstance()->getMode() != UserEnergyRecoverManager::Infinite) {
        UserManager* user = UserManager::getInstance();
        if (user->getEnergy() < 1) {
            setTouchEnable(true);
            qk::UIManager::getInstance()->popUpFormByName("life_shop", true);
            return;
        }
        user->addEnergy(-1, true);
    }
    _decided = true;
    // Copied so that the callback does not depend on the form.
    const int level = _level;
    // The current level is set before the scene changes, and fly adds the streak's props before it
    // runs this callback, so both are in place when the game scene is requested.
    fly([level] {
        GameData::getInstance()->curLevel = level;
        CommonTools::replaceScene(kStateGame, 0);
    });
}

void UIFormStandby::fly(const std::function<void()>& callback) {
    StreakManager* streak = StreakManager::getInstance();
    if (streak->isStreakOpen()) streak->addCurrentStreakStageProp();
    if (callback) callback();
}

void UIFormStandby::registCloseBtnCallback(bool replay) {
    eng::WeakRef<UIFormStandby> self(this);
    auto close = [self, replay](qk::UIBase* button) {
        UIFormStandby* form = self.get();
        // Once play has been decided a late tap here is ignored, so the boosters are not cleared
        // under a starting level.
        if (!form || form->_decided) return;
        form->_decided = true;
        if (button) button->setTouchEnable(false);
        form->setTouchEnable(false);
        // Boosters picked for this level are dropped, so they do not carry over to the next one.
        GameData::getInstance()->prevProps.clear();
        if (replay) CommonTools::replaceSceneWithLoading(kStateMainMap, 1.0f, 1.0f);
        else form->runOutAction();
    };
    if (_closeButton) _closeButton->setTouchEndCallback(close);
    // "bt4" is a second way to close and shares the callback, including its guard.
    if (qk::UIBase* extra = getChildByName("bt4")) extra->setTouchEndCallback(close);
}

void UIFormStandby::checkIsReplay(bool replay) {
    // Two pairs of controls swap places: "tb26" and "tb14" belong to a first visit, "tb29" and
    // "tb28" to a replay.
    show(getChildByName("tb26"), !replay);
    show(getChildByName("tb14"), !replay);
    show(getChildByName("tb29"), replay);
    show(getChildByName("tb28"), replay);
}

} // namespace vesk
