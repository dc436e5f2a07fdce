/*
 * Runs a prize wheel whose result is fixed at the tap, before anything moves. The constructor
 * builds the wheel, its count labels and the idle skeleton; a tap on "bt1" goes to spin(), which
 * has initRandomGiftWithPercent() draw a row by weight, store the row, angle and goods in members,
 * and grant the goods. The turning, the highlight and the award form play back those members and
 * must not draw again. The end of the turn leads, one second later, to customUpdate(), which shows
 * the award and closes the form.
 */
#include "game/uiform/UIFormTurntable.h"


#include "app/CommonTools.h"
#include "app/runData/RDShopRecords.h"
#include "app/runData/RunDataManager.h"
#include "eng/ActionInterval.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "eng/UserStore.h"
#include "game/uiform/FormTap.h"
#include "game/uiform/UIFormShowAward.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/UserManager.h"
#include "profile/VelaSDK.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/action/ActionEaseTurnTable.h"
#include "veskCore/component/animation/SkeletonAnimation.h"

namespace vesk {

namespace {

constexpr const char* kSkeleton = "road_spin";
constexpr const char* kHighlightKey = "show_highlight";
constexpr const char* kSpinSound = "sounds/spin_sound.mp3";

const RDTurntable* wheelRecord() { return RunDataManager::getInstance()->getRunData<RDTurntable>(); }

// The label nodes: the segment's place (in 22.5-degree steps) and its row.
struct CountLabel {
    const char* node;
    int positionIndex;
    int row;
};
constexpr CountLabel kCountLabels[] = {{"or4", 1, 7},  {"or8", 9, 3},  {"or10", 5, 5}, {"or5", 15, 0},
                                       {"or11", 3, 6}, {"or9", 7, 4},  {"or7", 11, 2}, {"or6", 13, 1}};

// The stored counter plus one, stored again and reported as "<prefix>_<n>".
void countEvent(const char* key, const char* prefix) {
    eng::UserStore* store = eng::UserStore::instance();
    // A missing key reads as 0, so the first call reports "<prefix>_1".
    const int times = store->getInt(key, 0) + 1;
    VelaSDK::trackEvent("spin", qk::Tools::format("%s_%d", prefix, times));
    store->setInt(key, times);
}

} // namespace

UIFormTurntable::UIFormTurntable(const qk::CustomControlCreateFuncParameters& parameters) : CreateSimpleT(parameters) {
    initUI();
}

int UIFormTurntable::pickRow(const std::vector<int>& weights, long r) {
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const long weight = weights[i] > 0 ? weights[i] : 0;
        // r has to be at least 0 and below the sum of the weights. With weights 10, 0, 30 and r =
        // 10, row 0 fails (10 < 10) and leaves r = 0, row 1 fails (0 < 0), and row 2 takes it; a
        // row of weight 0 is thus never drawn.
        if (r < weight) return static_cast<int>(i);
        r -= weight;
    }
    return -1;
}

std::vector<int> UIFormTurntable::segmentWeights() {
    std::vector<int> weights;
    const RDTurntable* record = wheelRecord();
    if (!record) return weights;
    const int rows = record->getDiaryDataLength();
    if (rows > kSegments) {
        eng::logAt(eng::LogLevel::Warning, "qk", "UIFormTurntable: %d wheel rows, only the first %d take part", rows,
                   kSegments);
    }
    // Each weight keeps the index of its row, which lets the result of pickRow() be used directly
    // as the row for getDiaryDataById().
    for (int i = 0; i < rows && i < kSegments; ++i) {
        const int weight = record->getDiaryDataById(i)->int1;
        weights.push_back(weight > 0 ? weight : 0);
    }
    return weights;
}

float UIFormTurntable::highlightRotationFor(float x) {
    while (x > 360) x -= 360;
    // Rounds to the nearest of the eight 45-degree steps. A rotation of 2070 is first reduced to
    // 270, which is below 292.5 (k = 5) and gives 270. Angles above 337.5 wrap round to 0.
    if (x < 22.5f || x > 337.5f) return 0;
    const float sectors[] = {67.5f, 112.5f, 157.5f, 202.5f, 247.5f, 292.5f};
    for (int k = 0; k < 6; ++k) {
        if (x < sectors[k]) return 45.0f * static_cast<float>(k + 1);
    }
    return 315;
}

int UIFormTurntable::getCountWithId(int row) {
    const RDTurntable* record = wheelRecord();
    const DiaryData* data = record ? record->getDiaryDataById(row) : nullptr;
    return data && !data->goods.empty() ? data->goods.front().count : 0;
}

