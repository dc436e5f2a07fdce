/*
 * Presents a won level and pays out its coins. initWithScore() has to come first, as it stores the
 * score, level and coins and creates the figure that playAction() animates. playAction() then runs
 * two independent chains: the stars, an optional first-win step and the enabling of the buttons;
 * and the task tips, one after another. The form is left either by collect(), which flies the
 * coins and credits each share as it lands, or by leave(), which changes the scene at once.
 */
#include "game/uiform/UIFormWin.h"

#include <memory>

#include "app/CommonTools.h"
#include "board/model/LevelManager.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "game/uiform/DailyEventManager.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/LevelWin.h"
#include "game/uiform/TaskSystemManager.h"
#include "game/uiform/UIFormDailyTask.h"
#include "game/uiform/widgets/GoldTitleNode.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/DcUtil.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/ads/VideoManager.h"
#include "eng/Random.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/ui/action/VelaActionDataManager.h"

namespace vesk {

namespace {

constexpr int kWinVideo = 6;
constexpr float kCoinLeftOfCounter = 88.0f;
constexpr int kCoinZ = 100000;

// Converts through world space, so the two nodes need not share a parent. A missing node gives (0,
// 0).
eng::Vec2 centreOf(eng::Node* node, eng::Node* in) {
    if (!node || !in) return eng::Vec2(0, 0);
    const eng::Size size = node->getContentSize();
    return in->convertToNodeSpace(node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2)));
}

} // namespace

UIFormWin::UIFormWin(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    TaskSystemManager::getInstance()->save();
}

void UIFormWin::initWithScore(int32_t score, int32_t level, int32_t coins) {
    setLabelText(this, "tb9", std::to_string(score));
    _score = score;
    _level = level;
    _coins = coins;
    // Without the holder _role is not created here, and showStar() then goes straight to its
    // callback.
    if (qk::UIBase* holder = getChildByName("or13")) {
        _role = qk::Spine::create("win_role");
        if (_role) holder->addChild(_role);
    }
    initUIBtn();
    setLabelText(this, "tb11", "x" + std::to_string(coins));
    if (qk::UIBase* holder = getChildByName("or23")) {
        if (GoldTitleNode* gold = GoldTitleNode::create()) {
            gold->setAddBtnVisible(false);
            holder->addChild(gold);
        }
    }
}

void UIFormWin::initUIBtn() {
    onTap(this, "bt2", [this](qk::UIBase*) { collect(); });
    onTap(this, "bt1", [this](qk::UIBase*) { leave(); });
    // Both buttons stay off until the star chain of playAction() has finished.
    setBtnEnable(false);
}

void UIFormWin::playAction() {
    eng::WeakRef<UIFormWin> self(this);
    showStar(_score, [self] {
        UIFormWin* form = self.get();
        if (!form) return;
        if (form->_firstWin)
            form->showFirstWin([self] {
                if (UIFormWin* f = self.get()) f->setBtnEnable(true);
            });
        else
            form->setBtnEnable(true);
    });
    // A repeated call replays the stars but must not add a second tips node or a second chain of
    // tips.
    if (_tipsPlaced) return;
    _tipsPlaced = true;
    if (qk::UIBase* holder = getChildByName("or22")) {
        if (DailyTaskTips* tips = DailyTaskTips::create()) {
            tips->setPosition(0, 0);
            holder->addChild(tips);
            _tips = tips;
        }
    }
    showTaskTips();
}

void UIFormWin::showStar(int32_t score, const std::function<void()>& callback) {
    Level* record = LevelManager::getInstance()->get(_level);
    // A level without a record counts as 0 stars, and that number is what gets reported.
    const int stars = record ? record->getScores().rate(score) : 0;
    DcUtil::winLevel(stars);
    const std::string show = "star_show_" + std::to_string(stars);
    // A missing figure or animation must still call back, or the buttons would never be enabled.
    if (!_role || !_role->findAnimation(show)) {
        if (callback) callback();
        return;
    }
    _role->setAnimation(0, show, false);
    _role->addAnimation(0, "star_stand_" + std::to_string(stars), true);
    eng::WeakRef<UIFormWin> self(this);
    // The listener also fires after each loop of the standing animation queued above. The flag is
    // shared by all copies of the lambda, so the callback runs once, at the end of
    // "star_show_<n>".
    auto once = std::make_shared<bool>(false);
    _role->setCompleteListener([self, callback, once](skel::TrackEntry*) {
        if (*once || !self.get()) return;
        *once = true;
        if (callback) callback();
    });
}

void UIFormWin::setBtnEnable(bool enable) {
    qk::UIBase* collectButton = getChildByName("bt2");
    qk::UIBase* leaveButton = getChildByName("bt1");
    qk::UIBase* shine = getChildByName("or16");
    // Enabling has two stages: "bt2" appears and takes touches at once, while "bt1" follows when
    // the action on the shine has ended.
    widgets::setVisible(collectButton, enable);
    if (collectButton) collectButton->setEnableUserTouch(enable);
    if (!enable) {
        if (shine) shine->setOpacity(0);
        if (leaveButton) leaveButton->setEnableUserTouch(false);
        return;
    }
    eng::WeakRef<UIFormWin> self(this);
    auto enabled = [self] {
        UIFormWin* form = self.get();
        if (!form) return;
        if (qk::UIBase* button = form->getChildByName("bt1")) button->setEnableUserTouch(true);
        if (qk::UIBase* node = form->getChildByName("or16"))
            qk::VelaActionDataManager::getInstance()->runActionByNode(node, kEnabledAction);
    };
    eng::FiniteTimeAction* action = qk::VelaActionDataManager::getInstance()->getGameActionBy(kEnableAction);
    // With no shine or no action there is nothing to wait for, so "bt1" is enabled immediately
    // instead of staying dead.
    if (!shine || !action) {
        enabled();
        return;
    }
    shine->runAction(eng::Sequence::create(action, eng::CallFunc::create(enabled), nullptr));
}

