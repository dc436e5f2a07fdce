/*
 * Runs the star rewards: a slider towards the next stage, a list of level areas with their stars,
 * and a second form listing levels that lack stars. Stages and totals come from
 * StarCollectManager, and the stars available are the total less those already used.
 * UIFormStarCollect fills a pooled list, then adds the slider and claim button, which
 * refershBtnEnable updates together. An area's button goes through jumpToArea, which covers the
 * closing of the form with a loading skeleton before moving the map; UIFormStarCollectExtend opens
 * a chosen level's standby form instead.
 */
#include "game/uiform/UIFormStarCollect.h"

#include <algorithm>
#include <cstdio>

#include "app/CommonTools.h"
#include "board/model/LevelManager.h"
#include "eng/Director.h"
#include "eng/Scene.h"
#include "eng/Sprite.h"
#include "game/node/ScrollMap.h"
#include "game/uiform/Control/MainUIController.h"
#include "game/uiform/EventFormKit.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/SliderHead.h"
#include "game/uiform/StarCollectManager.h"
#include "game/uiform/mainmap/UIFormStandby.h"
#include "profile/GameData.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/animation/SkeletonAnimation.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/lists/UIFlowLayoutPanel.h"
#include "veskCore/component/ui/lists/UIListView.h"

namespace vesk {

namespace {

using eventkit::show;

// Pads with zeros, so 7 becomes "007"; longer numbers are not cut.
std::string threeDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

int topLevel() { return UserManager::getInstance()->getTopLevelId(); }

// Every level below the top has three stars and the rest cannot reach the need.
bool nothingToEarn(int total, int used, int need) {
    // With top level 11, the ten levels below it give at most 11 * 3 - 3 = 30 stars. If 25 of
    // those are used and the need is 10, the 5 left cannot suffice and the result is true. The
    // 64-bit product cannot overflow for large level ids.
    return int64_t(total) == int64_t(topLevel()) * 3 - 3 && total - used < need;
}

void setImage(qk::UIBase* holder, const std::string& image) {
    if (!holder) return;
    // List rows are reused, so the picture of the previous area has to go first.
    holder->removeAllChildren();
    if (eng::Sprite* sprite = eng::Sprite::create(image)) holder->addChild(sprite);
}

} // namespace

StarCollectSlider* StarCollectSlider::create() { return eventkit::createNode<StarCollectSlider>(); }

bool StarCollectSlider::init() {
    if (!eng::Node::init()) return false;
    setCascadeOpacityEnabled(true);
    _control = qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(UIFormStarCollect::kFormName, "or20", true);
    // Without its control the slider fails to initialise, because refershSlider uses _control
    // unchecked.
    if (!_control) return false;
    _control->setPosition(0, 0);
    addChild(_control);
    refershSlider();
    return true;
}

void StarCollectSlider::refershSlider() {
    StarCollectManager* stars = StarCollectManager::getInstance();
    const vesk::StarCollectStageInfo* stage = stars->getCurrentStageInfo();
    const int total = stars->getAllStarCount();
    const int used = stars->getAlreadyUseStarCount();
    const int need = stars->getCurrentNeed();
    const int left = total - used;
    // Capped at the need for display: with 50 stars, 30 used and a need of 25, it shows 20
    // collected and 5 missing. With 70 stars, 40 are left, but it shows 25 and 0.
    const int collected = std::min(left, need);
    const bool over = stage && nothingToEarn(total, used, need);
    show(_control, "or25", over);
    show(_control, "or5", !over);
    if (qk::UIBase* holder = _control->getChildByName("or4")) {
        holder->removeAllChildren();
        if (stage) eventkit::putAnimation(holder, stage->gift);
    }
    setLabelText(_control, "tb6", std::to_string(need));
    setLabelText(_control, "tb4", std::to_string(collected));
    setLabelText(_control, "tb20", std::to_string(need - collected));
    // Exactly one missing star has its own label; other amounts, zero included, use "tb21".
    show(_control, "tb38", need - collected == 1);
    show(_control, "tb21", need - collected != 1);
    show(_control, "tb25", stage && collected >= need);
    show(_control, "or24", !stage || collected < need);
    // Without a stage the bar is empty, and once the need is met it is full; percentOf handles
    // only the part between.
    const float percent = !stage ? 0.0f : left < need ? sliderhead::percentOf(left, need) : 100.0f;
    qk::UIBase* bar = _control->getChildByName("tb3");
    eventkit::setBar(bar, percent);
    sliderhead::place(bar, percent, sliderhead::kStarPicture);
}

UIFormStarCollect::UIFormStarCollect(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    // The names must exist before initListView, because refershBase indexes this list when rows
    // are filled.
    for (int i = 0; i < kAreaImages; ++i) _images.push_back("img/star_" + std::to_string(i) + ".png");
    initListView();
    inigBaseUI();
    refershBtnEnable();
}

// With 10 areas, each one counts 100 / 5 = 20 percent: area 3 gives 60, and area 8 would give 160
// and is capped at 100. Fewer than 6 areas need no scrolling, and that check also keeps the
// divisor above zero.
float UIFormStarCollect::scrollPercent(int areas, int current) {
    if (areas < 6) return 0.0f;
    const float percent = 100.0f / float(areas - 5) * float(std::clamp(current, 0, areas));
    return std::min(percent, 100.0f);
}

void UIFormStarCollect::initListView() {
    // The division drops an incomplete last area, so only full areas get a row.
    _areas = std::max(0, GameData::getInstance()->maxLevel / kLevelsPerArea);
    auto* list = getChildByName<qk::UIListView>("tb2");
    if (!list) return;
    // The list keeps the fill callback, so it holds the form weakly and skips the row once the
    // form has gone.
    eng::WeakRef<UIFormStarCollect> self(this);
    list->setUseItemPoolMode(
        true, true, kPooledRows, _areas,
        [] { return qk::UIManager::getInstance()->createUIControlByName<qk::UIBase>(kFormName, "or8", true); },
        [self](eng::Node* item, int index) {
            if (UIFormStarCollect* form = self.get()) form->refershBase(dynamic_cast<qk::UIBase*>(item), index);
        });
    // Levels count from 1 and areas from 0, so one is subtracted to keep an area's last level in
    // that area.
    int current = (topLevel() - 1) / kLevelsPerArea;
    current = std::clamp(current, 0, _areas);
    const float percent = scrollPercent(_areas, current);
    // The jump is left to the scheduler, so it happens after the constructor has finished building
    // the form.
    scheduleOnce(
        [list = eng::WeakRef<qk::UIListView>(list), percent](float) {
            if (qk::UIListView* l = list.get()) l->jumpToPercent(percent);
        },
        0, kScrollKey);
}

void UIFormStarCollect::inigBaseUI() {
    onTap(this, "bt3", [this](qk::UIBase*) {
        // The event is tracked only when an award was really given, but the buttons are refreshed
        // either way.
        if (StarCollectManager::getInstance()->getCurrentAward()) VelaSDK::trackEvent("stars_reward");
        refershBtnEnable();
    });
    if (qk::UIBase* holder = getChildByName("or21")) {
        _slider = StarCollectSlider::create();
        if (_slider) {
            _slider->setPosition(0, 0);
            holder->addChild(_slider);
        }
    }
}

// At most one of the two buttons is enabled: neither when no stage or no stars remain to be
// earned, "bt2" while stars are missing, and "bt3" once the need is met. The slider is refreshed
// from the same state.
void UIFormStarCollect::refershBtnEnable() {
    StarCollectManager* stars = StarCollectManager::getInstance();
    const int total = stars->getAllStarCount();
    const int used = stars->getAlreadyUseStarCount();
    const int need = stars->getCurrentNeed();
    qk::UIBase* more = getChildByName("bt2");
    qk::UIBase* claim = getChildByName("bt3");
    if (!stars->getCurrentStageInfo() || nothingToEarn(total, used, need)) {
        eventkit::enable(more, false);
        eventkit::enable(claim, false);
    } else if (total - used < need) {
        eventkit::enable(more, true);
        eventkit::enable(claim, false);
    } else {
        eventkit::enable(more, false);
        eventkit::enable(claim, true);
    }
    if (_slider) _slider->refershSlider();
}

// Fills a pooled row that may have shown another area before, so both branches set the visibility
// of "or9" and the state of the button explicitly. If an area held 20 levels, index 2 would cover
// levels 41 to 60.
void UIFormStarCollect::refershBase(qk::UIBase* item, int index) {
    if (!item || index < 0) return;
    const int first = kLevelsPerArea * index + 1;
    const int last = first + kLevelsPerArea - 1;
    // The pictures repeat once there are more areas than images.
    const std::string& image = _images[static_cast<std::size_t>(index % kAreaImages)];
    qk::UIBase* button = item->getChildByName("bt4");
    // An area counts as locked until the top level reaches its first level; such a row shows only
    // its picture and range.
    if (topLevel() < first) {
        eventkit::enable(button, false);
        show(item, "or9", true);
        setImage(item->getChildByName("or10"), image);
        setLabelText(item, "tb8", threeDigits(first));
        setLabelText(item, "tb34", threeDigits(last));
        return;
    }
    show(item, "or9", false);
    eventkit::enable(button, true);
    setImage(item->getChildByName("or12"), image);
    UserRef* user = UserManager::getInstance()->getUserRef();
    int stars = 0;
    for (int level = first; level <= last; ++level) stars += user->getUserStar(level);
    // Three stars for each level, both ends included: for levels 41 to 60 that is 19 * 3 + 3 = 60.
    const int max = (last - first) * 3 + 3;
    const bool full = stars >= max;
    show(item, "or11", !full);
    show(item, "or15", full);
    // The unfinished and the full view have separate labels, and only the visible view's are
    // filled.
    if (!full) {
        setLabelText(item, "tb10", threeDigits(first));
        setLabelText(item, "tb31", threeDigits(last));
        setLabelText(item, "tb12", std::to_string(stars));
        setLabelText(item, "tb14", std::to_string(max));
        const float percent = sliderhead::percentOf(stars, max);
        qk::UIBase* bar = item->getChildByName("tb11");
        eventkit::setBar(bar, percent);
        sliderhead::place(bar, percent);
    } else {
        setLabelText(item, "tb15", threeDigits(first));
        setLabelText(item, "tb37", threeDigits(last));
        setLabelText(item, "tb17", std::to_string(stars));
        setLabelText(item, "tb19", std::to_string(max));
        eventkit::setBar(item->getChildByName("tb16"), 100);
    }
    if (button) {
        // Set again on each fill, so that a reused row jumps to its present area and not to the
        // earlier one.
        button->setTouchEndCallback([this, first](qk::UIBase* b) {
            b->setEnableUserTouch(false);
            jumpToArea(first);
        });
    }
}

// Jumps to the middle of the area in a fixed order: the skeleton starts, the form closes, and once
// it has left the tree the skeleton ends and the map moves. Each step is started by the one before
// it.
void UIFormStarCollect::jumpToArea(int first) {
    const int level = first + kLevelsPerArea / 2;
    // Shared because the skeleton is known only later: left is built first and reads this when it
    // runs. It stays empty if no skeleton was played.
    auto played = std::make_shared<eng::WeakRef<qk::SkeletonAnimation>>();
    // Once the form has gone: the skeleton's end, when it played, and the jump.
    auto left = [played, level] {
        if (qk::SkeletonAnimation* skeleton = played->get()) {
            eng::WeakRef<qk::SkeletonAnimation> weak(skeleton);
            // The skeleton removes itself when the closing animation completes. If that cannot
            // start, no completion would follow, so it is removed directly.
            if (skeleton->setAnimation(0, "loading_dead", false)) {
                skeleton->setCompleteListener([weak](skel::TrackEntry*) {
                    if (qk::SkeletonAnimation* s = weak.get()) s->removeFromParent();
                });
            } else {
                skeleton->removeFromParent();
            }
        }
        if (MainUIController* main = MainUIController::getMainUIController()) {
            main->changeUIToIndex(MainUIController::Map);
            if (ScrollMap* map = main->getScrollMap()) map->jumpToLevelId(level);
            GameData::getInstance()->curLevel = level;
        }
    };
    eng::WeakRef<UIFormStarCollect> self(this);
    auto close = [self, left] {
        UIFormStarCollect* form = self.get();
        // A form that is gone or detached will not report an exit, so the jump goes ahead at once.
        if (!form || !form->getParent()) return left();
        // Added before the closing starts, because removal is what triggers it.
        form->nodeExitDelegate += [left](qk::UIBase*) { left(); };
        if (form->getOutActionId().isValid()) form->runOutAction();
        else qk::UIManager::getInstance()->removePopUpFormByName(kFormName);
    };
    const bool started = CommonTools::playOnScreenCentre(eng::Director::instance()->getRunningScene(), kLoadingSkeleton,
                                                         "loading_show", [played, close](qk::SkeletonAnimation* s) {
                                                             *played = s;
                                                             // The skeleton has to be stored before this call,
                                                             // since closing can lead straight to left.
                                                             close();
                                                         });
    // Without a skeleton the callback that closes the form does not run, so it is closed from
    // here.
    if (!started) close();
}

// Builds the list of levels short of three stars, row by row. A new row starts for the first level
// and whenever the current one holds kPerRow items. If a control cannot be created, building stops
// and the entries made so far remain.
UIFormStarCollectExtend::UIFormStarCollectExtend(const qk::CustomControlCreateFuncParameters& parameters)
    : CreateSimpleT(parameters) {
    auto* list = getChildByName<qk::UIListView>("tb3");
    if (!list) return;
    qk::UIManager* ui = qk::UIManager::getInstance();
    qk::UIFlowLayoutPanel* row = nullptr;
    int inRow = 0;
    for (const auto& [level, stars] : StarCollectManager::getInstance()->getNotEnough3StarsMap()) {
        if (!row || inRow == kPerRow) {
            row = ui->createUIControlByName<qk::UIFlowLayoutPanel>(kFormName, "or5", false);
            if (!row) return;
            list->pushBackCustomItem(row);
            inRow = 0;
        }
        qk::UIBase* item = ui->createUIControlByName<qk::UIBase>(kFormName, "or7", true);
        if (!item) return;
        setLabelText(item, "tb4", std::to_string(level));
        const Level* record = LevelManager::getInstance()->get(level);
        // A level without a record is shown as not hard.
        const bool hard = record && record->difficulty != 0;
        show(item, "or10", hard);
        show(item, "or8", !hard);
        show(item, "or11", stars != 1);
        show(item, "or9", stars == 1);
        // Lambdas could not capture a structured binding before C++20, so the level is copied into
        // a plain variable.
        const int at = level;
        onTap(item, "bt2", [this, at](qk::UIBase* b) {
            b->setEnableUserTouch(false);
            openLevel(at);
        });
        row->pushBack(item);
        ++inRow;
    }
}

void UIFormStarCollectExtend::openLevel(int level) {
    // Called from a button inside the form being removed; the reference keeps the form alive until
    // this method returns.
    eng::RefPtr<qk::UIBase> keep(this);
    qk::UIManager::getInstance()->removePopUpFormByName(kFormName);
    // The current level is set even if the standby form does not open.
    GameData::getInstance()->curLevel = level;
    if (auto* standby = CommonTools::popUp<UIFormStandby>(UIFormStandby::kFormName))
        standby->initUIWithLevelId(level, false);
}

} // namespace vesk