void UIFormTurntable::initUI() {
    eng::random()->srand48(static_cast<long>(qk::Tools::currentTime()));
    _done = false;
    if (qk::UIBase* pointer = getChildByName("or3")) pointer->setRotation(247.5f);
    _wheel = getChildByName("or15");
    _highlight = getChildByName("or19");
    widgets::setVisible(_highlight, false);
    _skeleton = qk::SkeletonAnimation::createWithFile(kSkeleton);
    if (_skeleton) {
        _skeleton->setAnimation(0, "stand", true);
        _skeleton->setName("turntableSpin");
        // Without the holder the skeleton is never attached, so the pointer is dropped; spin()
        // tests it before each use.
        if (qk::UIBase* holder = getChildByName("or16")) holder->addChild(_skeleton);
        else _skeleton = nullptr;
    }
    initCountPanel();
    onTap(this, "bt1", [this](qk::UIBase*) { spin(); });
    countEvent("spin_show_times", "show");
}

void UIFormTurntable::initCountPanel() {
    for (const CountLabel& label : kCountLabels) {
        initCountToPanelPoint(label.node, label.positionIndex, getCountWithId(label.row));
    }
}

void UIFormTurntable::initCountToPanelPoint(const std::string& node, int positionIndex, int amount) {
    qk::UIBase* holder = getChildByName(node);
    qk::UIBase* control = holder ? widgets::createControl(kFormName, "or13") : nullptr;
    if (!control) return;
    control->setPosition(eng::Vec2(0, 0));
    control->setRotation(static_cast<float>(positionIndex) * 22.5f);
    widgets::setText(widgets::child(control, "tb2"), qk::Tools::format("x%d", amount));
    holder->addChild(control);
}

bool UIFormTurntable::initRandomGiftWithPercent() {
    const std::vector<int> weights = segmentWeights();
    long sum = 0;
    for (int weight : weights) sum += weight;
    if (sum <= 0) {
        eng::logAt(eng::LogLevel::Warning, "qk", "UIFormTurntable: no wheel row has a weight; no spin");
        return false;
    }
    // lrand48() is never negative and the sum is above 0 here, so r lies in 0 to sum - 1 and
    // pickRow() finds a row.
    const long r = eng::random()->lrand48() % sum;
    _chosenIndex = pickRow(weights, r);
    _targetAngle = targetAngleOf(_chosenIndex);
    const DiaryData* row = wheelRecord()->getDiaryDataById(_chosenIndex);
    _prizeGoods = row ? row->goods : std::vector<Goods>{};
    // Granted now, so that leaving mid-spin loses nothing; the end only shows it.
    eng::UserStore::Batch batch;
    UserManager::getInstance()->addItems(_prizeGoods);
    batch.commit();
    return true;
}

float UIFormTurntable::getHighLightRotationWithPointer() const {
    return highlightRotationFor(_wheel ? _wheel->getRotation() : 0.0f);
}

void UIFormTurntable::spin() {
    countEvent("spin_click_times", "click");
    // The wheel is tested first, so that a layout without one draws and grants nothing. On either
    // failure the button stays enabled and a later tap tries again.
    if (!_wheel || !initRandomGiftWithPercent()) return;
    widgets::setVisible(_highlight, true);
    // Each pass through here grants a prize, so the button goes off for the rest of the form's
    // life.
    if (qk::UIBase* button = getChildByName("bt1")) button->setTouchEnable(false);
    if (_skeleton) _skeleton->setAnimation(0, "show", false);
    qk::SoundManager::getInstance()->playSound(kSpinSound, false, 1.0f);
    eng::WeakRef<UIFormTurntable> weak(this);
    auto* turn = eng::RotateBy::create(kSpinSeconds, _targetAngle / 0.996f);
    _wheel->runAction(ActionEaseTurnTable::create(turn, [weak] {
        UIFormTurntable* form = weak.get();
        if (!form) return;
        if (form->_skeleton) form->_skeleton->setAnimation(0, "stand", false);
        form->scheduleOnce([form](float dt) { form->customUpdate(dt); }, 1.0f, "turntableEnd");
    }));
    schedule(
        [this](float) {
            // Follows the wheel's actual rotation 60 times a second and therefore needs no
            // knowledge of the easing. It goes on through the pause after the turn, until
            // customUpdate() sets _done.
            if (_highlight) _highlight->setRotation(getHighLightRotationWithPointer());
            if (_done) unschedule(kHighlightKey);
        },
        1.0f / 60, kHighlightKey);
}

void UIFormTurntable::customUpdate(float) {
    _done = true;
    CommonTools::showAward(ShowAwardData{kFormName, _prizeGoods, 0, true}, nullptr);
    runOutAction();
}

} // namespace vesk