void UIFormWin::showFirstWin(const std::function<void()>& callback) {
    DailyEventManager::getInstance()->setNeedShowFirstwinInMainUI(true);
    if (callback) callback();
}

void UIFormWin::showTaskTips() {
    DailyTaskTips* tips = _tips.get();
    if (!tips) return;
    const std::vector<DailyTaskInfo> shown = TaskSystemManager::getInstance()->getNeedShowTipsTask();
    // Each finished effect calls this method again with the next index. With two tasks, indexes 0
    // and 1 are shown and the third call finds 2 >= 2 and removes the node.
    if (_tipIndex >= static_cast<int>(shown.size())) {
        tips->removeFromParent();
        return;
    }
    tips->refershWithTask(shown[static_cast<std::size_t>(_tipIndex++)]);
    tips->setVisible(true);
    eng::WeakRef<UIFormWin> self(this);
    eng::WeakRef<DailyTaskTips> weakTips(tips);
    tips->showEffect([self, weakTips] {
        if (DailyTaskTips* t = weakTips.get()) {
            // The node is reused for the next task, so it is put back and hidden until the next
            // round fills it.
            t->setPosition(0, 0);
            t->setVisible(false);
        }
        if (UIFormWin* form = self.get()) form->showTaskTips();
    });
}

void UIFormWin::flyIcons(const std::function<void()>& callback) {
    const std::vector<int32_t> split = splitWinCoins(_coins);
    if (split.empty()) {
        if (callback) callback();
        return;
    }
    // Set before any coin starts, so that the count cannot reach 0 while others are still to be
    // launched. With three shares it goes 3, 2, 1, 0, and the last landing runs the callback.
    _inFlight = int32_t(split.size());
    for (size_t i = 0; i < split.size(); ++i) {
        const int32_t value = split[i];
        eng::WeakRef<UIFormWin> self(this);
        flyOneIcon(0.1f * float(i), [self, value, callback] {
            // Credited before the form is checked, so the share does not depend on the form still
            // being there.
            UserManager::getInstance()->addGolds(value);
            UIFormWin* form = self.get();
            if (!form) return;
            if (--form->_inFlight == 0 && callback) callback();
        });
    }
}

void UIFormWin::flyOneIcon(float delay, const std::function<void()>& callback) {
    eng::Node* coin = qk::Spine::create("coin_rotate");
    if (coin) {
        static_cast<qk::Spine*>(coin)->setAnimation(0, "rotate_" + std::to_string(eng::random()->randomInt(1, 7)), true);
    } else {
        // An empty node takes the coin's place, because the gold is credited at the end of the
        // actions run on it.
        coin = eng::Node::create();
    }
    const eng::Vec2 start = centreOf(getChildByName("or24"), this);
    const eng::Vec2 end = centreOf(getChildByName("or23"), this) - eng::Vec2(kCoinLeftOfCounter, 0);
    coin->setPosition(start);
    // Keeps the coin invisible while it waits out its delay.
    coin->setScale(0);
    addChild(coin, kCoinZ);
    // Both control points are the midpoint raised by 20, which bends the path slightly upwards:
    // from (100, 100) to (300, 500) they are (200, 320).
    const eng::Vec2 middle = (start + end) * 0.5f + eng::Vec2(0, 20);
    eng::BezierConfig path{middle, middle, end};
    // After its delay a coin grows for 0.1 s and flies for 0.4 s, so coin i lands about 0.1 * i +
    // 0.5 s after the start, the third at 0.7 s. The landing step comes before the removal.
    coin->runAction(eng::Sequence::create(
        eng::DelayTime::create(delay), eng::CallFunc::create([] { widgets::playSound("coin_show"); }),
        eng::ScaleTo::create(0.1f, 1.5f),
        eng::Spawn::create(eng::ScaleTo::create(0.4f, 0.6f), eng::EaseSineInOut::create(eng::BezierTo::create(0.4f, path)),
                           nullptr),
        eng::CallFunc::create([this, end, callback] {
            widgets::addParticle(this, "ys_jinbi", end, 10000);
            widgets::playSound("sounds/coin_get.mp3");
            if (callback) callback();
        }),
        eng::RemoveSelf::create(), nullptr));
}

void UIFormWin::collect() {
    // Both buttons go off first: a second tap would pay the coins again, and leaving would cut the
    // flight short before all shares have landed.
    if (qk::UIBase* b = getChildByName("bt2")) b->setEnableUserTouch(false);
    if (qk::UIBase* b = getChildByName("bt1")) b->setEnableUserTouch(false);
    // The scene changes only after the last coin, since replacing it earlier would stop the
    // remaining credits.
    flyIcons([] {
        VideoManager::getInstance()->showVideoWithType(kWinVideo);
        CommonTools::replaceSceneWithLoading(kMainMapState, 1.0f, 1.0f);
    });
}

void UIFormWin::leave() {
    if (qk::UIBase* b = getChildByName("bt1")) b->setEnableUserTouch(false);
    if (qk::UIBase* b = getChildByName("bt2")) b->setEnableUserTouch(false);
    VideoManager::getInstance()->showVideoWithType(kWinVideo);
    // Set before the scene change, so that it is in place when the next scene starts. This exit
    // runs no coin flight and adds no gold itself.
    GameData::getInstance()->backFromGame = true;
    CommonTools::replaceSceneWithLoading(kMainMapState, 1.0f, 1.0f);
}

} // namespace vesk
